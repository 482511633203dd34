#pragma once

#include <QDateTime>
#include <QString>
#include <compare>
#include <optional>

namespace vb {

// A calendar date with an optional time of day, as VB's Date. The serial is VB's:
// day 0 is 30/12/1899, the fraction is the time of day. The suite's no-date value is
// 01/01/100, stored as Null.
class Date {
public:
    Date() = default;  // 30/12/1899 00:00:00, serial 0
    Date(int year, int month, int day);
    Date(int year, int month, int day, int hour, int minute, int second);
    // The date and time of day as written: no zone is looked up, so an hour that summer time
    // skips somewhere is a value like any other. Raises 5 for an invalid date or time.
    Date(const QDate& d, const QTime& t);
    // The date() and time() of `dt` as its own zone setting reads them (the wall clock it carries).
    explicit Date(const QDateTime& dt);
    explicit Date(const QDate& d);

    static Date fromSerial(double serial);
    // VB's DateSerial: months and days out of range roll into the next/previous ones.
    static Date DateSerial(int year, int month, int day);
    static Date NessunaData();  // 01/01/100
    static Date Oggi();

    // "dd/mm/yyyy" (also d/m/yy, "-" or "." separators, optional " hh:mm[:ss]").
    static std::optional<Date> parse(const QString& text);
    // A date as users type it, the one reading of the program's date boxes and grid cells:
    // "dd/mm/yyyy" and its short forms (d/m/yy, "-" or "." separators, ddmmyy, ddmmyyyy) or
    // "yyyy-mm-dd"; blanks around. With `conOra` (a column that keeps the time of day) the date
    // may be followed, after blanks, by "hh:mm" or "hh:mm:ss", as the program shows such a date;
    // without it a time is refused. Nothing for a day or time that does not exist (31/02/2017).
    static std::optional<Date> parseDigitata(const QString& text, bool conOra = false);
    // "yyyy-mm-dd" or "yyyy-mm-ddThh:mm:ss[.fff][Z|+hh:mm]"; the zone is dropped, the local time kept.
    static std::optional<Date> parseXml(const QString& text);
    // The same forms as parseXml, as Italian time (Europe/Rome, with its summer time): a date-time
    // with a zone ("Z", "+hh:mm", "-hh:mm") names an instant and becomes the time of Italy at that
    // instant; one without a zone, and a plain date, are taken as written. Raises 5 when the
    // machine has no time-zone data for Italy (the tzdata package).
    static std::optional<Date> parseXmlOraItaliana(const QString& text);
    // A moment as ISO 8601 writes it, as Italian time like parseXmlOraItaliana: the date extended
    // or basic ("2017-03-31", "20170331"), then "T", "t" or a blank and the time extended or basic
    // ("23:30", "23:30:00", "233000", a fraction after "." or ","), then no zone (Italian time as
    // written), "Z", "z" or an offset of hours with or without minutes and colon ("+01:00",
    // "+0100", "+01"); also a plain date. The end of a day, 24:00:00, is the next day's 00:00:00; a
    // leap second (23:59:60 UTC at a month's end, in the time's own zone: 00:59:60 or, in summer,
    // 01:59:60 Italian time) reads as the second before it, in its own day. Nothing for any other
    // text, a day or time that does not exist, an offset beyond 14 hours. `conOra`: the text had
    // a time of day.
    static std::optional<Date> parseIsoOraItaliana(const QString& text, bool* conOra = nullptr);

    double serial() const;
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int weekday() const;  // VB's Weekday with Sunday = 1
    bool haOra() const;   // a time of day other than midnight
    bool isNessunaData() const;

    Date addDays(int days) const;
    Date addMonths(int months) const;  // VB's DateAdd("m"): clamps the day to the month end
    Date fineMese() const;             // last day of this date's month
    Date soloData() const;             // the time of day dropped
    int daysTo(const Date& other) const;

    QDate toQDate() const;
    // The date and time in a QDateTime set to Qt::UTC, used as a plain wall clock: its date() and
    // time() are this value's whatever the machine's zone. It names no instant: never convert it
    // to another zone, nor compare it with a QDateTime set to another zone.
    QDateTime toQDateTime() const;
    // VB's CStr: "dd/mm/yyyy", with " hh:mm:ss" when there is a time; the year is not padded
    // (the no-date value reads "01/01/100"); on day 0 (30/12/1899) the time alone, as VB.
    QString toString() const;
    QString toXml() const;     // "yyyy-mm-dd"
    QString toIso() const;     // "yyyy-mm-dd", with " hh:mm:ss" when there is a time: SQL's form

    auto operator<=>(const Date& o) const { return ms_ <=> o.ms_; }
    bool operator==(const Date& o) const { return ms_ == o.ms_; }

private:
    // The wall clock `orologio` at `scostamento` seconds east of UTC, as the time of Italy.
    static std::optional<Date> istanteInItalia(const Date& orologio, int scostamento);

    qint64 ms_ = 0;  // milliseconds since 30/12/1899 00:00:00, calendar time (no zone)
};

} // namespace vb
