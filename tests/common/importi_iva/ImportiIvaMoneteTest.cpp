/*
 * Checks the VAT, currency conversion and window title functions against amounts worked out by
 * hand. The functions read the rounding mode, the company's currency and its name from one shared
 * settings object, so a test sets a field there and then calls them. The fixture puts the defaults
 * back around each test. Exact money goes through Currency values compared for equality, while
 * conversions return doubles and are compared with a tolerance.
 */
#include "common/ImportiIvaMonete.h"
#include "platform/vb/ErroreVb.h"

#include <gtest/gtest.h>

using namespace ImportiIvaMonete;
using vb::Currency;

namespace {

// The parse result is dereferenced at once, so the literal must be a valid number with a point as
// decimal separator.
Currency cur(const char* testo)
{
    return *Currency::parseXml(QLatin1String(testo));
}

// The settings outlive a single test, so they are reset both before and after: a mode left at "S"
// would change the cents another test expects.
class Importi : public ::testing::Test {
protected:
    void SetUp() override { ImpostazioniCorrenti() = Impostazioni(); }
    void TearDown() override { ImpostazioniCorrenti() = Impostazioni(); }
};

} // namespace

TEST_F(Importi, CalcolaIvaRoundingModes)
{
    const struct { const char* arrot; const char* importo; double aliquota; int dec; const char* atteso; } casi[] = {
        {"A", "100.05", 22, 2, "22.01"},   // 22.011 to nearest
        {"S", "100.05", 22, 2, "22.02"},   // away from zero
        {"S", "-100.05", 22, 2, "-22.02"},
        {"A", "-100.05", 22, 2, "-22.01"},
        {"A", "100.05", 22, 0, "23"},      // lira: always away from zero
        {"A", "-100.05", 22, 0, "-23"},
        {"A", "1000", 22, 0, "220"},
        {"A", "10.25", 10, 2, "1.03"},     // 1.025: half away from zero
        {"A", "0", 22, 2, "0"},
        {"s", "100.05", 22, 2, "22.02"},   // the setting is case-blind
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.arrot) + " " + c.importo + " dec " + std::to_string(c.dec));
        ImpostazioniCorrenti().gsArrotIvaEuro = QLatin1String(c.arrot);
        const vb::Variant iva = CalcolaIva(cur(c.importo), c.aliquota, std::int16_t(c.dec));
        EXPECT_EQ(iva.tipo(), vb::TipoVar::Currency);
        EXPECT_EQ(iva.toCurrency(), cur(c.atteso));
        // The other two variants must agree with CalcolaIva on every row, so a change of rounding
        // in one has to be made in all three.
        EXPECT_EQ(CalcolaIvaRec(cur(c.importo), c.aliquota, std::int16_t(c.dec)).toCurrency(), cur(c.atteso));
        EXPECT_EQ(CalcolaIvaRiga(cur(c.importo), c.aliquota, std::int16_t(c.dec)).toCurrency(), cur(c.atteso));
    }
    // The last row leaves the mode at "s", under which 22.011 would give 22.02 instead of the
    // 22.01 expected below.
    ImpostazioniCorrenti().gsArrotIvaEuro = QStringLiteral("A");
    // A Null amount stays Null and is not turned into zero.
    EXPECT_TRUE(CalcolaIva(vb::Variant::Null(), 22, 2).IsNull());
    EXPECT_DOUBLE_EQ(CalcolaIva(100.05, 22, 2).toDouble(), 22.01);
}

TEST_F(Importi, ScorporaIvaNeverExceedsTheInclusiveAmount)
{
    EXPECT_EQ(ScorporaIva(cur("122"), 22, 2).toCurrency(), cur("100"));
    EXPECT_EQ(ScorporaIva(cur("57.30"), 0, 2).toCurrency(), cur("57.30"));
    for (const char* arrot : {"A", "S"}) {
        ImpostazioniCorrenti().gsArrotIvaEuro = QLatin1String(arrot);
        for (double aliquota : {4.0, 5.0, 10.0, 22.0}) {
            for (int centesimi = 1; centesimi <= 20000; centesimi += 7) {
                // Currency counts ten-thousandths, so one cent is 100 raw units: 1016 cents become
                // 101600, which is 10.16.
                const Currency lordo = Currency::fromRaw(std::int64_t(centesimi) * 100);
                const Currency imponibile = ScorporaIva(lordo, aliquota, 2).toCurrency();
                const Currency iva = CalcolaIva(imponibile, aliquota, 2).toCurrency();
                // Rounding the taxable part to nearest is not enough. In mode "S", 10.16 at 22%
                // gives 8.3279; taking 8.33 makes the VAT 1.84 and the sum 10.17, one cent too
                // many, while 8.32 gives 1.84 and exactly 10.16.
                ASSERT_LE(imponibile + iva, lordo) << arrot << " " << aliquota << " " << centesimi;
                // The taxable part must already be in whole cents, so rounding it again changes
                // nothing.
                ASSERT_EQ(imponibile, imponibile.roundedHalfUp(2));
            }
        }
    }
    // Lira: the taxable part is truncated.
    EXPECT_EQ(ScorporaIva(cur("1000"), 22, 0).toCurrency(), cur("819"));  // 819.67...
    ImpostazioniCorrenti().gsArrotIvaEuro = QStringLiteral("A");
    EXPECT_EQ(ScorporaIva(cur("1000"), 22, 2).toCurrency(), cur("819.67"));
    ImpostazioniCorrenti().gsArrotIvaEuro = QStringLiteral("S");
    EXPECT_EQ(ScorporaIva(cur("1000"), 22, 2).toCurrency(), cur("819.67"));
}

TEST_F(Importi, ConversionsBetweenLireAndEuro)
{
    // Lire to euro at the company's rate, dividing.
    EXPECT_NEAR(InEuro(1936.27, {}, std::nullopt, QStringLiteral("L.")), 1.0, 1e-12);
    // 100000 / 1936.27 = 51.6457, rounded to the two decimals of the last argument; without that
    // argument the amount comes back unrounded, as 12.345 does below.
    EXPECT_DOUBLE_EQ(InEuro(100000, {}, std::nullopt, QStringLiteral("l."), -1, 2), 51.65);
    EXPECT_DOUBLE_EQ(InEuro(12.345, {}, std::nullopt, QStringLiteral("Euro"), -1, 2), 12.35);
    EXPECT_DOUBLE_EQ(InEuro(12.345, {}, std::nullopt, QStringLiteral("Euro")), 12.345);
    // A third currency with its rate and operator.
    EXPECT_DOUBLE_EQ(InEuro(100, 2, QStringLiteral("/"), QStringLiteral("USD")), 50);
    // The rate may also be text with a decimal comma.
    EXPECT_DOUBLE_EQ(InEuro(100, QStringLiteral("0,5"), QStringLiteral("*"), QStringLiteral("USD")), 50);

    EXPECT_DOUBLE_EQ(InLire(1, {}, std::nullopt, QStringLiteral("L."), -1, 0), 1936);
    // An amount in euro comes back as it is, not converted to lire.
    EXPECT_DOUBLE_EQ(InLire(51.65, {}, std::nullopt, QStringLiteral("Euro")), 51.65);
    // The operator describes the way to euro, so here it is applied in reverse: "/" multiplies (50
    // x 2 = 100) and "*" divides (50 / 2 = 25).
    EXPECT_DOUBLE_EQ(InLire(50, 2, QStringLiteral("/"), QStringLiteral("USD")), 100);
    EXPECT_DOUBLE_EQ(InLire(50, 2, QStringLiteral("*"), QStringLiteral("USD")), 25);

    // A missing rate is reported, never turned into a wrong amount.
    for (const vb::Variant& cambio : {vb::Variant(), vb::Variant(QString()), vb::Variant(0)}) {
        EXPECT_THROW(InEuro(100, cambio, QStringLiteral("/"), QStringLiteral("USD")), vb::ErroreVb);
        EXPECT_THROW(InLire(100, cambio, QStringLiteral("/"), QStringLiteral("USD")), vb::ErroreVb);
    }
    try {
        InEuro(100, {}, QStringLiteral("*"), QStringLiteral("CHF"));
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 5);
        EXPECT_TRUE(e.descrizione().contains(QStringLiteral("Cambio mancante per la moneta CHF")));
    }
}

TEST_F(Importi, ConvertiLireEuro)
{
    // Each call overwrites these three results, so the checks after a call refer to that call
    // alone.
    double lire = 0, euro = 0, terza = 0;
    QString op = QStringLiteral("/");
    const auto converti = [&](const vb::Variant& importo, const vb::Variant& cambio, const QString& moneta) {
        return ConvertiLireEuro(importo, cambio, op, moneta, lire, euro, terza, -1, -1, -1, std::nullopt,
                                std::nullopt, std::nullopt, 0, 0, QStringLiteral("E"), QStringLiteral("E"), 0);
    };
    EXPECT_DOUBLE_EQ(converti(51.65, {}, QStringLiteral("Euro")), 51.65);
    EXPECT_DOUBLE_EQ(lire, 100008);  // 51.65 x 1936.27 = 100008.35
    EXPECT_DOUBLE_EQ(euro, 51.65);
    // The third result keeps the amount in the currency it was entered in, whichever that is.
    EXPECT_DOUBLE_EQ(terza, 51.65);

    EXPECT_DOUBLE_EQ(converti(100000, {}, QStringLiteral("L.")), 51.65);
    EXPECT_DOUBLE_EQ(lire, 100000);
    EXPECT_DOUBLE_EQ(terza, 100000);

    // The amount passes through euro first, 101 / 2 = 50.5, and the lire are computed from that.
    EXPECT_DOUBLE_EQ(converti(101, 2, QStringLiteral("USD")), 50.5);
    EXPECT_DOUBLE_EQ(lire, 97782);   // 50.5 x 1936.27 = 97781.6
    EXPECT_DOUBLE_EQ(terza, 101);

    // A company in lire answers the lire amount.
    ImpostazioniCorrenti().gsMoneta = QStringLiteral("L.");
    // Same input as the first call: only the company's currency changes which amount is returned.
    EXPECT_DOUBLE_EQ(converti(51.65, {}, QStringLiteral("Euro")), 100008);
}

TEST_F(Importi, TitoloConDitta)
{
    ImpostazioniCorrenti().gsDescAzie = QStringLiteral("Ditta Demo Srl");
    EXPECT_EQ(TitoloConDitta(QStringLiteral("Lista Fatture Passive")), "Lista Fatture Passive - Ditta Demo Srl");
    // A name passed explicitly takes the place of the company's.
    EXPECT_EQ(TitoloConDitta(QStringLiteral("Stampa"), QStringLiteral("Prova")), "Stampa - Prova");
    EXPECT_EQ(DecimaliMoneta(123.456, 3), 3);
}
