/*
 * Converts between Windows-1252 bytes and Qt text through one 32-entry table for 0x80..0x9F; the
 * other bytes equal their code points. Decoding indexes the table, encoding searches it, and the
 * test for whether a text fits runs the same encoder, so both agree on what the code page holds.
 */
#include "platform/ini/Cp1252.h"

namespace ini {

namespace {

// 0x80..0x9F; the undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their own value.
constexpr char16_t tabella80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char codifica(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (tabella80[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

QString DaCp1252(const QByteArray& byte)
{
    QString testo;
    testo.reserve(byte.size());
    for (char b : byte) {
        const auto u = static_cast<unsigned char>(b);
        testo.append(QChar(u >= 0x80 && u < 0xA0 ? tabella80[u - 0x80] : char16_t(u)));
    }
    return testo;
}

QByteArray ACp1252(const QString& testo)
{
    QByteArray byte;
    byte.reserve(testo.size());
    for (int i = 0; i < testo.size(); ++i) {
        const QChar c = testo.at(i);
        // c was read before the skip, so codifica gets the high surrogate and gives the single
        // "?".
        if (c.isHighSurrogate() && i + 1 < testo.size() && testo.at(i + 1).isLowSurrogate())
            ++i;  // one character outside the code page, one "?"
        byte.append(codifica(c.unicode()));
    }
    return byte;
}

bool InCp1252(const QString& testo)
{
    // A "?" from codifica means failure unless the source character is itself "?".
    for (const QChar c : testo)
        if (c.isSurrogate() || (codifica(c.unicode()) == '?' && c != u'?'))
            return false;
    return true;
}

} // namespace ini
