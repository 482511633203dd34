/*
 * Runs the utility object's begin, commit and rollback, and follows each with the isolation
 * statement that suits the new state. The operation comes first, so its failure goes to the caller
 * before anything is sent. Operazioni packs the three routines for a transaction guard, and
 * EsitoDopoConferma uses such a guard to read, after an unanswered commit, what the server kept.
 */
#include "common/Transazioni.h"

#include "common/ConnessioneDitta.h"
#include "platform/db/public/AttesaServer.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

namespace Transazioni {
namespace {

const QString IsolamentoAperta = QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
const QString IsolamentoChiusa = QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");

// The routines' own utility object, kept for the run.
util::UtilGenerali& utilita()
{
    static util::UtilGenerali u;
    return u;
}

// An Empty level becomes a 16-bit zero; any other value goes through as it is.
vb::Variant livelloOZero(const vb::Variant& livello) { return livello.IsEmpty() ? vb::Variant(std::int16_t(0)) : livello; }

// Steps after the transaction operation: on SQL Server, the isolation statement.
void impostaIsolamento(const QString& istruzione, db::ConnessioneDb* connessione, bool condivisa, const QString& idDb)
{
    // The shared connection wins over a pointer passed along with it; `connessione` counts only
    // when `condivisa` is false.
    db::ConnessioneDb* c = condivisa ? &ConnessioneDitta::ggConnessioneDb() : connessione;
    if (!c)
        return;  // no connection to send it on
    // The same id serves as the prefix of the setting and as the database the statement is
    // addressed to, so both concern one database.
    const QString id = utilita().EVuoto(vb::Variant(idDb), 8) ? ConnessioneDitta::IdDb() : idDb;
    // Starts as true, so only a setting that was read and compared as different from True holds
    // the statement back.
    bool sqlServer = true;
    try {
        sqlServer = vb::Variant::compare(c->LeggiImpostazione(id + QStringLiteral(":DbTipoSql"), 12), vb::Variant(true)) == 0;
    } catch (const vb::ErroreVb&) {
        // A setting that cannot be read (or compared) sends the statement all the same.
    }
    if (!sqlServer)
        return;
    try {
        c->EseguiSql(id, istruzione, db::ConnessioneDb::PassThrough);
    } catch (const vb::ErroreVb&) {
        // Any number: an engine that knows no isolation statement refuses it, harmlessly.
    }
}

} // namespace

void IniziaTransazione(const vb::Variant& livello, bool flag, db::ConnessioneDb* connessione, bool connessioneCondivisa,
                       const QString& idDb)
{
    utilita().AvviaTransazione(livelloOZero(livello), flag);
    impostaIsolamento(IsolamentoAperta, connessione, connessioneCondivisa, idDb);
}

void ConfermaTransazione(const vb::Variant& livello, bool flag, db::ConnessioneDb* connessione, bool connessioneCondivisa,
                         const QString& idDb)
{
    // By the time the isolation statement goes out the commit has succeeded, so a refused
    // statement cannot make it look failed.
    utilita().ConsolidaTransazione(livelloOZero(livello), flag);
    impostaIsolamento(IsolamentoChiusa, connessione, connessioneCondivisa, idDb);
}

void AnnullaTransazione(const vb::Variant& livello, bool flag, db::ConnessioneDb* connessione, bool connessioneCondivisa,
                        const QString& idDb)
{
    utilita().RipristinaTransazione(livelloOZero(livello), flag);
    impostaIsolamento(IsolamentoChiusa, connessione, connessioneCondivisa, idDb);
}

db::GuardiaTransazione::Operazioni Operazioni(db::ConnessioneDb* connessione, bool connessioneCondivisa, const QString& idDb)
{
    // The lambdas copy their arguments: a temporary `idDb` may go away, but a connection passed by
    // pointer must outlive the guard that holds them. The empty braces are an Empty level, which
    // becomes 0.
    return {[=] { IniziaTransazione({}, true, connessione, connessioneCondivisa, idDb); },
            [=] { ConfermaTransazione({}, true, connessione, connessioneCondivisa, idDb); },
            [=] { AnnullaTransazione({}, true, connessione, connessioneCondivisa, idDb); }};
}

// The %1 stays in the returned text, for the wait to put the remaining time there; the two
// arguments are joined around it and should read as parts of an Italian sentence.
QString TestoVerificaEsito(const QString& registrato, const QString& daControllare)
{
    return QStringLiteral("Verifica in corso: il programma controlla se il server del database ha registrato ")
        + registrato
        + QStringLiteral(", la cui conferma è rimasta senza risposta.\n"
                         "Attende ancora al più %1.\n\n"
                         "Con \"Interrompi\" smette di attendere: ")
        + daControllare + QStringLiteral(" sarà da controllare quando il server sarà di nuovo raggiungibile.");
}

std::optional<bool> EsitoDopoConferma(const db::AttesaDichiarata& attesa,
                                      const db::GuardiaTransazione::Operazioni& operazioni,
                                      const std::function<bool()>& leggi)
{
    for (;;) {
        // Built anew in each round and outside the try, so it still exists while the error is
        // examined and is gone before the next round opens its own. Nothing confirms it here,
        // since the transaction only reads.
        db::GuardiaTransazione lettura{operazioni};
        try {
            lettura.Avvia();
            // True and false are both answers from the server; only an empty result means that the
            // outcome is unknown.
            return leggi();
        } catch (const vb::ErroreVb& e) {
            // Only a lock still held is worth another round, and only while the wait lasts;
            // another database error ends the search at once. The loop has no pause of its own, so
            // a round takes as long as the start and the read take.
            if (e.numero() != db::errore::Bloccato || attesa.Finita())
                return std::nullopt;
        }
    }
}

} // namespace Transazioni
