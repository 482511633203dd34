#pragma once

#include "platform/vb/ErroreVb.h"

#include <functional>
#include <optional>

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

// The one guard of a level of the transaction: every operation that writes (a card's save or
// delete, a load, a posting, a print's marks, the demo's rows) begins and ends its transaction
// through one, and it ends what it began on every road:
// - a refused or unanswered COMMIT (errore::ConsolidaSenzaRisposta) rolls the transaction back, or
//   drops what a lost session took with it, then raises the commit's own error: no level stays
//   open, so a lost server session is replaced at the next statement and the next save commits;
// - any exception (of any type) that leaves the scope before Consolida rolls it back;
// - a guard whose transaction another level ended (an inner guard's rollback or failed commit, a
//   rollback of the workspace) raises errore::TransazioneFinita (3034) at its next write (from any
//   code, while it lives) and at its Consolida: nothing of its operation runs outside a
//   transaction, and no commit says "saved" of what the rollback took. (A routine that committed
//   the whole transaction under it, closing a level it did not open, leaves its Consolida quiet:
//   what it wrote is kept; its writes after that raise all the same.)
// Nested guards share the transaction: an inner Consolida closes its level (RELEASE), the
// outermost commits; any rollback takes the whole transaction back.
class GuardiaTransazione {
public:
    // What opens, commits and rolls back a level: the workspace's own (Transazione) unless given;
    // the program's routines add a step of their own after each (common/Transazioni.h).
    struct Operazioni {
        std::function<void()> avvia;
        std::function<void()> consolida;
        std::function<void()> ripristina;
    };

    // Nothing is open until Avvia.
    GuardiaTransazione();
    explicit GuardiaTransazione(Operazioni operazioni);
    ~GuardiaTransazione();  // rolls back an open level, quietly
    GuardiaTransazione(const GuardiaTransazione&) = delete;
    GuardiaTransazione& operator=(const GuardiaTransazione&) = delete;

    // Opens the level. Raises what Transazione::Avvia raises (3260 inside a wait for the
    // server): nothing is open then.
    void Avvia();
    // Closes the level; nothing when none is open. Raises 3034 when its transaction was rolled
    // back meanwhile; on any failure of the commit, the transaction is rolled back (level 0) and the
    // commit's error raised.
    void Consolida();
    // Rolls the transaction back while this level holds it; nothing when the level is closed or its
    // transaction ended already. Raises nothing: a rollback that fails leaves no transaction either
    // (the workspace has closed every level; a server that cannot roll back has lost the session,
    // and the transaction with it). Its error is answered for a caller that reports it.
    std::optional<vb::ErroreVb> Annulla();
    // The level is open (Avvia done, neither Consolida nor Annulla since).
    bool Aperta() const { return aperta_; }

private:
    void chiudi();
    bool viva() const;  // its transaction is the one open, at its level or deeper

    Operazioni operazioni_;
    bool aperta_ = false;
    int livello_ = 0;
    unsigned long long transazione_ = 0;
};

} // namespace db
