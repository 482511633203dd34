#pragma once

#include <QString>
#include <QStringList>

namespace testkit {

// A file as the program made it while its collation of codes went under SQLite's own name
// NOCASE: the schema of `script` (texts of schema/, which name the program's collation) declaring
// NOCASE, its indexes rebuilt in the program's order under that name and user_version 1, as the
// program's open left them; then `righe` (INSERT ... statements) written by the program's order.
// With `altroProgramma`, `righe` are written by SQLite's own NOCASE instead, as another program
// (the sqlite3 shell) writes them. Empty when made, else why not.
QString CreaFileConNocase(const QString& percorso, const QStringList& script, const QStringList& righe,
                          bool altroProgramma = false);

// A statement run on the file through SQLite's plain library, as the sqlite3 shell runs it:
// none of the program's functions or collation. Empty when it ran, else SQLite's message. It waits
// for the file's locks up to `attesaMs` (0: a file locked by another connection refuses at once).
QString EseguiComeAltroProgramma(const QString& percorso, const QString& sql, int attesaMs = 30000);
// The first column of the first row of `select`, read the same way; the message when refused.
QString LeggiComeAltroProgramma(const QString& percorso, const QString& select);

} // namespace testkit
