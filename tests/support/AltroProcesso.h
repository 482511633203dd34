#pragma once

#include <QString>
#include <functional>

namespace testkit {

// What another process finds on a SQLite database file that this process holds open: whether
// this process still holds the engine's locks on it. POSIX locks belong to a process, so only
// another process can tell.
struct VistaDaAltroProcesso {
    bool esclusivoNegato = false;  // it could not take the file for itself
    bool logRimasto = false;       // closing, it left the write-ahead log in place
    QString resoconto;             // what it printed, or why it did not run
};

VistaDaAltroProcesso vistaDaAltroProcesso(const QString& fileDatabase);

// Whether the running process `pid` ignores `segnale` (its mask in /proc); false when it cannot be read.
bool SegnaleIgnorato(qint64 pid, int segnale);

// Runs `corpo` in a child process (fork) whose files cannot grow past `limite` bytes: the write
// that crosses the limit comes back short and the next one fails with EFBIG, as writes do on a
// full disk, in a process set up as the programs' (vb::PreparaProcesso, which the tests' main
// makes); the kit itself sets no signal. Answers what `corpo` returned, through a pipe; a child
// that did not end normally answers why (FinitoDalSegnale and the signal's number, when one ended
// it). `corpo` reports in its answer: a
// test's checks made in the child never reach the test.
QString inProcessoConLimiteFile(qint64 limite, const std::function<QString()>& corpo);
inline constexpr const char* FinitoDalSegnale = "processo figlio finito dal segnale ";

// Runs `corpo` in a child process (fork) and answers what it returned and the most memory it took
// there (PiccoDi, PiccoMemoria.h): a measure of memory that no other test can disturb.
struct EsitoInFiglio {
    QString risposta;
    qint64 piccoByte = -1;
};
EsitoInFiglio inProcessoFiglio(const std::function<QString()>& corpo);

// The same, in a child whose address space can grow at most `oltre` bytes past what it holds
// when it starts (RLIMIT_AS): an allocation past it fails, as on a machine whose limit the
// program reaches. A child that the failure ends answers how it ended.
QString inProcessoConLimiteMemoria(qint64 oltre, const std::function<QString()>& corpo);

// The same, with `cartella` a file system of `byte` bytes of the child's own (a tmpfs in a mount
// namespace): a write past it fails with ENOSPC, a full disk. Mounting takes the privilege to; an
// answer starting with DiscoPienoNonDisponibile says it was missing.
inline constexpr const char* DiscoPienoNonDisponibile = "disco pieno di prova non disponibile: ";
QString inProcessoSuDiscoPieno(const QString& cartella, qint64 byte, const std::function<QString()>& corpo);

} // namespace testkit
