#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Digests and the conversions between 32-bit integers, binary-digit strings and Base64
// with which the Hub's "sha256" values are checked.
namespace UtilMath {

// SHA-256 of the bytes, as Base64 (pbBase64 true) or lower-case hexadecimal.
QString CalcolaSha256(const QByteArray& bytes, bool pbBase64);

// Exactly `larghezza` binary digits of the value, most significant first; negative values
// in two's complement within the width. A negative width raises 5.
QString LongInBinario(std::int32_t valore, std::int16_t larghezza);
// "1" for "0", "0" for anything else.
QString InvertiBit(const QString& bit);
// Groups of six digits (the last one filled with "0") as Base64 characters; with padding,
// "=" up to a multiple of four characters.
QString BinarioInBase64(const QString& binario, bool padding);
// The value of a binary-digit string; a character that is no digit counts 0. Raises 6
// when the value does not fit 32 bits.
std::int32_t BinarioInLong(const QString& binario);

// RFC 4648 Base64 (standard alphabet, with padding) of the bytes.
QString BytesInBase64(const QByteArray& bytes);
// The bytes of an RFC 4648 Base64 text; blanks and line breaks are ignored. A character
// outside the alphabet or a wrong length or padding raises 5.
QByteArray Base64InBytes(const QString& testo);

} // namespace UtilMath
