#pragma once

#include <QString>
#include <cstdint>

// Lookups on the bank and VAT tables used when the due dates and the reverse-charge
// registrations of a posted invoice are written.
namespace BancheIban {

// The text LeggiBanca answers after an error it trapped.
inline const QString ErroreLettura = QStringLiteral("£$%");

// The name (column Banca) of the bank of an IBAN, or of ABI and CAB when both are given. The
// account receives the IBAN from its 16th character (with an empty IBAN: the account of the
// bank found). "" when there is nothing to look up or no bank has that IBAN. With
// `intercettaErrori` non-zero an error shows the standard error box and answers ErroreLettura.
QString LeggiBanca(const QString& iban, const QString& abi,
                   const QString& cab, QString& conto, std::int16_t intercettaErrori);
// Head, CIN, ABI, CAB and account joined without blanks; "" without a head, or for an "IT"
// IBAN that is not 27 characters long.
QString ComponiIban(const QString& testa, const QString& cin, const QString& abi, const QString& cab,
                    const QString& conto);
// The VAT code that replaces `codiceIva` (TabIva.CodSostScorp) when it exists in TabIva; `flag`
// is -1, or 0 when the substitute's TipoIva is not "1". Errors show the standard error box.
QString IvaSostitutiva(const QString& codiceIva,
                       std::int16_t& flag);
// The same, raising its errors to the caller instead of showing them.
QString IvaSostitutivaOErrore(const QString& codiceIva, std::int16_t& flag);

} // namespace BancheIban
