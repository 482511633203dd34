#pragma once

#include "platform/db/public/Transazione.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace db {
class AttesaDichiarata;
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

// The three routines above, with these arguments, as the operations of the one transaction guard
// (db::GuardiaTransazione, platform/db/public/Transazione.h): every business operation's writes
// go under one (a posting, a reversal, the move of a registration into the journal, the due dates,
// a load, a print's marks), as `db::GuardiaTransazione transazione{Transazioni::Operazioni()};`.
db::GuardiaTransazione::Operazioni Operazioni(db::ConnessioneDb* connessione = nullptr, bool connessioneCondivisa = true,
                                              const QString& idDb = {});

// How long, at most, the outcome of a COMMIT whose answer was lost is waited for; the user may stop
// the wait before.
constexpr std::chrono::seconds AttesaEsitoMassima{60};

// The text of that wait (db::AttesaDichiarata, the seconds left in it): `registrato` is what the
// server may have kept ("il caricamento del documento"), `daControllare` what the user checks
// once the server answers again when the wait ends without an outcome ("il documento").
QString TestoVerificaEsito(const QString& registrato, const QString& daControllare);

// After a COMMIT whose answer was lost (a load, a posting): what the server kept, read in a new
// session under `operazioni` by `leggi`, which first takes the lock the lost transaction held; read
// again while that lock is still held (3260, a server that hangs) until the declared wait `attesa`
// ends. Nothing when the server cannot tell (3151 first of all, or the wait over).
std::optional<bool> EsitoDopoConferma(const db::AttesaDichiarata& attesa,
                                      const db::GuardiaTransazione::Operazioni& operazioni,
                                      const std::function<bool()>& leggi);

} // namespace Transazioni
