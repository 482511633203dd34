#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace testkit {

// A literal of the test's source (UTF-8) as a text.
inline QString s(const char* testo) { return QString::fromUtf8(testo); }

// Delivers every event that is ready now (deferred calls, posted events, timers due, window
// system events) until none is left. It never waits for time to pass: a test that expects a
// timer or another process waits for what it expects with attendiFinche.
void eseguiEventi();

// The number of the run-time error `azione` raises; 0 when it raises none.
long numeroErrore(const std::function<void()>& azione);

// Runs the event loop until `condizione` holds or `scadenzaMs` have passed; answers the
// condition. The deadline is generous on purpose: a loaded machine is slow, never wrong.
bool attendiFinche(const std::function<bool()>& condizione, int scadenzaMs = 30000);

// A user who acts when the screen shows what they wait for: runs `azione` once, the first
// time the event loop finds `condizione` true, whatever the machine's speed. Stops when it goes.
class Quando {
public:
    Quando(std::function<bool()> condizione, std::function<void()> azione);
    ~Quando();
    Quando(const Quando&) = delete;
    Quando& operator=(const Quando&) = delete;
    bool eseguita() const { return eseguita_; }

private:
    std::unique_ptr<QTimer> timer_;
    bool eseguita_ = false;
};

// A folder removed with its content when the test ends.
class CartellaTemp {
public:
    CartellaTemp();
    QString percorso() const { return dir_.path(); }
    QString file(const QString& nome) const { return dir_.filePath(nome); }

private:
    QTemporaryDir dir_;
};

// Environment variables changed for a scope: each one set or unset through it is put back as it
// was when this goes.
class Ambiente {
public:
    Ambiente() = default;
    ~Ambiente();
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;
    // A null `valore` unsets the variable.
    void imposta(const char* variabile, const QString& valore);

private:
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> prima_;
};

// The bytes of a file; "<assente>" when it cannot be read.
QByteArray leggiFile(const QString& percorso);
// Writes a file afresh; false when it cannot be written.
bool scriviFile(const QString& percorso, const QByteArray& dati);

// Built with AddressSanitizer (make test-asan): slower, and holding freed memory in its quarantine,
// so a bound on time or on resident memory allows for it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool ConSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool ConSanitizer = true;
#else
inline constexpr bool ConSanitizer = false;
#endif
#else
inline constexpr bool ConSanitizer = false;
#endif

// A bound on a process's peak memory, in bytes. The sanitizer build's process also holds the
// shadow of what it touches (an eighth) and the freed blocks in quarantine (256 MB by default),
// and starts some 100 MB larger: its allowance.
constexpr qint64 TettoMemoria(qint64 byte) { return ConSanitizer ? byte + byte / 8 + (qint64(356) << 20) : byte; }

// The repository's folder (for schema/ and tests/fixtures/).
QString cartellaSorgenti();
QString fixture(const QString& nomeRelativo);

} // namespace testkit
