#pragma once

#include <QString>

namespace forms {
class Control;
class TextBox;
}

// What the selection panels of received invoices share (the print form and the batch posting
// lay out the same fields under the same indexes).
namespace PannelloFatture {

// The filter of the document-kind lookup and decoding: "TipoTab = 'FETipDoc'".
QString FiltroTipoDocumento();

// The exit from a field every panel has: 10 the document kind (decoded into `descrizioneTipo`),
// 30-60 years and reference numbers (made numbers), 70/80/110/120 dates (checked, marked in the
// error colour). False for any other field, which the form handles itself.
bool CampoPerso(forms::TextBox& campo, int indice, forms::Control& descrizioneTipo);

// The description of the supplier account with this VAT number and/or tax code (either may be
// empty): "" when both are empty, "Non esistente in archivio fornitori" when no supplier has them,
// "DUPLICATO - " + the highest account's description when several do.
QString DecodPartiva(const QString& partitaIva, const QString& codiceFiscale);

// The supplier lookup of the VAT number and tax code fields (F2-F5 on either), on the pressed
// field `campo`: the chosen account's PartIva and CodFisc fill both, and the description is
// emptied for the caller to decode again; without a choice the pressed field keeps what it
// held. True when a row was chosen.
bool ScegliFornitore(forms::TextBox& campo, forms::TextBox& partitaIva, forms::TextBox& codiceFiscale,
                     forms::Control& descrizione, int codiceTasto);

} // namespace PannelloFatture
