#pragma once

#include <QByteArray>
#include <QString>

// The warning sound that the message dialog plays before a question when asked: the system
// beep, a tone, or a WAV file, as the installation's setting "BeepCome" chooses.
namespace SuonoAvviso {

// The setting this module reads; the start-up fills it once per run.
struct Impostazioni {
    // [Parametri Generali] BeepCome: empty = the system beep; "frequency[;duration]" = a tone
    // (duration 20 ms when missing); anything else = the path of a WAV file.
    QString gsBeepCome;
};
Impostazioni& ImpostazioniCorrenti();

// What a setting asks for.
struct Suono {
    enum class Tipo { Sistema, Beep, Tono, File };
    Tipo tipo = Tipo::Sistema;
    float frequenza = 0;  // Hz: above 0 for Beep, 0 or below for Tono (below 0: opposite phase)
    long durata = 0;      // ms
    QString file;
};
Suono InterpretaBeepCome(const QString& beepCome);

// An 8-bit mono PCM WAV at 11025 samples per second: a 44-byte header and
// round-half-even(ms x 11025 / 1000) samples of a sine at `frequenza` (128 = silence).
// A negative duration gives no samples.
QByteArray CreaWavTono(float frequenza, long durata);

// Plays the sound of the run's setting; returns when a beep or a tone has finished, at once
// for a file. A missing file, player or audio device plays nothing and reports nothing.
void SuonaAvviso();
void SuonaAvviso(const QString& beepCome);

} // namespace SuonoAvviso
