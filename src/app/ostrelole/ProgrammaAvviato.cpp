#include "ProgrammaAvviato.h"

#include "platform/vb/AvvioProcesso.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int ControlloSenzaPidfd = 1000;  // ms

// The system call itself: Debian 12's <sys/pidfd.h> declares the wrapper without C linkage.
int apriPidfd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

ProgrammaAvviato* ProgrammaAvviato::Avvia(const QString& programma, const QStringList& argomenti, QObject* parent,
                                          QString* errore)
{
    const vb::ArgomentiExec argv(programma, argomenti);

    // As a program started from a shell: no signal blocked, a broken pipe and a write past the
    // file-size limit fatal again (the program chooses for itself: vb::PreparaProcesso).
    posix_spawnattr_t attributi;
    posix_spawnattr_init(&attributi);
    sigset_t nessuno;
    sigemptyset(&nessuno);
    const sigset_t predefiniti = vb::SegnaliPredefinitiNeiFigli();
    posix_spawnattr_setsigmask(&attributi, &nessuno);
    posix_spawnattr_setsigdefault(&attributi, &predefiniti);
    posix_spawnattr_setflags(&attributi, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int esito = posix_spawn(&pid, argv.argv()[0], nullptr, &attributi, argv.argv(), environ);
    posix_spawnattr_destroy(&attributi);
    if (esito != 0) {
        if (errore)
            *errore = QString::fromLocal8Bit(std::strerror(esito));
        return nullptr;
    }
    // The child is not reaped by anyone else, so its pid names it until raccogli() does.
    return new ProgrammaAvviato(pid, apriPidfd(pid), parent);
}

ProgrammaAvviato::ProgrammaAvviato(qint64 pid, int pidfd, QObject* parent) : QObject(parent), pid_(pid), pidfd_(pidfd)
{
    if (pidfd_ >= 0) {
        notifica_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
        connect(notifica_, &QSocketNotifier::activated, this, &ProgrammaAvviato::raccogli);
    } else {
        controllo_ = new QTimer(this);
        connect(controllo_, &QTimer::timeout, this, &ProgrammaAvviato::raccogli);
        controllo_->start(ControlloSenzaPidfd);
    }
}

ProgrammaAvviato::~ProgrammaAvviato()
{
    delete notifica_;
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

void ProgrammaAvviato::raccogli()
{
    if (finito_)
        return;
    siginfo_t info{};
    int r = 0;
    do
        r = ::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0 && info.si_pid == 0)
        return;  // still running
    finito_ = true;
    if (notifica_)
        notifica_->setEnabled(false);
    if (controllo_)
        controllo_->stop();
    if (r < 0)
        return;  // reaped by someone else: how it ended cannot be known
    const bool segnale = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    emit Terminato(segnale ? 0 : info.si_status, segnale ? info.si_status : 0);
}

QString ProgrammaAvviato::ComeETerminato(int codiceUscita, int segnale)
{
    if (segnale != 0) {
        const char* nome = sigabbrev_np(segnale);
        return nome ? QStringLiteral("segnale %1 (SIG%2)").arg(segnale).arg(QString::fromLatin1(nome))
                    : QStringLiteral("segnale %1").arg(segnale);
    }
    return codiceUscita != 0 ? QStringLiteral("codice di uscita %1").arg(codiceUscita) : QString();
}
