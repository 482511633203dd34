#pragma once

#include "platform/vb/CartellaPrivata.h"

#include <QString>
#include <optional>
#include <sys/types.h>

class QLocalSocket;

// Where the menu's socket lives and who may use it. The socket sits in the user's private
// folder (vb::CartellaPrivata: $XDG_RUNTIME_DIR/plimor, else under the user's cache folder),
// and each side of a link checks that the other process runs under the same user (SO_PEERCRED).
namespace menu::canale {

// The socket folder for this user, created with mode 0700 when missing. A folder that is
// a symbolic link, belongs to another user or can be entered by others is refused: the
// result is empty and `errore` says why.
QString CartellaSocket(QString* errore = nullptr);
// Checks (and creates when missing) one folder as above.
using vb::PreparaCartellaPrivata;

// The uid of the process at the other end of a connected local socket.
std::optional<uid_t> UidInterlocutore(qintptr descrittore);
std::optional<pid_t> PidInterlocutore(qintptr descrittore);
// True when the other end runs under this process's user.
bool StessoUtente(const QLocalSocket& socket);

} // namespace menu::canale
