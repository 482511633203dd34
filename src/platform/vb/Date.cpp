/*
 * Keeps a date and time as one signed count of milliseconds from 30/12/1899, the day 0 of VB's
 * serials. The value is a wall clock with no zone of its own. Constructors and arithmetic raise an
 * error for dates out of range, while the text readers answer nothing for text they refuse. The
 * XML and ISO readers first produce a LetturaXml, the clock as written plus its offset, and
 * istanteInItalia() turns that into Italian time when asked. Every getter and writer splits the
 * count again with giornoDi() and oraDi().
 */
#include "platform/vb/Date.h"

#include "platform/vb/ErroreVb.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>

namespace vb {

namespace {

constexpr qint64 kMsGiorno = 86400000;

qint64 giornoBase()
{
    static const qint64 jd = QDate(1899, 12, 30).toJulianDay();
    return jd;
}

qint64 giorniDi(const QDate& d)
{
    return d.toJulianDay() - giornoBase();
}

// Floor division for negative serials.
qint64 giornoDi(qint64 ms)
{
    // Rounds down, so that the time left over is never negative: six hours before day 0, -21600000
    // ms, is day -1 at 18:00.
    return ms >= 0 ? ms / kMsGiorno : -((-ms + kMsGiorno - 1) / kMsGiorno);
}

qint64 oraDi(qint64 ms)
{
    return ms - giornoDi(ms) * kMsGiorno;
}

// VB's range: 01/01/100 .. 31/12/9999.
void controllaAnno(int anno)
{
    if (anno < 100 || anno > 9999)
        SollevaErrore(5);
}

// Common gate of the constructors and of the month arithmetic: an invalid QDate or a year outside
// the range raises 5 before a count is made.
qint64 msDa(const QDate& d, qint64 msOra)
{
    if (!d.isValid())
        SollevaErrore(5);
    controllaAnno(d.year());
    return giorniDi(d) * kMsGiorno + msOra;
}

int annoDueCifre(int anno)
{
    // 29 is 2029, 30 is 1930.
    return anno < 30 ? 2000 + anno : 1900 + anno;
}

std::optional<Date> costruisci(int anno, int mese, int giorno, int ora, int minuto, int secondo, int ms)
{
    // Every part is checked before the constructor is called, because that one raises an error
    // where a reader has to answer nothing.
    if (anno < 100 || anno > 9999 || ora < 0 || ora > 23 || minuto < 0 || minuto > 59 || secondo < 0 || secondo > 59)
        return std::nullopt;
    const QDate d(anno, mese, giorno);
    if (!d.isValid())
        return std::nullopt;
    return Date(d, QTime(ora, minuto, secondo, ms));
}

// An XML date or date-time as written, and the zone written after it.
struct LetturaXml {
    // The clock exactly as written: the offset is kept beside it and not yet applied.
    Date data;
    bool conOra = false;
    std::optional<int> scostamento;  // seconds east of UTC
};

std::optional<LetturaXml> leggiXml(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?)?(Z|([+-])(\d{2}):(\d{2}))?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int ms = 0;
    // Padded or cut to three digits: ".5" is 500 ms, ".1239" is 123, never rounded up into the
    // next second.
    if (m.capturedLength(7) > 0)
        ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const auto data = costruisci(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                 m.captured(4).isEmpty() ? 0 : m.captured(4).toInt(),
                                 m.captured(5).isEmpty() ? 0 : m.captured(5).toInt(),
                                 m.captured(6).isEmpty() ? 0 : m.captured(6).toInt(), ms);
    if (!data)
        return std::nullopt;
    LetturaXml l{*data, m.capturedLength(4) > 0, std::nullopt};
    // A missing zone stays empty, which differs from "Z", an offset of 0. "+01:30" gives 5400,
    // "-01:30" gives -5400.
    if (m.captured(8) == QLatin1String("Z"))
        l.scostamento = 0;
    else if (m.capturedLength(8) > 0)
        l.scostamento = (m.captured(9) == QLatin1String("-") ? -1 : 1)
                        * (m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60);
    return l;
}

// Loaded once: the rules of Italian time from the machine's zone data.
const QTimeZone& fusoItaliano()
{
    static const QTimeZone roma(QByteArrayLiteral("Europe/Rome"));
    // Without the zone data there is no right answer to give, so this raises rather than falling
    // back to another zone.
    if (!roma.isValid())
        throw ErroreVb(5, QStringLiteral("Fuso orario italiano (Europe/Rome) non disponibile: installare il pacchetto tzdata"),
                       QStringLiteral("Date"));
    return roma;
}

// Whether hh:mm:60 on `giorno` is a leap second: one is inserted only as 23:59:60 UTC on the last
// day of a month. The time is in its own zone: `scostamento` seconds east of UTC, or without one
// Italian time, whose offset that day comes from Italy's rules.
bool secondoIntercalare(const QDate& giorno, int ora, int minuto, const std::optional<int>& scostamento)
{
    if (!giorno.isValid() || ora > 23 || minuto > 59)
        return false;
    // QTime has no second 60, so the test is made on the second before. 2017-01-01 00:59:60 at
    // +01:00 becomes 23:59:59 UTC of 31/12/2016, and the next day is a first of the month:
    // accepted.
    const QTime prima(ora, minuto, 59);
    const QDateTime utc = scostamento ? QDateTime(giorno, prima, Qt::UTC).addSecs(-*scostamento)
                                      : QDateTime(giorno, prima, fusoItaliano()).toUTC();
    return utc.isValid() && utc.time() == QTime(23, 59, 59) && utc.date().addDays(1).day() == 1;
}

// ISO 8601 as other systems write a moment: the date extended or basic (2017-03-31, 20170331),
// "T" (or "t", or a blank) and the time extended or basic with optional seconds and a fraction
// after "." or ",", then nothing, "Z", "z" or an offset of hours with or without minutes, with or
// without a colon (+01:00, +0100, +01).
std::optional<LetturaXml> leggiIso(const QString& text)
{
    // The back references \2 and \6 make the separators agree within the date and within the time:
    // "2017-0331" does not match. The two parts are independent, so an extended date may go with a
    // basic time.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})(-?)(\d{2})\2(\d{2})(?:[Tt ](\d{2})(:?)(\d{2})(?:\6(\d{2})(?:[.,](\d+))?)?)?)"
        R"((?:([Zz])|([+-])(\d{2})(?::?(\d{2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int ms = 0;
    if (m.capturedLength(9) > 0)
        ms = (m.captured(9) + QStringLiteral("00")).left(3).toInt();
    const bool conOra = m.capturedLength(5) > 0;
    std::optional<int> scostamento;
    if (m.capturedLength(10) > 0) {
        scostamento = 0;
    } else if (m.capturedLength(11) > 0) {
        const int ore = m.captured(12).toInt(), minuti = m.capturedLength(13) > 0 ? m.captured(13).toInt() : 0;
        // Only the minutes are checked here; the limit on the whole offset is in
        // istanteInItalia().
        if (minuti > 59)
            return std::nullopt;
        scostamento = (m.captured(11) == QLatin1String("-") ? -1 : 1) * (ore * 3600 + minuti * 60);
    }
    int anno = m.captured(1).toInt(), mese = m.captured(3).toInt(), giorno = m.captured(4).toInt();
    int ora = conOra ? m.captured(5).toInt() : 0, minuto = conOra ? m.captured(7).toInt() : 0;
    int secondo = m.capturedLength(8) > 0 ? m.captured(8).toInt() : 0;
    if (ora == 24) {
        // The end of a day (24:00:00) is the start of the next one.
        const QDate fine(anno, mese, giorno);
        // Only midnight exactly can be written with hour 24: 24:00:01 is refused.
        if (minuto != 0 || secondo != 0 || ms != 0 || !fine.isValid())
            return std::nullopt;
        // The calendar carries over month and year: 2017-12-31T24:00 becomes 2018-01-01 00:00.
        const QDate dopo = fine.addDays(1);
        anno = dopo.year();
        mese = dopo.month();
        giorno = dopo.day();
        ora = 0;
    } else if (secondo == 60) {
        // A leap second: read as the second before it, so that it stays in its own day.
        if (!secondoIntercalare(QDate(anno, mese, giorno), ora, minuto, scostamento))
            return std::nullopt;
        secondo = 59;
    }
    const auto data = costruisci(anno, mese, giorno, ora, minuto, secondo, ms);
    if (!data)
        return std::nullopt;
    return LetturaXml{*data, conOra, scostamento};
}

} // namespace

Date::Date(int year, int month, int day)
{
    ms_ = msDa(QDate(year, month, day), 0);
}

Date::Date(int year, int month, int day, int hour, int minute, int second)
    : Date(QDate(year, month, day), QTime(hour, minute, second))
{
}

Date::Date(const QDate& d, const QTime& t)
{
    // Parts out of range are not rolled over as in DateSerial(): hour 24 or second 60 makes an
    // invalid QTime and raises 5.
    if (!t.isValid())
        SollevaErrore(5);
    ms_ = msDa(d, t.msecsSinceStartOfDay());
}

Date::Date(const QDateTime& dt)
{
    if (!dt.isValid())
        SollevaErrore(5);
    // Takes the clock that the QDateTime shows in its own zone; the zone itself is dropped.
    ms_ = msDa(dt.date(), dt.time().msecsSinceStartOfDay());
}

Date::Date(const QDate& d)
{
    ms_ = msDa(d, 0);
}

Date Date::fromSerial(double serial)
{
    // The limits are 01/01/100 and the day after 31/12/9999. Out of range raises 6 here, where the
    // other ways to make a date raise 5.
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0)
        SollevaErrore(6);
    // VB's negative serials keep the time as a positive fraction: -1.25 is 29/12/1899 06:00.
    const double giorni = std::trunc(serial);
    const double frazione = std::fabs(serial - giorni);
    qint64 msOra = qint64(std::llround(frazione * double(kMsGiorno)));
    qint64 g = qint64(giorni);
    if (msOra >= kMsGiorno) {
        msOra -= kMsGiorno;
        g += serial < 0 ? -1 : 1;
    }
    Date d;
    d.ms_ = g * kMsGiorno + msOra;
    controllaAnno(d.year());
    return d;
}

Date Date::DateSerial(int year, int month, int day)
{
    if (year >= 0 && year < 100)
        year = annoDueCifre(year);
    // Months out of range roll the year, days out of range roll the month.
    int mesi0 = month - 1;
    // Floor division again, for months of zero or less. Month 0 has mesi0 = -1: one year is taken
    // away and mesi0 becomes 11, December of the year before. Month 14 has 13: one year more and
    // February.
    year += mesi0 >= 0 ? mesi0 / 12 : -((-mesi0 + 11) / 12);
    mesi0 -= (mesi0 >= 0 ? mesi0 / 12 : -((-mesi0 + 11) / 12)) * 12;
    // Only a first bound: the days can still move the year, so the real range is checked by the
    // constructor on the final date.
    if (year < 1 || year > 9999)
        SollevaErrore(5);
    const QDate primo(year, mesi0 + 1, 1);
    // Counting from the first of the month makes day 0 the last of the month before:
    // DateSerial(2024, 3, 0) is 29/02/2024.
    return Date(primo.addDays(qint64(day) - 1));
}

Date Date::NessunaData()
{
    // The lowest date in range stands for "no date", so it can be stored and compared like any
    // other.
    return Date(100, 1, 1);
}

Date Date::Oggi()
{
    return Date(QDate::currentDate());
}

std::optional<Date> Date::parse(const QString& text)
{
    // The two separators of the date must be the same (\2). The time may follow a blank or a "T"
    // and may use points, as in "10.30".
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,4})([/.-])(\d{1,2})\2(\d{1,4})(?:[ T]+(\d{1,2})[:.](\d{1,2})(?:[:.](\d{1,2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int anno, mese, giorno;
    // The length of the first number chooses the order: four digits are a year, one or two a day,
    // three are refused.
    if (m.capturedLength(1) == 4) {  // yyyy-mm-dd
        anno = m.capturedView(1).toInt();
        mese = m.capturedView(3).toInt();
        giorno = m.capturedView(4).toInt();
        if (m.capturedLength(4) > 2)
            return std::nullopt;
    } else {
        if (m.capturedLength(1) > 2)
            return std::nullopt;
        giorno = m.capturedView(1).toInt();
        mese = m.capturedView(3).toInt();
        anno = m.capturedView(4).toInt();
        // Only a year of one or two digits gets its century: "1/1/24" is 2024, while "1/1/100"
        // stays in the year 100.
        if (m.capturedLength(4) <= 2)
            anno = annoDueCifre(anno);
    }
    const int ora = m.capturedView(5).isEmpty() ? 0 : m.capturedView(5).toInt();
    const int minuto = m.capturedView(6).isEmpty() ? 0 : m.capturedView(6).toInt();
    const int secondo = m.capturedView(7).isEmpty() ? 0 : m.capturedView(7).toInt();
    return costruisci(anno, mese, giorno, ora, minuto, secondo, 0);
}

std::optional<Date> Date::parseDigitata(const QString& text, bool conOra)
{
    static const QRegularExpression forma(QStringLiteral(R"(^\s*(\S+)(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const auto m = forma.match(text);
    // A time typed where only a date is wanted refuses the whole text, rather than being dropped
    // unseen.
    if (!m.hasMatch() || (!conOra && m.hasCaptured(2)))
        return std::nullopt;
    const QString giorno = m.captured(1);
    std::optional<Date> d;
    static const QRegularExpression soloCifre(QStringLiteral(R"(^(\d{2})(\d{2})(\d{2}|\d{4})$)"));
    // parse() also accepts a time joined by "T", and \S+ above would hand it over as part of the
    // day. This form lets through the date alone.
    static const QRegularExpression conSeparatori(QStringLiteral(R"(^[0-9]{1,4}[/.-][0-9]{1,2}[/.-][0-9]{1,4}$)"));
    // "010224" and "01022024" are both 01/02/2024: the slashes are put in and parse() does the
    // rest, century included.
    if (const auto c = soloCifre.match(giorno); c.hasMatch())
        d = parse(c.captured(1) + QLatin1Char('/') + c.captured(2) + QLatin1Char('/') + c.captured(3));
    else if (conSeparatori.match(giorno).hasMatch())
        d = parse(giorno);
    if (!d || !m.hasCaptured(2))
        return d;
    const int ore = m.captured(2).toInt(), minuti = m.captured(3).toInt();
    const int secondi = m.hasCaptured(4) ? m.captured(4).toInt() : 0;
    if (ore > 23 || minuti > 59 || secondi > 59)
        return std::nullopt;
    return Date(d->year(), d->month(), d->day(), ore, minuti, secondi);
}

std::optional<Date> Date::parseXml(const QString& text)
{
    const auto l = leggiXml(text);
    // The zone is read but not applied: the clock comes back as written. parseXmlOraItaliana() is
    // the one that converts.
    return l ? std::optional(l->data) : std::nullopt;
}

std::optional<Date> Date::parseXmlOraItaliana(const QString& text)
{
    const auto l = leggiXml(text);
    // A plain date names no instant, whatever zone follows it.
    if (!l || !l->conOra || !l->scostamento)
        return l ? std::optional(l->data) : std::nullopt;
    return istanteInItalia(l->data, *l->scostamento);
}

std::optional<Date> Date::parseIsoOraItaliana(const QString& text, bool* conOra)
{
    const auto l = leggiIso(text);
    // Set for refused text too, as false. It tells whether a time was written, so it can be true
    // beside an empty answer when the offset is too large.
    if (conOra)
        *conOra = l && l->conOra;
    if (!l || !l->conOra || !l->scostamento)
        return l ? std::optional(l->data) : std::nullopt;
    return istanteInItalia(l->data, *l->scostamento);
}

std::optional<Date> Date::istanteInItalia(const Date& orologio, int scostamento)
{
    // xs:dateTime's zones reach 14 hours either side.
    if (std::abs(scostamento) > 14 * 3600)
        return std::nullopt;
    Date d = orologio;
    // First to UTC, then to Italy: 10:00 at +05:00 on a July day is 05:00 UTC, and with Italy's
    // summer offset of two hours 07:00. The count is changed directly, without the constructors'
    // checks, because the year can leave the range on the way.
    d.ms_ -= qint64(scostamento) * 1000;
    // Here the wall clock of UTC, so the QDateTime names the instant itself.
    d.ms_ += qint64(fusoItaliano().offsetFromUtc(d.toQDateTime())) * 1000;
    // An instant pushed past either end of the range gives nothing instead of raising.
    if (d.year() < 100 || d.year() > 9999)
        return std::nullopt;
    return d;
}

double Date::serial() const
{
    const qint64 g = giornoDi(ms_);
    const double frazione = double(oraDi(ms_)) / double(kMsGiorno);
    // The reverse of fromSerial(): before day 0 the time is subtracted, so day -1 at 06:00 is
    // -1.25.
    return g >= 0 ? double(g) + frazione : double(g) - frazione;
}

int Date::year() const { return toQDate().year(); }
int Date::month() const { return toQDate().month(); }
int Date::day() const { return toQDate().day(); }
int Date::hour() const { return int(oraDi(ms_) / 3600000); }
int Date::minute() const { return int(oraDi(ms_) / 60000 % 60); }
int Date::second() const { return int(oraDi(ms_) / 1000 % 60); }

int Date::weekday() const
{
    // Qt counts Monday 1 to Sunday 7; here Sunday is 1, Monday 2 and Saturday 7.
    return toQDate().dayOfWeek() % 7 + 1;
}

bool Date::haOra() const
{
    // Milliseconds count too: half a second after midnight has a time, although the writers show
    // it as 00:00:00.
    return oraDi(ms_) != 0;
}

bool Date::isNessunaData() const
{
    // Asked of every date written to a database: the no-date value is made once.
    static const Date nessuna = NessunaData();
    // The time is left out of the comparison: the no-date day counts as such at any hour.
    return soloData() == nessuna;
}

Date Date::addDays(int days) const
{
    Date d;
    d.ms_ = ms_ + qint64(days) * kMsGiorno;
    controllaAnno(d.year());
    return d;
}

Date Date::addMonths(int months) const
{
    Date d;
    // QDate stops at the end of a shorter month: 31/01 plus one month is 28/02, or 29/02 in a leap
    // year. The time of day is kept.
    d.ms_ = msDa(toQDate().addMonths(months), oraDi(ms_));
    return d;
}

Date Date::fineMese() const
{
    const QDate q = toQDate();
    Date d;
    // The last day of the same month, with the time of day unchanged.
    d.ms_ = msDa(QDate(q.year(), q.month(), q.daysInMonth()), oraDi(ms_));
    return d;
}

Date Date::soloData() const
{
    Date d;
    d.ms_ = giornoDi(ms_) * kMsGiorno;
    return d;
}

int Date::daysTo(const Date& other) const
{
    // Counts midnights passed, not spans of 24 hours: from 23:59 to 00:01 of the next day is 1,
    // and an earlier `other` gives a negative number.
    return int(giornoDi(other.ms_) - giornoDi(ms_));
}

QDate Date::toQDate() const
{
    return QDate::fromJulianDay(giornoBase() + giornoDi(ms_));
}

QDateTime Date::toQDateTime() const
{
    // Labelled UTC so that each clock time exists once: a local zone has hours skipped or repeated
    // when summer time changes.
    return QDateTime(toQDate(), QTime::fromMSecsSinceStartOfDay(int(oraDi(ms_))), Qt::UTC);
}

QString Date::toString() const
{
    const QDate q = toQDate();
    const QString data = QStringLiteral("%1/%2/%3")
                             .arg(q.day(), 2, 10, QLatin1Char('0'))
                             .arg(q.month(), 2, 10, QLatin1Char('0'))
                             .arg(q.year());
    const QString ora = QStringLiteral("%1:%2:%3")
                            .arg(hour(), 2, 10, QLatin1Char('0'))
                            .arg(minute(), 2, 10, QLatin1Char('0'))
                            .arg(second(), 2, 10, QLatin1Char('0'));
    // As VB: day 0 shows as a time alone, midnight as a date alone.
    if (giornoDi(ms_) == 0)
        return ora;
    return haOra() ? data + QLatin1Char(' ') + ora : data;
}

QString Date::toXml() const
{
    // The date takes the first ten characters of toIso(), with or without a time after it.
    return toIso().left(10);
}

QString Date::toIso() const
{
    // Written digit by digit: every date stored in a database goes through here.
    int anno = 0, mese = 0, giorno = 0;
    toQDate().getDate(&anno, &mese, &giorno);
    char16_t testo[19];
    const auto cifre = [&testo](int da, int valore, int quante) {
        // Fills from the last digit backwards, so short values get their leading zeros: year 100
        // is "0100".
        for (int i = da + quante - 1; i >= da; --i, valore /= 10)
            testo[i] = char16_t(u'0' + valore % 10);
    };
    cifre(0, anno, 4);
    testo[4] = u'-';
    cifre(5, mese, 2);
    testo[7] = u'-';
    cifre(8, giorno, 2);
    if (!haOra())
        return QString(reinterpret_cast<const QChar*>(testo), 10);
    testo[10] = u' ';
    cifre(11, hour(), 2);
    testo[13] = u':';
    cifre(14, minute(), 2);
    testo[16] = u':';
    cifre(17, second(), 2);
    // QString copies the characters, so the buffer on the stack may end with the call.
    // Milliseconds are not written.
    return QString(reinterpret_cast<const QChar*>(testo), 19);
}

} // namespace vb
