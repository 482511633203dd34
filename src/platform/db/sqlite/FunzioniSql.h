#pragma once

#include "platform/db/sqlite/CollazioneCodici.h"  // RegistraCollazione

struct sqlite3;

namespace db::interno {

// Registers on a connection the functions that stand for constructs with no portable SQL
// form (see ConnessioneDb.h): IsNumeric, first, the exact sum, and the program's collation
// (db::Collazione) with the LIKE that goes with it. Answers SQLite's code.
int RegistraFunzioni(sqlite3* h);

// The library's process-wide settings, made once before the first connection of the layer (and
// before Qt's, through PreparaLibreriaPerQt); they hold only if no connection came before.
void PreparaLibreriaSqlite();

} // namespace db::interno
