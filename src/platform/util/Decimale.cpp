/*
 * Turns text, doubles and currency values into an integer mantissa with a count of decimals, then
 * rounds and prints them in 128-bit integer arithmetic. A double is first written as text, so
 * daDouble and daTesto share one parser and its limits. Rounding brings the number and the step to
 * a common scale, divides, and strips the zeros left over. Scaling up goes through perPotenza10,
 * whose empty result means overflow: the optional results pass it on, while toCurrency raises
 * error 6.
 */
#include "platform/util/Decimale.h"

#include "platform/vb/ErroreVb.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace util {

namespace {

constexpr int kMaxCifre = 36;  // 10^36 still leaves room in 128 bits for one product check

// 10^38 is the largest power of ten a signed 128-bit integer holds.
std::optional<__int128> potenza10(int n)
{
    if (n < 0 || n > 38)
        return std::nullopt;
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

std::optional<__int128> perPotenza10(__int128 m, int di)
{
    const auto p = potenza10(di);
    if (!p)
        return std::nullopt;
    __int128 r = 0;
    if (__builtin_mul_overflow(m, *p, &r))
        return std::nullopt;
    return r;
}

QString cifre(__int128 n)
{
    if (n == 0)
        return QStringLiteral("0");
    const bool neg = n < 0;
    // Adding 1 before negating keeps the most negative value from overflowing, as its opposite has
    // no signed form.
    unsigned __int128 u = neg ? static_cast<unsigned __int128>(-(n + 1)) + 1 : static_cast<unsigned __int128>(n);
    QString s;
    while (u > 0) {
        s.prepend(QChar(u'0' + int(u % 10)));
        u /= 10;
    }
    if (neg)
        s.prepend(QLatin1Char('-'));
    return s;
}

} // namespace

std::optional<Decimale> Decimale::daDouble(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    // Fifteen digits drop the binary noise: 0.1 + 0.2 is read as 0.3.
    return daTesto(QString::number(d, 'g', 15));
}

std::optional<Decimale> Decimale::daTesto(const QString& testo)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?\s*$)"));
    const auto m = re.match(testo);
    // Both digit groups may be empty in the pattern, so "." or "e5" matches and has to be turned
    // away here.
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return std::nullopt;
    QString tutte = m.captured(2) + m.captured(3);
    int decimali = int(m.capturedLength(3));
    if (m.capturedLength(4) > 0) {
        bool ok = false;
        const int esponente = m.captured(4).toInt(&ok);
        if (!ok || std::abs(esponente) > 1000)
            return std::nullopt;
        // The exponent only moves the decimal mark: "1.5e-07" has digits 15 and 1 + 7 = 8
        // decimals, "1.5e3" has 1 - 3 = -2.
        decimali -= esponente;
    }
    while (tutte.size() > 1 && tutte.startsWith(QLatin1Char('0')))
        tutte.remove(0, 1);
    // Trailing zeros of the decimals say nothing.
    while (decimali > 0 && tutte.size() > 1 && tutte.endsWith(QLatin1Char('0'))) {
        tutte.chop(1);
        --decimali;
    }
    if (tutte.size() > kMaxCifre)
        return std::nullopt;
    __int128 mantissa = 0;
    for (QChar c : tutte)
        mantissa = mantissa * 10 + (c.unicode() - u'0');
    // Settled before the exponent is applied, so "0e900" is zero rather than an overflow.
    if (mantissa == 0)
        return Decimale(0, 0);
    // Negative decimals become zeros of the mantissa, since the scale must stay >= 0: 15 with -2
    // gives 1500.
    if (decimali < 0) {
        const auto s = perPotenza10(mantissa, -decimali);
        if (!s)
            return std::nullopt;
        mantissa = *s;
        decimali = 0;
    }
    if (decimali > kMaxCifre)
        return Decimale(0, 0);  // below 10^-36: nothing any caller keeps
    if (m.captured(1) == QLatin1String("-"))
        mantissa = -mantissa;
    return Decimale(mantissa, decimali);
}

// Works on the magnitude and puts the sign back at the end. 2.675 to a step of 0.01 becomes 2675
// and 10 at scale 3: quotient 267, remainder 5, so Vicino gives 268, then 2680, stripped to 2.68.
std::optional<Decimale> Decimale::arrotondaA(const Decimale& passo, Modo modo) const
{
    if (passo.mantissa_ <= 0)
        return std::nullopt;
    const int s = std::max(scala_, passo.scala_);
    const auto v = perPotenza10(mantissa_, s - scala_);
    const auto t = perPotenza10(passo.mantissa_, s - passo.scala_);
    if (!v || !t)
        return std::nullopt;
    const bool neg = *v < 0;
    const __int128 a = neg ? -*v : *v;
    __int128 q = a / *t;
    const __int128 resto = a % *t;
    if (resto != 0) {
        switch (modo) {
        case Modo::Vicino:
            // The same test as twice the remainder >= the step, without a doubling that could
            // overflow.
            if (resto >= *t - resto)
                ++q;
            break;
        case Modo::Su:
            // The quotient is of the magnitude, so the ceiling of a negative number is the
            // truncated one: -2.5 to a step of 1 gives -2, and -3 with Giu.
            if (!neg)
                ++q;
            break;
        case Modo::Giu:
            if (neg)
                ++q;
            break;
        case Modo::Tronca:
            break;
        }
    }
    __int128 r = 0;
    if (__builtin_mul_overflow(q, *t, &r))
        return std::nullopt;
    Decimale risultato(neg ? -r : r, s);
    while (risultato.scala_ > 0 && risultato.mantissa_ % 10 == 0) {
        risultato.mantissa_ /= 10;
        --risultato.scala_;
    }
    return risultato;
}

QString Decimale::testo() const
{
    QString c = cifre(mantissa_ < 0 ? -mantissa_ : mantissa_);
    if (scala_ > 0) {
        // Pads so that a digit stands before the mark: 5 at scale 2 becomes "005", then "0.05".
        if (c.size() <= scala_)
            c.prepend(QString(scala_ - c.size() + 1, QLatin1Char('0')));
        c.insert(c.size() - scala_, QLatin1Char('.'));
    }
    return mantissa_ < 0 ? QLatin1Char('-') + c : c;
}

double Decimale::toDouble() const
{
    // Going through the digits rounds once; a converted mantissa divided by a power of ten could
    // round twice.
    return testo().toDouble();
}

vb::Currency Decimale::toCurrency() const
{
    __int128 raw = 0;
    if (scala_ <= 4) {
        const auto s = perPotenza10(mantissa_, 4 - scala_);
        if (!s)
            vb::SollevaErrore(6);
        raw = *s;
    } else {
        const __int128 p = *potenza10(scala_ - 4);
        raw = mantissa_ / p;
        const __int128 resto = mantissa_ % p;
        const __int128 doppio = (resto < 0 ? -resto : resto) * 2;
        // A tie moves only an odd value: 0.00015 goes to 0.0002, while 0.00005 goes to 0.
        if (doppio > p || (doppio == p && raw % 2 != 0))
            raw += mantissa_ < 0 ? -1 : 1;
    }
    if (raw > std::numeric_limits<std::int64_t>::max() || raw < std::numeric_limits<std::int64_t>::min())
        vb::SollevaErrore(6);
    return vb::Currency::fromRaw(std::int64_t(raw));
}

std::optional<qint64> Decimale::intero() const
{
    // The scale decides, not the value: a number from daCurrency has scale 4 and gives nothing
    // even when whole.
    if (scala_ != 0 || mantissa_ > std::numeric_limits<qint64>::max()
        || mantissa_ < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return qint64(mantissa_);
}

} // namespace util
