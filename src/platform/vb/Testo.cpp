/*
 * Implements VB's text functions and its conversions between text and numbers on QString.
 * Italian-style numbers go through scomponi, which splits the text into a NumeroTesto, and then
 * through comeDouble or comeCurrency, which build the value; the readers for typed input put
 * digitato in between to refuse some forms. Val reads by its own rules, with the point as decimal
 * mark. No state is kept between calls. A text that is no number travels as an empty optional
 * until CDbl or CCur raises 13, and the code relies on SollevaErrore not returning.
 */
#include "platform/vb/Testo.h"

#include "platform/vb/ErroreVb.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vb {

namespace {

Qt::CaseSensitivity sensibilita(Confronto c)
{
    return c == Confronto::Testo ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// Takes ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool cifra(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool cifraHex(QChar c)
{
    return cifra(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool cifraOttale(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('7');
}

// &H / &O digits read as VB does: up to four hex (six octal) digits are a 16-bit value,
// longer ones a 32-bit value; raises 6 beyond 32 bits.
double valoreBase(const QString& cifre, int base)
{
    // The check inside the loop keeps v within 32 bits before each step, so v * 16 + 15 cannot
    // overflow the 64-bit accumulator however long the text is.
    std::uint64_t v = 0;
    for (QChar c : cifre) {
        v = v * std::uint64_t(base) + std::uint64_t(QString(c).toInt(nullptr, 16));
        if (v > 0xFFFFFFFFull)
            SollevaErrore(6);
    }
    // The digit count matters as well as the value: FFFF is 65535 and reads as -1, while 0FFFF has
    // five digits and stays 65535. Six octal digits can exceed 16 bits, as 200000 (65536) does,
    // and then take the 32-bit path.
    if (v <= 0xFFFF && ((base == 16 && cifre.size() <= 4) || (base == 8 && v <= 0xFFFF && cifre.size() <= 6)))
        return double(std::int16_t(std::uint16_t(v)));
    return double(std::int32_t(std::uint32_t(v)));
}

// A numeric text broken into its parts, the sign already applied to nothing.
struct NumeroTesto {
    bool negativo = false;
    // Digits only, with the thousands points already removed. Either this or decimali may be
    // empty, but not both unless valoreBase is set.
    QString intere;
    QString decimali;
    int esponente = 0;
    // When this is set it is the complete value, sign included, and the digit fields stay empty;
    // readers must test it first.
    std::optional<double> valoreBase;  // &H / &O
    bool formaVb = false;  // parentheses, a sign after the number or an exponent: forms of VB's conversions
};

// Scans the text once from left to right and gives nothing as soon as a part breaks the rules. It
// converts no decimal digits, so that the Currency path can work on the exact text and not on a
// rounded double.
std::optional<NumeroTesto> scomponi(const QString& testo)
{
    QString s = testo.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    NumeroTesto n;
    // The prefix must open the text, so "-&H10" is refused. A bare "&H" is too short to enter here
    // and fails further down for lack of digits.
    if (s.size() > 2 && s[0] == QLatin1Char('&')) {
        const QChar tipo = s[1].toUpper();
        const QString cifre = s.mid(2);
        if (tipo == QLatin1Char('H') && std::all_of(cifre.begin(), cifre.end(), cifraHex)) {
            n.valoreBase = valoreBase(cifre, 16);
            return n;
        }
        if (tipo == QLatin1Char('O') && std::all_of(cifre.begin(), cifre.end(), cifraOttale)) {
            n.valoreBase = valoreBase(cifre, 8);
            return n;
        }
        return std::nullopt;
    }
    // Remembers that a sign was given, since a number takes only one: "(-5)" and "(5-)" are both
    // refused.
    bool segno = false;
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
        n.negativo = true;
        n.formaVb = true;
        segno = true;
        s = s.mid(1, s.size() - 2).trimmed();
    }
    if (!s.isEmpty() && (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-'))) {
        if (segno)
            return std::nullopt;
        n.negativo = s[0] == QLatin1Char('-');
        segno = true;
        // A second sign at the end, as in "-5-", is not looked for here; it stays in the text and
        // fails the final check that everything was consumed.
        s = s.mid(1).trimmed();
    } else if (!s.isEmpty() && (s.back() == QLatin1Char('+') || s.back() == QLatin1Char('-'))) {
        if (segno)
            return std::nullopt;
        n.negativo = s.back() == QLatin1Char('-');
        n.formaVb = true;
        s.chop(1);
        s = s.trimmed();
    }
    qsizetype i = 0;
    const qsizetype fine = s.size();
    // Whole part with optional thousands groups.
    int gruppo = 0;
    bool conGruppi = false;
    while (i < fine && (cifra(s[i]) || s[i] == QLatin1Char('.'))) {
        if (s[i] == QLatin1Char('.')) {
            // The first point needs one to three digits before it, each later one exactly three.
            // So "1.234.567" passes, while "1234.567" stops here with four digits in the group.
            if ((conGruppi ? gruppo != 3 : (gruppo < 1 || gruppo > 3)))
                return std::nullopt;
            conGruppi = true;
            gruppo = 0;
        } else {
            n.intere += s[i];
            ++gruppo;
        }
        ++i;
    }
    // The last group has no point after it to trigger the check in the loop. This is where "1.5"
    // and "12.50" are refused.
    if (conGruppi && gruppo != 3)
        return std::nullopt;
    if (i < fine && s[i] == QLatin1Char(',')) {
        ++i;
        while (i < fine && cifra(s[i]))
            n.decimali += s[i++];
    }
    if (n.intere.isEmpty() && n.decimali.isEmpty())
        return std::nullopt;
    if (i < fine && QStringLiteral("eEdD").contains(s[i])) {
        ++i;
        n.formaVb = true;
        bool espNegativo = false;
        if (i < fine && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            espNegativo = s[i++] == QLatin1Char('-');
        QString cifreEsp;
        while (i < fine && cifra(s[i]))
            cifreEsp += s[i++];
        if (cifreEsp.isEmpty())
            return std::nullopt;
        // The cap keeps toLongLong from overflowing on a long run of digits and the result within
        // an int. Both converters treat such a size as out of range or as zero.
        const long long e = cifreEsp.size() > 6 ? 999999 : cifreEsp.toLongLong();
        n.esponente = int(espNegativo ? -e : e);
    }
    // Anything left over, such as a letter or a second comma, makes the whole text non-numeric.
    if (i != fine)
        return std::nullopt;
    return n;
}

double comeDouble(const NumeroTesto& n)
{
    if (n.valoreBase)
        return *n.valoreBase;
    const QString c = (n.negativo ? QStringLiteral("-") : QString()) + (n.intere.isEmpty() ? QStringLiteral("0") : n.intere)
                      + QLatin1Char('.') + n.decimali + QLatin1Char('e') + QString::number(n.esponente);
    bool ok = false;
    const double d = c.toDouble(&ok);  // QString::toDouble is locale independent
    if (!std::isfinite(d))
        SollevaErrore(6);
    return ok ? d : 0.0;
}

// A number in the form the boxes show, with at most `decimali` decimals (-1: any).
std::optional<NumeroTesto> digitato(const QString& s, int decimali)
{
    auto n = scomponi(s);
    if (!n || n->valoreBase || n->formaVb || (decimali >= 0 && n->decimali.size() > decimali))
        return std::nullopt;
    return n;
}

// Applies the exponent by moving digits between the two strings, so no step on decimal text goes
// through a double and its binary rounding.
std::optional<Currency> comeCurrency(const NumeroTesto& n)
{
    if (n.valoreBase)
        return Currency::fromDouble(*n.valoreBase);
    QString intere = n.intere;
    QString decimali = n.decimali;
    int e = n.esponente;
    // Zero stays zero under any exponent, so "0E99" must not raise 6 as "1E99" does.
    if (e > 40 && !(intere + decimali).contains(QRegularExpression(QStringLiteral("[1-9]"))))
        e = 0;
    if (e > 40)
        SollevaErrore(6);
    if (e < -60)
        return Currency();
    // Padding with e zeros guarantees enough digits to move. For "1,5E2" decimali becomes "500",
    // its first two digits go over, and the result is "150" and "0".
    if (e > 0) {
        decimali += QString(e, QLatin1Char('0'));
        intere += decimali.left(e);
        decimali = decimali.mid(e);
    } else if (e < 0) {
        // The mirror case, padded on the left: "15E-1" becomes "015", its last digit goes to
        // decimali, and "01" is left beside "5".
        intere = QString(-e, QLatin1Char('0')) + intere;
        decimali = intere.right(-e) + decimali;
        intere.chop(-e);
    }
    // Drops the zeros the shift or the user put in front, keeping one digit so that zero itself
    // survives.
    while (intere.size() > 1 && intere[0] == QLatin1Char('0'))
        intere.remove(0, 1);
    return Currency::parseXml((n.negativo ? QStringLiteral("-") : QString()) + (intere.isEmpty() ? QStringLiteral("0") : intere)
                              + QLatin1Char('.') + decimali + (decimali.isEmpty() ? QStringLiteral("0") : QString()));
}

} // namespace

int Len(const QString& s)
{
    return int(s.size());
}

// Counts a high surrogate followed by a low one as one character; a surrogate without its partner
// counts as one by itself.
int LunghezzaCaratteri(const QString& s)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n)
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

// Walks the text by the same pairing rule as LunghezzaCaratteri, so the result never counts more
// than n there. A zero or negative n gives an empty text.
QString PrimiCaratteri(const QString& s, int n)
{
    qsizetype i = 0;
    for (int presi = 0; i < s.size() && presi < n; ++i, ++presi)
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
    return s.left(i);
}

QString Mid(const QString& s, int start, int length)
{
    if (start < 1 || length < -1)
        SollevaErrore(5);
    if (start > s.size())
        return {};
    return length == -1 ? s.mid(start - 1) : s.mid(start - 1, length);
}

QString Left(const QString& s, int length)
{
    if (length < 0)
        SollevaErrore(5);
    return s.left(length);
}

QString Right(const QString& s, int length)
{
    if (length < 0)
        SollevaErrore(5);
    return s.right(length);
}

int InStr(const QString& s, const QString& cerca, Confronto c)
{
    return InStr(1, s, cerca, c);
}

int InStr(int start, const QString& s, const QString& cerca, Confronto c)
{
    if (start < 1)
        SollevaErrore(5);
    if (s.isEmpty() || start > s.size())
        return 0;
    if (cerca.isEmpty())
        return start;
    // indexOf answers -1 when nothing is found, so adding 1 gives both the 1-based position and
    // the 0 for no match.
    return int(s.indexOf(cerca, start - 1, sensibilita(c)) + 1);
}

// Cuts the text at `start` and searches the rest backwards, so a match has to end by `start`:
// InStrRev("abcabc", "abc", 5) is 1, because the match at 4 would end at 6.
int InStrRev(const QString& s, const QString& cerca, int start, Confronto c)
{
    if (start == 0 || start < -1)
        SollevaErrore(5);
    if (s.isEmpty() || start > s.size())
        return 0;
    if (start == -1)
        start = int(s.size());
    if (cerca.isEmpty())
        return start;
    // The occurrence must lie within the first `start` characters.
    return int(s.left(start).lastIndexOf(cerca, -1, sensibilita(c)) + 1);
}

QString LTrim(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString RTrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString Trim(const QString& s)
{
    return LTrim(RTrim(s));
}

QString UCase(const QString& s)
{
    return s.toUpper();
}

QString LCase(const QString& s)
{
    return s.toLower();
}

QString Replace(const QString& s, const QString& trova, const QString& sostituto, int start, int count, Confronto c)
{
    if (start < 1 || count < -1)
        SollevaErrore(5);
    QString testo = start > s.size() ? QString() : s.mid(start - 1);
    if (trova.isEmpty() || count == 0)
        return testo;
    qsizetype p = testo.indexOf(trova, 0, sensibilita(c));
    // Most texts hold nothing to replace: they go back as they are, not copied.
    if (p < 0)
        return testo;
    QString risultato;
    qsizetype da = 0;
    for (int fatte = 0; p >= 0 && (count == -1 || fatte < count); ++fatte) {
        risultato += QStringView(testo).mid(da, p - da);
        risultato += sostituto;
        // The search resumes in the source text after the match, so inserted text is never
        // searched again and replacing "a" with "aa" ends.
        da = p + trova.size();
        p = testo.indexOf(trova, da, sensibilita(c));
    }
    risultato += QStringView(testo).mid(da);
    return risultato;
}

QStringList Split(const QString& s, const QString& delimitatore, int limit, Confronto c)
{
    if (limit < -1)
        SollevaErrore(5);
    if (s.isEmpty() || limit == 0)
        return {};
    if (delimitatore.isEmpty())
        return {s};
    QStringList parti;
    qsizetype da = 0;
    // Stops one short of the limit because the rest of the text is the last element: "a b c" with
    // limit 2 gives "a" and "b c". A delimiter at the very end leaves an empty last element.
    while (limit == -1 || parti.size() < limit - 1) {
        const qsizetype p = s.indexOf(delimitatore, da, sensibilita(c));
        if (p < 0)
            break;
        parti << s.mid(da, p - da);
        da = p + delimitatore.size();
    }
    parti << s.mid(da);
    return parti;
}

QString Join(const QStringList& parti, const QString& delimitatore)
{
    return parti.join(delimitatore);
}

QString Space(int n)
{
    return String(n, QLatin1Char(' '));
}

QString String(int n, QChar c)
{
    if (n < 0)
        SollevaErrore(5);
    return QString(n, c);
}

QString String(int n, const QString& c)
{
    if (c.isEmpty())
        SollevaErrore(5);
    return String(n, c[0]);
}

// Blanks are removed before anything is read, so "1 2" is 12. The scan then stops at the first
// character that does not fit, where scomponi would refuse the whole text.
double Val(const QString& testo)
{
    QString s;
    s.reserve(testo.size());
    for (QChar c : testo)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s += c;
    if (s.size() >= 2 && s[0] == QLatin1Char('&')) {
        const QChar tipo = s[1].toUpper();
        QString cifre;
        if (tipo == QLatin1Char('H')) {
            for (qsizetype i = 2; i < s.size() && cifraHex(s[i]); ++i)
                cifre += s[i];
            return cifre.isEmpty() ? 0.0 : valoreBase(cifre, 16);
        }
        if (tipo == QLatin1Char('O')) {
            for (qsizetype i = 2; i < s.size() && cifraOttale(s[i]); ++i)
                cifre += s[i];
            return cifre.isEmpty() ? 0.0 : valoreBase(cifre, 8);
        }
        return 0.0;
    }
    qsizetype i = 0;
    QString numero;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        numero += s[i++];
    bool conCifre = false;
    while (i < s.size() && cifra(s[i])) {
        numero += s[i++];
        conCifre = true;
    }
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        numero += s[i++];
        while (i < s.size() && cifra(s[i])) {
            numero += s[i++];
            conCifre = true;
        }
    }
    if (!conCifre)
        return 0.0;
    if (i + 1 < s.size() && QStringLiteral("eEdD").contains(s[i])) {
        qsizetype j = i + 1;
        QString esp = QStringLiteral("e");
        if (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))
            esp += s[j++];
        const qsizetype inizio = j;
        while (j < s.size() && cifra(s[j]))
            esp += s[j++];
        if (j > inizio)
            numero += esp;
    }
    if (numero.endsWith(QLatin1Char('.')))
        numero += QLatin1Char('0');
    if (numero.startsWith(QLatin1Char('.')) || numero.startsWith(QLatin1String("-.")) || numero.startsWith(QLatin1String("+.")))
        numero.insert(numero.indexOf(QLatin1Char('.')), QLatin1Char('0'));
    const double d = numero.toDouble();
    if (!std::isfinite(d))
        SollevaErrore(6);
    return d;
}

// Tells only that the form is right: "1E999" is numeric here, yet LeggiDouble raises 6 for it.
bool IsNumeric(const QString& s)
{
    return scomponi(s).has_value();
}

std::optional<double> LeggiDouble(const QString& s)
{
    const auto n = scomponi(s);
    if (!n)
        return std::nullopt;
    return comeDouble(*n);
}

std::optional<Currency> LeggiCurrency(const QString& s)
{
    const auto n = scomponi(s);
    if (!n)
        return std::nullopt;
    return comeCurrency(*n);
}

std::optional<Currency> LeggiCurrencyDigitata(const QString& s, int decimali)
{
    // A limit out of range becomes 4, the decimals a Currency holds, so "1,23456" gives nothing
    // here while LeggiCurrency rounds it.
    const auto n = digitato(s, decimali < 0 || decimali > 4 ? 4 : decimali);
    if (!n)
        return std::nullopt;
    return comeCurrency(*n);
}

std::optional<double> LeggiDoubleDigitato(const QString& s, int decimali)
{
    const auto n = digitato(s, decimali);
    if (!n)
        return std::nullopt;
    return comeDouble(*n);
}

double CDbl(const QString& s)
{
    const auto d = LeggiDouble(s);
    if (!d)
        SollevaErrore(13);
    return *d;
}

Currency CCur(const QString& s)
{
    const auto c = LeggiCurrency(s);
    if (!c)
        SollevaErrore(13);
    return *c;
}

std::int16_t CInt(double d)
{
    if (!std::isfinite(d))
        SollevaErrore(6);
    // Rounding comes before the range test: 32767.4 is accepted as 32767, while 32767.5 rounds to
    // 32768 and raises 6.
    const double r = std::nearbyint(d);  // ties to even under the default rounding mode
    if (r < -32768.0 || r > 32767.0)
        SollevaErrore(6);
    return std::int16_t(r);
}

std::int32_t CLng(double d)
{
    if (!std::isfinite(d))
        SollevaErrore(6);
    const double r = std::nearbyint(d);
    if (r < -2147483648.0 || r > 2147483647.0)
        SollevaErrore(6);
    return std::int32_t(r);
}

// Works on the scaled integer and never passes through a double. After rounding to no decimals the
// raw value is a multiple of Scala, so the division drops nothing.
std::int16_t CInt(Currency c)
{
    const std::int64_t r = c.roundedHalfEven(0).raw() / Currency::Scala;
    if (r < -32768 || r > 32767)
        SollevaErrore(6);
    return std::int16_t(r);
}

std::int32_t CLng(Currency c)
{
    const std::int64_t r = c.roundedHalfEven(0).raw() / Currency::Scala;
    if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        SollevaErrore(6);
    return std::int32_t(r);
}

std::int16_t CInt(const QString& s)
{
    return CInt(CDbl(s));
}

std::int32_t CLng(const QString& s)
{
    return CLng(CDbl(s));
}

QString CStrDouble(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Also catches negative zero, which to_chars would write as "-0".
    if (d == 0)
        return QStringLiteral("0");
    char buf[64];
    // Fifteen digits hide binary noise: 0.1 + 0.2 prints as "0,3". to_chars writes no terminator,
    // so the length comes from res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

} // namespace vb
