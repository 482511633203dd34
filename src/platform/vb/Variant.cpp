/*
 * Gives a Variant its VB behaviour: one value in v_, converted on request and combined or compared
 * by VB's type rules. The conversions dispatch on the held type with std::visit and leave text to
 * the functions of Testo and to Date's parsers; add, concat and compare are built on them. Null
 * raises 94 and an array 13 in the scalar conversions, so the operators deal with both before
 * converting. Arrays sit behind a shared pointer and are detached when write access is asked for.
 * toQVariant and fromQVariant are the bridge to Qt, and a round trip does not keep every type.
 */
#include "platform/vb/Variant.h"

#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

namespace vb {

namespace {

// Merges several lambdas into one object for std::visit. The using declaration puts their call
// operators into one overload set; without it a call would be ambiguous between the bases. A held
// type that no lambda can take is a compile error.
template <class... F>
struct Visitatore : F... {
    using F::operator()...;
};
// Lets Visitatore{...} deduce the lambda types from its initialisers, which C++17 does not do for
// an aggregate without this guide.
template <class... F>
Visitatore(F...) -> Visitatore<F...>;

// The result says whether the text is one of the four words, not whether it is true; the truth
// goes into `valore`, which is left alone otherwise. Case and surrounding whitespace do not
// matter.
bool testoVero(const QString& t, bool& valore)
{
    const QString s = t.trimmed();
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("Vero"), Qt::CaseInsensitive) == 0) {
        valore = true;
        return true;
    }
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("Falso"), Qt::CaseInsensitive) == 0) {
        valore = false;
        return true;
    }
    return false;
}

// Rank of the numeric types for VB's arithmetic: the result takes the wider one.
enum class Rango { Integer = 0, Long = 1, Double = 2, Currency = 3, Date = 4 };

} // namespace

// A VB Long has 32 bits while a C++ long may have 64, so the range is checked before the cast; a
// larger value raises 6 and is not cut.
Variant::Variant(long i)
{
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
        SollevaErrore(6);
    v_ = std::int32_t(i);
}

// Raises 6 beyond 32 bits, unlike fromQVariant, which turns such integers into a Double before
// they could get here.
Variant::Variant(long long i)
{
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
        SollevaErrore(6);
    v_ = std::int32_t(i);
}

TipoVar Variant::tipo() const
{
    return std::visit(Visitatore{
                          [](std::monostate) { return TipoVar::Empty; },
                          [](NullTag) { return TipoVar::Null; },
                          [](bool) { return TipoVar::Boolean; },
                          [](std::int16_t) { return TipoVar::Integer; },
                          [](std::int32_t) { return TipoVar::Long; },
                          [](double) { return TipoVar::Double; },
                          [](Currency) { return TipoVar::Currency; },
                          [](Date) { return TipoVar::Date; },
                          [](const QString&) { return TipoVar::String; },
                          [](const std::shared_ptr<Array>&) { return TipoVar::Array; },
                      },
                      v_);
}

// Empty and Boolean count as numbers; Null, Date and arrays do not. A text must be a number by the
// Italian rules, so "1,5" passes, but "True" does not even though toInt accepts it.
bool Variant::IsNumeric() const
{
    switch (tipo()) {
    case TipoVar::Empty:
    case TipoVar::Boolean:
    case TipoVar::Integer:
    case TipoVar::Long:
    case TipoVar::Double:
    case TipoVar::Currency:
        return true;
    case TipoVar::String:
        // The qualifier is needed: inside the class a plain IsNumeric finds this member, which
        // takes no argument.
        return vb::IsNumeric(std::get<QString>(v_));
    default:
        return false;
    }
}

// Tries the same two parsers as toDate, so a text accepted here also converts there. A number is
// not a date here, although toDate takes it as a serial.
bool Variant::IsDate() const
{
    if (std::holds_alternative<Date>(v_))
        return true;
    if (const auto* s = std::get_if<QString>(&v_))
        return Date::parse(*s) || Date::parseXml(*s);
    return false;
}

// Any number other than zero is true. A text is first tried as a truth word and then as a number,
// so "0,5" is true, "0" is false and "abc" raises 13 from CDbl.
bool Variant::toBool() const
{
    // All the lambdas must return the same type for std::visit. Those that only raise spell theirs
    // out, since without a return statement it would be deduced as void.
    return std::visit(Visitatore{
                          [](std::monostate) { return false; },
                          [](NullTag) -> bool { SollevaErrore(94); },
                          [](bool b) { return b; },
                          [](std::int16_t i) { return i != 0; },
                          [](std::int32_t i) { return i != 0; },
                          [](double d) { return d != 0; },
                          [](Currency c) { return c.raw() != 0; },
                          [](Date d) { return d.serial() != 0; },
                          [](const QString& s) {
                              bool b = false;
                              if (testoVero(s, b))
                                  return b;
                              return CDbl(s) != 0;
                          },
                          [](const std::shared_ptr<Array>&) -> bool { SollevaErrore(13); },
                      },
                      v_);
}

// True is -1, as in VB. Wider types go through CInt, which rounds halves to even and raises 6
// beyond 16 bits: a Long of 40000 raises, a Double of 2.5 gives 2.
std::int16_t Variant::toInt() const
{
    return std::visit(Visitatore{
                          [](std::monostate) -> std::int16_t { return 0; },
                          [](NullTag) -> std::int16_t { SollevaErrore(94); },
                          [](bool b) -> std::int16_t { return b ? -1 : 0; },
                          [](std::int16_t i) { return i; },
                          [](std::int32_t i) { return CInt(double(i)); },
                          [](double d) { return CInt(d); },
                          [](Currency c) { return CInt(c); },
                          [](Date d) { return CInt(d.serial()); },
                          [](const QString& s) {
                              bool b = false;
                              // The cast inside the branch keeps both returns of this lambda the
                              // same type; the bare conditional is an int and would clash with
                              // what CInt returns.
                              if (testoVero(s, b))
                                  return std::int16_t(b ? -1 : 0);
                              return CInt(s);
                          },
                          [](const std::shared_ptr<Array>&) -> std::int16_t { SollevaErrore(13); },
                      },
                      v_);
}

// Follows the rules of toInt with the 32-bit range. Boolean and Integer always fit; Double,
// Currency, Date and numeric text are rounded by CLng and may raise 6.
std::int32_t Variant::toLong() const
{
    return std::visit(Visitatore{
                          [](std::monostate) -> std::int32_t { return 0; },
                          [](NullTag) -> std::int32_t { SollevaErrore(94); },
                          [](bool b) -> std::int32_t { return b ? -1 : 0; },
                          [](std::int16_t i) -> std::int32_t { return i; },
                          [](std::int32_t i) { return i; },
                          [](double d) { return CLng(d); },
                          [](Currency c) { return CLng(c); },
                          [](Date d) { return CLng(d.serial()); },
                          [](const QString& s) {
                              bool b = false;
                              if (testoVero(s, b))
                                  return std::int32_t(b ? -1 : 0);
                              return CLng(s);
                          },
                          [](const std::shared_ptr<Array>&) -> std::int32_t { SollevaErrore(13); },
                      },
                      v_);
}

// Accepts the truth words in text before trying CDbl, so "Vero" gives -1. A Date gives its serial
// number, which is what add uses to do arithmetic on dates.
double Variant::toDouble() const
{
    return std::visit(Visitatore{
                          [](std::monostate) { return 0.0; },
                          [](NullTag) -> double { SollevaErrore(94); },
                          [](bool b) { return b ? -1.0 : 0.0; },
                          [](std::int16_t i) { return double(i); },
                          [](std::int32_t i) { return double(i); },
                          [](double d) { return d; },
                          [](Currency c) { return c.toDouble(); },
                          [](Date d) { return d.serial(); },
                          [](const QString& s) {
                              bool b = false;
                              if (testoVero(s, b))
                                  return b ? -1.0 : 0.0;
                              return CDbl(s);
                          },
                          [](const std::shared_ptr<Array>&) -> double { SollevaErrore(13); },
                      },
                      v_);
}

Currency Variant::toCurrency() const
{
    return std::visit(Visitatore{
                          [](std::monostate) { return Currency(); },
                          [](NullTag) -> Currency { SollevaErrore(94); },
                          [](bool b) { return Currency(b ? -1 : 0); },
                          [](std::int16_t i) { return Currency(int(i)); },
                          [](std::int32_t i) { return Currency(int(i)); },
                          [](double d) { return Currency::fromDouble(d); },
                          [](Currency c) { return c; },
                          [](Date d) { return Currency::fromDouble(d.serial()); },
                          [](const QString& s) {
                              bool b = false;
                              if (testoVero(s, b))
                                  return Currency(b ? -1 : 0);
                              return CCur(s);
                          },
                          [](const std::shared_ptr<Array>&) -> Currency { SollevaErrore(13); },
                      },
                      v_);
}

// Numbers are taken as date serials, with True as -1. For text the order of the parsers counts:
// parseXml sees only what parse refused, so a text both could read gets the meaning parse gives
// it.
Date Variant::toDate() const
{
    return std::visit(Visitatore{
                          [](std::monostate) { return Date(); },
                          [](NullTag) -> Date { SollevaErrore(94); },
                          [](bool b) { return Date::fromSerial(b ? -1 : 0); },
                          [](std::int16_t i) { return Date::fromSerial(i); },
                          [](std::int32_t i) { return Date::fromSerial(i); },
                          [](double d) { return Date::fromSerial(d); },
                          [](Currency c) { return Date::fromSerial(c.toDouble()); },
                          [](Date d) { return d; },
                          [](const QString& s) {
                              if (auto d = Date::parse(s))
                                  return *d;
                              if (auto d = Date::parseXml(s))
                                  return *d;
                              SollevaErrore(13);
                          },
                          [](const std::shared_ptr<Array>&) -> Date { SollevaErrore(13); },
                      },
                      v_);
}

// Empty gives an empty text, but Null raises 94, so callers that allow Null must test for it
// first, as concat does. Booleans come out as English words whatever the locale, and testoVero
// reads them back.
QString Variant::toString() const
{
    return std::visit(Visitatore{
                          [](std::monostate) { return QString(); },
                          [](NullTag) -> QString { SollevaErrore(94); },
                          [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); },
                          [](std::int16_t i) { return QString::number(i); },
                          [](std::int32_t i) { return QString::number(i); },
                          [](double d) { return CStrDouble(d); },
                          [](Currency c) { return c.toString(); },
                          [](Date d) { return d.toString(); },
                          [](const QString& s) { return s; },
                          [](const std::shared_ptr<Array>&) -> QString { SollevaErrore(13); },
                      },
                      v_);
}

// Hands out the stored elements without detaching them, so reading costs no copy. The reference
// may point to an array that other Variants share.
const Variant::Array& Variant::toArray() const
{
    if (const auto* a = std::get_if<std::shared_ptr<Array>>(&v_))
        return **a;
    SollevaErrore(13);
}

// Detaches only at the moment of the call: with two Variants on one array the count is 2, and the
// one asked gets its own copy. A reference obtained before the Variant was copied gives no such
// protection, so ask again after copying.
Variant::Array& Variant::toArray()
{
    auto* a = std::get_if<std::shared_ptr<Array>>(&v_);
    if (!a)
        SollevaErrore(13);
    // Arrays are values in VB: copy on write so that a copied Variant keeps its own elements.
    if (a->use_count() > 1)
        *a = std::make_shared<Array>(**a);
    return **a;
}

// Empty and Null both become an invalid QVariant and can no longer be told apart. A Currency
// leaves as a double, so coming back through fromQVariant it is a Double. A Date without a time
// part becomes a QDate, and arrays are converted element by element, nested ones included.
QVariant Variant::toQVariant() const
{
    return std::visit(Visitatore{
                          [](std::monostate) { return QVariant(); },
                          [](NullTag) { return QVariant(); },
                          [](bool b) { return QVariant(b); },
                          [](std::int16_t i) { return QVariant(int(i)); },
                          [](std::int32_t i) { return QVariant(int(i)); },
                          [](double d) { return QVariant(d); },
                          [](Currency c) { return QVariant(c.toDouble()); },
                          [](Date d) { return d.haOra() ? QVariant(d.toQDateTime()) : QVariant(d.toQDate()); },
                          [](const QString& s) { return QVariant(s); },
                          [](const std::shared_ptr<Array>& a) {
                              QVariantList l;
                              l.reserve(a->size());
                              for (const Variant& v : *a)
                                  l << v.toQVariant();
                              return QVariant(l);
                          },
                      },
                      v_);
}

// Chooses the VB type from the Qt type. Invalid and null values both become Null, so an Empty sent
// through toQVariant comes back as Null.
Variant Variant::fromQVariant(const QVariant& q)
{
    if (!q.isValid() || q.isNull())
        return Null();
    // Currency is a type registered at run time and has no constant for the switch; without this
    // test it would fall to the default branch and become text or raise 13.
    if (q.metaType() == QMetaType::fromType<Currency>())
        return Variant(q.value<Currency>());
    switch (q.typeId()) {
    case QMetaType::Bool:
        return Variant(q.toBool());
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong: {
        // All these types fit in 64 signed bits, so one path serves them. What exceeds 32 bits
        // becomes a Double: an unsigned 3000000000 is above 2147483647 and is kept as
        // 3000000000.0.
        const qlonglong v = q.toLongLong();
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            return Variant(int(v));
        return Variant(double(v));
    }
    case QMetaType::ULongLong: {
        // Kept apart from the signed types because values above the signed 64-bit maximum would
        // come out negative from toLongLong. Only the upper bound needs a test.
        const qulonglong v = q.toULongLong();
        if (v <= qulonglong(std::numeric_limits<std::int32_t>::max()))
            return Variant(int(v));
        return Variant(double(v));
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return Variant(q.toDouble());
    case QMetaType::QDate:
        return Variant(Date(q.toDate()));
    case QMetaType::QDateTime:
        return Variant(Date(q.toDateTime()));
    case QMetaType::QTime:
        // A time alone is a fraction of a day: 18:00 is 64800000 ms, and divided by the 86400000
        // ms of a day that is the serial 0.75.
        return Variant(Date::fromSerial(q.toTime().msecsSinceStartOfDay() / 86400000.0));
    case QMetaType::QVariantList: {
        Array a;
        // Elements go through the same conversion, so nested lists become nested arrays and one
        // element that cannot be converted raises 13 for the whole list.
        for (const QVariant& e : q.toList())
            a << fromQVariant(e);
        return Variant(a);
    }
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QByteArray:
        return Variant(q.toString());
    default:
        if (q.canConvert<QString>())
            return Variant(q.toString());
        SollevaErrore(13);
    }
}

// Joins the text forms of both sides, so numbers are written as toString writes them: 1.5 & "a" is
// "1,5a". An array raises 13 from toString.
Variant Variant::concat(const Variant& a, const Variant& b)
{
    if (a.IsNull() && b.IsNull())
        return Null();  // as VB: only Null & Null stays Null
    // A single Null counts as an empty text and has to be replaced here, because toString would
    // raise 94.
    const QString sa = a.IsNull() ? QString() : a.toString();
    const QString sb = b.IsNull() ? QString() : b.toString();
    return Variant(sa + sb);
}

namespace {

// Empty and Boolean share the rank of Integer, so True + True is computed as -1 + -1. Null and
// arrays would fall into the default, but add has dealt with them before asking.
Rango rangoDi(const Variant& v)
{
    switch (v.tipo()) {
    case TipoVar::Empty:
    case TipoVar::Boolean:
    case TipoVar::Integer:
        return Rango::Integer;
    case TipoVar::Long:
        return Rango::Long;
    case TipoVar::Currency:
        return Rango::Currency;
    case TipoVar::Date:
        return Rango::Date;
    default:
        return Rango::Double;  // Double, and numeric text
    }
}

} // namespace

// Follows VB's + on Variants. Two texts are joined, so "1" + "2" is "12"; a text beside a number
// is converted, so "1,5" + 2 is 3.5 and "abc" + 2 raises 13. The special cases come first, in an
// order that matters, and the rest is added in the wider of the two types.
Variant Variant::add(const Variant& a, const Variant& b)
{
    // Null wins over the array check below: Null plus an array is Null and raises nothing.
    if (a.IsNull() || b.IsNull())
        return Null();
    if (a.IsArray() || b.IsArray())
        SollevaErrore(13);
    const bool testoA = a.tipo() == TipoVar::String;
    const bool testoB = b.tipo() == TipoVar::String;
    // Empty beside a text acts as an empty text, so the result stays a String even when the text
    // looks like a number.
    if (testoA && (testoB || b.IsEmpty()))
        return Variant(std::get<QString>(a.v_) + (testoB ? std::get<QString>(b.v_) : QString()));
    if (testoB && a.IsEmpty())
        return b;
    if (a.IsEmpty() && b.IsEmpty())
        return Variant(std::int16_t(0));
    // Empty adds nothing, so the other operand comes back with its type intact. Only a Boolean
    // changes, since a sum is a number: Empty + True is -1.
    if (a.IsEmpty() && !testoB)
        return b.tipo() == TipoVar::Boolean ? Variant(b.toInt()) : b;
    if (b.IsEmpty() && !testoA)
        return a.tipo() == TipoVar::Boolean ? Variant(a.toInt()) : a;
    // Depends on the numeric order of Rango. Currency ranks above Double, so a Double added to a
    // Currency is first converted to Currency, and a Date beside any number gives a Date.
    const Rango r = std::max(rangoDi(a), rangoDi(b));
    switch (r) {
    case Rango::Integer: {
        // Two 16-bit values always fit in an int, so the sum is exact before its range is tested:
        // 30000 + 10000 is 40000 and leaves as an int.
        const int s = int(a.toInt()) + int(b.toInt());
        if (s >= -32768 && s <= 32767)
            return Variant(std::int16_t(s));
        return Variant(s);  // VB widens an overflowing Variant sum
    }
    case Rango::Long: {
        // Added in 64 bits because a 32-bit overflow would be undefined behaviour. 2147483647 + 1
        // gives 2147483648, which no longer fits a Long and is returned as a Double.
        const std::int64_t s = std::int64_t(a.toLong()) + b.toLong();
        if (s >= std::numeric_limits<std::int32_t>::min() && s <= std::numeric_limits<std::int32_t>::max())
            return Variant(int(s));
        return Variant(double(s));
    }
    case Rango::Currency:
        return Variant(a.toCurrency() + b.toCurrency());
    case Rango::Date:
        // Dates add as serials, in days: a date plus 1 is the next day, and plus 0.5 is twelve
        // hours later.
        return Variant(Date::fromSerial(a.toDouble() + b.toDouble()));
    case Rango::Double:
        break;
    }
    return Variant(a.toDouble() + b.toDouble());
}

namespace {

// True for types that convert to a double without reading text. Empty is not included, so compare
// tests it separately.
bool numerico(const Variant& v)
{
    switch (v.tipo()) {
    case TipoVar::Boolean:
    case TipoVar::Integer:
    case TipoVar::Long:
    case TipoVar::Double:
    case TipoVar::Currency:
    case TipoVar::Date:
        return true;
    default:
        return false;
    }
}

// Needs only operator< of the type, which lets compare use it for Currency, Date and double alike.
template <class T>
int segno(const T& x, const T& y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace

// Returns -1, 0 or 1. Null raises 94 and an array 13, so code that must accept them has to test
// first, as operator== does. The remaining pairs are tried in order: text with text, text with
// something else, exact Currency, two dates, and finally doubles.
int Variant::compare(const Variant& a, const Variant& b)
{
    if (a.IsNull() || b.IsNull())
        SollevaErrore(94);
    if (a.IsArray() || b.IsArray())
        SollevaErrore(13);
    const bool testoA = a.tipo() == TipoVar::String;
    const bool testoB = b.tipo() == TipoVar::String;
    // Empty is 0 beside a number and "" beside a text.
    if ((testoA || a.IsEmpty()) && (testoB || b.IsEmpty())) {
        // Two texts compare as texts even if both hold numbers, so "10" comes before "9". Case
        // counts.
        const int c = QString::compare(a.IsEmpty() ? QString() : std::get<QString>(a.v_),
                                       b.IsEmpty() ? QString() : std::get<QString>(b.v_), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (testoA || testoB) {
        const QString& t = testoA ? std::get<QString>(a.v_) : std::get<QString>(b.v_);
        const Variant& altro = testoA ? b : a;
        // A text that holds a number (or a date beside a date) compares as one; any other
        // text is greater than every number.
        int c;
        // Only a text that is not a number is tried as a date; a numeric text beside a Date is
        // compared with the date's serial in the next branch.
        if (altro.tipo() == TipoVar::Date && !vb::IsNumeric(t)) {
            auto d = Date::parse(t);
            if (!d)
                d = Date::parseXml(t);
            if (!d)
                c = 1;
            else
                c = segno(*d, altro.toDate());
        } else if (vb::IsNumeric(t)) {
            // The recursion goes one level deep: the text is now a Double, and the other side is
            // neither text nor Empty, as those pairs returned above. "10" beside 9 thus gives 1.
            c = compare(Variant(CDbl(t)), altro);
        } else {
            c = 1;
        }
        // c was worked out with the text on the left, so the sign is turned when the text was the
        // right operand.
        return testoA ? c : -c;
    }
    // Beside integers, Booleans and Empty the comparison is exact in Currency. Double and Date are
    // left out because four decimals would lose differences: 0.00001 would equal 0, and one second
    // is about 0.0000116 of a day.
    if (a.tipo() == TipoVar::Currency && b.tipo() != TipoVar::Double && b.tipo() != TipoVar::Date)
        return segno(a.toCurrency(), b.toCurrency());
    if (b.tipo() == TipoVar::Currency && a.tipo() != TipoVar::Double && a.tipo() != TipoVar::Date)
        return segno(a.toCurrency(), b.toCurrency());
    if (a.tipo() == TipoVar::Date && b.tipo() == TipoVar::Date)
        return segno(std::get<Date>(a.v_), std::get<Date>(b.v_));
    // The remaining pairs compare as doubles. True is -1 here and so less than False, and Empty
    // counts as 0.
    if (numerico(a) || numerico(b) || a.IsEmpty() || b.IsEmpty())
        return segno(a.toDouble(), b.toDouble());
    return 0;
}

// Null equals Null here and differs from everything else, whereas VB's own = would answer Null.
// Other values follow compare, so a text "1,0" equals the number 1.
bool Variant::operator==(const Variant& o) const
{
    if (IsNull() || o.IsNull())
        return IsNull() && o.IsNull();
    // An array equals only another array, and compare would raise 13 for either, so both cases are
    // settled before it. Both objects are const, which selects the toArray that does not detach;
    // elements are compared with this same operator.
    if (IsArray() || o.IsArray()) {
        if (!(IsArray() && o.IsArray()))
            return false;
        return toArray() == o.toArray();
    }
    return compare(*this, o) == 0;
}

} // namespace vb
