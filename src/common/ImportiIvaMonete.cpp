/*
 * Computes VAT on amounts, takes the taxable part out of VAT-inclusive ones, converts between
 * lire, euro and a third currency, and reads a currency's decimals from the table Monete. Company
 * rate, rounding setting and default decimals come from one shared settings object, so a change
 * there shows in the next call. CalcolaIva and ScorporaIva choose a rounding mode and leave the
 * rounding itself to the utility object. InEuro and InLire take rate and operator from cambioDi,
 * and ConvertiLireEuro is built on those two.
 */
#include "common/ImportiIvaMonete.h"

#include "common/ConnessioneDitta.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

#include <cmath>

namespace ImportiIvaMonete {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// Case is ignored but blanks count: "EURO" equals "Euro", while "Euro " does not.
bool uguali(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Amount x rate / 100 as a Double, rounded by the utility object in decimal.
vb::Variant ivaArrotondata(const vb::Variant& importo, const vb::Variant& aliquota, std::int16_t decimali,
                           const QString& modo)
{
    if (importo.IsNull() || aliquota.IsNull())
        return vb::Variant::Null();
    const double x = importo.toDouble() * aliquota.toDouble() / 100.0;
    // The decimals go in negated: two places are passed as -2.
    const vb::Variant iva = ug().Arrotonda(x, modo, 1, -int(decimali));
    // The product is a Double, so an amount that came in as Currency has its VAT turned back to
    // that type.
    if (importo.tipo() == vb::TipoVar::Currency)
        return iva.toCurrency();
    return iva;
}

// Two amounts compared without floating-point noise below 10^-8: -1, 0, 1.
int confronta(double a, double b)
{
    // In a Double 0.1 + 0.2 is not exactly 0.3; the tolerance, far below a cent, makes such pairs
    // count as equal.
    const double d = a - b;
    if (std::fabs(d) < 1e-8)
        return 0;
    return d > 0 ? 1 : -1;
}

[[noreturn]] void cambioMancante(const QString& moneta)
{
    vb::SollevaErrore(5, QStringLiteral("ImportiIvaMonete"),
                      QStringLiteral("Cambio mancante per la moneta %1: impossibile convertire l'importo").arg(moneta));
}

// A rate towards the euro: the amount in euro is amount * rate, or amount / rate when the
// operator is "/".
struct Cambio {
    double tasso;
    QString operatore;
};

// The rate of a currency: the company's for the lira, 1 for the euro, the given one (with
// `operatoreAltre`) for any other. Raises 5 when there is none.
Cambio cambioDi(const QString& codice, const vb::Variant& cambio, const QString& operatoreAltre)
{
    // The lira and the euro never look at `cambio`: a caller may pass any value for them. Only
    // another currency reads it, and an empty one becomes 0 so that it ends in the check below.
    const Impostazioni& imp = ImpostazioniCorrenti();
    Cambio c;
    if (uguali(codice, imp.gsCodLira))
        c = {ug().ValoreDoppio(imp.gsCambioLiraEuro, true), imp.gsOperCambio};
    else if (uguali(codice, imp.gsCodEuro))
        c = {1, QStringLiteral("*")};
    else
        c = {ug().EVuoto(cambio, 8) ? 0 : ug().ValoreDoppio(cambio, true), operatoreAltre};
    // Both conversions may divide by this rate, so zero has to stop here. The check covers the
    // lira setting too.
    if (c.tasso == 0)
        cambioMancante(codice);
    return c;
}

} // namespace

Impostazioni& ImpostazioniCorrenti()
{
    // Built with its defaults on first use and handed out by reference: every caller reads and
    // writes the same object for the whole run.
    static Impostazioni impostazioni;
    return impostazioni;
}

vb::Variant CalcolaIva(const vb::Variant& importo, const vb::Variant& aliquota, std::int16_t decimali)
{
    const Impostazioni& imp = ImpostazioniCorrenti();
    QString modo = QStringLiteral("A");
    // Fewer than two decimals force the directed rounding even when the setting is not "S".
    if (uguali(imp.gsArrotIvaEuro, QStringLiteral("S")) || decimali < 2) {
        // Rounding away from zero needs a mode for each sign: "S" for positive amounts, "I" for
        // negative ones. At 22% with 2 decimals, 10.01 has a VAT of 2.2022, which becomes 2.21,
        // and -10.01 gives -2.21. A Null amount counts as not negative here and comes out as Null
        // below.
        const bool negativo = !importo.IsNull() && importo.toDouble() < 0;
        modo = negativo ? QStringLiteral("I") : QStringLiteral("S");
    }
    return ivaArrotondata(importo, aliquota, decimali, modo);
}

vb::Variant CalcolaIvaRec(const vb::Variant& importo, const vb::Variant& aliquota, std::int16_t decimali)
{
    return CalcolaIva(importo, aliquota, decimali);
}

vb::Variant CalcolaIvaRiga(const vb::Variant& importo, const vb::Variant& aliquota, std::int16_t decimali)
{
    return CalcolaIva(importo, aliquota, decimali);
}

vb::Variant ScorporaIva(const vb::Variant& importo, const vb::Variant& aliquota, std::int16_t decimali)
{
    const Impostazioni& imp = ImpostazioniCorrenti();
    // The same condition as in CalcolaIva; the two must change together, because the truncation
    // here is paired with the rounding away from zero there.
    const bool tronca = uguali(imp.gsArrotIvaEuro, QStringLiteral("S")) || decimali < 2;
    if (importo.IsNull() || aliquota.IsNull())
        return vb::Variant::Null();
    const double rate = aliquota.toDouble();
    // With no VAT to take out, the amount goes back as it came, not rounded and with its type
    // kept.
    if (rate == 0)
        return importo;

    const bool valuta = importo.tipo() == vb::TipoVar::Currency;
    const double lordo = importo.toDouble();
    const double x = lordo * 100.0 / (100.0 + rate);
    auto arrotonda = [&](const QString& modo) {
        const vb::Variant v = ug().Arrotonda(x, modo, 1, -int(decimali));
        return valuta ? vb::Variant(v.toCurrency()) : v;
    };
    // Truncating the taxable part leaves room for a VAT rounded up: 10.00 at 22% is 8.1967, cut to
    // 8.19, whose VAT of 1.8018 becomes 1.81, and the two add up to 10.00.
    if (tronca)
        return arrotonda(QStringLiteral("T"));

    vb::Variant imponibile = arrotonda(QStringLiteral("A"));
    const vb::Variant iva = CalcolaIva(imponibile, aliquota, decimali);
    // Rounding both parts to nearest can overshoot by a cent. For 0.08 at 22% the taxable part
    // 0.0656 becomes 0.07 and its VAT 0.0154 becomes 0.02, 0.09 in all; truncating gives 0.06
    // instead, with a VAT of 0.01.
    if (confronta(imponibile.toDouble() + iva.toDouble(), lordo) > 0)
        imponibile = arrotonda(QStringLiteral("T"));
    return imponibile;
}

// Answers the decimals it is given; the amount plays no part.
std::int16_t DecimaliMoneta(const vb::Variant&, std::int16_t decimali)
{
    return decimali;
}

QString TitoloConDitta(const QString& titolo, const std::optional<QString>& prefisso)
{
    // A prefix that is given but blank still replaces the company description, so it yields the
    // bare title.
    const QString ditta = prefisso.value_or(ImpostazioniCorrenti().gsDescAzie);
    // A company with no name adds nothing: no separator left hanging on the caption.
    return ditta.trimmed().isEmpty() ? titolo : titolo + QStringLiteral(" - ") + ditta;
}

double InEuro(const vb::Variant& importo, const vb::Variant& cambio, const std::optional<QString>& operatore,
              const std::optional<QString>& moneta, std::int16_t arrotonda, std::optional<std::int16_t> decimali,
              std::int16_t)
{
    const Impostazioni& imp = ImpostazioniCorrenti();
    // Without a currency the amount is taken to be in the company's own, and without an operator
    // the company's applies.
    const auto [tasso, op] = cambioDi(moneta.value_or(imp.gsMoneta), cambio, operatore.value_or(imp.gsOperCambio));
    const double x = ug().ValoreDoppio(importo, true);
    // With the lira at 1936.27 and "/", 193627 lire give 100 euro.
    const double r = op == QLatin1String("/") ? x / tasso : x * tasso;
    if (arrotonda != 0)
        return ug().Arrotonda(r, QStringLiteral("A"), 1, -int(decimali.value_or(imp.giNumDecEuro))).toDouble();
    return r;
}

double InLire(const vb::Variant& importo, const vb::Variant& cambio, const std::optional<QString>& operatore,
              const std::optional<QString>& moneta, std::int16_t arrotonda, std::optional<std::int16_t> decimali,
              std::int16_t)
{
    const Impostazioni& imp = ImpostazioniCorrenti();
    const auto [tasso, op] = cambioDi(moneta.value_or(imp.gsMoneta), cambio, operatore.value_or(QString()));
    const double x = ug().ValoreDoppio(importo, true);
    // The operator describes the way towards the euro, so it is applied in reverse: "/" multiplies
    // here, and 100 euro give back 193627 lire.
    const double r = op == QLatin1String("*") ? x / tasso : x * tasso;
    if (arrotonda != 0)
        return ug().Arrotonda(r, QStringLiteral("A"), 1, -int(decimali.value_or(imp.giNumDecLira))).toDouble();
    return r;
}

double ConvertiLireEuro(const vb::Variant& importo, const vb::Variant& cambioTerza, QString& operatoreTerza,
                        const std::optional<QString>& moneta, double& importoLire, double& importoEuro,
                        double& importoTerza, std::int16_t arrotondaLire, std::int16_t arrotondaEuro,
                        std::int16_t, std::optional<std::int16_t> decimaliLire,
                        std::optional<std::int16_t> decimaliEuro, std::optional<std::int16_t>,
                        std::int16_t tabellaLire, std::int16_t tabellaEuro, const QString&, const QString&,
                        std::int16_t)
{
    const Impostazioni& imp = ImpostazioniCorrenti();
    const QString codice = moneta.value_or(imp.gsMoneta);
    // Lire <-> euro always at the company's rate.
    auto inLire = [&](const vb::Variant& x) {
        // The 1 is only a placeholder: with the lira's code cambioDi takes the company rate.
        return InLire(x, 1, imp.gsOperCambio, imp.gsCodLira, arrotondaLire, decimaliLire, tabellaLire);
    };
    auto inEuro = [&](const vb::Variant& x) {
        return InEuro(x, 1, imp.gsOperCambio, imp.gsCodLira, arrotondaEuro, decimaliEuro, tabellaEuro);
    };

    if (uguali(codice, imp.gsCodEuro)) {
        // The amount in its own currency is stored as given; the rounding flags act only on the
        // converted one.
        importoEuro = ug().ValoreDoppio(importo, true);
        importoLire = inLire(importoEuro);
        importoTerza = importoEuro;
    } else if (uguali(codice, imp.gsCodLira)) {
        importoLire = ug().ValoreDoppio(importo, true);
        importoEuro = inEuro(importoLire);
        importoTerza = importoLire;
    } else {
        // The euro amount is kept unrounded for the step to lire, so that its rounding error is
        // not multiplied by the rate. With 100 at a rate of 3 and "/", 33.3333 euro give 64542
        // lire, where 33.33 would give 64536.
        const double e = InEuro(importo, cambioTerza, operatoreTerza, codice);
        importoLire = inLire(e);
        importoEuro = InEuro(importo, cambioTerza, operatoreTerza, codice, arrotondaEuro, decimaliEuro, tabellaEuro);
        importoTerza = ug().ValoreDoppio(importo, true);
    }
    // Any company currency other than the lira gets the euro amount.
    return uguali(imp.gsMoneta, imp.gsCodLira) ? importoLire : importoEuro;
}

std::int16_t LeggiMoneta(const QString& codice,
                         std::int16_t* decimaliGestione, std::int16_t* decimali, QString& operatore, QString& cee)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                       QStringLiteral("Select * from Monete where moneta = ")
                                           + ug().FormattaSql(codice, 8),
                                       false, db::AccessoDati::Snapshot);
    // These values stand when the code has no row. `operatore` and `cee` are set before the read,
    // so they are overwritten even if it then fails.
    std::int16_t dec = 2;
    std::int16_t decGest = 2;
    operatore = QStringLiteral("/");
    cee = QStringLiteral("N");
    try {
        if (!ad.NessunRecord(h)) {
            dec = ug().ValoreIntero(ad.LeggiCampo(h, QStringLiteral("NumDec")));
            decGest = ug().ValoreIntero(ad.LeggiCampo(h, QStringLiteral("NumDecGest")));
            operatore = ad.LeggiCampo(h, QStringLiteral("Operatore")).toString();
            cee = ad.LeggiCampo(h, QStringLiteral("Cee")).toString();
        }
    } catch (...) {
        // The recordset is closed on the failing path as well, before the error goes on to the
        // caller.
        ad.ChiudiRecordset(h);
        throw;
    }
    ad.ChiudiRecordset(h);
    // Both pointers may be null, and they are written only once the read has succeeded. The return
    // value is NumDec, not NumDecGest.
    if (decimaliGestione)
        *decimaliGestione = decGest;
    if (decimali)
        *decimali = dec;
    return dec;
}

} // namespace ImportiIvaMonete
