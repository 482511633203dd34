/*
 * Lets a test see its own process from outside, or run a piece of work where a limit or a crash
 * cannot spoil the test program. One function starts a separate helper program and reads its
 * printed verdict; another reads a process's signal mask. The rest go through inFiglio, which
 * forks, applies a preparation in the child alone, runs the body there and brings its text back
 * through a pipe. Failures come back as text in the same answer, so callers must tell them from a
 * real result by their wording.
 */
#include "support/AltroProcesso.h"

#include "support/PiccoMemoria.h"

#include <QFile>
#include <QProcess>
#include <cstring>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testkit {

VistaDaAltroProcesso vistaDaAltroProcesso(const QString& fileDatabase)
{
    VistaDaAltroProcesso vista;
    QProcess altro;
    altro.start(QStringLiteral(PROVA_ALTRO_PROCESSO), {fileDatabase});
    // When the helper fails to start, times out after 60 seconds or exits badly, both flags stay
    // false, so only resoconto tells this from a run that found no lock and no log.
    if (!altro.waitForFinished(60000) || altro.exitStatus() != QProcess::NormalExit || altro.exitCode() != 0) {
        vista.resoconto = QStringLiteral("il processo di prova non ha risposto: %1 %2")
                              .arg(altro.errorString(), QString::fromLocal8Bit(altro.readAllStandardError()));
        return vista;
    }
    vista.resoconto = QString::fromLocal8Bit(altro.readAllStandardOutput()).trimmed();
    vista.esclusivoNegato = vista.resoconto.contains(QLatin1String("esclusivo=negato"));
    vista.logRimasto = vista.resoconto.contains(QLatin1String("log=rimasto"));
    return vista;
}

bool SegnaleIgnorato(qint64 pid, int segnale)
{
    QFile stato(QStringLiteral("/proc/%1/status").arg(pid));
    if (!stato.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& riga : stato.readAll().split('\n')) {
        if (!riga.startsWith("SigIgn:"))
            continue;
        bool ok = false;
        // The mask is hexadecimal with signal n at bit n - 1: for signal 13 the shift is 12, so a
        // mask of 1000 (hex) gives 1 and the answer is true.
        const qulonglong maschera = riga.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (maschera >> (segnale - 1) & 1) != 0;
    }
    return false;
}

namespace {

// Runs `corpo` in a forked child after `prepara` (which answers why it could not, or nothing) and
// answers what it returned, through a pipe.
QString inFiglio(const std::function<QByteArray()>& prepara, const std::function<QString()>& corpo)
{
    int tubo[2];
    // Close-on-exec keeps a program started by the body from holding the write end open, which
    // would delay the end of file that the parent waits for.
    if (::pipe2(tubo, O_CLOEXEC) != 0)
        return QStringLiteral("pipe non riuscita");
    const pid_t figlio = ::fork();
    if (figlio < 0) {
        ::close(tubo[0]);
        ::close(tubo[1]);
        return QStringLiteral("fork non riuscita");
    }
    if (figlio == 0) {
        ::close(tubo[0]);
        QByteArray esito = prepara();
        if (esito.isEmpty()) {
            // An exception let through would unwind into the child's copy of the caller's stack,
            // and the test program would carry on twice.
            try {
                esito = corpo().toUtf8();
            } catch (...) {
                esito = "eccezione nel processo figlio";
            }
        }
        // A pipe may accept only part of a long answer, so the loop goes on from what was already
        // written. The _exit that follows skips exit handlers and the flushing of buffers copied
        // from the parent.
        for (qsizetype fatti = 0; fatti < esito.size();) {
            const ssize_t n = ::write(tubo[1], esito.constData() + fatti, size_t(esito.size() - fatti));
            if (n <= 0 && errno != EINTR)
                break;
            fatti += n > 0 ? n : 0;
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    QByteArray letto;
    char b[4096];
    for (;;) {
        // Generous: a loaded machine is slow, never stuck for minutes.
        pollfd p{tubo[0], POLLIN, 0};
        if (::poll(&p, 1, 300000) <= 0) {
            ::kill(figlio, SIGKILL);
            // This replaces whatever had arrived; as the child was killed, the final answer
            // normally carries the signal prefix with 9 before this text.
            letto = "il processo figlio non ha risposto";
            break;
        }
        const ssize_t n = ::read(tubo[0], b, sizeof b);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        letto.append(b, n);
    }
    ::close(tubo[0]);
    int stato = 0;
    // Waited for only after the pipe is drained: a child blocked on a full pipe would never exit
    // if the parent waited first.
    while (::waitpid(figlio, &stato, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(stato))
        return QLatin1String(FinitoDalSegnale) + QString::number(WTERMSIG(stato)) + QStringLiteral(": ")
               + QString::fromUtf8(letto);
    if (!WIFEXITED(stato) || WEXITSTATUS(stato) != 0)
        return QStringLiteral("processo figlio finito male (stato %1): ").arg(stato) + QString::fromUtf8(letto);
    return QString::fromUtf8(letto);
}

} // namespace

QString inProcessoConLimiteFile(qint64 limite, const std::function<QString()>& corpo)
{
    return inFiglio(
        [limite]() -> QByteArray {
            rlimit r{};
            ::getrlimit(RLIMIT_FSIZE, &r);
            // Only the soft limit changes; the hard one stays as read, and a limit above it makes
            // setrlimit fail and the body is not run.
            r.rlim_cur = rlim_t(limite);
            return ::setrlimit(RLIMIT_FSIZE, &r) == 0 ? QByteArray() : QByteArray("setrlimit non riuscita");
        },
        corpo);
}

EsitoInFiglio inProcessoFiglio(const std::function<QString()>& corpo)
{
    // A child's peak starts as what it inherits, which PiccoDi takes off.
    const QString letto = inFiglio([] { return QByteArray(); },
                                   [&] {
                                       QString risposta;
                                       const qint64 byte = PiccoDi([&] { risposta = corpo(); });
                                       return QString::number(byte) + QLatin1Char('\n') + risposta;
                                   });
    EsitoInFiglio esito;
    // The child answers "4096\nok": the part before the first newline is the peak, the rest the
    // body's answer, which may hold newlines itself. A failure text does not parse as a number
    // there, so piccoByte stays -1.
    const qsizetype a = letto.indexOf(QLatin1Char('\n'));
    bool numero = false;
    const qint64 byte = a < 0 ? -1 : letto.left(a).toLongLong(&numero);
    if (!numero) {
        esito.risposta = letto;  // why the child did not answer
        return esito;
    }
    esito.piccoByte = byte;
    esito.risposta = letto.mid(a + 1);
    return esito;
}

QString inProcessoConLimiteMemoria(qint64 oltre, const std::function<QString()>& corpo)
{
    return inFiglio(
        [oltre]() -> QByteArray {
            const qint64 ora = memoriaKiB("VmSize") * 1024;  // the address space the child holds now
            if (ora <= 0)
                return "VmSize non leggibile";
            rlimit r{};
            ::getrlimit(RLIMIT_AS, &r);
            // The limit counts from the present size: with VmSize at 200000 KiB, 204800000 bytes,
            // and oltre 1000000, the address space stops at 205800000.
            r.rlim_cur = rlim_t(ora + oltre);
            return ::setrlimit(RLIMIT_AS, &r) == 0 ? QByteArray() : QByteArray("setrlimit non riuscita");
        },
        corpo);
}

QString inProcessoSuDiscoPieno(const QString& cartella, qint64 byte, const std::function<QString()>& corpo)
{
    return inFiglio(
        [&]() -> QByteArray {
            // The steps after this go in order and stop at the first failure: own namespace,
            // propagation off, then the mount, which would otherwise show outside the child.
            const QByteArray opzioni = "size=" + QByteArray::number(byte) + ",mode=0700";
            // Private mounts: the small file system is the child's alone and goes with it.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("prova", QFile::encodeName(cartella).constData(), "tmpfs", 0, opzioni.constData()) != 0)
                return QByteArray(DiscoPienoNonDisponibile) + std::strerror(errno);
            return {};
        },
        corpo);
}

} // namespace testkit
