/*
 * Checks the Base64, binary-digit and SHA-256 helpers against published vectors, hand-worked
 * values and Qt's own encoder and hash. The tests share no state, so they can run in any order.
 * Encoding and decoding are checked separately as well as in a round trip, because matching
 * mistakes in the two would cancel out. For the digests, the last argument picks the output: false
 * gives hex, true gives Base64.
 */
#include "hub/CSHA256.h"
#include "hub/UtilMath.h"
#include "platform/vb/ErroreVb.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace UtilMath;

TEST(Base64, Rfc4648Vectors)
{
    const struct { const char* bytes; const char* base64; } casi[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(BytesInBase64(QByteArray(c.bytes)), QLatin1String(c.base64));
        EXPECT_EQ(Base64InBytes(QLatin1String(c.base64)), QByteArray(c.bytes));
    }
}

TEST(Base64, TenMegabytesRoundTrip)
{
    // The size leaves a remainder of 2 when divided by 3, so the last group is a partial one and
    // ends in a single '='.
    QByteArray dati(10 * 1024 * 1024 + 1, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator gen(42);
    for (auto& b : dati)
        b = char(gen.bounded(256));
    const QString testo = BytesInBase64(dati);
    EXPECT_EQ(testo, QString::fromLatin1(dati.toBase64()));
    EXPECT_EQ(Base64InBytes(testo), dati);
}

TEST(Base64, DecodingIgnoresLineBreaksAndRefusesOtherCharacters)
{
    EXPECT_EQ(Base64InBytes(QStringLiteral(" Zm9v\r\nYmFy\n")), QByteArray("foobar"));
    // The last text is four characters once decoded from UTF-8, so its length is right and only
    // the non-ASCII letter can cause the refusal.
    for (const char* errato : {"Zm9", "Zm9v$", "Zg=a", "Z===", "=Zg=", "Zm9\xc3\xa8"}) {
        SCOPED_TRACE(errato);
        try {
            (void)Base64InBytes(QString::fromUtf8(errato));
            ADD_FAILURE() << "accepted";
        } catch (const vb::ErroreVb& e) {
            EXPECT_EQ(e.numero(), 5);
        }
    }
}

TEST(Base64, BinaryDigitConversions)
{
    EXPECT_EQ(LongInBinario(-1, 32), QString(32, QLatin1Char('1')));
    EXPECT_EQ(LongInBinario(0, 4), "0000");
    // Only the low digits are kept: 5 is 101, and two digits leave 01.
    EXPECT_EQ(LongInBinario(5, 2), "01");
    EXPECT_EQ(LongInBinario(-5, 8), "11111011");
    EXPECT_EQ(LongInBinario(INT32_MIN, 32), QStringLiteral("1") + QString(31, QLatin1Char('0')));
    EXPECT_EQ(LongInBinario(0, 0), "");

    EXPECT_EQ(BinarioInBase64(QStringLiteral("011000010110001001100011"), true), "YWJj");
    EXPECT_EQ(BinarioInBase64(QStringLiteral("01100001"), true), "YQ==");
    EXPECT_EQ(BinarioInBase64(QStringLiteral("01100001"), false), "YQ");
    // Six bits make one character, 'A', and padding then fills the group of four.
    EXPECT_EQ(BinarioInBase64(QStringLiteral("000000"), true), "A===");

    EXPECT_EQ(InvertiBit(QStringLiteral("0")), "1");
    for (const char* altro : {"1", "x", ""})
        EXPECT_EQ(InvertiBit(QLatin1String(altro)), "0");

    EXPECT_EQ(BinarioInLong(QString()), 0);
    EXPECT_EQ(BinarioInLong(QStringLiteral("111111")), 63);
    // A character other than 1 counts as a zero but keeps its place: 4 + 0 + 1 = 5.
    EXPECT_EQ(BinarioInLong(QStringLiteral("1x1")), 5);
}

TEST(Sha256, Fips180Vectors)
{
    const struct { QByteArray messaggio; const char* hex; } casi[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(CalcolaSha256(c.messaggio, false), QLatin1String(c.hex));
        const QString b64 = CalcolaSha256(c.messaggio, true);
        EXPECT_EQ(b64, QString::fromLatin1(QByteArray::fromHex(c.hex).toBase64()));
        // 32 bytes are ten groups of three plus two bytes: 11 * 4 = 44 characters, with one '='.
        EXPECT_EQ(b64.size(), 44);
        EXPECT_TRUE(b64.endsWith(QLatin1Char('=')) && !b64.endsWith(QLatin1String("==")));
    }
}

TEST(Sha256, PaddingBoundaries)
{
    const CSHA256 sha;
    // Padding adds a marker byte and an 8-byte length, so 55 bytes just fill one 64-byte block (55
    // + 9 = 64) and 56 spill into a second; 119 and 120 do the same one block later.
    for (int n : {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
        SCOPED_TRACE(n);
        QByteArray m(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            m[i] = char(i * 7 + 3);
        EXPECT_EQ(sha.SHA256_BA(m, true),
                  QString::fromLatin1(QCryptographicHash::hash(m, QCryptographicHash::Sha256).toBase64()));
    }
    // A text hashes the low byte of each character.
    EXPECT_EQ(sha.SHA256(QString::fromUtf8("\xc4\x80" "bc"), false), sha.SHA256_BA(QByteArray("\0bc", 3), false));
}
