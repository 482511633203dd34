#pragma once

// The program's collation of codes and keys, with nothing of Qt: CollazioneCodici.cpp is
// compiled into the layer and, as it stands, into the SQLite extension that lets SQLite's own
// shell check, compact, dump and restore a company file (src/app/estensione-sqlite). One source,
// so the shell places index entries exactly where the program looks for them.

struct sqlite3;

namespace db::interno {

// The name the schema declares (db::Collazione, which FunzioniSql.cpp holds equal to this).
inline constexpr char NomeCollazione[] = "PLIMOR_NOCASE";

// Registers the program's collation alone, under `nome`: the program's own name on every
// connection; another name only to make a file as a program of another collation made it.
// Answers SQLite's code (SQLITE_ERROR when ICU has no Italian collator).
int RegistraCollazione(sqlite3* h, const char* nome);

} // namespace db::interno
