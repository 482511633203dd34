#include "common/SuonoAvviso.h"

#include "platform/vb/AvvioProcesso.h"
#include "platform/vb/Testo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtEndian>
#include <cmath>

namespace SuonoAvviso {

namespace {

constexpr int campioniAlSecondo = 11025;
// A warning sound longer than this is cut: a setting with a huge duration would otherwise hold
// the program (and its memory) for as long as it asks.
constexpr long durataMassima = 10000;

void aggiungi32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

void aggiungi16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

// ms x 11025 / 1000 to the nearest whole number, a half going to the even neighbour.
long numeroCampioni(long ms)
{
    if (ms <= 0)
        return 0;
    const long long prodotto = static_cast<long long>(ms) * campioniAlSecondo;
    long long n = prodotto / 1000;
    const long long resto = prodotto % 1000;
    if (resto > 500 || (resto == 500 && n % 2 != 0))
        ++n;
    return long(n);
}

// The first player of WAV files found on the system, with the arguments it needs before a file.
bool riproduttore(QString& programma, QStringList& argomenti)
{
    struct Candidato {
        const char* nome;
        QStringList argomenti;
    };
    const Candidato candidati[] = {{"aplay", {QStringLiteral("-q")}}, {"paplay", {}}, {"pw-play", {}}};
    for (const Candidato& c : candidati) {
        const QString percorso = QStandardPaths::findExecutable(QString::fromLatin1(c.nome));
        if (!percorso.isEmpty()) {
            programma = percorso;
            argomenti = c.argomenti;
            return true;
        }
    }
    return false;
}

// Plays the bytes of a WAV and waits for the end; without a player, the system beep.
void suonaWav(const QByteArray& wav, long durata)
{
    QString programma;
    QStringList argomenti;
    if (!riproduttore(programma, argomenti)) {
        QApplication::beep();
        return;
    }
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/plimor-avviso-XXXXXX.wav"));
    if (!file.open() || file.write(wav) != wav.size() || !file.flush())
        return;
    QProcess processo;
    vb::PreparaFiglio(processo);
    processo.start(programma, argomenti << file.fileName());
    // A player that cannot reach an audio device ends with an error: that is silence.
    if (processo.waitForStarted(2000))
        processo.waitForFinished(int(durata) + 3000);
}

// Starts playing a file without waiting.
void suonaFile(const QString& percorso)
{
    const QFileInfo info(percorso);
    if (!info.isFile())
        return;
    QString programma;
    QStringList argomenti;
    if (!riproduttore(programma, argomenti)) {
        QApplication::beep();
        return;
    }
    // The absolute path, so that a name starting with "-" is never read as an option.
    vb::AvviaStaccato(programma, argomenti << info.absoluteFilePath());
}

long durataDa(const QString& testo)
{
    const std::optional<double> d = vb::LeggiDouble(testo);
    if (!d || !std::isfinite(*d))
        return 0;
    const double arrotondata = std::nearbyint(*d);  // CLng: half to even in the default mode
    return long(std::clamp(arrotondata, double(-durataMassima), double(durataMassima)));
}

} // namespace

Impostazioni& ImpostazioniCorrenti()
{
    static Impostazioni imp;
    return imp;
}

Suono InterpretaBeepCome(const QString& beepCome)
{
    Suono s;
    if (vb::Trim(beepCome).isEmpty())
        return s;
    const qsizetype punto = beepCome.indexOf(QLatin1Char(';'));
    const QString prima = punto < 0 ? beepCome : beepCome.left(punto);
    QString seconda = punto < 0 ? QString() : beepCome.mid(punto + 1);
    if (!vb::IsNumeric(prima)) {
        s.tipo = Suono::Tipo::File;
        s.file = beepCome;
        return s;
    }
    if (vb::Trim(seconda).isEmpty())
        seconda = QStringLiteral("20");
    const double frequenza = vb::LeggiDouble(prima).value_or(0);
    s.frequenza = float(frequenza);
    s.durata = durataDa(seconda);
    if (frequenza > 0) {
        s.tipo = Suono::Tipo::Beep;
        // Beep takes whole hertz and a duration it cannot read as the default 20 ms.
        s.frequenza = float(std::nearbyint(frequenza));
        if (!vb::IsNumeric(seconda))
            s.durata = 20;
    } else {
        s.tipo = Suono::Tipo::Tono;
    }
    return s;
}

QByteArray CreaWavTono(float frequenza, long durata)
{
    const long n = numeroCampioni(durata);
    QByteArray wav;
    wav.reserve(44 + n);
    wav.append("RIFF", 4);
    aggiungi32(wav, quint32(n + 36));
    wav.append("WAVEfmt ", 8);
    aggiungi32(wav, 16);
    aggiungi16(wav, 1);                  // PCM
    aggiungi16(wav, 1);                  // mono
    aggiungi32(wav, campioniAlSecondo);  // samples per second
    aggiungi32(wav, campioniAlSecondo);  // bytes per second
    aggiungi16(wav, 1);                  // block alignment
    aggiungi16(wav, 8);                  // bits per sample
    wav.append("data", 4);
    aggiungi32(wav, quint32(n));
    const double dueP = 8.0 * std::atan(1.0);
    for (long i = 0; i < n; ++i) {
        const double v = std::floor((std::sin(dueP * double(frequenza) * double(i) / campioniAlSecondo) + 1.0) * 128.0);
        // A sine of exactly 1 gives 256, one past the byte: the loudest sample is 255.
        wav.append(char(quint8(std::clamp(v, 0.0, 255.0))));
    }
    return wav;
}

void SuonaAvviso() { SuonaAvviso(ImpostazioniCorrenti().gsBeepCome); }

void SuonaAvviso(const QString& beepCome)
{
    const Suono s = InterpretaBeepCome(beepCome);
    switch (s.tipo) {
    case Suono::Tipo::Sistema:
        QApplication::beep();
        break;
    case Suono::Tipo::Beep:
    case Suono::Tipo::Tono:
        // No loudspeaker here: a Beep plays the same tone through the sound card.
        suonaWav(CreaWavTono(s.frequenza, s.durata), s.durata);
        break;
    case Suono::Tipo::File:
        suonaFile(s.file);
        break;
    }
}

} // namespace SuonoAvviso
