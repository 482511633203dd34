/*
 * Checks the two halves of the alert sound: building a WAV in memory from a frequency and a
 * duration, and turning a setting's text into a kind of sound. The WAV tests read the bytes back
 * by fixed offset, with a 44-byte header first and then one unsigned byte per sample at 11025 Hz.
 * The setting tests compare the parsed kind, frequency, duration and file path, and play nothing.
 */
#include "common/SuonoAvviso.h"

#include <QtEndian>
#include <gtest/gtest.h>

using SuonoAvviso::Suono;

namespace {

// Reads from raw memory with no bounds check, so the array must hold the whole field from the
// given offset.
quint32 intero32(const QByteArray& b, int posizione) { return qFromLittleEndian<quint32>(b.constData() + posizione); }
quint16 intero16(const QByteArray& b, int posizione) { return qFromLittleEndian<quint16>(b.constData() + posizione); }

TEST(CreaWavTonoTest, HeaderAndSamplesOfA200MsToneAt880Hz)
{
    const QByteArray wav = SuonoAvviso::CreaWavTono(-880, 200);
    // 11025 x 0.2 s gives 2205 one-byte samples. The assertion stops the test here on a wrong
    // size, before the fixed offsets are read.
    ASSERT_EQ(wav.size(), 44 + 2205);
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out its own first 8 bytes: 2205 + 44 - 8 = 2241.
    EXPECT_EQ(intero32(wav, 4), 2241u);
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(intero32(wav, 16), 16u);
    EXPECT_EQ(intero16(wav, 20), 1u);       // PCM
    EXPECT_EQ(intero16(wav, 22), 1u);       // mono
    EXPECT_EQ(intero32(wav, 24), 11025u);   // samples per second
    EXPECT_EQ(intero32(wav, 28), 11025u);   // bytes per second
    EXPECT_EQ(intero16(wav, 32), 1u);       // block alignment
    EXPECT_EQ(intero16(wav, 34), 8u);       // bits per sample
    EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(intero32(wav, 40), 2205u);
    // Int((Sin(2 pi f i / 11025) + 1) x 128) with f = -880: the opposite phase of 880 Hz.
    EXPECT_EQ(quint8(wav[44]), 128);
    // Sample 1: sin is about -0.481, so 0.519 x 128 = 66.5, cut to 66.
    EXPECT_EQ(quint8(wav[45]), 66);
    EXPECT_EQ(quint8(wav[46]), 20);
    EXPECT_EQ(quint8(SuonoAvviso::CreaWavTono(880, 200)[45]), 189) << "the positive frequency rises first";
}

TEST(CreaWavTonoTest, SampleCountRoundsHalfToEvenAndZeroHertzIsSilence)
{
    struct Caso {
        long ms;
        int campioni;
    };
    // 100 ms is 1102.5 samples and goes down to 1102, while 300 ms is 3307.5 and goes up to 3308;
    // a negative duration leaves the header alone.
    for (const Caso c : {Caso{100, 1102}, Caso{20, 220}, Caso{300, 3308}, Caso{1, 11}, Caso{0, 0}, Caso{-5, 0}}) {
        const QByteArray wav = SuonoAvviso::CreaWavTono(440, c.ms);
        EXPECT_EQ(wav.size(), 44 + c.campioni) << c.ms;
        EXPECT_EQ(intero32(wav, 4), quint32(c.campioni + 36)) << c.ms;
    }
    const QByteArray silenzio = SuonoAvviso::CreaWavTono(0, 100);
    EXPECT_EQ(silenzio.mid(44), QByteArray(1102, char(128)));
}

TEST(CreaWavTonoTest, ASineOfExactlyOneStaysInTheByte)
{
    // 11025 / 4 Hz puts sample 1 on the crest: sin(pi / 2) = 1 would compute 256.
    const QByteArray wav = SuonoAvviso::CreaWavTono(2756.25f, 10);
    EXPECT_EQ(quint8(wav[45]), 255);
    // Sample 3 is the trough: sin = -1 gives exactly 0.
    EXPECT_EQ(quint8(wav[47]), 0);
}

TEST(InterpretaBeepComeTest, TheSettingChoosesBeepToneOrFile)
{
    struct Caso {
        const char* setting;
        Suono::Tipo tipo;
        float frequenza;
        long durata;
    };
    // A frequency above zero gives a Beep, zero or below a Tono. A missing duration means 20, and
    // a huge one is capped at 10000.
    const Caso casi[] = {
        {"", Suono::Tipo::Sistema, 0, 0},
        {"   ", Suono::Tipo::Sistema, 0, 0},
        {"880", Suono::Tipo::Beep, 880, 20},
        {"880;", Suono::Tipo::Beep, 880, 20},
        {"880;150", Suono::Tipo::Beep, 880, 150},
        {"880;abc", Suono::Tipo::Beep, 880, 20},
        {"-880;200", Suono::Tipo::Tono, -880, 200},
        {"0;100", Suono::Tipo::Tono, 0, 100},
        {"-440", Suono::Tipo::Tono, -440, 20},
        {"-440;5;7", Suono::Tipo::Tono, -440, 0},  // only the first ";" splits
        {"-440;999999999", Suono::Tipo::Tono, -440, 10000},
        {"/usr/share/sounds/avviso.wav", Suono::Tipo::File, 0, 0},
    };
    for (const Caso& c : casi) {
        const Suono s = SuonoAvviso::InterpretaBeepCome(QString::fromUtf8(c.setting));
        EXPECT_EQ(s.tipo, c.tipo) << c.setting;
        EXPECT_EQ(s.frequenza, c.frequenza) << c.setting;
        EXPECT_EQ(s.durata, c.durata) << c.setting;
    }
    EXPECT_EQ(SuonoAvviso::InterpretaBeepCome(QStringLiteral("C:\\Suoni\\avviso.wav")).file, QStringLiteral("C:\\Suoni\\avviso.wav"));
}

} // namespace
