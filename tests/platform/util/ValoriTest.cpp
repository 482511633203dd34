/*
 * Pins down the conversions of UtilGenerali that need no database: SQL literals, rounding, number
 * and date readers, command-line switches, account codes, number masks and text helpers. Most
 * tests run a table of inputs and expected answers on the shared instance, and failures are
 * compared by the VB error number that numeroErrore catches. Texts are read in the Italian form,
 * with a point for thousands and a comma for decimals, while SQL literals come out with a decimal
 * point. The line reader keeps its position between calls, so its test uses an instance of its
 * own.
 */
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

#include <gtest/gtest.h>

using util::UtilGenerali;
using vb::Variant;

namespace {

UtilGenerali& u()
{
    return UtilGenerali::Globale();
}

// Gives the number of the VB error raised by f, or 0 when f returns. Only ErroreVb is caught:
// another exception leaves the helper and fails the test.
long numeroErrore(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vb::ErroreVb& e) {
        return e.numero();
    }
    return 0;
}

// The argument counts ten-thousandths, the unit Currency stores: 25000 is 2.5.
vb::Currency valuta(std::int64_t diecimillesimi)
{
    return vb::Currency::fromRaw(diecimillesimi);
}

} // namespace

TEST(FormattaSql, LetteraliPerOgniTipo)
{
    // The type picks the form: 8 is quoted text with inner quotes doubled, 7 a quoted ISO date,
    // with the time only when it is not midnight, 2 and 3 whole numbers, 5 and 6 decimals. Null
    // becomes '' for text but the word Null for numbers and dates. Whole numbers round halves to
    // even, so 12,5 gives 12 and 13,5 gives 14.
    struct Caso {
        Variant valore;
        int tipo;
        QString atteso;
    } casi[] = {
        {QStringLiteral("O'Brien"), 8, QStringLiteral("'O''Brien'")},
        {QStringLiteral("x'; DELETE FROM FatXmlTest; --"), 8, QStringLiteral("'x''; DELETE FROM FatXmlTest; --'")},
        {QStringLiteral("AB*"), 8, QStringLiteral("'AB*'")},  // "*" is data, kept as it is
        {QStringLiteral("  "), 8, QStringLiteral("'  '")},
        {Variant::Null(), 8, QStringLiteral("''")},
        {Variant(), 8, QStringLiteral("''")},
        {Variant(123456789), 2, QStringLiteral("123456789")},  // no 16-bit cut
        {QStringLiteral(" 1.234 "), 3, QStringLiteral("1234")},
        {QStringLiteral("12,5"), 3, QStringLiteral("12")},  // half to even
        {QStringLiteral("13,5"), 3, QStringLiteral("14")},
        {valuta(25000), 3, QStringLiteral("2")},
        {QStringLiteral("1.234,56"), 5, QStringLiteral("1234.56")},
        {Variant(0.1), 5, QStringLiteral("0.1")},
        {Variant(-2.5), 5, QStringLiteral("-2.5")},
        {QStringLiteral("1.234,5"), 6, QStringLiteral("1234.5")},
        {valuta(123456), 6, QStringLiteral("12.3456")},
        {QStringLiteral("-0,1"), 6, QStringLiteral("-0.1")},
        {QString(), 2, QStringLiteral("Null")},
        {Variant::Null(), 6, QStringLiteral("Null")},
        {vb::Date(2019, 5, 7), 7, QStringLiteral("'2019-05-07'")},
        {vb::Date(2019, 5, 7, 23, 59, 59), 7, QStringLiteral("'2019-05-07 23:59:59'")},
        {QStringLiteral("07/05/2019"), 7, QStringLiteral("'2019-05-07'")},
        {QStringLiteral("2019-05-07 10:30:00"), 7, QStringLiteral("'2019-05-07 10:30:00'")},
        {vb::Date::NessunaData(), 7, QStringLiteral("Null")},
        {QStringLiteral("01/01/100"), 7, QStringLiteral("Null")},
        {QString(), 7, QStringLiteral("Null")},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(u().FormattaSql(c.valore, c.tipo), c.atteso) << c.valore.toString().toStdString() << " / " << c.tipo;
}

TEST(FormattaSql, TestoCheNonEDelTipoSollevaErrore)
{
    // Numbers go into the statement without quotes, so a text must be a number as a whole: "1 OR
    // 1=1" raises 13 instead of being cut to 1. A type that is not known raises 5, even when the
    // text is good.
    struct Caso {
        QString valore;
        int tipo;
        long errore;
    } casi[] = {
        {QStringLiteral("abc"), 2, 13},
        {QStringLiteral("1 OR 1=1"), 3, 13},
        {QStringLiteral("1; DROP TABLE FatXmlTest"), 5, 13},
        {QStringLiteral("12,5x"), 6, 13},
        {QStringLiteral("2019-13-40"), 7, 13},
        {QStringLiteral("ieri"), 7, 13},
        {QStringLiteral("1"), 9, 5},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(numeroErrore([&] { u().FormattaSql(c.valore, c.tipo); }), c.errore) << c.valore.toStdString();
}

TEST(Arrotonda, ModiEsponentiESegni)
{
    // The step is unita times ten to the esponente, or unita alone without one: 5 and 1 give a
    // step of 50. "A" goes to the nearest step with halves away from zero, "S" up, "I" down, "T"
    // towards zero. So -1.001 to cents is -1.00 with "S" and -1.01 with "I". The mode's case does
    // not matter.
    struct Caso {
        Variant valore;
        const char* modo;
        Variant unita;
        std::optional<int> esponente;
        double atteso;
    } casi[] = {
        {100.05 * 22 / 100, "A", 1, -2, 22.01},  // VAT of 100.05 at 22%
        {100.05 * 22 / 100, "S", 1, -2, 22.02},
        {-100.05 * 22 / 100, "I", 1, -2, -22.02},
        {-100.05 * 22 / 100, "A", 1, -2, -22.01},
        {2.675, "A", 1, -2, 2.68},  // decimal, not binary: 2.675 is a hair below in binary
        {-2.675, "A", 1, -2, -2.68},
        {1.001, "S", 1, -2, 1.01},
        {-1.001, "S", 1, -2, -1.0},
        {-1.001, "I", 1, -2, -1.01},
        {1.001, "I", 1, -2, 1.0},
        {1.239, "T", 1, -2, 1.23},
        {-1.239, "T", 1, -2, -1.23},
        {0.07, "A", 0.05, std::nullopt, 0.05},
        {0.08, "A", 0.05, std::nullopt, 0.1},
        {-0.5, "A", 1, std::nullopt, -1.0},
        {1234.5, "a", 1, 2, 1200.0},
        {1250.0, "A", 5, 1, 1250.0},
        {QStringLiteral("1.234,567"), "A", 1, -2, 1234.57},
        {0.123456789, "A", 1, -8, 0.12345679},
    };
    for (const Caso& c : casi) {
        const Variant r = u().Arrotonda(c.valore, QString::fromUtf8(c.modo), c.unita, c.esponente);
        // Compared exactly, not within a tolerance: the result must be the very double that the
        // decimal literal gives.
        EXPECT_EQ(r.toDouble(), c.atteso) << c.valore.toString().toStdString() << " " << c.modo;
    }
}

TEST(Arrotonda, TipoDelRisultatoEErrori)
{
    const Variant c = u().Arrotonda(valuta(123456), "A", 1, -2);
    ASSERT_EQ(c.tipo(), vb::TipoVar::Currency);
    // The type of the input is kept: 12.3456 as Currency gives 12.35, still Currency, and a whole
    // number gives a Long.
    EXPECT_EQ(c.toCurrency(), valuta(123500));
    // A step finer than the four decimals of Currency leaves the value as it is.
    EXPECT_EQ(u().Arrotonda(valuta(123456), "A", 1, -8).toCurrency(), valuta(123456));
    const Variant l = u().Arrotonda(Variant(1234), "A", 5);
    ASSERT_EQ(l.tipo(), vb::TipoVar::Long);
    // 1234 / 5 is 246.8, so the nearest multiple is 247 * 5 = 1235.
    EXPECT_EQ(l.toLong(), 1235);
    EXPECT_TRUE(u().Arrotonda(Variant::Null(), "A", 1, -2).IsNull());
    EXPECT_EQ(u().Arrotonda(2.5, "", 1).toDouble(), 3.0);     // empty mode: nearest
    EXPECT_EQ(u().Arrotonda(2.567, "S", 0).toDouble(), 2.567);  // unit 0: unchanged
    EXPECT_EQ(numeroErrore([] { u().Arrotonda(2.5, "X", 1); }), 5);
    EXPECT_EQ(numeroErrore([] { u().Arrotonda(QStringLiteral("abc"), "A", 1); }), 13);
}

TEST(LettoriDiNumeri, FlagDeiTestiErrati)
{
    using F = std::optional<bool>;
    // A bad text gives 0 when no flag is passed. With f1 false it raises 13, unless f2 is true.
    // Empty and blank texts are not bad: they read as 0 even with both flags false.
    struct Caso {
        const char* testo;
        F f1, f2;
        long errore;  // 0: the value 0 is answered
    } casi[] = {
        {"abc", {}, {}, 0},
        {"abc", true, {}, 0},
        {"abc", false, {}, 13},
        {"abc", true, true, 0},
        {"abc", false, true, 0},
        {"abc", false, false, 13},
        {"", false, {}, 0},
        {"   ", false, false, 0},
    };
    for (const Caso& c : casi) {
        const QString t = QString::fromUtf8(c.testo);
        // The inner check runs only when the reader returns, so the rows with error 0 test the
        // value too, and the others only the error.
        EXPECT_EQ(numeroErrore([&] { EXPECT_EQ(u().ValoreIntero(t, c.f1, c.f2), 0); }), c.errore) << c.testo;
        EXPECT_EQ(numeroErrore([&] { EXPECT_EQ(u().ValoreLungo(t, c.f1, c.f2), 0); }), c.errore) << c.testo;
    }
    EXPECT_EQ(u().ValoreIntero(QStringLiteral(" 12 "), false), 12);
    // Halves go to even here too: 2,5 reads as 2, while the 7.5 below reads as 8.
    EXPECT_EQ(u().ValoreIntero(QStringLiteral("2,5")), 2);
    EXPECT_EQ(u().ValoreLungo(QStringLiteral("1.234.567"), false), 1234567);
    EXPECT_EQ(u().ValoreLungo(Variant::Null(), false), 0);
    EXPECT_EQ(u().ValoreLungo(valuta(75000)), 8);
    // Above 32767 the 16-bit result overflows and raises 6: the flags excuse a text that is not a
    // number, not a number that is too large.
    EXPECT_EQ(numeroErrore([] { u().ValoreIntero(QStringLiteral("40000"), true, true); }), 6);

    // 1234.50 in ten-thousandths is 12345000.
    EXPECT_EQ(u().ValoreValuta(QStringLiteral("1.234,50"), false), valuta(12345000));
    EXPECT_EQ(u().ValoreValuta(QStringLiteral("12x"), true), vb::Currency());
    EXPECT_EQ(numeroErrore([] { u().ValoreValuta(QStringLiteral("12x"), false); }), 13);
    // A decimal point is not the Italian form: the callers turn "34.50" into "34,50" first.
    EXPECT_EQ(numeroErrore([] { u().ValoreValuta(QStringLiteral("34.50"), false); }), 13);
    EXPECT_EQ(u().ValoreDoppio(QStringLiteral("0,75")), 0.75);
    EXPECT_EQ(u().ValoreDoppio(QStringLiteral("")), 0.0);
    EXPECT_EQ(u().ValoreSingolo(QStringLiteral("1,5"), false), 1.5f);
    EXPECT_EQ(numeroErrore([] { u().ValoreSingolo(QStringLiteral("x"), false); }), 13);
}

TEST(LettoriDiNumeri, Date)
{
    EXPECT_EQ(u().ValoreData(QStringLiteral("2019-05-07")), vb::Date(2019, 5, 7));
    EXPECT_EQ(u().ValoreData(QStringLiteral("2019-05-07 10:30:00")), vb::Date(2019, 5, 7, 10, 30, 0));
    EXPECT_EQ(u().ValoreData(QStringLiteral("07/05/2019")), vb::Date(2019, 5, 7));
    // This date is the text form of "no date", so it reads the same as an empty text.
    EXPECT_TRUE(u().ValoreData(QStringLiteral("01/01/100")).isNessunaData());
    EXPECT_TRUE(u().ValoreData(QStringLiteral("")).isNessunaData());
    // A time alone has no whole days in its serial, only the fraction of a day, so adding it to a
    // date gives that date at that time.
    const vb::Date fineGiorno = u().ValoreData(QStringLiteral("23:59:59"));
    EXPECT_EQ(vb::Date::fromSerial(vb::Date(2019, 5, 7).serial() + fineGiorno.serial()),
              vb::Date(2019, 5, 7, 23, 59, 59));
    // With this flag true the error is raised, whereas ValoreIntero answers 0 to a bad text when
    // its first flag is true.
    for (const char* errato : {"2019-13-40", "31/02/2019", "abc", "25:00"})
        EXPECT_EQ(numeroErrore([&] { u().ValoreData(QString::fromUtf8(errato), true); }), 13) << errato;
}

TEST(ValoreSwitch, RigaDiComando)
{
    // A value runs to the next switch and keeps its inner blanks, as in "FE01 W001", or follows
    // its letter directly, as in "/Ffrm". The slash that opens the path after /I does not end the
    // value. RO has no value, so its presence is answered by "/RO", in the case of the question,
    // and its absence by an empty text.
    struct Caso {
        const char* testo;
        const char* lettera;
        const char* atteso;
    } casi[] = {
        {"/M 123 /P FE01 W001 /F frmFELisPas", "P", "FE01 W001"},
        {"/M 123 /P FE01 W001 /F frmFELisPas", "F", "frmFELisPas"},
        {"/M 123 /P FE01 W001 /F frmFELisPas", "m", "123"},
        {"/I /home/u/zubarno.ini /F x", "I", "/home/u/zubarno.ini"},
        {"/I /home/u/zubarno.ini", "I", "/home/u/zubarno.ini"},
        {"/Ffrm", "F", "frm"},
        {"/F frmFEPassTest /RO", "RO", "/RO"},
        {"/f x /ro", "RO", "/RO"},
        {"/F frmFEPassTest", "RO", ""},
        {"/H c:\\help\\fe.chm /F x", "H", "c:\\help\\fe.chm"},
        {"/M 1", "P", ""},
        {"a/P x", "P", ""},  // a switch starts the text or follows a blank
        {"", "F", ""},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(u().ValoreSwitch(QString::fromUtf8(c.testo), QString::fromUtf8(c.lettera)),
                  QString::fromUtf8(c.atteso))
            << c.testo << " | " << c.lettera;
    }
}

TEST(EVuoto, TestiEDate)
{
    // The type decides what is empty: the "no date" value is empty as type 7 but not as type 8.
    // Blanks count as empty, the number 0 does not.
    struct Caso {
        Variant valore;
        int tipo;
        bool atteso;
    } casi[] = {
        {Variant::Null(), 8, true},   {Variant(), 8, true},
        {QStringLiteral(""), 8, true}, {QStringLiteral("   "), 8, true},
        {QStringLiteral(" a "), 8, false}, {Variant(0), 8, false},
        {vb::Date::NessunaData(), 7, true}, {QStringLiteral("01/01/100"), 7, true},
        {QStringLiteral(""), 7, true}, {vb::Date(2019, 5, 7), 7, false},
        {QStringLiteral("07/05/2019"), 7, false}, {vb::Date::NessunaData(), 8, false},
        {QStringLiteral(""), 3, true}, {Variant(0), 3, false}, {Variant::Null(), 6, true},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(u().EVuoto(c.valore, c.tipo, 1, false), c.atteso) << c.valore.toString().toStdString() << " / " << c.tipo;
}

TEST(CodiciConto, FormaVisualizzataEInModifica)
{
    // Dashes go after the second and the fourth character, but only when more text follows, so
    // "01" gets none. A code that already has them comes out unchanged, so formatting twice does
    // no harm; the form for editing removes them.
    struct Caso {
        const char* codice;
        const char* visualizzato;
        const char* inModifica;
    } casi[] = {
        {"0105X012", "01-05-X012", "0105X012"},
        {"01-05-X012", "01-05-X012", "0105X012"},
        {"0105", "01-05", "0105"},
        {"010", "01-0", "010"},
        {"01", "01", "01"},
        {"01-05", "01-05", "0105"},
        {"", "", ""},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(u().CodiceVisualizzato(QString::fromUtf8(c.codice), "conto"), QString::fromUtf8(c.visualizzato)) << c.codice;
        EXPECT_EQ(u().CodiceInModifica(QString::fromUtf8(c.codice), "Conto"), QString::fromUtf8(c.inModifica)) << c.codice;
    }
    EXPECT_EQ(u().CodiceVisualizzato(Variant::Null(), "conto"), QString());
    // With a numeric mask: the supplier's withholding percentage.
    EXPECT_EQ(u().CodiceVisualizzato(valuta(205000), "#,###.^^"), QStringLiteral("20,5"));
    // Two "^" allow up to two decimals, so 1234.567 is rounded to 1.234,57; above, 20.5 shows a
    // single one because "^" prints nothing for a missing digit.
    EXPECT_EQ(u().CodiceVisualizzato(1234.567, "#,###.^^"), QStringLiteral("1.234,57"));
    EXPECT_EQ(u().CodiceVisualizzato(QString(), "#,###.^^"), QString());
}

TEST(FormattaNumero, MaschereENumeri)
{
    // With the fourth argument true the answer is the mask, not a number: the integer part, a
    // point, and the last argument repeated once per decimal. With 0 decimals the point goes too.
    EXPECT_EQ(u().FormattaNumero(Variant(), 2, Variant(), true, "#,##0", 0, "", "0"), QStringLiteral("#,##0.00"));
    EXPECT_EQ(u().FormattaNumero(Variant(), 3, Variant(), true, "#,###", 0, "", "^"), QStringLiteral("#,###.^^^"));
    EXPECT_EQ(u().FormattaNumero(Variant(), 0, Variant(), true, "#,##0", 0, "", "0"), QStringLiteral("#,##0"));

    // "0" pads the decimals (1234.5 gives 1.234,50), "^" drops the missing ones and, with none
    // left, the comma too (12 stays 12). Rounding is decimal, so 2.675 gives 2,68. A negative
    // value that rounds to zero loses its sign, and Null gives an empty text.
    struct Caso {
        Variant valore;
        int decimali;
        const char* intera;
        const char* carattere;
        const char* atteso;
    } casi[] = {
        {1234.5, 2, "#,##0", "0", "1.234,50"},
        {1234567.891, 2, "#,###", "^", "1.234.567,89"},
        {2.675, 2, "#,##0", "0", "2,68"},
        {-1234.5, 2, "#,##0", "0", "-1.234,50"},
        {-0.001, 2, "#,##0", "0", "0,00"},
        {0, 0, "#,###", "0", "0"},
        {0.5, 2, "#,###", "^", "0,5"},
        {12, 2, "#,###", "^", "12"},
        {Variant::Null(), 2, "#,##0", "0", ""},
        {QStringLiteral("1.234,5"), 1, "#,##0", "0", "1.234,5"},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(u().FormattaNumero(c.valore, c.decimali, Variant(), false, QString::fromUtf8(c.intera), 0, "",
                                     QString::fromUtf8(c.carattere)),
                  QString::fromUtf8(c.atteso))
            << c.valore.toString().toStdString();
    }
}

TEST(Testi, SostituisciTesto)
{
    // The first pair turns "&amp;lt;" into "&lt;", which the second then turns into "<". In the
    // opposite order the text would stop at "&lt;".
    EXPECT_EQ(u().SostituisciTesto("A&amp;lt;B", {"&amp;", "&", "&lt;", "<"}), QStringLiteral("A<B"));  // pairs in order
    EXPECT_EQ(u().SostituisciTesto("a<BR/>b<br/>", "<br/>", "\r\n"), QStringLiteral("a<BR/>b\r\n"));  // exact
    // The final 1 ignores case, so "<BR/>" is replaced as well; the leading number is the start
    // position, counted from 1.
    EXPECT_EQ(u().SostituisciTesto(1, "a<BR/>b<br/>", "<br/>", "\r\n", 1), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(u().SostituisciTesto(3, "aaaa", "a", "b", 0), QStringLiteral("aabb"));  // text before start kept
    EXPECT_EQ(u().SostituisciTesto("abc", "", "x"), QStringLiteral("abc"));
    // Searches and replacements come in pairs, so a list of odd length raises 5.
    EXPECT_EQ(numeroErrore([] { u().SostituisciTesto("abc", QStringList{"a"}); }), 5);
}

TEST(Testi, DividiUltimaPosizioneRiempiMassimo)
{
    QStringList parti;
    EXPECT_EQ(u().Dividi("a,,b", ",", parti), 3);
    // The parts start at index 1 and index 0 stays empty, so the list has one item more than the
    // count returned.
    EXPECT_EQ(parti, (QStringList{"", "a", "", "b"}));
    EXPECT_EQ(u().Dividi("FEInfo§*x§* y", "§*", parti), 3);
    EXPECT_EQ(parti.value(3), QStringLiteral(" y"));  // parts are not trimmed
    EXPECT_EQ(u().Dividi("", ",", parti), 0);

    EXPECT_EQ(u().UltimaPosizione("abc#def#", "#"), 8);
    EXPECT_EQ(u().UltimaPosizione("abc", "#"), 0);
    // Positions count from 1, and 0 means not found. The last argument 1 ignores case and finds
    // the "x" at 4; 0 finds only the "X" at 2.
    EXPECT_EQ(u().UltimaPosizione("aXbx", "X", 1), 4);
    EXPECT_EQ(u().UltimaPosizione("aXbx", "X", 0), 2);
    EXPECT_EQ(u().UltimaPosizione("abc", ""), 0);

    // "D" puts the fill on the left; without it the fill goes on the right. A text already longer
    // than the width is not cut.
    EXPECT_EQ(u().Riempi("5", 2, "0", "D"), QStringLiteral("05"));
    EXPECT_EQ(u().Riempi("123", 2, "0", "D"), QStringLiteral("123"));
    EXPECT_EQ(u().Riempi("ab", 5, " "), QStringLiteral("ab   "));
    EXPECT_EQ(u().Riempi("", 40, " ", "D"), QString(40, QLatin1Char(' ')));

    // Values of different types are compared as numbers, and the winner keeps its own type: the
    // Double 2.5 here, the Currency 1.0 for Minimo.
    const Variant m = u().Massimo({valuta(10000), 2.5});
    EXPECT_EQ(m.tipo(), vb::TipoVar::Double);
    EXPECT_EQ(m.toDouble(), 2.5);
    EXPECT_EQ(u().Minimo({valuta(10000), 2.5}).toCurrency(), valuta(10000));
    EXPECT_EQ(u().NumeroInTesto(3059), QStringLiteral("3059"));
    EXPECT_EQ(u().FineMese(vb::Date(2024, 2, 10)), vb::Date(2024, 2, 29));
    EXPECT_EQ(u().DataDa(31, 1, 2019), vb::Date(2019, 1, 31));
}

TEST(Testi, RigaTestoSuccessiva)
{
    UtilGenerali util;
    // CR LF, LF and a lone CR each end a line, so "tre\r\r\n" holds "tre" and an empty line. The
    // line end after "quattro" does not open a sixth line.
    const QString testo = QStringLiteral("uno\r\ndue\ntre\r\r\nquattro\r\n");
    QStringList righe;
    QString riga;
    bool fine = false;
    // Five lines and the call that reports the end need six turns; the limit makes a reader that
    // never ends fail instead of hang.
    for (int giri = 0; giri < 10; ++giri) {
        util.RigaTestoSuccessiva(testo, riga, fine);
        // The end is reported by a call of its own, after the last line, so fine must be looked at
        // before riga is used.
        if (fine)
            break;
        righe << riga;
    }
    EXPECT_EQ(righe, (QStringList{"uno", "due", "tre", "", "quattro"}));
    EXPECT_TRUE(fine);

    // After the end, and with a new text, it starts from the first line.
    util.RigaTestoSuccessiva(testo, riga, fine);
    EXPECT_EQ(riga, QStringLiteral("uno"));
    // The text before was left after its first line: a different text drops that position and is
    // read from its own start.
    util.RigaTestoSuccessiva(QStringLiteral("altro"), riga, fine);
    EXPECT_EQ(riga, QStringLiteral("altro"));
    EXPECT_FALSE(fine);
    // An empty text has no lines at all, so the first call already reports the end.
    util.RigaTestoSuccessiva(QStringLiteral(""), riga, fine);
    EXPECT_TRUE(fine);
}
