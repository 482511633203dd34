#pragma once

#include "accounting/UtilCont.h"

#include "platform/vb/Currency.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>

// Helpers on the detail rows of one registration (`piAnno`, `plNumReg`) in the row table of a
// journal set. They run in the caller's transaction and raise database errors to it, except
// InserisciRigaDifferenza, which answers False with the error's text.
namespace UtilPN {

using UtilCont::InsiemePrimaNota;

// The SQL of the per-VAT-code summary of the registration's rows (rows without a code, or
// with a code missing from TabIva, are left out); nothing is run.
QString SqlRiepilogoIva(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme);

// "+" adds the non-deductible VAT into the amounts of the rows with a VAT code that are not
// forced ("I"); "-" takes it out again. Raises 5 for any other sign.
void SommaIndetraibile(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme,
                       const QString& psSegno);

// The highest RigReg (of the forced rows only, with `pbSoloForzate`), plus 1 with
// `pbSuccessiva`; no row gives 1 with `pbSuccessiva`, else 0.
std::int32_t UltimaRigaReg(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme,
                           bool pbSuccessiva, bool pbSoloForzate);

// Inserts the forced row "I" carrying the differences amount 1 - amount 2 (both currencies)
// on a general account, unless the document-currency amounts are equal (then `plRigReg` := 0).
// False with "Errore(n): description" in `psErrore` on failure; `plRigReg` is then unchanged.
bool InserisciRigaDifferenza(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme,
                             std::int32_t& plRigReg, const vb::Variant& pvPreProt, const vb::Variant& pvNumProt,
                             const vb::Variant& pvDataProt, const vb::Variant& pvPreDoc,
                             const vb::Variant& pvNumDoc, const vb::Variant& pvDataDoc, const QString& psGruppo,
                             const QString& psMastro, const QString& psConto, const QString& psDareAvere,
                             vb::Currency puImportoMon1, vb::Currency puImporto1, vb::Currency puImportoMon2,
                             vb::Currency puImporto2, double pdCambio, QString& psErrore);

// Every row after the first that has a VAT code or is forced gets the counter-party account
// `psConto` (with or without dashes) of kind `pvTipo`.
void ImpostaContropartitaIva(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme,
                             const vb::Variant& pvTipo, const QString& psConto);

// ImpostaContropartiteLato for "D", then for "A".
void ImpostaContropartite(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme,
                          std::int32_t piDaRiga, bool pbSoloNonIva, bool pbSempre);

// When exactly one row (from `piDaRiga`; with `pbSoloNonIva` only rows without VAT code and
// not forced) stands on side `psLato`, its account becomes the counter-party of the matching
// rows of the other side; otherwise, with `pbSempre`, their counter-party is cleared.
void ImpostaContropartiteLato(std::int16_t piAnno, std::int32_t plNumReg, InsiemePrimaNota insieme,
                              const QString& psLato, std::int32_t piDaRiga, bool pbSoloNonIva, bool pbSempre);

} // namespace UtilPN
