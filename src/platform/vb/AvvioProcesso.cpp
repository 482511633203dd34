#include "platform/vb/AvvioProcesso.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vb {

namespace {

constexpr int SegnaliDeiFigli[] = {SIGXFSZ, SIGPIPE};

// In the child, between its fork and its exec: async-signal-safe calls only.
void predefinitiNelFiglio()
{
    struct sigaction predefinito {};
    predefinito.sa_handler = SIG_DFL;
    sigemptyset(&predefinito.sa_mask);
    for (const int segnale : SegnaliDeiFigli)
        ::sigaction(segnale, &predefinito, nullptr);
}

} // namespace

void PreparaProcesso()
{
    struct sigaction ignora {};
    ignora.sa_handler = SIG_IGN;
    sigemptyset(&ignora.sa_mask);
    ::sigaction(SIGXFSZ, &ignora, nullptr);
}

ArgomentiExec::ArgomentiExec(const QString& programma, const QStringList& argomenti)
{
    testi_.reserve(size_t(argomenti.size()) + 1);
    testi_.push_back(QFile::encodeName(programma));
    for (const QString& a : argomenti)
        testi_.push_back(a.toLocal8Bit());
    for (QByteArray& t : testi_)
        argv_.push_back(t.data());
    argv_.push_back(nullptr);
}

void PreparaFiglio(QProcess& processo) { processo.setChildProcessModifier(&predefinitiNelFiglio); }

// QProcess::startDetached does not run a child modifier (Qt 6.4): the same double fork here, whose
// program is no child of ours (nobody waits for its end) and starts a session of its own.
bool AvviaStaccato(const QString& programma, const QStringList& argomenti)
{
    const QByteArray percorso = QFile::encodeName(QStandardPaths::findExecutable(programma));
    if (percorso.isEmpty())
        return false;
    const ArgomentiExec argv(programma, argomenti);
    // Closed by a successful exec; a failed one writes its errno.
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0)
        return false;
    const pid_t figlio = ::fork();
    if (figlio == 0) {
        // From here to the exec, async-signal-safe calls only: the parent may have other threads.
        ::close(tubo[0]);
        ::setsid();
        const pid_t nipote = ::fork();
        if (nipote == 0) {
            predefinitiNelFiglio();
            sigset_t nessuno;
            sigemptyset(&nessuno);
            ::sigprocmask(SIG_SETMASK, &nessuno, nullptr);
            ::execv(percorso.constData(), argv.argv());
            const int errore = errno;
            [[maybe_unused]] const ssize_t scritti = ::write(tubo[1], &errore, sizeof errore);
            ::_exit(127);
        }
        ::_exit(nipote < 0 ? 1 : 0);
    }
    ::close(tubo[1]);
    if (figlio < 0) {
        ::close(tubo[0]);
        return false;
    }
    int errore = 0;
    ssize_t letti;
    do
        letti = ::read(tubo[0], &errore, sizeof errore);
    while (letti < 0 && errno == EINTR);
    ::close(tubo[0]);
    int stato = 0;
    while (::waitpid(figlio, &stato, 0) < 0 && errno == EINTR) {
    }
    return letti == 0 && WIFEXITED(stato) && WEXITSTATUS(stato) == 0;
}

sigset_t SegnaliPredefinitiNeiFigli()
{
    sigset_t insieme;
    sigemptyset(&insieme);
    for (const int segnale : SegnaliDeiFigli)
        sigaddset(&insieme, segnale);
    return insieme;
}

} // namespace vb
