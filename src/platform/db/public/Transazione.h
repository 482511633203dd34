#pragma once

namespace db {

// The transaction of the workspace: one for every database opened through this layer, so
// the statements of ConnessioneDb::EseguiSql and the edits of AccessoDati recordsets are
// committed or rolled back together.
//
// Levels nest with a depth counter. The first Avvia opens the transaction (BEGIN, sent to
// each database just before its first write, so a transaction that only reads locks
// nothing); a nested Avvia adds a level (SAVEPOINT). Consolida closes one level: only the
// outermost one commits. Ripristina rolls back the whole transaction, whatever the depth,
// and leaves no level open. Consolida and Ripristina with no level open do nothing.
//
// Errors raised (vb::ErroreVb): 3260 when the database stays locked by another
// connection past the wait, or, with nothing changed, when called from code that runs while a
// statement waits for a server that does not answer (see AttesaServer.h); 3000 for any other
// failure of the engine; 3151 when a server's connection is lost, and from the outermost Consolida
// whose COMMIT went out before its answer was lost, errore::ConsolidaSenzaRisposta (ErroriDb.h):
// committed whole or not at all, unknown which. A commit that fails leaves the transaction open
// (the caller may retry or roll back).
class Transazione {
public:
    static void Avvia();
    static void Consolida();
    static void Ripristina();
    // Levels open now (0 = no transaction).
    static int Livello();
};

} // namespace db
