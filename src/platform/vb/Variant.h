#pragma once

#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>
#include <variant>

namespace vb {

// VB's VarType codes.
enum class TipoVar : int {
    Empty = 0, Null = 1, Integer = 2, Long = 3, Double = 5, Currency = 6, Date = 7,
    String = 8, Boolean = 11, Array = 8192
};

// The program's dynamic value. Conversions follow VB: CInt/CLng round half to even and raise
// 6 on overflow, text converts only when it is numeric (else 13), Null raises 94 when a
// non-Null value is required, "&" treats Null as "" while "+" propagates it.
class Variant {
public:
    struct NullTag {};
    using Array = QVector<Variant>;

    Variant() = default;  // Empty
    static Variant Null() { Variant v; v.v_ = NullTag{}; return v; }
    Variant(bool b) : v_(b) {}
    Variant(std::int16_t i) : v_(i) {}
    Variant(int i) : v_(std::int32_t(i)) {}  // Long
    Variant(long i);                          // Long; raises 6 outside 32 bits
    Variant(long long i);                     // Long; raises 6 outside 32 bits
    Variant(double d) : v_(d) {}
    Variant(Currency c) : v_(c) {}
    Variant(Date d) : v_(d) {}
    Variant(const QString& s) : v_(s) {}
    Variant(const char* s) : v_(QString::fromUtf8(s)) {}
    Variant(const Array& a) : v_(std::make_shared<Array>(a)) {}

    TipoVar tipo() const;
    bool IsNull() const { return std::holds_alternative<NullTag>(v_); }
    bool IsEmpty() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsArray() const { return std::holds_alternative<std::shared_ptr<Array>>(v_); }
    bool IsNumeric() const;  // VB's IsNumeric of this value
    bool IsDate() const;     // a Date, or text that parses as one

    // VB conversions; each raises 94 on Null, 13 on a value it cannot convert and 6 on
    // overflow. Text converts by the Italian rules of vb::IsNumeric (Testo.h) and "True"/"Vero",
    // "False"/"Falso"; CDate of text takes "dd/mm/yyyy" and the XML forms.
    bool toBool() const;            // CBool
    std::int16_t toInt() const;     // CInt
    std::int32_t toLong() const;    // CLng
    double toDouble() const;        // CDbl
    Currency toCurrency() const;    // CCur
    Date toDate() const;            // CDate
    QString toString() const;       // CStr (Empty gives "")
    const Array& toArray() const;   // raises 13 when not an array
    Array& toArray();

    // Qt SQL and Qt widgets speak QVariant: a null QVariant maps to Null. Out: Empty and Null give
    // an invalid QVariant, Integer/Long int, Currency double (bind the Currency itself where the
    // exact value matters), Date a QDate at midnight else a QDateTime, Array a QVariantList.
    // In: integers that fit 32 bits give Long, wider ones Double; a vb::Currency (QVariant::fromValue,
    // where an editor hands over an exact amount) Currency; QDate/QDateTime/QTime give Date;
    // texts (and byte arrays) String; anything else convertible to text String, else 13.
    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant& q);

    // "&": Null and Empty count as ""; only Null & Null stays Null, as VB.
    static Variant concat(const Variant& a, const Variant& b);
    // "+": Null if either side is Null; texts concatenate; numbers add in the wider type.
    static Variant add(const Variant& a, const Variant& b);
    // VB's comparison: <0, 0, >0; numbers numerically, texts binary; raises 94 on Null, 13 on an
    // array. A numeric text beside a number compares as a number (as a date beside a date);
    // other text is greater than any number. Empty is 0 beside numbers and "" beside texts.
    static int compare(const Variant& a, const Variant& b);

    // Equality as VB's "=" for non-Null values; Null equals only Null (so containers work).
    bool operator==(const Variant& o) const;

private:
    std::variant<std::monostate, NullTag, bool, std::int16_t, std::int32_t, double, Currency, Date,
                 QString, std::shared_ptr<Array>>
        v_;
};

} // namespace vb
