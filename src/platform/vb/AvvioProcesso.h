#pragma once

#include <QString>
#include <QStringList>
#include <QByteArray>
#include <csignal>
#include <vector>

class QProcess;

namespace vb {

// What every program of the suite sets for its whole process, first thing in main() (before Qt
// and before any file is opened), and the tests' main as the programs do:
// - a write past the process's file-size limit (ulimit -f) fails with EFBIG, which the database
//   layer and the output files tell as a full disk, instead of SIGXFSZ ending the process there
//   and then with no message and whatever the user typed lost.
void PreparaProcesso();

// A program that the programs start (a print queue's lp and lpoptions, a sound player, the help's
// browser, the menu's program) gets the signals back at their default that a shell leaves there
// (a write past the file-size limit, a broken pipe) and makes its own choice: an ignored signal
// would pass on to it and to every program it starts. Every child starts through one of these.
// A QProcess, before its start() or startDetached().
void PreparaFiglio(QProcess& processo);
// A program started on its own (its end unseen, as QProcess::startDetached), prepared so; false
// when it could not start.
bool AvviaStaccato(const QString& programma, const QStringList& argomenti);
// A program's name and arguments as exec and posix_spawn take them (the name first, a null last),
// alive as long as this.
class ArgomentiExec {
public:
    ArgomentiExec(const QString& programma, const QStringList& argomenti);
    char* const* argv() const { return argv_.data(); }

private:
    std::vector<QByteArray> testi_;
    std::vector<char*> argv_;
};
// The signals to set to their default in a child that posix_spawn starts (posix_spawnattr_setsigdefault).
sigset_t SegnaliPredefinitiNeiFigli();

} // namespace vb
