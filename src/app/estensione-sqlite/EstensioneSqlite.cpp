// The SQLite loadable extension of the program's collation of codes (PLIMOR_NOCASE), so that
// SQLite's shell can check, compact, dump and restore a company file:
//
//     sqlite3 azienda.db
//     .load build/default/src/app/estensione-sqlite/plimor
//
// It registers the collation alone: the schema, its indexes and its views name no function of
// the program, and the built-in names the program's own connections take over (like, sum) stay
// SQLite's in the shell.
#include "platform/db/sqlite/CollazioneCodici.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int sqlite3_plimor_init(sqlite3* db, char** errore,
                                                                          const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    const int rc = db::interno::RegistraCollazione(db, db::interno::NomeCollazione);
    if (rc != SQLITE_OK && errore)
        *errore = sqlite3_mprintf("collazione %s non registrata: %s", db::interno::NomeCollazione, sqlite3_errstr(rc));
    return rc;
}
