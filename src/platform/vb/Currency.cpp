/*
 * Does exact money arithmetic on a 64-bit count of ten-thousandths. Each operation works in 128
 * bits, rounds through dividiArrotondando() where digits are lost, and narrows back through
 * controllaIntervallo(), which raises error 6 instead of wrapping. The two text readers split
 * sign, whole part and decimals by their own rules and share daCifre() for the value. The two
 * writers share testoFisso(), which expects a number already scaled to the decimals wanted.
 */
#include "platform/vb/Currency.h"

#include "platform/vb/ErroreVb.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vb {

namespace {

using i128 = __int128;

constexpr std::int64_t kPotenze10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                       1000000000, 10000000000LL, 100000000000LL, 1000000000000LL,
                                       10000000000000LL, 100000000000000LL, 1000000000000000LL,
                                       10000000000000000LL, 100000000000000000LL,
                                       1000000000000000000LL};

i128 potenza10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// n / d rounded to an integer; d > 0.
i128 dividiArrotondando(i128 n, i128 d, bool halfEven)
{
    // Division truncates toward zero and the remainder takes the sign of n, so the distance is
    // compared as a magnitude and the step goes away from zero. For -25 / 10, q is -2 and r is -5,
    // a tie: half to even keeps -2, the other rule gives -3.
    i128 q = n / d;
    i128 r = n % d;
    if (r == 0)
        return q;
    const bool negativo = n < 0;
    i128 r2 = (r < 0 ? -r : r) * 2;
    bool suPerModulo;
    if (r2 > d)
        suPerModulo = true;
    else if (r2 < d)
        suPerModulo = false;
    else
        suPerModulo = halfEven ? ((q % 2) != 0) : true;
    if (suPerModulo)
        q += negativo ? -1 : 1;
    return q;
}

std::int64_t controllaIntervallo(i128 v)
{
    if (v > i128(std::numeric_limits<std::int64_t>::max()) || v < i128(std::numeric_limits<std::int64_t>::min()))
        SollevaErrore(6);
    return std::int64_t(v);
}

// Decimal digits with an optional single decimal point; sign handled by the caller.
// `sepDecimale` is the decimal mark position in `cifre` (-1 when none).
std::optional<Currency> daCifre(const QString& intere, const QString& decimali, bool negativo)
{
    if (intere.isEmpty() && decimali.isEmpty())
        return std::nullopt;
    i128 v = 0;
    for (QChar c : intere) {
        v = v * 10 + (c.unicode() - '0');
        // Checked at each digit, so that a very long number raises 6 before it can overflow the
        // 128 bits. The exact limit is applied at the end, once scaled and signed.
        if (v > i128(std::numeric_limits<std::int64_t>::max()) * 10)
            SollevaErrore(6);
    }
    v *= Currency::Scala;
    // The decimals beyond the fourth only decide the rounding (half to even).
    i128 frazione = 0;
    int usate = 0;
    for (QChar c : decimali) {
        // Eighteen digits keep `frazione` below 10^18, well inside 128 bits when doubled.
        if (usate == 18)
            break;  // further digits cannot change a half-even rounding of 4 places except ties
        frazione = frazione * 10 + (c.unicode() - '0');
        ++usate;
    }
    bool codaNonZero = false;
    for (int i = usate; i < decimali.size(); ++i)
        codaNonZero = codaNonZero || decimali[i] != QLatin1Char('0');
    i128 parte;
    // Up to four decimals are only scaled: "5" becomes 5 * 1000 = 5000 ten-thousandths.
    if (usate <= 4) {
        parte = frazione * potenza10(4 - usate);
    } else {
        // A tie that is followed by non-zero digits is not a tie: nudge it up.
        i128 n = frazione * 2 + (codaNonZero ? 1 : 0);
        // Both sides are doubled so that the 1 added for the tail weighs less than one unit of the
        // last digit read. "0,00005" gives 10 / 20, a tie that goes to the even 0; with a non-zero
        // digit after the eighteenth it passes the half and gives 1.
        parte = dividiArrotondando(n, potenza10(usate - 4) * 2, true);
    }
    v += parte;
    if (negativo)
        v = -v;
    return Currency::fromRaw(controllaIntervallo(v));
}

// True for an empty text as well, which lets ",5" and "5," through; daCifre() refuses the case
// where both parts are empty.
bool soloCifre(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

Currency Currency::fromDouble(double value)
{
    if (!std::isfinite(value))
        SollevaErrore(6);
    // The whole part and the fraction apart, each exact: the product of the whole value by 10000
    // rounds past 2^53 (1.000.000.000.000,0001 came back ,0002). The default rounding mode is
    // to nearest, ties to even.
    const double intera = std::trunc(value);
    // The largest whole part is 922337203685477. This bound also keeps the cast to 64 bits
    // defined; the last fractions past the maximum are caught by the checked sum below.
    if (!(std::fabs(intera) < 922337203685478.0))
        SollevaErrore(6);
    std::int64_t raw = 0;
    // The fraction may round up to a whole unit and carries through the sum: 1.99999 gives 10000 +
    // 10000, that is 2.
    if (__builtin_mul_overflow(std::int64_t(intera), Scala, &raw) ||
        __builtin_add_overflow(raw, std::int64_t(std::nearbyint((value - intera) * double(Scala))), &raw))
        SollevaErrore(6);
    return fromRaw(raw);
}

std::optional<Currency> Currency::parse(const QString& text)
{
    QString s = text.trimmed();
    bool negativo = false;
    // One sign only is taken: in "-5-" the second stays in the text and soloCifre() refuses it.
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negativo = s.startsWith(QLatin1Char('-'));
        s = s.mid(1).trimmed();
    } else if (s.endsWith(QLatin1Char('-')) || s.endsWith(QLatin1Char('+'))) {
        negativo = s.endsWith(QLatin1Char('-'));
        s.chop(1);
        s = s.trimmed();
    }
    if (s.isEmpty())
        return std::nullopt;
    const qsizetype ultimoPunto = s.lastIndexOf(QLatin1Char('.'));
    const qsizetype ultimaVirgola = s.lastIndexOf(QLatin1Char(','));
    // "1.234,56" splits at the comma into "1.234" and "56". A single mark is always the decimal
    // one, so "1.234" is one and 234 thousandths.
    const qsizetype posDec = std::max(ultimoPunto, ultimaVirgola);
    QString intere = s;
    QString decimali;
    if (posDec >= 0) {
        const QChar sep = s[posDec];
        // One mark used more than once and no other: they are all thousands ("1.234.567").
        const bool soloMigliaia = s.count(sep) > 1 && s.count(sep == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.')) == 0;
        if (soloMigliaia) {
            intere = s;
        } else {
            intere = s.left(posDec);
            decimali = s.mid(posDec + 1);
            if (intere.contains(sep))
                return std::nullopt;  // "1.2.3": a decimal mark twice
        }
        // The thousands marks are dropped without looking at the size of the groups: "12.34,5"
        // reads as 1234,5.
        intere.remove(QLatin1Char('.'));
        intere.remove(QLatin1Char(','));
    }
    if (!soloCifre(intere) || !soloCifre(decimali))
        return std::nullopt;
    return daCifre(intere, decimali, negativo);
}

std::optional<Currency> Currency::parseXml(const QString& text)
{
    QString s = text.trimmed();
    bool negativo = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negativo = s.startsWith(QLatin1Char('-'));
        s = s.mid(1);
    }
    // Stricter than parse(): a comma, a blank after the sign or a second point stays in one of the
    // parts and fails soloCifre().
    const qsizetype punto = s.indexOf(QLatin1Char('.'));
    const QString intere = punto < 0 ? s : s.left(punto);
    const QString decimali = punto < 0 ? QString() : s.mid(punto + 1);
    if (!soloCifre(intere) || !soloCifre(decimali))
        return std::nullopt;
    return daCifre(intere, decimali, negativo);
}

Currency Currency::operator+(Currency o) const
{
    return fromRaw(controllaIntervallo(i128(raw_) + o.raw_));
}

Currency Currency::operator-(Currency o) const
{
    return fromRaw(controllaIntervallo(i128(raw_) - o.raw_));
}

Currency Currency::operator-() const
{
    // Widened before the change of sign, since the lowest 64-bit value has no positive
    // counterpart: it raises 6.
    return fromRaw(controllaIntervallo(-i128(raw_)));
}

Currency Currency::operator*(Currency o) const
{
    // The product of two raw values carries the scale twice, so one is divided out: 1,5 * 0,5 is
    // 15000 * 5000 / 10000 = 7500, that is 0,75.
    return fromRaw(controllaIntervallo(dividiArrotondando(i128(raw_) * o.raw_, Scala, true)));
}

Currency Currency::operator*(double k) const
{
    if (!std::isfinite(k))
        SollevaErrore(6);
    if (k == 0 || raw_ == 0)
        return {};
    // The factor is taken as the shortest decimal that reads back as it (0.22, not
    // 0.22000000000000000111), so that a rate times an amount rounds as written.
    char buf[64];
    // The text is turned into an integer and a power of ten: 0.22 is written "2.2e-01", then
    // becomes 22 with exponent -2. Ten units times it are 100000 * 22 / 100 = 22000, that is 2,2.
    const auto res = std::to_chars(buf, buf + sizeof buf, k, std::chars_format::scientific);
    const std::string testo(buf, res.ptr);
    const auto e = testo.find('e');
    std::string mantissa = testo.substr(0, e);
    int esponente = std::stoi(testo.substr(e + 1));
    bool negativo = false;
    if (!mantissa.empty() && mantissa[0] == '-') {
        negativo = true;
        mantissa.erase(0, 1);
    }
    const auto punto = mantissa.find('.');
    if (punto != std::string::npos) {
        esponente -= int(mantissa.size() - punto - 1);
        mantissa.erase(punto, 1);
    }
    i128 m = 0;
    for (char c : mantissa)
        m = m * 10 + (c - '0');
    if (negativo)
        m = -m;
    i128 prodotto = i128(raw_) * m;  // |raw| < 1e19, |m| < 1e17: fits
    if (esponente >= 0) {
        // `prodotto` is not zero here, so a larger power of ten is out of range anyway.
        if (esponente > 20)
            SollevaErrore(6);
        const i128 p = potenza10(esponente);
        const i128 limite = i128(std::numeric_limits<std::int64_t>::max());
        // A loose bound, only to keep the multiplication below inside 128 bits;
        // controllaIntervallo() then applies the exact one.
        if ((prodotto < 0 ? -prodotto : prodotto) > limite * 10 / p + 1)
            SollevaErrore(6);
        return fromRaw(controllaIntervallo(prodotto * p));
    }
    // Returning here also keeps potenza10() within what 128 bits can hold.
    if (-esponente > 37)
        return {};  // far below half a ten-thousandth
    return fromRaw(controllaIntervallo(dividiArrotondando(prodotto, potenza10(-esponente), true)));
}

double Currency::operator/(Currency o) const
{
    if (o.raw_ == 0)
        SollevaErrore(11);
    // The two scales cancel out. The quotient is a plain double, not rounded to four places.
    return double(raw_) / double(o.raw_);
}

Currency Currency::roundedHalfEven(int decimals) const
{
    if (decimals < 0 || decimals > 4)
        SollevaErrore(5);
    const std::int64_t p = kPotenze10[4 - decimals];
    // Drops the unwanted digits and scales back. To two places p is 100: 1,225 is 12250, 122.5
    // goes to the even 122, and the result is 1,22. Rounding up near the maximum can leave the
    // range, hence the check.
    return fromRaw(controllaIntervallo(dividiArrotondando(raw_, p, true) * p));
}

Currency Currency::roundedHalfUp(int decimals) const
{
    if (decimals < 0 || decimals > 4)
        SollevaErrore(5);
    const std::int64_t p = kPotenze10[4 - decimals];
    // The same 1,225 gives 123 here, so 1,23.
    return fromRaw(controllaIntervallo(dividiArrotondando(raw_, p, false) * p));
}

namespace {

QString testoFisso(i128 raw, int decimals, QChar sepDecimale)
{
    // raw already has exactly `decimals` decimals.
    const bool negativo = raw < 0;
    if (negativo)
        raw = -raw;
    QString cifre;
    // Runs at least once, so that zero still gets its digit.
    do {
        cifre.prepend(QChar(char16_t('0' + int(raw % 10))));
        raw /= 10;
    } while (raw > 0);
    // Leaves at least one digit before the mark: 5 with two decimals becomes "005", then "0.05".
    while (cifre.size() <= decimals)
        cifre.prepend(QLatin1Char('0'));
    if (decimals > 0)
        cifre.insert(cifre.size() - decimals, sepDecimale);
    if (negativo)
        cifre.prepend(QLatin1Char('-'));
    return cifre;
}

} // namespace

QString Currency::toString() const
{
    int decimali = 4;
    std::int64_t r = raw_;
    // 1234,5 is 12345000: three zeros go and one decimal is left. Zero stops at no decimals and
    // shows as "0".
    while (decimali > 0 && r % 10 == 0) {
        r /= 10;
        --decimali;
    }
    return testoFisso(r, decimali, QLatin1Char(','));
}

QString Currency::toXml(int decimals) const
{
    if (decimals < 0 || decimals > 4)
        SollevaErrore(5);
    const std::int64_t p = kPotenze10[4 - decimals];
    // The sign is taken after the rounding, so -0,004 to two places is "0.00" without a minus.
    return testoFisso(dividiArrotondando(raw_, p, false), decimals, QLatin1Char('.'));
}

} // namespace vb
