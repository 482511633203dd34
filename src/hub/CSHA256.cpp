/*
 * Computes SHA-256 digests and renders them as hexadecimal or Base64 text. SHA256 narrows a text
 * to bytes and hands them to SHA256_BA, which gets eight 32-bit words from digest and then chooses
 * the output form. digest keeps its working state in local variables and reads only the constant
 * table from the object, so one call does not affect the next.
 */
#include "hub/CSHA256.h"

#include "hub/UtilMath.h"

namespace {

// Rotates right. n must lie between 1 and 31, because n = 0 would shift a 32-bit value by 32,
// which is undefined; the calls here use 2 to 25.
std::uint32_t ruota(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

} // namespace

CSHA256::CSHA256()
    : k_{0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
         0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
         0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
         0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
         0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
         0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
         0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
         0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2}
{
}

std::array<std::uint32_t, 8> CSHA256::digest(const QByteArray& messaggio) const
{
    std::array<std::uint32_t, 8> h{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

    // Padding: 0x80, zeros, the length in bits as 64-bit big-endian, to a multiple of 64 bytes.
    const std::uint64_t bit = std::uint64_t(messaggio.size()) * 8;
    QByteArray coda(1, char(0x80));
    const qsizetype resto = (messaggio.size() + 1) % 64;
    // The zeros bring the length to 56 modulo 64, leaving eight bytes for the bit count. For 3
    // bytes resto is 4 and 52 zeros follow, one block in all; for 60 bytes resto is 61 and 59
    // zeros follow, two blocks.
    coda.append(QByteArray((resto <= 56 ? 56 - resto : 120 - resto), '\0'));
    for (int i = 7; i >= 0; --i)
        coda.append(char((bit >> (8 * i)) & 0xff));

    const qsizetype blocchiPieni = messaggio.size() / 64;
    // The 0 to 63 bytes after the last full block plus the padding: 64 or 128 bytes, never none,
    // so an empty message is still hashed as one block.
    const QByteArray ultimi = messaggio.mid(blocchiPieni * 64) + coda;

    std::uint32_t w[64];
    // Each call adds its result into h, which the next one starts from, so the blocks must be
    // passed in message order.
    auto elabora = [&](const unsigned char* b) {
        for (int t = 0; t < 16; ++t)
            w[t] = std::uint32_t(b[4 * t]) << 24 | std::uint32_t(b[4 * t + 1]) << 16
                 | std::uint32_t(b[4 * t + 2]) << 8 | std::uint32_t(b[4 * t + 3]);
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = ruota(w[t - 15], 7) ^ ruota(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = ruota(w[t - 2], 17) ^ ruota(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t S1 = ruota(e, 6) ^ ruota(e, 11) ^ ruota(e, 25);
            const std::uint32_t ch = (e & f) ^ (~e & g);
            const std::uint32_t t1 = hh + S1 + ch + k_[std::size_t(t)] + w[t];
            const std::uint32_t S0 = ruota(a, 2) ^ ruota(a, 13) ^ ruota(a, 22);
            const std::uint32_t maj = (a & bb) ^ (a & c) ^ (bb & c);
            const std::uint32_t t2 = S0 + maj;
            // Assigned from hh back to a, so that each variable takes its neighbour's value from
            // before this round.
            hh = g; g = f; f = e; e = d + t1; d = c; c = bb; bb = a; a = t1 + t2;
        }
        h[0] += a; h[1] += bb; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
    };

    // Read as unsigned, since a signed byte from 0x80 up would be sign-extended and spoil the word
    // built from it.
    const auto* dati = reinterpret_cast<const unsigned char*>(messaggio.constData());
    for (qsizetype i = 0; i < blocchiPieni; ++i)
        elabora(dati + 64 * i);
    const auto* fine = reinterpret_cast<const unsigned char*>(ultimi.constData());
    for (qsizetype i = 0; i < ultimi.size() / 64; ++i)
        elabora(fine + 64 * i);
    return h;
}

QString CSHA256::SHA256_BA(const QByteArray& sMessage, bool pbBase64) const
{
    const auto h = digest(sMessage);
    QString risultato;
    if (pbBase64) {
        QString binario;
        for (std::uint32_t parola : h)
            binario += UtilMath::LongInBinario(std::int32_t(parola), 32);
        return UtilMath::BinarioInBase64(binario, true);
    }
    // Zero-padded to eight digits per word: without that 0x0000abcd would give four digits and the
    // text would lose its fixed length.
    for (std::uint32_t parola : h)
        risultato += QStringLiteral("%1").arg(parola, 8, 16, QLatin1Char('0'));
    return risultato.toLower();
}

QString CSHA256::SHA256(const QString& sMessage, bool pbBase64) const
{
    QByteArray bytes;
    bytes.reserve(sMessage.size());
    // Up to U+00FF this is the Latin-1 byte; U+20AC keeps only 0xAC. The digest therefore differs
    // from that of the UTF-8 text once a character is above U+007F.
    for (QChar c : sMessage)
        bytes.append(char(c.unicode() & 0xff));
    return SHA256_BA(bytes, pbBase64);
}
