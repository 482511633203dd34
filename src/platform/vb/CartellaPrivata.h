#pragma once

#include <QString>

// The folder only this user can enter, for the menu's socket and the program's temporary files.
// Never a fixed name in a folder every user can write (the system's temporary folder), where
// another user could make it first: it is "plimor" inside the first of $XDG_RUNTIME_DIR,
// $XDG_CACHE_HOME and ~/.cache that is an absolute folder of this user's that nobody else can
// write (the two cache folders made, mode 0700, when missing), and short enough for a socket's
// path (108 bytes with the socket's name).
namespace vb {

// The folder, made with mode 0700 when missing; empty, with the reason in `errore`, when no
// base fits or the folder is refused as below.
QString CartellaPrivata(QString* errore = nullptr);

// Checks (and makes, mode 0700, when missing) one folder: a folder of this user's, not a link,
// that nobody else can enter; else false, and `errore` says why.
bool PreparaCartellaPrivata(const QString& percorso, QString* errore = nullptr);

} // namespace vb
