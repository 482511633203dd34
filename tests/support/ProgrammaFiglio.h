#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <optional>
#include <utility>

namespace testkit {

// This test binary run again as another program (another station on the same database), on the
// tests that `filtro` names: tests that skip unless one of the variables of `ambiente` is set. It
// tells the parent where it is by the lines it prints; it ends when killed, or with the object.
class ProgrammaFiglio {
public:
    ProgrammaFiglio(const QString& filtro, const QList<std::pair<QByteArray, QString>>& ambiente);
    ~ProgrammaFiglio();
    ProgrammaFiglio(const ProgrammaFiglio&) = delete;
    ProgrammaFiglio& operator=(const ProgrammaFiglio&) = delete;

    // The rest of the first line it printed that starts with `inizio`; nothing when it ended (or
    // the deadline passed) without printing one: uscita() says why.
    std::optional<QString> attendiRiga(const QByteArray& inizio, int scadenzaMs = 120000);
    // Waits for it to end by itself without running the event loop (for a test acting from inside
    // one of the program's steps, which nothing may enter meanwhile): false when it did not end
    // within the deadline. What it printed is then in uscita().
    bool attendiFine(int scadenzaMs = 120000);
    // Killed as a crash kills it (SIGKILL), and waited for.
    void uccidi();
    // Everything it printed so far.
    QByteArray uscita();

private:
    QProcess processo_;
    QByteArray letto_;
};

} // namespace testkit
