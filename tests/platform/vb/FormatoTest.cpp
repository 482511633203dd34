/*
 * Runs Format over tables of value, mask and expected text, and compares whole strings. What is
 * expected is Italian notation: dot for thousands, comma for decimals, Italian names for months
 * and days. One table covers numbers and another dates, while single checks cover a missing mask
 * and missing values. The last test changes the process-wide default locale to show that the
 * output stays the same, so it has to put the old one back.
 */
#include "platform/vb/Formato.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace vb;

namespace {

// The parse result is dereferenced unchecked, so the literal must be a valid amount with a dot for
// decimals, unlike the Italian texts a Variant accepts.
Currency cur(const char* xml)
{
    return *Currency::parseXml(QString::fromLatin1(xml));
}

} // namespace

// Rounding comes before grouping and before the sign: 999.5 under a whole-number mask becomes 1000
// and then gains its dot, and -0.001 at two decimals prints without a minus. A mask made of #
// alone prints nothing for zero.
TEST(Formato, MaschereNumeriche)
{
    struct Caso {
        Variant valore;
        const char* maschera;
        const char* atteso;
    } casi[] = {
        {1234.5, "#,##0.00", "1.234,50"},
        {cur("1234.5"), "#,##0.00", "1.234,50"},
        {-1234.5, "#,##0.00", "-1.234,50"},
        {1234567.891, "#,##0.000", "1.234.567,891"},
        {0.5, "#,##0.00", "0,50"},
        {0, "#,##0", "0"},
        {999.5, "#,##0", "1.000"},
        {1250, "#,##0", "1.250"},
        {12, "#,###", "12"},
        {0, "#,###", ""},
        {1234, "#,###", "1.234"},
        {7, "0", "7"},
        {7, "00", "07"},
        {7, "000", "007"},
        {7, "0000", "0007"},
        {42, "00000", "00042"},
        {123456, "000", "123456"},
        {0, "#", ""},
        {15, "#", "15"},
        {2.5, "0", "3"},          // half away from zero
        {-2.5, "0", "-3"},
        {3.5, "0", "4"},
        {2.675, "0.00", "2,68"},  // the decimal value, not the binary one
        {1.005, "0.00", "1,01"},
        {cur("0.125"), "0.00", "0,13"},
        {-0.001, "0.00", "0,00"},
        {22, "0.00", "22,00"},
        {22, "###.00", "22,00"},
        {0.5, "###.00", ",50"},
        {1.5, "#.##", "1,5"},
        {0.225, "0.0%", "22,5%"},
        {-5, "0;(0)", "(5)"},
        {0, "0;(0);\"zero\"", "zero"},
        {5, "\"N. \"0", "N. 5"},
        {"1234,5", "#,##0.00", "1.234,50"},
        {"abc", "#,##0.00", "abc"},
        {true, "0", "-1"},
        {1e15, "#,##0", "1.000.000.000.000.000"},
    };
    // The mask names the failing row, so rows that share a mask are told apart by their texts.
    for (const auto& c : casi)
        EXPECT_EQ(Format(c.valore, QString::fromUtf8(c.maschera)), QString::fromUtf8(c.atteso)) << c.maschera;
}

TEST(Formato, MaschereDiData)
{
    // Each part is a single digit, so padding shows, and month 2 differs from minute 5: mm beside
    // hours or seconds must give 05, elsewhere 02.
    const Date d(2024, 2, 9, 8, 5, 3);
    struct Caso {
        const char* maschera;
        const char* atteso;
    } casi[] = {
        {"dd/mm/yyyy", "09/02/2024"},
        {"d/m/yy", "9/2/24"},
        {"yyyy", "2024"},
        {"yy", "24"},
        {"yyyymmdd", "20240209"},
        {"ddmmyyyy", "09022024"},
        {"dd-mm-yyyy", "09-02-2024"},
        {"dd mmmm yyyy", "09 febbraio 2024"},
        {"dd mmm yyyy", "09 feb 2024"},
        {"dd/mmmm/yyyy", "09/febbraio/2024"},
        {"dddd d mmmm", "venerdì 9 febbraio"},
        {"hh:mm:ss", "08:05:03"},
        {"hh:nn", "08:05"},
        {"hhnn", "0805"},
        {"dd/mm/yyyy hh:mm:ss", "09/02/2024 08:05:03"},
        {"mm:ss", "05:03"},
        {"q", "1"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(Format(d, QString::fromUtf8(c.maschera)), QString::fromUtf8(c.atteso)) << c.maschera;
    // The year of this date is 100, and yyyy does not pad it to four digits.
    EXPECT_EQ(Format(Date::NessunaData(), QStringLiteral("dd/mm/yyyy")), QStringLiteral("01/01/100"));
    // A plain number under a date mask is taken as a day serial, and a text is read as a date
    // first.
    EXPECT_EQ(Format(45292, QStringLiteral("dd/mm/yyyy")), QStringLiteral("01/01/2024"));
    EXPECT_EQ(Format("2019-05-07", QStringLiteral("dd/mm/yyyy")), QStringLiteral("07/05/2019"));
    EXPECT_EQ(Format(Date(2024, 12, 1), QStringLiteral("mmmm")), QStringLiteral("dicembre"));
}

TEST(Formato, SenzaMascheraENull)
{
    EXPECT_EQ(Format(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(Format(cur("10")), QStringLiteral("10"));
    EXPECT_EQ(Format(Date(2024, 2, 9)), QStringLiteral("09/02/2024"));
    EXPECT_EQ(Format(Variant::Null(), QStringLiteral("#,##0.00")), QString());
    // Null gives an empty text unless the mask has a fourth section, which is then printed.
    EXPECT_EQ(Format(Variant::Null(), QStringLiteral("0;-0;0;\"nulla\"")), QStringLiteral("nulla"));
    EXPECT_EQ(Format(Variant(), QStringLiteral("0")), QString());
}

TEST(Formato, NonDipendeDalLocaleDelProcesso)
{
    // Holds the default locale in force before the change. The checks below are EXPECT, not
    // ASSERT, so a mismatch still reaches the line that restores it for later tests.
    const QLocale prima;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Format(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1.234,50"));
    EXPECT_EQ(Format(Date(2024, 1, 3), QStringLiteral("dd mmmm yyyy")), QStringLiteral("03 gennaio 2024"));
    QLocale::setDefault(prima);
}
