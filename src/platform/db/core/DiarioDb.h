#pragma once

#include <QString>

namespace db::interno {

// An engine's own text (libpq's, SQLite's: English, as a rule) goes to the program's log with
// the number the user was told instead, never into a user's message.
void AnnotaTestoMotore(long numero, const QString& testoMotore, const QString& sorgente);

// Raises error `numero` with its Italian `descrizione`; the engine's own text goes to the log.
[[noreturn]] void SollevaDalMotore(long numero, const QString& descrizione, const QString& testoMotore,
                                   const QString& sorgente);

} // namespace db::interno
