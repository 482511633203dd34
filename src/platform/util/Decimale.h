#pragma once

#include "platform/vb/Currency.h"

#include <QString>
#include <optional>

namespace util {

// An exact decimal number (mantissa × 10^-scala) for the utility's rounding and number
// masks, so that 2.675 rounds to 2.68 as it is written, not as binary floating point holds it.
class Decimale {
public:
    enum class Modo { Vicino, Su, Giu, Tronca };  // half away from zero, ceiling, floor, toward zero

    Decimale() = default;
    static Decimale daIntero(qint64 n) { return Decimale(n, 0); }
    static Decimale daCurrency(vb::Currency c) { return Decimale(c.raw(), 4); }
    // A Double as its 15 significant digits (the digits VB shows for it); nothing when not finite.
    static std::optional<Decimale> daDouble(double d);
    // "-123.4500", "1.5e-07": "." as the decimal mark; nothing when not such a number.
    static std::optional<Decimale> daTesto(const QString& testo);

    // The multiple of `passo` (> 0) that `modo` picks; nothing when the numbers are too large
    // for exact arithmetic.
    std::optional<Decimale> arrotondaA(const Decimale& passo, Modo modo) const;

    bool negativo() const { return mantissa_ < 0; }
    bool zero() const { return mantissa_ == 0; }
    int scala() const { return scala_; }
    // Digits with "." before the last `scala` of them ("-0.05"); trailing zeros kept.
    QString testo() const;
    double toDouble() const;
    // Rounded half to even to four places; raises 6 out of range.
    vb::Currency toCurrency() const;
    // The whole number when there are no decimals and it fits.
    std::optional<qint64> intero() const;

private:
    Decimale(__int128 mantissa, int scala) : mantissa_(mantissa), scala_(scala) {}
    __int128 mantissa_ = 0;
    int scala_ = 0;  // number of decimals, >= 0
};

} // namespace util
