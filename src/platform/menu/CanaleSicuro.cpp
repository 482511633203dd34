#include "platform/menu/CanaleSicuro.h"

#include <QDir>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace menu::canale {

namespace {

bool fallisci(QString* errore, const QString& testo)
{
    if (errore)
        *errore = testo;
    return false;
}

std::optional<ucred> credenziali(qintptr descrittore)
{
    if (descrittore < 0)
        return std::nullopt;
    ucred c{};
    socklen_t lunghezza = sizeof c;
    if (::getsockopt(int(descrittore), SOL_SOCKET, SO_PEERCRED, &c, &lunghezza) != 0 || lunghezza != sizeof c)
        return std::nullopt;
    return c;
}

} // namespace

bool PreparaCartellaPrivata(const QString& percorso, QString* errore)
{
    const QByteArray nome = QFile::encodeName(percorso);
    struct stat st {};
    if (::lstat(nome.constData(), &st) != 0) {
        if (errno != ENOENT)
            return fallisci(errore, QStringLiteral("Cartella %1 non accessibile: %2")
                                        .arg(percorso, QString::fromLocal8Bit(std::strerror(errno))));
        if (::mkdir(nome.constData(), 0700) != 0 && errno != EEXIST)
            return fallisci(errore, QStringLiteral("Impossibile creare la cartella %1: %2")
                                        .arg(percorso, QString::fromLocal8Bit(std::strerror(errno))));
        if (::lstat(nome.constData(), &st) != 0)
            return fallisci(errore, QStringLiteral("Cartella %1 non accessibile").arg(percorso));
    }
    if (!S_ISDIR(st.st_mode))
        return fallisci(errore, QStringLiteral("%1 non è una cartella").arg(percorso));
    if (st.st_uid != ::geteuid())
        return fallisci(errore, QStringLiteral("La cartella %1 appartiene a un altro utente").arg(percorso));
    if ((st.st_mode & 0077) != 0)
        return fallisci(errore, QStringLiteral("La cartella %1 è accessibile ad altri utenti").arg(percorso));
    return true;
}

QString CartellaSocket(QString* errore)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString percorso;
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        percorso = QDir(runtime).filePath(QStringLiteral("plimor"));
    else
        percorso = QStringLiteral("/tmp/plimor-%1").arg(::geteuid());
    if (!PreparaCartellaPrivata(percorso, errore))
        return {};
    return percorso;
}

std::optional<uid_t> UidInterlocutore(qintptr descrittore)
{
    const auto c = credenziali(descrittore);
    if (!c)
        return std::nullopt;
    return c->uid;
}

std::optional<pid_t> PidInterlocutore(qintptr descrittore)
{
    const auto c = credenziali(descrittore);
    if (!c)
        return std::nullopt;
    return c->pid;
}

bool StessoUtente(const QLocalSocket& socket)
{
    const auto uid = UidInterlocutore(socket.socketDescriptor());
    return uid && *uid == ::geteuid();
}

} // namespace menu::canale
