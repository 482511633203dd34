/*
 * Identifies the process at the other end of a local socket from the credentials the kernel holds
 * for the connection, not from anything the peer sends. The uid, pid and same-user checks share
 * one reader, and a failed read gives no value.
 */
#include "platform/menu/CanaleSicuro.h"

#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace menu::canale {

namespace {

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

QString CartellaSocket(QString* errore)
{
    return vb::CartellaPrivata(errore);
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
    // Unreadable credentials count as a different user, so a failure answers false.
    return uid && *uid == ::geteuid();
}

} // namespace menu::canale
