#pragma once

struct sqlite3;

namespace db::interno {

// Registers on a connection the functions that stand for constructs with no portable SQL
// form (see ConnessioneDb.h): IsNumeric, first, the exact sum, and the program's collation
// (db::Collazione) with the LIKE that goes with it. Answers SQLite's code.
int RegistraFunzioni(sqlite3* h);

// Registers the program's collation alone, under `nome`: the program's own name on every
// connection; another name only to make a file as a program of another collation made it.
int RegistraCollazione(sqlite3* h, const char* nome);

} // namespace db::interno
