/*
 * Exercises the arithmetic, rounding, reading and writing of vb::Currency, an amount held as a
 * whole number of ten-thousandths. Expected amounts are written as text and turned into Currency
 * by cur, so they lean on parseXml; the raw integers behind it are checked in DecimaliXml.
 * Failures are compared by error number through numeroErrore: 6 for a value out of range, 11 for a
 * division by zero.
 */
#include "platform/vb/Currency.h"
#include "platform/vb/ErroreVb.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using vb::Currency;

namespace {

// Dereferences the optional unchecked, so the text must be one that parseXml accepts: a point for
// the decimals, never a comma.
Currency cur(const char* xml)
{
    return *Currency::parseXml(QString::fromLatin1(xml));
}

// Gives 0 when f throws nothing, so an expected error that never comes shows up as a mismatch.
// Exceptions of other types pass through and fail the test.
int numeroErrore(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vb::ErroreVb& e) {
        return int(e.numero());
    }
    return 0;
}

} // namespace

TEST(Currency, SommeAlCentesimo)
{
    // As doubles 0.1 + 0.2 is not 0.3; here each term is first rounded to 1000 and 2000
    // ten-thousandths, and the sum is exactly 3000.
    EXPECT_EQ(Currency::fromDouble(0.1) + Currency::fromDouble(0.2), cur("0.3"));
    Currency totale;
    for (int i = 0; i < 1000; ++i)
        totale += cur("0.10");
    EXPECT_EQ(totale, Currency(100));
    EXPECT_EQ(totale.toXml(), QStringLiteral("100.00"));
    EXPECT_EQ(cur("1234.56") - cur("1234.57"), cur("-0.01"));
}

TEST(Currency, ProdottiArrotondatiMetaAlPari)
{
    // The exact product has up to eight decimals and is cut back to four, ties to the even digit:
    // 3 * 5000 = 15000, over 10000 is 1.5, hence 2, or 0.0002. Negative amounts mirror the
    // positive ones.
    struct Caso {
        const char* a;
        const char* b;
        const char* atteso;
    } casi[] = {
        {"0.0001", "0.5", "0"},        // 0.00005 -> 0
        {"0.0003", "0.5", "0.0002"},   // 0.00015 -> 0.0002
        {"-0.0001", "0.5", "0"},
        {"-0.0003", "0.5", "-0.0002"},
        {"100", "0.22", "22"},
        {"33.3333", "3", "99.9999"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(cur(c.a) * cur(c.b), cur(c.atteso)) << c.a << " * " << c.b;
    // A rate written as a double counts as written: 0.0250 * 0.05 = 0.00125 -> 0.0012.
    EXPECT_EQ(cur("0.025") * 0.05, cur("0.0012"));
    EXPECT_EQ(cur("100") * 0.22, cur("22"));
    EXPECT_EQ(cur("-0.025") * 0.05, cur("-0.0012"));
}

TEST(Currency, UnTerzo)
{
    const Currency terzo = Currency::fromDouble(1.0 / 3.0);
    EXPECT_EQ(terzo, cur("0.3333"));
    // The third is rounded when it is made, so the missing 0.0001 does not come back in the sum.
    EXPECT_EQ(terzo + terzo + terzo, cur("0.9999"));
    EXPECT_EQ(Currency::fromDouble(2.0 / 3.0), cur("0.6667"));
    // Dividing two amounts yields a plain double, not rounded to four decimals.
    EXPECT_DOUBLE_EQ(Currency(1) / Currency(3), 1.0 / 3.0);
    EXPECT_EQ(numeroErrore([] { (void)(Currency(1) / Currency()); }), 11);
}

// A double read from SQL (a max, a min) is the amount it stands for, to the last decimal, also
// where the double times 10000 no longer is a whole number exactly; ties to even.
TEST(Currency, DaDoubleGrandi)
{
    struct Caso {
        double valore;
        const char* atteso;
    };
    // 0.03125 and 0.09375 are exact in binary, so they are true ties: 312.5 goes down to 312 and
    // 937.5 up to 938.
    const Caso casi[] = {
        {1000000000000.0001, "1000000000000.0001"}, {-1000000000000.0001, "-1000000000000.0001"},
        {922337203685477.0, "922337203685477"},     {549755813888.0002, "549755813888.0002"},
        {999999999999.9999, "999999999999.9999"},   {0.03125, "0.0312"},
        {-0.03125, "-0.0312"},                      {0.09375, "0.0938"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(Currency::fromDouble(c.valore), cur(c.atteso)) << c.atteso;
    // The 64-bit limit lies at 922337203685477.5807, so both values fall just outside it.
    EXPECT_EQ(numeroErrore([] { (void)Currency::fromDouble(922337203685478.0); }), 6);
    EXPECT_EQ(numeroErrore([] { (void)Currency::fromDouble(-922337203685477.75); }), 6);
}

TEST(Currency, Arrotondamenti)
{
    // The columns differ only on ties: pari goes to the even digit, suPerModulo away from zero, so
    // -2.5 gives -2 and -3.
    struct Caso {
        const char* valore;
        int decimali;
        const char* pari;
        const char* suPerModulo;
    } casi[] = {
        {"2.345", 2, "2.34", "2.35"},
        {"2.355", 2, "2.36", "2.36"},
        {"-2.345", 2, "-2.34", "-2.35"},
        {"-2.5", 0, "-2", "-3"},
        {"3.5", 0, "4", "4"},
        {"1.2344", 3, "1.234", "1.234"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(cur(c.valore).roundedHalfEven(c.decimali), cur(c.pari)) << c.valore;
        EXPECT_EQ(cur(c.valore).roundedHalfUp(c.decimali), cur(c.suPerModulo)) << c.valore;
    }
}

TEST(Currency, LetturaDiTesto)
{
    // With both separators present the last one marks the decimals; one that is repeated alone
    // only groups digits. Extra decimals are rounded with ties to even: 0,00005 gives 0, 0,000051
    // gives 0.0001.
    struct Caso {
        const char* testo;
        const char* atteso;  // nullptr: not a number
    } casi[] = {
        {"1234,50", "1234.5"}, {"1234.50", "1234.5"}, {"1.234,50", "1234.5"}, {"1,234.50", "1234.5"},
        {" -12,3 ", "-12.3"},  {"+7", "7"},          {"1.234.567", "1234567"}, {"0,00005", "0"},
        {"0,00015", "0.0002"}, {"0,000051", "0.0001"}, {"12-", "-12"},
        {"", nullptr},         {"abc", nullptr},     {"1,2x", nullptr},       {"-", nullptr},
        {"1.234,5.6", nullptr}, {"1,2.3,4", nullptr},
    };
    for (const auto& c : casi) {
        const auto v = Currency::parse(QString::fromLatin1(c.testo));
        if (c.atteso)
            EXPECT_EQ(v, cur(c.atteso)) << c.testo;
        else
            EXPECT_FALSE(v.has_value()) << c.testo;
    }
}

TEST(Currency, DecimaliXml)
{
    EXPECT_EQ(cur("1234.50").raw(), 12345000);
    EXPECT_EQ(cur("-3").raw(), -30000);
    EXPECT_EQ(cur(".5").raw(), 5000);
    EXPECT_EQ(cur(" 2.00 ").raw(), 20000);
    for (const char* t : {"", "1,5", "1.2.3", "1e3", "abc", ".", "-"})
        EXPECT_FALSE(Currency::parseXml(QString::fromLatin1(t)).has_value()) << t;
}

TEST(Currency, TestoEXml)
{
    EXPECT_EQ(cur("1234.5").toString(), QStringLiteral("1234,5"));
    EXPECT_EQ(cur("-0.5").toString(), QStringLiteral("-0,5"));
    EXPECT_EQ(cur("0").toString(), QStringLiteral("0"));
    EXPECT_EQ(cur("12.0001").toString(), QStringLiteral("12,0001"));
    EXPECT_EQ(cur("1234.5").toXml(), QStringLiteral("1234.50"));
    // A tie at two decimals goes away from zero here, unlike in products, where it goes to even.
    EXPECT_EQ(cur("-0.005").toXml(), QStringLiteral("-0.01"));
    EXPECT_EQ(cur("7").toXml(0), QStringLiteral("7"));
    EXPECT_EQ(cur("0.05").toXml(4), QStringLiteral("0.0500"));
}

TEST(Currency, Overflow)
{
    const Currency massimo = Currency::fromRaw(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(numeroErrore([&] { (void)(massimo + Currency::fromRaw(1)); }), 6);
    EXPECT_EQ(numeroErrore([&] { (void)(massimo * Currency(2)); }), 6);
    EXPECT_EQ(numeroErrore([&] { (void)(massimo * 2.0); }), 6);
    EXPECT_EQ(numeroErrore([] { (void)Currency::fromDouble(1e20); }), 6);
    // NaN compares false with every bound, so a plain range check would not stop it.
    EXPECT_EQ(numeroErrore([] { (void)Currency::fromDouble(std::numeric_limits<double>::quiet_NaN()); }), 6);
    // Digits that are too many raise an error, while text that is no number gives an empty
    // optional.
    EXPECT_EQ(numeroErrore([] { (void)Currency::parse(QStringLiteral("99999999999999999999")); }), 6);
}
