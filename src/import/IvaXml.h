#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// VAT code resolution: the default pairs of a load, the code of a line or cassa entry, and
// the comparisons by which lines and summary rows meet in CombinazioniIva.
//
// A code found through default pair n comes back marked: "§$" + n (one digit) + "§$" + the
// code, so that the caller knows which pair gave it; every caller stores the code without the
// mark (TogliMarcaCoppia).
namespace IvaXml {

// Entry `indice` (1 to 3) of AliquotaIvaDef, FENaturaIvaDef, AFEIvaEseIvaDef from the VAT
// code table. An empty code does nothing; a code the table lacks leaves the entry as the load
// cleared it. A failure shows the standard error box and leaves the rest of the entry unset.
void LeggiIvaDefault(ContestoCaricamento& ctx, const QString& codice, std::int16_t indice);

// The VAT code of the current line or cassa entry (AliquotaIvaRiga, AliquotaRiga, NaturaRiga,
// AFEIvaEseRiga of `ctx`): the default pairs first (by natura, else by rate; AliquotaRiga -999
// takes the first pair with a positive rate), then the supplier's own code, then the VAT code
// table. Empty when nothing fits, the line states no rate or its rate cannot be read (the
// user then chooses the code). A failure (a database error ...) shows the standard error box
// once and answers an empty code; the load goes on.
QString CercaIvaRiga(ContestoCaricamento& ctx);

// True when the rate text is written but is no amount: it stands for no rate at all, so it
// must match no code and no default pair by rate.
bool AliquotaIllegibile(const QString& aliquota);

// The search of the VAT code table for a rate text, a natura and an Assosoftware exemption
// code, in up to four passes: exact natura with the exemption code, exact natura, related
// natura (a shorter FENatura that stands for it, or a longer one it stands for) with the
// exemption code, related natura. A natura N6... (reverse charge) ignores the rate. Among
// fitting codes the highest FA_Iva_Prior wins, then the lowest code. Naturas compare without
// regard to case. Empty when no pass finds a code. Failures reach the caller.
QString CercaIvaTabIva(ContestoCaricamento& ctx, const QString& aliquota, const QString& natura,
                       const QString& esenzione);

// ---- the default-pair mark ----

// "§$" + n + "§$" + code.
QString CodiceCoppia(int coppia, const QString& codice);
// True when the code carries the mark of a default pair.
bool HaMarcaCoppia(const QString& codice);
// The pair number of a marked code (0 when unmarked).
int NumeroCoppia(const QString& codice);
// The code without its mark (an unmarked code unchanged).
QString TogliMarcaCoppia(const QString& codice);

// ---- comparisons of CombinazioniIva ----

// Two rate texts of the document name the same rate: both empty, or equal as numbers
// ("22.0", "22.00" and "22" alike), or (when either is no number) equal as texts.
bool StessaAliquota(const QString& a, const QString& b);
// Two naturas name the same nature: equal without regard to case.
bool StessaNatura(const QString& a, const QString& b);

} // namespace IvaXml
