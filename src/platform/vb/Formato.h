#pragma once

#include "platform/vb/Variant.h"

#include <QString>

// VB's Format, always with the Italian conventions whatever the process locale: "," for the
// decimal mark, "." between thousands, Italian month and day names ("gennaio", "gen", "lunedì").
namespace vb {

// Number masks: "0" digit or zero, "#" digit or nothing, "." decimal mark (written ","), ","
// between digit placeholders groups thousands (written "."), "%" multiplies by 100, "\x" and
// "quoted text" are literal, as is any other character. Up to four sections separated by ";"
// (positive; negative; zero; Null); a negative section gets the absolute value, without "-".
// Rounding is half away from zero on the value's 15 significant digits, as VB's Format:
// Format(2.675, "0.00") is "2,68". A negative value that rounds to zero shows no "-".
//
// Date masks: d dd ddd dddd, m mm mmm mmmm (minutes right after an hour or before seconds),
// yy yyyy, y (day of the year), q, w, h hh, n nn, s ss; "/" and ":" are literal. A number with
// a date mask is taken as a date serial; text that is a number or a date is converted first,
// other text is returned as it is.
//
// No mask: numbers as CStr ("1234,5"), dates "dd/mm/yyyy" (with " hh:mm:ss" when there is a
// time), Null and Empty "". Raises 13 for an array.
QString Format(const Variant& valore, const QString& maschera = {});

// Italian month and weekday names (month 1..12, weekday 1 = Sunday .. 7).
QString NomeMese(int mese, bool abbreviato = false);
QString NomeGiorno(int giornoSettimana, bool abbreviato = false);

} // namespace vb
