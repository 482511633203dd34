/*
 * Hashes byte arrays and converts between integers, binary-digit strings, raw bytes and Base64
 * text. There are two ways to Base64: BinarioInBase64 takes a digit string six characters at a
 * time through BinarioInLong, while BytesInBase64 works on the bytes directly. Both draw on one
 * alphabet table, from which Base64InBytes also builds its reverse table. The functions keep no
 * state between calls apart from that reverse table, and report unusable input by raising numbered
 * vb errors.
 */
#include "hub/UtilMath.h"

#include "hub/CSHA256.h"
#include "platform/vb/ErroreVb.h"

#include <array>

namespace UtilMath {

namespace {

// A character's position is its six-bit value: 'A' is 0, '/' is 63. The decoder's table is derived
// from it, so the order serves both directions.
const char Alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

QString CalcolaSha256(const QByteArray& bytes, bool pbBase64)
{
    const CSHA256 sha;
    return sha.SHA256_BA(bytes, pbBase64);
}

QString LongInBinario(std::int32_t valore, std::int16_t larghezza)
{
    if (larghezza < 0)
        vb::SollevaErrore(5, QStringLiteral("LongInBinario"));
    const bool negativo = valore < 0;
    // Widened to 64 bits before the sign changes, because the positive of -2147483648 does not fit
    // 32 bits.
    std::uint64_t modulo = negativo ? std::uint64_t(-std::int64_t(valore)) : std::uint64_t(valore);

    QString cifre;
    while (modulo > 0) {
        cifre.prepend(QLatin1Char(modulo & 1 ? '1' : '0'));
        modulo >>= 1;
    }
    // Zero leaves no digits at all, so its whole width comes from this padding. The cut that
    // follows keeps the low digits: 5 gives "00000101" at width 8 and "01" at width 2.
    if (cifre.size() < larghezza)
        cifre.prepend(QString(larghezza - cifre.size(), QLatin1Char('0')));
    cifre = cifre.right(larghezza);

    if (negativo) {
        // Two's complement: keep the digits up to the rightmost "1", invert the others.
        qsizetype i = cifre.size() - 1;
        while (i >= 0 && cifre.at(i) != QLatin1Char('1'))
            --i;
        // For -6 at width 4, "0110" has its last "1" at index 2; inverting indexes 1 and 0 gives
        // "1010". If the cut left no "1", i is already -1 and nothing is inverted.
        for (--i; i >= 0; --i)
            cifre[i] = InvertiBit(QString(cifre.at(i))).at(0);
    }
    return cifre;
}

QString InvertiBit(const QString& bit)
{
    return bit == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0");
}

QString BinarioInBase64(const QString& binario, bool padding)
{
    QString cifre = binario;
    // "11111111" grows to "111111110000", whose groups 63 and 48 give "/w", then "/w==" with
    // padding. A length that is already a multiple of six gets no extra group.
    if (cifre.size() % 6 != 0)
        cifre.append(QString(6 - cifre.size() % 6, QLatin1Char('0')));
    QString risultato;
    risultato.reserve(cifre.size() / 6 + 3);
    for (qsizetype i = 0; i < cifre.size(); i += 6) {
        const std::int32_t v = BinarioInLong(cifre.mid(i, 6));
        if (v >= 0 && v < 64)  // digits other than 0/1 can make a value past the alphabet
            risultato.append(QLatin1Char(Alfabeto[v]));
    }
    if (padding) {
        while (risultato.size() % 4 != 0)
            risultato.append(QLatin1Char('='));
    }
    return risultato;
}

std::int32_t BinarioInLong(const QString& binario)
{
    // A double can pass the 32-bit limit without wrapping, so the range check after the loop sees
    // the real size.
    double somma = 0;
    double peso = 1;
    for (qsizetype i = binario.size() - 1; i >= 0; --i) {
        const QChar c = binario.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            somma += (c.unicode() - '0') * peso;
        // The weight doubles for skipped characters too, so they hold their place: "1x1" is 4 + 1
        // = 5. Digits above 1 count at face value: "21" is also 5.
        peso *= 2;
    }
    if (somma > 2147483647.0)
        vb::SollevaErrore(6, QStringLiteral("BinarioInLong"));
    return std::int32_t(somma);
}

QString BytesInBase64(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = std::uint32_t(b[i]) << 16 | std::uint32_t(b[i + 1]) << 8 | b[i + 2];
        out.append(Alfabeto[v >> 18]).append(Alfabeto[(v >> 12) & 63]).append(Alfabeto[(v >> 6) & 63])
            .append(Alfabeto[v & 63]);
    }
    // A leftover byte fills two characters, the second with four zero bits at its end: 0xFF gives
    // "/w==". Two leftover bytes fill three characters and one "=".
    if (n - i == 1) {
        const std::uint32_t v = std::uint32_t(b[i]) << 16;
        out.append(Alfabeto[v >> 18]).append(Alfabeto[(v >> 12) & 63]).append("==");
    } else if (n - i == 2) {
        const std::uint32_t v = std::uint32_t(b[i]) << 16 | std::uint32_t(b[i + 1]) << 8;
        out.append(Alfabeto[v >> 18]).append(Alfabeto[(v >> 12) & 63]).append(Alfabeto[(v >> 6) & 63]).append('=');
    }
    return QString::fromLatin1(out);
}

QByteArray Base64InBytes(const QString& testo)
{
    // Built once, on the first call; -1 marks a character outside the alphabet. It has 128
    // entries, so the loop below must turn away larger codes before they are used as an index.
    static const auto valori = [] {
        std::array<int, 128> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i)
            t[std::size_t(Alfabeto[i])] = i;
        return t;
    }();
    auto errore = [] {
        vb::SollevaErrore(5, QStringLiteral("Base64InBytes"), QStringLiteral("Testo Base64 non valido"));
    };

    QByteArray cifre;
    cifre.reserve(testo.size());
    for (QChar c : testo) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\t' || u == '\r' || u == '\n')
            continue;
        if (u >= 128)
            errore();
        cifre.append(char(u));
    }
    // Checked after blanks are dropped, so line breaks do not count. Empty text passes and gives
    // no bytes.
    if (cifre.size() % 4 != 0)
        errore();
    qsizetype riempimento = 0;
    if (cifre.endsWith("=="))
        riempimento = 2;
    else if (cifre.endsWith('='))
        riempimento = 1;

    QByteArray out;
    out.reserve(cifre.size() / 4 * 3);
    for (qsizetype i = 0; i < cifre.size(); i += 4) {
        const bool ultimo = i + 4 == cifre.size();
        std::uint32_t v = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = cifre.at(i + j);
            int x;
            // "=" stands for zero bits only in the places counted as padding in the last group.
            // Elsewhere the table holds -1 for it, so "Q===" raises: two places are padding, but
            // the second character is "=" as well.
            if (c == '=' && ultimo && j >= 4 - riempimento)
                x = 0;
            else if ((x = valori[std::size_t(c)]) < 0)
                errore();
            v = v << 6 | std::uint32_t(x);
        }
        // Each padding character drops one byte from the end of the last group: "QQ==" gives v =
        // 0x410000 and only the byte 0x41 is kept.
        out.append(char(v >> 16));
        if (!ultimo || riempimento < 2)
            out.append(char((v >> 8) & 0xff));
        if (!ultimo || riempimento < 1)
            out.append(char(v & 0xff));
    }
    return out;
}

} // namespace UtilMath
