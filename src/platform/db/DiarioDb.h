#pragma once

#include <QString>

namespace db::interno {

// An engine's own text (libpq's, SQLite's: English, as a rule) goes to the program's log with
// the number the user was told instead, never into a user's message.
void AnnotaTestoMotore(long numero, const QString& testoMotore, const QString& sorgente);

} // namespace db::interno
