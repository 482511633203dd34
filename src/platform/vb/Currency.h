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
    // the others are thousands); leading/trailing blanks and a sign are accepted.
    // Answers nothing for text that is not a number.
    static std::optional<Currency> parse(const QString& text);
    // An xs:decimal of the XML ("1234.50", "-3", ".5"); nothing when not a decimal.
    static std::optional<Currency> parseXml(const QString& text);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / Scala; }

    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency operator*(Currency o) const;  // rounded half to even to four places
    Currency operator*(double k) const;    // rounded half to even to four places
    double operator/(Currency o) const;    // VB divides money as Double
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency&) const = default;

    // Rounded half to even (VB's Round) or half away from zero, to `decimals` places (0..4).
    Currency roundedHalfEven(int decimals) const;
    Currency roundedHalfUp(int decimals) const;

    // VB's CStr: Italian decimal comma, no thousands separator, no trailing zeros ("1234,5").
    QString toString() const;
    // Fixed decimals with "." for XML and SQL ("1234.50").
    QString toXml(int decimals = 2) const;

private:
    std::int64_t raw_ = 0;
};

} // namespace vb
