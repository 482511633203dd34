#pragma once

#include <QString>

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

} // namespace testkit
