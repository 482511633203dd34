#pragma once

#include "platform/vb/Date.h"

#include <QString>
#include <cstdint>

// Whether a posted document falls under the cash-basis VAT regime.
namespace IvaPerCassa {

// "S" or "N" for an invoice; for a credit or debit note (`flagNota` non-zero) the cash-VAT mark
// of the registration of the document it refers to when that exists (found by prefix, number,
// date and the supplier's account on row 1), else the invoice rule. Dates held as text are
// "dd/mm/yyyy"; an empty period start means the company does not use the regime, an empty end
// an open period, and an empty procedure end a procedure still open. After the supplier checks
// every error shows the standard error box and answers "N".
QString IvaPerCassaDoc(const QString& esclusioneFornitore,
                       const QString& partitaIva, const QString& esclusione1, const QString& revCharge,
                       const QString& esclusione2, const QString& esclusione3, const QString& fattDett,
                       const QString& regimeMargine, const vb::Date& dataTest, const QString& periodoDa,
                       const QString& periodoA, std::int16_t flagNota, std::int16_t numeroEsclusione,
                       const QString& contoFornitore, const QString& prefissoRif, const QString& numeroRif,
                       const vb::Date& dataRif, const QString& proceduraDa, const QString& proceduraA);

} // namespace IvaPerCassa
