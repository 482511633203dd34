/*
 * Pins down the VB string and number functions on literal inputs, edge cases included. Positions
 * count from one, comparison is by exact case unless Confronto::Testo is passed, and impossible
 * arguments throw ErroreVb. Three ways of reading numbers are kept apart: Val takes whatever
 * prefix it can with a dot for decimals, IsNumeric and CDbl take the whole Italian form, and the
 * readers for typed input are stricter still. The tables list accepted and refused spellings side
 * by side, so a change in one reader shows exactly which forms moved.
 */
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(Testo, PosizioniDaUno)
{
    // The same three letters stand at 1, 4 and 7, with capitals in the middle, so start position
    // and case sensitivity each change the answer.
    const QString s = QStringLiteral("abcABCabc");
    EXPECT_EQ(Mid(s, 4, 3), QStringLiteral("ABC"));
    EXPECT_EQ(Mid(s, 7), QStringLiteral("abc"));
    // A start or length beyond the end is cut short without error; only a start below one or a
    // negative length throws.
    EXPECT_EQ(Mid(s, 20), QString());
    EXPECT_EQ(Mid(s, 8, 100), QStringLiteral("bc"));
    EXPECT_EQ(Left(s, 2), QStringLiteral("ab"));
    EXPECT_EQ(Right(s, 2), QStringLiteral("bc"));
    EXPECT_EQ(Left(s, 50), s);
    EXPECT_THROW(Mid(s, 0), ErroreVb);
    EXPECT_THROW(Left(s, -1), ErroreVb);

    EXPECT_EQ(InStr(s, QStringLiteral("ABC")), 4);
    EXPECT_EQ(InStr(s, QStringLiteral("abc")), 1);
    // Starting at 2 skips the match at 1. The exact search passes over the capitals at 4 and finds
    // 7, while the text search stops at 4.
    EXPECT_EQ(InStr(2, s, QStringLiteral("abc")), 7);
    EXPECT_EQ(InStr(2, s, QStringLiteral("abc"), Confronto::Testo), 4);
    EXPECT_EQ(InStr(s, QStringLiteral("x")), 0);
    // An empty search text is found right where the search starts, whereas an empty text to search
    // in gives 0.
    EXPECT_EQ(InStr(3, s, QString()), 3);
    EXPECT_EQ(InStr(QString(), QStringLiteral("a")), 0);
    EXPECT_EQ(InStr(20, s, QStringLiteral("a")), 0);
    EXPECT_THROW(InStr(0, s, QStringLiteral("a")), ErroreVb);

    EXPECT_EQ(InStrRev(s, QStringLiteral("abc")), 7);
    EXPECT_EQ(InStrRev(s, QStringLiteral("abc"), 8), 1);  // must end within the first 8
    // Only the first six characters count, so the last match ignoring case is the capitals at 4.
    EXPECT_EQ(InStrRev(s, QStringLiteral("abc"), 6, Confronto::Testo), 4);
    EXPECT_EQ(InStrRev(s, QStringLiteral("z")), 0);
}

TEST(Testo, TrimSostituisciDividi)
{
    EXPECT_EQ(Trim(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    EXPECT_EQ(Trim(QStringLiteral("\ta ")), QStringLiteral("\ta"));  // VB trims blanks only
    EXPECT_EQ(LTrim(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(RTrim(QStringLiteral("  a ")), QStringLiteral("  a"));
    EXPECT_EQ(UCase(QStringLiteral("perché")), QStringLiteral("PERCHÉ"));

    EXPECT_EQ(Replace(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("+")), QStringLiteral("a+b+c"));
    // The count of -1 means no limit on replacements.
    EXPECT_EQ(Replace(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral(""), 1, -1, Confronto::Testo),
              QStringLiteral("abc"));
    EXPECT_EQ(Replace(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("+"), 1, 1), QStringLiteral("a+b-c"));
    // The result begins at the start position: from 3 the text is b-c, and what came before is
    // dropped, not copied.
    EXPECT_EQ(Replace(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("+"), 3), QStringLiteral("b+c"));
    // Replaced text is not searched again, otherwise an a that becomes aa would never end.
    EXPECT_EQ(Replace(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aaaaaa"));
    EXPECT_EQ(Replace(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));

    EXPECT_EQ(Split(QStringLiteral("a,b,,c"), QStringLiteral(",")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}));
    // With a limit of 2 the last piece keeps the rest of the text, separators included.
    EXPECT_EQ(Split(QStringLiteral("a,b,c"), QStringLiteral(","), 2), (QStringList{QStringLiteral("a"), QStringLiteral("b,c")}));
    // An empty text gives a list with no items, not a list with one empty item.
    EXPECT_TRUE(Split(QString(), QStringLiteral(",")).isEmpty());
    EXPECT_EQ(Split(QStringLiteral("aXbxc"), QStringLiteral("x"), -1, Confronto::Testo).size(), 3);
    EXPECT_EQ(Join({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("; ")), QStringLiteral("a; b"));
    EXPECT_EQ(Space(3), QStringLiteral("   "));
    // Only the first character of the given text is repeated.
    EXPECT_EQ(String(4, QStringLiteral("0x")), QStringLiteral("0000"));
}

// Blanks are skipped even between digits, and reading stops at the first character that does not
// fit: 12,5 gives 12 because the comma is no decimal sign here. Hexadecimal FFFF is read as a
// signed 16-bit value, hence -1, while 10000 needs more bits and gives 65536.
TEST(Testo, ValComeVb)
{
    struct Caso {
        const char* testo;
        double valore;
    } casi[] = {
        {"", 0},          {"12", 12},         {" 1 2 3 ", 123},  {"12.5", 12.5},  {"12,5", 12},
        {"-3.5abc", -3.5}, {"1.5e3", 1500},   {"1.5D2", 150},    {"2e", 2},       {".5", 0.5},
        {"abc", 0},       {"&HFF", 255},      {"&HFFFF", -1},    {"&H10000", 65536}, {"&O17", 15},
        {"1.2.3", 1.2},   {"+7", 7},          {"0012", 12},
    };
    for (const auto& c : casi)
        EXPECT_EQ(Val(QString::fromLatin1(c.testo)), c.valore) << c.testo;
}

// A dot is accepted only before groups of three digits. So 1.234 is 1234, while 1.5 and 1.23,4 are
// refused instead of being read as decimals.
TEST(Testo, IsNumericAllItaliana)
{
    struct Caso {
        const char* testo;
        bool numerico;
        double valore;
    } casi[] = {
        {"12", true, 12},           {" 12 ", true, 12},        {"-12", true, -12},       {"12-", true, -12},
        {"+1,5", true, 1.5},        {"(3)", true, -3},         {"1.234,5", true, 1234.5}, {"1.234", true, 1234},
        {"1.234.567,89", true, 1234567.89}, {",5", true, 0.5}, {"5,", true, 5},          {"1,5E3", true, 1500},
        {"1e-2", true, 0.01},       {"2D2", true, 200},        {"&H1F", true, 31},        {"- 4", true, -4},
        {"", false, 0},             {" ", false, 0},           {"-", false, 0},           {",", false, 0},
        {"abc", false, 0},          {"12a", false, 0},         {"1e", false, 0},          {"1,2,3", false, 0},
        {"1.5", false, 0},          {"12.50", false, 0},       {"1.23,4", false, 0},      {"--1", false, 0},
        {"(-1)", false, 0},         {"1 2", false, 0},         {"&HXY", false, 0},        {"1.234.56", false, 0},
    };
    for (const auto& c : casi) {
        const QString t = QString::fromUtf8(c.testo);
        EXPECT_EQ(IsNumeric(t), c.numerico) << c.testo;
        // CDbl has to agree with IsNumeric on each row: a value where it says yes, an error where
        // it says no.
        if (c.numerico)
            EXPECT_DOUBLE_EQ(CDbl(t), c.valore) << c.testo;
        else
            EXPECT_THROW(CDbl(t), ErroreVb) << c.testo;
    }
}

// What a user types into a number box or cell: the Italian form the boxes show, with no more
// decimals than the column keeps, and none of VB's other forms.
TEST(Testo, NumeroDigitatoNelleCaselle)
{
    // Raw values are ten-thousandths, so 12 is 120000 and ,25 is 2500. A limit of -1 decimals
    // leaves only the type's own limit: 1,23456 is still refused as a Currency because it has
    // five.
    struct Caso {
        const char* testo;
        int decimali;
        std::int64_t grezzo;  // the Currency's raw value; -1: refused
    } casi[] = {
        {"1234,5678", 4, 12345678},   {"1.234,5678", 4, 12345678}, {" -0,5 ", 4, -5000},     {"+12", 0, 120000},
        {"12", 0, 120000},            {"1.000", 0, 10000000},      {",25", 2, 2500},         {"1234,56789", 4, -1},
        {"12,5", 0, -1},              {"1,234", 2, -1},            {"1,5E3", 4, -1},         {"(3)", 4, -1},
        {"12-", 4, -1},               {"&H1F", 4, -1},             {"1.5", 4, -1},           {"12a", 4, -1},
        {"", 4, -1},                  {"1,23456", -1, -1},
    };
    for (const auto& c : casi) {
        const auto v = LeggiCurrencyDigitata(QString::fromUtf8(c.testo), c.decimali);
        // Since -1 stands for a refusal, no row may expect -0,0001, whose raw value is also -1.
        EXPECT_EQ(v ? v->raw() : -1, c.grezzo) << c.testo;
    }
    EXPECT_DOUBLE_EQ(LeggiDoubleDigitato(QStringLiteral("1.234,123456789"), -1).value_or(0), 1234.123456789);
    EXPECT_FALSE(LeggiDoubleDigitato(QStringLiteral("1,125"), 2).has_value());
    // A well-formed number that is too large throws; the empty result is kept for text that is not
    // in the accepted form.
    EXPECT_THROW(LeggiCurrencyDigitata(QStringLiteral("99999999999999999999"), 0), ErroreVb);
}

TEST(Testo, ConversioniNumeriche)
{
    EXPECT_EQ(CCur(QStringLiteral("0,1")).raw(), 1000);
    // In ten-thousandths this is 12345678.5, exactly half way, and 12345678 is the even neighbour.
    EXPECT_EQ(CCur(QStringLiteral("1.234,56785")).raw(), 12345678);  // half to even
    EXPECT_EQ(CCur(QStringLiteral("1,5E-2")).raw(), 150);
    EXPECT_EQ(CLng(QStringLiteral("2,5")), 2);
    EXPECT_EQ(CInt(QStringLiteral("-2,5")), -2);
    // The lowest 32-bit value must still be accepted, so the range check has to include its bound.
    EXPECT_EQ(CLng(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_THROW(CLng(QStringLiteral("3000000000")), ErroreVb);
    EXPECT_THROW(CDbl(QStringLiteral("1e999")), ErroreVb);
    EXPECT_EQ(CStrDouble(-1234.5), QStringLiteral("-1234,5"));
    EXPECT_EQ(CStrDouble(1e20), QStringLiteral("1E+20"));
}
