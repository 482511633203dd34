/*
 * Exercises Variant, the value that can hold any of the VB types, through its conversions,
 * arithmetic, comparison, text form and exchange with QVariant. Failures are checked by number,
 * through a helper that turns a thrown ErroreVb into its code: 6 for overflow, 13 for a wrong
 * type, 94 for Null where a value is needed. Many checks look at the type of a result as well as
 * its value, because the type decides how later operations behave. Null and the empty Variant()
 * are different things and are tested apart throughout.
 */
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Variant.h"

#include <gtest/gtest.h>

#include <functional>

using vb::Currency;
using vb::Date;
using vb::TipoVar;
using vb::Variant;

namespace {

// Gives 0 when nothing is thrown, so a missing error shows up as a mismatch with the expected
// code. Any other exception passes through and fails the test.
long errore(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vb::ErroreVb& e) {
        return e.numero();
    }
    return 0;
}

} // namespace

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, with the same rule for negatives,
// for texts and for Currency. Format differs on purpose of VB: there 2.5 prints as 3.
TEST(Variant, ArrotondamentoAlPari)
{
    struct Caso {
        double valore;
        int lng;
    } casi[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.5, 0}, {2.51, 3}};
    for (const auto& c : casi) {
        EXPECT_EQ(Variant(c.valore).toLong(), c.lng) << c.valore;
        EXPECT_EQ(Variant(c.valore).toInt(), c.lng) << c.valore;
    }
    EXPECT_EQ(Variant(QStringLiteral("2,5")).toLong(), 2);
    EXPECT_EQ(Variant(QStringLiteral("3,5")).toInt(), 4);
    EXPECT_EQ(Variant(*Currency::parseXml(QStringLiteral("-2.5"))).toInt(), -2);
}

TEST(Variant, OverflowETipiSbagliati)
{
    // The range is checked after rounding. 32767.5 rounds to the even 32768 and overflows, while
    // 32766.5 and -32768.5 round to values that still fit.
    EXPECT_EQ(errore([] { Variant(32767.5).toInt(); }), 6);
    EXPECT_EQ(Variant(32766.5).toInt(), 32766);
    EXPECT_EQ(Variant(-32768.5).toInt(), -32768);
    EXPECT_EQ(errore([] { Variant(-32769.0).toInt(); }), 6);
    EXPECT_EQ(errore([] { Variant(2147483647.5).toLong(); }), 6);
    EXPECT_EQ(errore([] { Variant(100000).toInt(); }), 6);
    // Here the constructor itself throws, with no conversion called, because the number does not
    // fit in 32 bits.
    EXPECT_EQ(errore([] { Variant(3000000000L); }), 6);
    EXPECT_EQ(errore([] { Variant(1e300).toCurrency(); }), 6);
    EXPECT_EQ(errore([] { Variant("abc").toLong(); }), 13);
    // An empty text is not zero; the empty Variant() is, as the comparison test shows.
    EXPECT_EQ(errore([] { Variant("").toDouble(); }), 13);
    EXPECT_EQ(errore([] { Variant("12.50").toDouble(); }), 13);
    // The text has the shape of a date, but the day does not exist.
    EXPECT_EQ(errore([] { Variant("31/02/2024").toDate(); }), 13);
    EXPECT_EQ(errore([] { Variant(Variant::Array{}).toString(); }), 13);
    EXPECT_EQ(errore([] { Variant(5).toArray(); }), 13);
}

TEST(Variant, NullRichiedeUnValore)
{
    const Variant n = Variant::Null();
    EXPECT_EQ(errore([&] { n.toLong(); }), 94);
    EXPECT_EQ(errore([&] { n.toInt(); }), 94);
    EXPECT_EQ(errore([&] { n.toDouble(); }), 94);
    EXPECT_EQ(errore([&] { n.toCurrency(); }), 94);
    EXPECT_EQ(errore([&] { n.toDate(); }), 94);
    EXPECT_EQ(errore([&] { n.toString(); }), 94);
    EXPECT_EQ(errore([&] { n.toBool(); }), 94);
    // Ordering against Null is an error, although the == operator accepts it.
    EXPECT_EQ(errore([&] { Variant::compare(n, Variant(1)); }), 94);
    EXPECT_FALSE(n.IsNumeric());
}

TEST(Variant, PropagazioneDelNull)
{
    const Variant n = Variant::Null();
    // Joining texts treats one Null as an empty text and gives Null only when both sides are Null.
    // Adding gives Null as soon as one side is.
    EXPECT_EQ(Variant::concat(n, "abc").toString(), QStringLiteral("abc"));
    EXPECT_EQ(Variant::concat("abc", n).toString(), QStringLiteral("abc"));
    EXPECT_EQ(Variant::concat(Variant(), 5).toString(), QStringLiteral("5"));
    EXPECT_TRUE(Variant::concat(n, n).IsNull());
    EXPECT_TRUE(Variant::add(n, "abc").IsNull());
    EXPECT_TRUE(Variant::add(5, n).IsNull());
    EXPECT_TRUE(Variant::add(n, Variant()).IsNull());
    EXPECT_EQ(Variant::add("ab", "cd").toString(), QStringLiteral("abcd"));
    // Two empty values add up to an Integer, and an empty value plus a text gives that text.
    EXPECT_EQ(Variant::add(Variant(), Variant()).tipo(), TipoVar::Integer);
    EXPECT_EQ(Variant::add(Variant(), "x").toString(), QStringLiteral("x"));
}

TEST(Variant, SommaNelTipoPiuLargo)
{
    // The explicit 16-bit type matters: a bare 32000 would be an int, and the sum would not start
    // from Integer.
    const Variant intero(std::int16_t(32000));
    EXPECT_EQ(Variant::add(intero, std::int16_t(1)).tipo(), TipoVar::Integer);
    // 33000 is above 32767, so the result widens to Long instead of overflowing. In the same way
    // 2147483647 plus 1 widens to Double.
    const Variant largo = Variant::add(intero, std::int16_t(1000));
    EXPECT_EQ(largo.tipo(), TipoVar::Long);
    EXPECT_EQ(largo.toLong(), 33000);
    EXPECT_EQ(Variant::add(2147483647, 1).tipo(), TipoVar::Double);
    // Currency wins over Double, so the sum is exactly 0.3 with no binary remainder.
    const Variant soldi = Variant::add(*Currency::parseXml(QStringLiteral("0.1")), 0.2);
    EXPECT_EQ(soldi.tipo(), TipoVar::Currency);
    EXPECT_EQ(soldi.toCurrency(), *Currency::parseXml(QStringLiteral("0.3")));
    EXPECT_EQ(Variant::add(Date(2024, 2, 28), 1).toDate(), Date(2024, 2, 29));
    EXPECT_EQ(Variant::add("10", 5).toDouble(), 15.0);
    EXPECT_EQ(errore([] { Variant::add("dieci", 5); }), 13);
}

TEST(Variant, TestoDeiValori)
{
    // Doubles show at most 15 significant digits, which turns 0.1 + 0.2 into 0,3. A value of 15
    // whole digits is written out, but 1e15 has 16 and switches to the exponent form. A date at
    // midnight shows no time.
    struct Caso {
        Variant valore;
        const char* testo;
    } casi[] = {
        {Variant(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(std::int16_t(-7)), "-7"},
        {Variant(1234.5), "1234,5"},
        {Variant(0.1 + 0.2), "0,3"},
        {Variant(1.0 / 3.0), "0,333333333333333"},
        {Variant(123456789012345.0), "123456789012345"},
        {Variant(1e15), "1E+15"},
        {Variant(0.0001), "0,0001"},
        {Variant(0.00001), "1E-05"},
        {Variant(-1.5e-7), "-1,5E-07"},
        {Variant(-0.0), "0"},
        {Variant(*Currency::parseXml(QStringLiteral("1234.50"))), "1234,5"},
        {Variant(Date(2024, 2, 29)), "29/02/2024"},
        {Variant(Date(2024, 2, 29, 8, 5, 0)), "29/02/2024 08:05:00"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(c.valore.toString(), QString::fromLatin1(c.testo));
}

TEST(Variant, Conversioni)
{
    EXPECT_EQ(Variant("1.234,5").toDouble(), 1234.5);
    EXPECT_EQ(Variant(" -3 ").toLong(), -3);
    EXPECT_EQ(Variant("0,1").toCurrency(), *Currency::parseXml(QStringLiteral("0.1")));
    EXPECT_EQ(Variant("1,5E3").toCurrency(), Currency(1500));
    EXPECT_EQ(Variant("07/05/2019").toDate(), Date(2019, 5, 7));
    EXPECT_EQ(Variant("2019-05-07T10:30:00").toDate(), Date(2019, 5, 7, 10, 30, 0));
    EXPECT_EQ(Variant(45292).toDate(), Date(2024, 1, 1));
    // Day serials work both ways, yet a date does not count as numeric in IsNumeric.
    EXPECT_EQ(Variant(Date(2024, 1, 1)).toDouble(), 45292);
    EXPECT_TRUE(Variant("Vero").toBool());
    EXPECT_TRUE(Variant("-1").toBool());
    EXPECT_FALSE(Variant("False").toBool());
    EXPECT_EQ(Variant(true).toInt(), -1);
    EXPECT_TRUE(Variant("07/05/2019").IsDate());
    EXPECT_FALSE(Variant("7 maggio").IsDate());
    EXPECT_TRUE(Variant().IsNumeric());
    EXPECT_TRUE(Variant("1.234,5").IsNumeric());
    EXPECT_FALSE(Variant(Date(2024, 1, 1)).IsNumeric());
}

TEST(Variant, Confronti)
{
    EXPECT_LT(Variant::compare(2, 10), 0);
    EXPECT_GT(Variant::compare("2", "10"), 0);  // texts compare as texts
    EXPECT_EQ(Variant::compare(std::int16_t(5), 5.0), 0);
    EXPECT_EQ(Variant::compare("5", 5), 0);
    // A text that is no number sorts after any number instead of raising an error, while the text
    // 5 equals the number 5.
    EXPECT_LT(Variant::compare(5, "abc"), 0);
    // The empty value equals both zero and the empty text, depending on what it meets.
    EXPECT_EQ(Variant::compare(Variant(), 0), 0);
    EXPECT_EQ(Variant::compare(Variant(), ""), 0);
    EXPECT_LT(Variant::compare("B", "a"), 0);  // binary
    EXPECT_EQ(Variant::compare(Currency(1), 1.0), 0);
    EXPECT_LT(Variant::compare(Date(2024, 1, 1), Date(2024, 1, 2)), 0);
    EXPECT_EQ(Variant::compare(Date(2024, 1, 1), "01/01/2024"), 0);
    EXPECT_TRUE(Variant::Null() == Variant::Null());
    EXPECT_FALSE(Variant::Null() == Variant());
    EXPECT_TRUE(Variant(1) == Variant(1.0));
    // Arrays are equal element by element under the same rules, so 1 matches 1.0.
    EXPECT_TRUE(Variant(Variant::Array{1, "a"}) == Variant(Variant::Array{1.0, "a"}));
}

TEST(Variant, QVariantAndataERitorno)
{
    EXPECT_TRUE(Variant::fromQVariant(QVariant()).IsNull());
    // A QVariant that has a type but no value also becomes Null, whereas a null QString stays a
    // String.
    EXPECT_TRUE(Variant::fromQVariant(QVariant(QMetaType::fromType<int>())).IsNull());
    EXPECT_EQ(Variant::fromQVariant(QVariant(QString())).tipo(), TipoVar::String);
    EXPECT_EQ(Variant::fromQVariant(QVariant(qlonglong(42))).tipo(), TipoVar::Long);
    // Two to the 40th does not fit a Long, so it becomes a Double rather than an error.
    EXPECT_EQ(Variant::fromQVariant(QVariant(qlonglong(1) << 40)).tipo(), TipoVar::Double);
    EXPECT_EQ(Variant::fromQVariant(QVariant(true)).tipo(), TipoVar::Boolean);
    EXPECT_EQ(Variant::fromQVariant(QVariant(2.5)).tipo(), TipoVar::Double);
    EXPECT_EQ(Variant::fromQVariant(QVariant(QDate(2024, 2, 29))).toDate(), Date(2024, 2, 29));
    EXPECT_EQ(Variant::fromQVariant(QVariant(QDateTime(QDate(2024, 2, 29), QTime(8, 0)))).toDate(),
              Date(2024, 2, 29, 8, 0, 0));
    EXPECT_TRUE(Variant::Null().toQVariant().isNull());
    // A date without a time goes out as a QDate, not as a QDateTime.
    EXPECT_EQ(Variant(Date(2024, 2, 29)).toQVariant(), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(Variant("x").toQVariant(), QVariant(QStringLiteral("x")));
}

TEST(Variant, GliArraySonoValori)
{
    Variant a(Variant::Array{1, 2});
    Variant b = a;
    // Writing through the copy must not reach the original, so a and b may not share changes to
    // their elements.
    b.toArray()[0] = 9;
    EXPECT_EQ(a.toArray()[0].toLong(), 1);
    EXPECT_EQ(b.toArray()[0].toLong(), 9);
    EXPECT_EQ(a.tipo(), TipoVar::Array);
}
