#pragma once

#include "platform/vb/Currency.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// VB's text functions on QString. Positions are 1-based as in VB. Members that VB lets fail
// raise its error 5 (a start below 1, a negative length) and say so.
namespace vb {

enum class Confronto { Binario = 0, Testo = 1 };  // vbBinaryCompare, vbTextCompare (case ignored)

int Len(const QString& s);
// Characters as the databases count them for a column's length (code points: a character outside
// the basic plane is one, not two UTF-16 units).
int LunghezzaCaratteri(const QString& s);
// The first `n` characters counted as above, never cutting a character in two.
QString PrimiCaratteri(const QString& s, int n);
// Raises 5 when start < 1 or length < -1; -1 (the default) means "to the end".
QString Mid(const QString& s, int start, int length = -1);
QString Left(const QString& s, int length);   // raises 5 when length < 0
QString Right(const QString& s, int length);  // raises 5 when length < 0

// Position of `cerca` in `s` from `start`, or 0. An empty `cerca` answers `start` (0 past the end).
// Raises 5 when start < 1.
int InStr(const QString& s, const QString& cerca, Confronto c = Confronto::Binario);
int InStr(int start, const QString& s, const QString& cerca, Confronto c = Confronto::Binario);
// Last position of `cerca` starting at or before `start` (-1: from the end), or 0.
// Raises 5 when start is 0 or below -1.
int InStrRev(const QString& s, const QString& cerca, int start = -1, Confronto c = Confronto::Binario);

// VB trims blanks (character 32) only, not tabs or line ends.
QString Trim(const QString& s);
QString LTrim(const QString& s);
QString RTrim(const QString& s);
QString UCase(const QString& s);
QString LCase(const QString& s);

// VB's Replace: the result starts at `start` (the part before it is dropped, as VB does);
// `count` -1 replaces every occurrence. An empty `trova` leaves the text as it is.
// Raises 5 when start < 1 or count < -1.
QString Replace(const QString& s, const QString& trova, const QString& sostituto, int start = 1,
                int count = -1, Confronto c = Confronto::Binario);
// VB's Split: an empty text gives no elements; an empty delimiter gives the whole text;
// `limit` -1 means no limit.
QStringList Split(const QString& s, const QString& delimitatore = QStringLiteral(" "), int limit = -1,
                  Confronto c = Confronto::Binario);
QString Join(const QStringList& parti, const QString& delimitatore = QStringLiteral(" "));
QString Space(int n);                // raises 5 when n < 0
QString String(int n, QChar c);      // n copies of c; raises 5 when n < 0
QString String(int n, const QString& c);  // the first character of c; raises 5 when c is empty

// VB's Val: blanks anywhere are skipped, then the longest leading number is read with "." as
// the decimal mark ("," stops it), an optional exponent (E or D), or &H / &O prefixes
// (four digits or fewer read as a 16-bit value: Val("&HFFFF") = -1). Anything else gives 0.
// Locale independent.
double Val(const QString& s);

// Numbers written as users of the Italian locale write them, which is how VB read text
// under that locale: "," is the decimal mark and "." groups thousands. Accepted: blanks around,
// a sign before or after the number or parentheses for negatives, thousands groups, decimals,
// an exponent (E or D), &H / &O. "1.234,5" is 1234.5, "1.234" is 1234, ",5" is 0.5.
// Unlike VB, "." is accepted only between proper groups of three digits: VB read "1.5"
// as 15 and "12.50" as 1250, which silently multiplies amounts written with a decimal
// point; here such text is not numeric (convert XML numbers with Currency::parseXml or Val).
bool IsNumeric(const QString& s);
// The number of a numeric text (IsNumeric), nothing otherwise; raises 6 when it overflows.
std::optional<double> LeggiDouble(const QString& s);
// The same, exact to four decimals (more decimals round half to even); raises 6 on overflow.
std::optional<Currency> LeggiCurrency(const QString& s);

// A number as the program's boxes show it and users type it: blanks around, a sign before it,
// the whole part with "." only between groups of three digits, "," and at most `decimali`
// decimals (-1: any). Not the other forms IsNumeric takes (an exponent, &H / &O, parentheses,
// a sign after the number). Nothing for any other text; 6 when it overflows.
// The Currency is exact, with four decimals at most whatever `decimali` says.
std::optional<Currency> LeggiCurrencyDigitata(const QString& s, int decimali);
std::optional<double> LeggiDoubleDigitato(const QString& s, int decimali);

// VB's conversions from text: 13 when not numeric, 6 on overflow.
double CDbl(const QString& s);
Currency CCur(const QString& s);
// CInt/CLng round half to even (2.5 -> 2, 3.5 -> 4) and raise 6 out of range (and when not finite).
std::int16_t CInt(double d);
std::int32_t CLng(double d);
std::int16_t CInt(Currency c);
std::int32_t CLng(Currency c);
std::int16_t CInt(const QString& s);
std::int32_t CLng(const QString& s);

// VB's CStr of a Double: up to 15 significant digits, "," as the decimal mark, no thousands,
// exponent form below 0,0001 and from 1E+15 ("1E+15", "1,5E-05"), as VB prints it.
QString CStrDouble(double d);

} // namespace vb
