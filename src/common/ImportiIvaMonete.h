#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>

// The shared business arithmetic of amounts: VAT of a taxable amount and the taxable part of
// a VAT-inclusive one under the company's rounding setting, conversions between lire, euro
// and a third currency, the decimals of a currency, and the company suffix of form captions.
namespace ImportiIvaMonete {

// The start-up settings these routines read; the start-up fills them once per run (the
// defaults are the ones it applies to empty parameters).
struct Impostazioni {
    QString gsMoneta = QStringLiteral("Euro");     // company currency
    QString gsCodLira = QStringLiteral("L.");
    QString gsCodEuro = QStringLiteral("Euro");
    QString gsCambioLiraEuro = QStringLiteral("1936,27");  // read as the locale writes numbers
    QString gsOperCambio = QStringLiteral("/");    // lire -> euro: "/" divide by the rate, "*" multiply
    std::int16_t giNumDecLira = 0;
    std::int16_t giNumDecEuro = 2;
    QString gsArrotIvaEuro = QStringLiteral("A");  // "S": VAT rounded away from zero
    QString gsDescAzie;                            // company description
};
Impostazioni& ImpostazioniCorrenti();

// Amount x rate / 100 rounded to `decimali` places: to nearest, or away from zero when the
// setting is "S" or the currency has fewer than 2 decimals. Currency in, Currency out
// (else Double); Null gives Null.
vb::Variant CalcolaIva(const vb::Variant& importo, const vb::Variant& aliquota, std::int16_t decimali);
vb::Variant CalcolaIvaRec(const vb::Variant& importo, const vb::Variant& aliquota, std::int16_t decimali);
vb::Variant CalcolaIvaRiga(const vb::Variant& importo, const vb::Variant& aliquota, std::int16_t decimali);
// The taxable part of a VAT-inclusive amount; taxable + its VAT never exceeds the amount.
vb::Variant ScorporaIva(const vb::Variant& importo, const vb::Variant& aliquota, std::int16_t decimali);
std::int16_t DecimaliMoneta(const vb::Variant& importo, std::int16_t decimali);
// caption + " - " + the prefix, or the company description when there is none; the caption alone
// when that is blank.
QString TitoloConDitta(const QString& titolo, const std::optional<QString>& prefisso = std::nullopt);

// The amount in euro (rate and operator of the lira, 1 for the euro, else the arguments),
// rounded to `decimali` (default giNumDecEuro) when `arrotonda` is non-zero. A rate that is
// missing or 0 for a currency other than the euro raises 5 ("Cambio mancante ...") rather
// than giving a wrong amount.
double InEuro(const vb::Variant& importo, const vb::Variant& cambio = {},
              const std::optional<QString>& operatore = std::nullopt,
              const std::optional<QString>& moneta = std::nullopt, std::int16_t arrotonda = 0,
              std::optional<std::int16_t> decimali = std::nullopt, std::int16_t tabella = 0);
// The inverse of InEuro (default decimals giNumDecLira), with the same check of the rate.
double InLire(const vb::Variant& importo, const vb::Variant& cambio = {},
              const std::optional<QString>& operatore = std::nullopt,
              const std::optional<QString>& moneta = std::nullopt, std::int16_t arrotonda = 0,
              std::optional<std::int16_t> decimali = std::nullopt, std::int16_t tabella = 0);

// The amount in lire, euro and the third currency; answers it in the company currency.
// Every caller passes the mode "E", the side "E", the derive flag 0 and the table flags 0.
double ConvertiLireEuro(const vb::Variant& importo, const vb::Variant& cambioTerza, QString& operatoreTerza,
                        const std::optional<QString>& moneta, double& importoLire, double& importoEuro,
                        double& importoTerza, std::int16_t arrotondaLire, std::int16_t arrotondaEuro,
                        std::int16_t arrotondaTerza, std::optional<std::int16_t> decimaliLire,
                        std::optional<std::int16_t> decimaliEuro, std::optional<std::int16_t> decimaliTerza,
                        std::int16_t tabellaLire, std::int16_t tabellaEuro, const QString& modo,
                        const QString& lato, std::int16_t deriva);

// The decimals of a currency of the table Monete (2, "/" and "N" when the code is not there).
std::int16_t LeggiMoneta(const QString& codice,
                         std::int16_t* decimaliGestione, std::int16_t* decimali, QString& operatore,
                         QString& cee);

} // namespace ImportiIvaMonete
