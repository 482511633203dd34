#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace vb {

// Exact money: a 64-bit count of ten-thousandths, as VB's Currency. Arithmetic that can
// leave more than four decimals rounds half to even; overflow raises error 6.
class Currency {
public:
    static constexpr std::int64_t Scala = 10000;

    constexpr Currency() = default;
    constexpr Currency(int units) : raw_(std::int64_t(units) * Scala) {}
    static constexpr Currency fromRaw(std::int64_t raw) { Currency c; c.raw_ = raw; return c; }
    // Rounds half to even to four places; raises 6 when out of range or not finite.
    static Currency fromDouble(double value);
    // Text with "." or "," as the decimal mark (the rightmost separator is the decimal mark,
    // the others are thousands; one mark repeated with no other, "1.234.567", is all thousands);
    // leading/trailing blanks and a sign before or after are accepted; decimals beyond the fourth
    // round half to even. Answers nothing for text that is not a number; raises 6 when too large.
    static std::optional<Currency> parse(const QString& text);
    // An xs:decimal of the XML ("1234.50", "-3", ".5"); nothing when not a decimal; raises 6 when too large.
    static std::optional<Currency> parseXml(const QString& text);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / Scala; }

    // Arithmetic raises 6 on overflow; division raises 11 by zero.
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency operator*(Currency o) const;  // rounded half to even to four places
    // Rounded half to even to four places; the factor counts as its shortest decimal form
    // (0.22 is 0.22, not 0.2200000000000000011).
    Currency operator*(double k) const;
    double operator/(Currency o) const;    // VB divides money as Double
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency&) const = default;

    // Rounded half to even (VB's Round) or half away from zero, to `decimals` places (0..4;
    // others raise 5).
    Currency roundedHalfEven(int decimals) const;
    Currency roundedHalfUp(int decimals) const;

    // VB's CStr: Italian decimal comma, no thousands separator, no trailing zeros ("1234,5").
    QString toString() const;
    // Fixed decimals (0..4) with "." for XML and SQL ("1234.50"), rounded half away from zero
    // as Format does.
    QString toXml(int decimals = 2) const;

private:
    std::int64_t raw_ = 0;
};

} // namespace vb
