/*
 * Exercises vb::Date, a day with a time of day, numbered by a serial that counts days from 30
 * December 1899. Dates are built from parts, serials, ISO text and Italian text, then compared
 * with dates made by the plain constructor. The readers answer refused text with an empty
 * optional, whereas the constructors, fromSerial and DateSerial throw ErroreVb. For text with a
 * zone, parseXml keeps the hour as written, while the two OraItaliana readers move it to Italian
 * time. One test changes the time zone of the whole process and puts it back at its end.
 */
#include "platform/vb/Date.h"
#include "platform/vb/ErroreVb.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

using vb::Date;

TEST(Date, SerialeComeVb)
{
    EXPECT_EQ(Date().serial(), 0);
    EXPECT_EQ(Date(1900, 1, 1).serial(), 2);
    EXPECT_EQ(Date(2024, 1, 1).serial(), 45292);
    EXPECT_EQ(Date::NessunaData().serial(), -657434);
    // Before day zero the whole part picks the day and the fraction still counts forward from
    // midnight: -1 is 29 December 1899 and .25 is 6:00. A straight count of days would give -0.75.
    EXPECT_EQ(Date(1899, 12, 29, 6, 0, 0).serial(), -1.25);
    EXPECT_EQ(Date::fromSerial(-1.25), Date(1899, 12, 29, 6, 0, 0));
    EXPECT_EQ(Date::fromSerial(45292.5), Date(2024, 1, 1, 12, 0, 0));
    // 1 January 100 is the first date allowed; one day earlier throws.
    EXPECT_EQ(Date::fromSerial(-657434), Date(100, 1, 1));
    EXPECT_THROW(Date::fromSerial(-657435), vb::ErroreVb);
}

TEST(Date, NessunaData)
{
    // The "no date" value is an ordinary date, the lowest one, so it has a year, month and day
    // like others and must be told apart with isNessunaData.
    const Date n = Date::NessunaData();
    EXPECT_EQ(n.year(), 100);
    EXPECT_EQ(n.month(), 1);
    EXPECT_EQ(n.day(), 1);
    EXPECT_TRUE(n.isNessunaData());
    EXPECT_FALSE(Date(2024, 1, 1).isNessunaData());
    // A year of three or four digits is taken as it stands, so 100 and 0100 are the same year and
    // no century is added.
    EXPECT_EQ(Date::parse(QStringLiteral("01/01/100")), n);
    EXPECT_EQ(Date::parse(QStringLiteral("1/1/0100")), n);
    EXPECT_EQ(n.toString(), QStringLiteral("01/01/100"));
}

TEST(Date, DateSerialNormalizza)
{
    // The first three numbers go in, the other three are expected. Month 0 is December of the year
    // before and day 0 the last day of the month before, so 2024, 1, -30 goes back from 31
    // December (day 0) to 1 December 2023. Years 24 and 99 become 2024 and 1999, while 100 stays.
    struct Caso {
        int a, m, g;
        int ea, em, eg;
    } casi[] = {
        {2024, 13, 1, 2025, 1, 1},  {2024, 0, 1, 2023, 12, 1},   {2024, 3, 0, 2024, 2, 29},
        {2023, 3, 0, 2023, 2, 28},  {2024, 2, 30, 2024, 3, 1},   {2024, -11, 1, 2023, 1, 1},
        {2024, -12, 1, 2022, 12, 1}, {2024, 1, -30, 2023, 12, 1}, {2024, 25, 1, 2026, 1, 1},
        {1900, 3, 0, 1900, 2, 28},  {2000, 3, 0, 2000, 2, 29},   {24, 1, 1, 2024, 1, 1},
        {99, 1, 1, 1999, 1, 1},     {100, 1, 1, 100, 1, 1},
    };
    for (const auto& c : casi) {
        const Date d = Date::DateSerial(c.a, c.m, c.g);
        EXPECT_EQ(d, Date(c.ea, c.em, c.eg)) << c.a << "-" << c.m << "-" << c.g << " -> " << d.toString().toStdString();
    }
    EXPECT_THROW(Date::DateSerial(10000, 1, 1), vb::ErroreVb);
}

TEST(Date, FineMeseEMesiAggiunti)
{
    EXPECT_EQ(Date(2024, 2, 10).fineMese(), Date(2024, 2, 29));
    EXPECT_EQ(Date(2023, 2, 10).fineMese(), Date(2023, 2, 28));
    EXPECT_EQ(Date(1900, 2, 1).fineMese(), Date(1900, 2, 28));
    EXPECT_EQ(Date(2000, 2, 1).fineMese(), Date(2000, 2, 29));
    EXPECT_EQ(Date(2024, 4, 30).fineMese(), Date(2024, 4, 30));
    // When the target month is too short the day stops at its last one and does not run over into
    // the next month.
    EXPECT_EQ(Date(2024, 1, 31).addMonths(1), Date(2024, 2, 29));
    EXPECT_EQ(Date(2023, 1, 31).addMonths(1), Date(2023, 2, 28));
    EXPECT_EQ(Date(2024, 3, 31).addMonths(-1), Date(2024, 2, 29));
    EXPECT_EQ(Date(2024, 12, 31).addDays(1), Date(2025, 1, 1));
    EXPECT_EQ(Date(2024, 1, 1).daysTo(Date(2025, 1, 1)), 366);
    // Counts midnights crossed, not periods of 24 hours: these two times are two hours apart and
    // still give 1.
    EXPECT_EQ(Date(2024, 1, 1, 23, 0, 0).daysTo(Date(2024, 1, 2, 1, 0, 0)), 1);
}

TEST(Date, ParteDelGiorno)
{
    const Date d(2019, 5, 7, 10, 30, 15);
    EXPECT_EQ(d.hour(), 10);
    EXPECT_EQ(d.minute(), 30);
    EXPECT_EQ(d.second(), 15);
    EXPECT_TRUE(d.haOra());
    EXPECT_EQ(d.soloData(), Date(2019, 5, 7));
    EXPECT_FALSE(d.soloData().haOra());
    // Days run from 1 for Sunday to 7 for Saturday, unlike Qt's, which start at Monday.
    EXPECT_EQ(d.weekday(), 3);                  // a Tuesday
    EXPECT_EQ(Date(2024, 6, 2).weekday(), 1);   // a Sunday
    EXPECT_EQ(Date(2024, 6, 1).weekday(), 7);   // a Saturday
    EXPECT_EQ(d.toString(), QStringLiteral("07/05/2019 10:30:15"));
    EXPECT_EQ(d.toXml(), QStringLiteral("2019-05-07"));
    // On day zero the text shows the time alone, without 30/12/1899.
    EXPECT_EQ(Date::fromSerial(0.5).toString(), QStringLiteral("12:00:00"));
}

TEST(Date, FormeXml)
{
    // A zone is accepted but does not move the hour. Month and day need two digits, and a time
    // needs its seconds.
    struct Caso {
        const char* testo;
        bool valida;
        int a, m, g, h, n, s;
    } casi[] = {
        {"2019-05-07", true, 2019, 5, 7, 0, 0, 0},
        {"2019-05-07T10:30:00", true, 2019, 5, 7, 10, 30, 0},
        {"2019-05-07T10:30:00.123", true, 2019, 5, 7, 10, 30, 0},
        {"2019-05-07T10:30:00Z", true, 2019, 5, 7, 10, 30, 0},
        {"2019-05-07T23:59:59.5+02:00", true, 2019, 5, 7, 23, 59, 59},
        {"2019-05-07T10:30:00-05:00", true, 2019, 5, 7, 10, 30, 0},
        {"2019-05-07+01:00", true, 2019, 5, 7, 0, 0, 0},
        {" 2024-02-29 ", true, 2024, 2, 29, 0, 0, 0},
        {"2023-02-29", false, 0, 0, 0, 0, 0, 0},
        {"2019-13-01", false, 0, 0, 0, 0, 0, 0},
        {"2019-5-7", false, 0, 0, 0, 0, 0, 0},
        {"07/05/2019", false, 0, 0, 0, 0, 0, 0},
        {"2019-05-07T25:00:00", false, 0, 0, 0, 0, 0, 0},
        {"2019-05-07T10:30", false, 0, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : casi) {
        const auto d = Date::parseXml(QString::fromLatin1(c.testo));
        // Must be an ASSERT, since the lines below dereference the optional.
        ASSERT_EQ(d.has_value(), c.valida) << c.testo;
        if (c.valida) {
            EXPECT_EQ(d->soloData(), Date(c.a, c.m, c.g)) << c.testo;
            // The parts are compared one by one, so a fraction of a second does not matter:
            // 23:59:59.5 still has to read as second 59, not roll over to the next day.
            EXPECT_EQ(d->hour(), c.h) << c.testo;
            EXPECT_EQ(d->minute(), c.n) << c.testo;
            EXPECT_EQ(d->second(), c.s) << c.testo;
        }
    }
}

// Texts carry a date and a time, not a moment of the machine's zone: the hour that Italian
// summer time skips is read as written.
TEST(Date, OraSaltataDallOraLegale)
{
    // Sets the process to Rome time for as long as it lives. The destructor restores the old zone
    // even when an ASSERT leaves the test early, so later tests are not affected.
    struct FusoOrario {
        // Initialised before the constructor's body runs, so it holds the old value and not the
        // one set there.
        QByteArray prima = qgetenv("TZ");
        FusoOrario()
        {
            qputenv("TZ", "Europe/Rome");
            ::tzset();
        }
        ~FusoOrario()
        {
            // Null means that TZ was not set at all; it is then removed, since an empty TZ is not
            // the same as none.
            if (prima.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", prima);
            ::tzset();
        }
    } roma;
    // On that day clocks go from 02:00 straight to 03:00, so a reader passing through local time
    // could not keep 02:30.
    for (const auto& d :
         {Date::parseXml(QStringLiteral("2024-03-31T02:30:00")), Date::parse(QStringLiteral("31/03/2024 02:30"))}) {
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(*d, Date(2024, 3, 31, 2, 30, 0));
    }
}

// A zone names an instant, which becomes Italian time; a text that names none stays as written.
TEST(Date, XmlInOraItaliana)
{
    // 10:30 at -05:00 is 15:30 UTC, which is 17:30 in May with summer time and 16:30 in January.
    EXPECT_EQ(Date::parseXmlOraItaliana(QStringLiteral("2019-05-07T10:30:00-05:00")), Date(2019, 5, 7, 17, 30, 0));
    EXPECT_EQ(Date::parseXmlOraItaliana(QStringLiteral("2019-01-07T10:30:00-05:00")), Date(2019, 1, 7, 16, 30, 0));
    EXPECT_EQ(Date::parseXmlOraItaliana(QStringLiteral("2019-05-07T10:30:00")), Date(2019, 5, 7, 10, 30, 0));
    // A date without a time has no hour to convert, so its zone cannot change the day.
    EXPECT_EQ(Date::parseXmlOraItaliana(QStringLiteral("2019-05-07+01:00")), Date(2019, 5, 7));
    for (const char* t : {"2019-05-07T10:30:00+15:00", "07/05/2019", "2019-05-07T10:30:00+0200"})
        EXPECT_FALSE(Date::parseXmlOraItaliana(QString::fromLatin1(t)).has_value()) << t;
}

// A leap second is 23:59:60 UTC at a month's end, judged in the time's own zone: without one
// the time is Italian, an hour ahead of UTC in winter and two in summer. It reads as the second
// before it, as written (Italian time) or as the Italian time of its instant.
TEST(Date, SecondoIntercalareNelFusoDellOra)
{
    struct Caso {
        const char* testo;
        std::optional<Date> letta;
    };
    // Each time is brought to UTC before it is judged: 05:29:60 at +05:30 is 23:59:60 UTC on 31
    // December, accepted and read as 00:59:59 Italian time, while 23:59:60 at +05:30 is 18:29:60
    // UTC and refused. A fraction is kept on the second before.
    const Caso casi[] = {
        // Without a zone: Italy's own leap seconds, winter and summer.
        {"2017-01-01T00:59:60", Date(2017, 1, 1, 0, 59, 59)},
        {"2015-07-01T01:59:60", Date(2015, 7, 1, 1, 59, 59)},
        {"20170101T005960,5", Date(QDate(2017, 1, 1), QTime(0, 59, 59, 500))},
        // ... and what is no leap second in Italy.
        {"2016-12-31T23:59:60", std::nullopt},
        {"2015-06-30T23:59:60", std::nullopt},
        {"2015-07-01T00:59:60", std::nullopt},
        {"2017-01-01T01:59:60", std::nullopt},
        // With a zone: its instant.
        {"2016-12-31T23:59:60Z", Date(2017, 1, 1, 0, 59, 59)},
        {"2015-06-30T23:59:60+00:00", Date(2015, 7, 1, 1, 59, 59)},
        {"2017-01-01T00:59:60.5+01:00", Date(QDate(2017, 1, 1), QTime(0, 59, 59, 500))},
        {"2015-07-01T01:59:60+02:00", Date(2015, 7, 1, 1, 59, 59)},
        {"2016-12-31T18:59:60-05:00", Date(2017, 1, 1, 0, 59, 59)},
        {"2017-01-01T05:29:60+05:30", Date(2017, 1, 1, 0, 59, 59)},
        {"2016-12-31T22:59:60Z", std::nullopt},
        {"2017-01-01T00:59:60Z", std::nullopt},
        {"2017-03-31T23:58:60Z", std::nullopt},
        {"2017-03-31T23:59:60+05:30", std::nullopt},
        {"2017-03-15T23:59:60Z", std::nullopt},  // not a month's end
        {"2017-02-29T23:59:60Z", std::nullopt},  // no such day
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo);
        EXPECT_EQ(Date::parseIsoOraItaliana(QString::fromLatin1(c.testo)), c.letta);
    }
}

TEST(Date, TestoItaliano)
{
    // Two-digit years split between centuries: 19 is 2019 but 30 is 1930. Slash, hyphen and point
    // all work, but not mixed in one date, and the year may not be left out.
    struct Caso {
        const char* testo;
        bool valida;
        int a, m, g;
    } casi[] = {
        {"07/05/2019", true, 2019, 5, 7}, {"7/5/19", true, 2019, 5, 7},     {"7-5-2019", true, 2019, 5, 7},
        {"07.05.2019", true, 2019, 5, 7}, {"1/1/30", true, 1930, 1, 1},     {"29/02/2024", true, 2024, 2, 29},
        {"29/02/2023", false, 0, 0, 0},            {"31/04/2024", false, 0, 0, 0},            {"07/05", false, 0, 0, 0},
        {"ab/cd/efgh", false, 0, 0, 0},            {"07/05-2019", false, 0, 0, 0},            {"", false, 0, 0, 0},
    };
    for (const auto& c : casi) {
        const auto d = Date::parse(QString::fromLatin1(c.testo));
        ASSERT_EQ(d.has_value(), c.valida) << c.testo;
        if (c.valida) {
            EXPECT_EQ(*d, Date(c.a, c.m, c.g)) << c.testo;
        }
    }
    EXPECT_EQ(Date::parse(QStringLiteral("07/05/2019 10:30")), Date(2019, 5, 7, 10, 30, 0));
    EXPECT_EQ(Date::parse(QStringLiteral("07/05/2019 10.30.15")), Date(2019, 5, 7, 10, 30, 15));
}

// A date box takes the date alone, also as its digits; a time of day is no date typed.
TEST(Date, DigitataInUnaCasella)
{
    // Digits alone are read as day, month, year, with a year of two or four digits; 0705 has no
    // year and 31022019 names a day that does not exist.
    EXPECT_EQ(Date::parseDigitata(QStringLiteral(" 070519 ")), Date(2019, 5, 7));
    EXPECT_EQ(Date::parseDigitata(QStringLiteral("07052019")), Date(2019, 5, 7));
    EXPECT_EQ(Date::parseDigitata(QStringLiteral("7.5.19")), Date(2019, 5, 7));
    EXPECT_EQ(Date::parseDigitata(QStringLiteral("2019-05-07")), Date(2019, 5, 7));
    for (const char* t : {"07/05/2019 10:30", "0705", "31022019", "7/5", "070519x"})
        EXPECT_FALSE(Date::parseDigitata(QString::fromLatin1(t)).has_value()) << t;
}

// A box or cell of a column that keeps the time of day also takes one after the date, as the
// program shows such a date; a time that does not exist is no date.
TEST(Date, DigitataConLOra)
{
    // The second argument is what admits the time; without it the same text is refused, as the
    // test above shows.
    EXPECT_EQ(Date::parseDigitata(QStringLiteral("07/05/2019 10:30"), true), Date(2019, 5, 7, 10, 30, 0));
    EXPECT_EQ(Date::parseDigitata(QStringLiteral(" 7.5.19  9:05:07 "), true), Date(2019, 5, 7, 9, 5, 7));
    EXPECT_EQ(Date::parseDigitata(QStringLiteral("070519"), true), Date(2019, 5, 7));
    // An hour needs its minutes, and a time needs a date before it.
    for (const char* t : {"07/05/2019 24:00", "07/05/2019 10:60", "07/05/2019 10", "07/05/2019 10:30:61", "10:30"})
        EXPECT_FALSE(Date::parseDigitata(QString::fromLatin1(t), true).has_value()) << t;
}

TEST(Date, ValoriNonValidiSollevano5)
{
    EXPECT_THROW(Date(2023, 2, 29), vb::ErroreVb);
    EXPECT_THROW(Date(2023, 1, 1, 24, 0, 0), vb::ErroreVb);
    // Default-built Qt values are invalid ones. A valid day does not make up for an invalid time.
    EXPECT_THROW((void)Date{QDate()}, vb::ErroreVb);
    EXPECT_THROW((void)Date{QDateTime()}, vb::ErroreVb);
    EXPECT_THROW((void)Date(QDate(2023, 1, 1), QTime()), vb::ErroreVb);
}
