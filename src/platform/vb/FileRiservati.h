#pragma once

#include <QString>

// The files of the databases the process holds open (each database file with its write-ahead
// log, shared-memory index and journal), which only the database engine may open. Closing any
// descriptor of a file cancels every POSIX lock the process holds on it, the engine's included:
// another process then believes itself alone on the database (it deletes the log under us, or
// writes over pages we are writing). Readers and writers of outside files ask here first and
// leave these files alone. Thread-safe.
namespace vb::FileRiservati {

// A database file opened by the engine, by the name it was given; Rilascia takes the same name
// (counted: each Riserva is undone by one Rilascia).
void Riserva(const QString& fileDatabase);
void Rilascia(const QString& fileDatabase);

// True when `percorso` names one of those files (through links and other names of the same
// file), or, where nothing stands at that name yet, when its name is one of theirs. Only looks
// at names and file identities: never opens a file.
bool Riservato(const QString& percorso);

} // namespace vb::FileRiservati
