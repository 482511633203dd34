#pragma once

#include "platform/vb/ErroreVb.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <optional>

namespace db {
class ConnessioneDb;
}

// Begin, commit and roll back of the multi-table writes of the program. Each routine runs
// the utility object's transaction operation (which nests; only the outermost commit
// commits, a rollback undoes everything) and, on an SQL Server database (the connection
// setting <database id>:DbTipoSql is True), then sets the connection's isolation level:
// READ UNCOMMITTED while a transaction is open, READ COMMITTED after it ends.
//
// Arguments, as every caller passes them: level 0 (nothing = 0), flag True, no connection,
// shared connection True (ggConnessioneDb), empty id (the company database IdDb). A failure
// of the transaction operation reaches the caller and nothing is sent; failures of the
// isolation statement are ignored.
namespace Transazioni {

void IniziaTransazione(const vb::Variant& livello = {}, bool flag = true, db::ConnessioneDb* connessione = nullptr,
                       bool connessioneCondivisa = true, const QString& idDb = {});
void ConfermaTransazione(const vb::Variant& livello = {}, bool flag = true, db::ConnessioneDb* connessione = nullptr,
                         bool connessioneCondivisa = true, const QString& idDb = {});
void AnnullaTransazione(const vb::Variant& livello = {}, bool flag = true, db::ConnessioneDb* connessione = nullptr,
                        bool connessioneCondivisa = true, const QString& idDb = {});

// One level of the transaction, held by a scope through the three routines above: rolled back when
// the scope ends without Consolida. Every business operation's writes go under one (a posting, a
// reversal, the move of a registration into the journal, the due dates). A guard opened while a
// transaction is open is a nested level: its Consolida closes that level only, the outermost one
// commits; its rollback, as every rollback, takes the whole transaction back.
//
// The error a caller hears is always the one that stopped its work: a Consolida that fails rolls
// the transaction back, quietly, and raises the commit's own error (a lost answer to the COMMIT
// stays db::errore::ConsolidaSenzaRisposta); a rollback raises nothing.
class Guardia {
public:
    // Nothing is open until Avvia. The connection arguments are those of the three routines.
    explicit Guardia(db::ConnessioneDb* connessione = nullptr, bool connessioneCondivisa = true,
                     const QString& idDb = {});
    ~Guardia();
    Guardia(const Guardia&) = delete;
    Guardia& operator=(const Guardia&) = delete;

    // Opens the level. Raises what IniziaTransazione raises (3260 inside a wait for the server):
    // nothing is open then.
    void Avvia();
    // Closes the level; nothing when none is open. On failure the transaction is rolled back and
    // the commit's error raised.
    void Consolida();
    // Rolls the transaction back when this level is open. Raises nothing: a rollback that fails
    // leaves the program no transaction either (the layer has closed every level; a server that
    // cannot roll back has lost the session, and the transaction with it). Its error is answered
    // for a caller that reports it.
    std::optional<vb::ErroreVb> Annulla();
    bool Aperta() const { return aperta_; }

private:
    db::ConnessioneDb* connessione_;
    bool condivisa_;
    QString idDb_;
    bool aperta_ = false;
};

} // namespace Transazioni
