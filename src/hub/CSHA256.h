#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// SHA-256 (FIPS 180-4). The object holds only the round constants, so one object can hash
// any number of messages.
class CSHA256 {
public:
    CSHA256();

    // The digest of the bytes: with pbBase64 the RFC 4648 Base64 text of the 32 digest bytes
    // (44 characters, one "="), else 64 lower-case hexadecimal digits.
    QString SHA256_BA(const QByteArray& sMessage, bool pbBase64) const;
    // The same for a text, each character giving the low eight bits of its code.
    QString SHA256(const QString& sMessage, bool pbBase64) const;

private:
    std::array<std::uint32_t, 8> digest(const QByteArray& messaggio) const;

    std::array<std::uint32_t, 64> k_;
};
