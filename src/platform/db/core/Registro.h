#pragma once

#include "platform/db/core/ScrittureProprie.h"
#include "platform/db/core/SessioneMotore.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

// The workspace: the open databases by id, the open recordsets by handle and the
// transaction depth. One per process, used on the user-interface thread only.
namespace db::interno {

class Recordset;
class ConteggioSottofondo;
struct StrutturaRecordset;

class DatabaseAperto {
public:
    // Takes the engine's session.
    DatabaseAperto(QString id, std::unique_ptr<SessioneMotore> sessione);
    ~DatabaseAperto();

    const QString id;
    const QString percorso;  // the file, or "database@server:port"
    long recordsAffected = 0;
    bool inTransazione = false;
    int livelloIngresso = 0;  // workspace depth when this database joined the transaction
    quint64 transazioniScrittura = 0;  // write transactions begun on the file, counted

    // No transaction of the engine is open (autocommit), or the server connection is lost.
    bool autocommit() const;
    // A statement would go out on the session open now, with no new connection (always on a
    // file); a session the server closed is noticed without waiting.
    bool sessioneAperta() const;
    // The server session is lost and the next statement would try a new one now.
    bool riapribileOra() const;
    // "?n" on the file, "$n" on the server: parameter n (1-based) of a statement.
    QString segnaposto(int n) const;
    SessioneMotore& motore() const { return *motore_; }
    // Runs a statement with no result (BEGIN, COMMIT ...).
    void esegui(const char* sql, const QString& sorgente);
    // The table's definition, read once (and again after a change of schema); nullptr
    // when there is no such table.
    const InfoTabella* tabella(const QString& nome);
    QStringList nomiTabelle();
    void schemaCambiato();
    // The layout of a query's recordsets (key: updatable flag and text), nullptr when not kept.
    std::shared_ptr<StrutturaRecordset> struttura(const QString& chiave) const;
    void conservaStruttura(const QString& chiave, std::shared_ptr<StrutturaRecordset> struttura);
    void verificaSchema();  // drops the definitions when another connection changed them
    int versioneSchema() const { return versioneSchema_; }  // as verificaSchema last read it
    // The counting thread of lists, with its own connection to this database (started at the first count).
    ConteggioSottofondo& conteggio();

private:
    const std::unique_ptr<SessioneMotore> motore_;
    QHash<QString, std::shared_ptr<InfoTabella>> tabelle_;  // by lower-case name
    QHash<QString, std::shared_ptr<StrutturaRecordset>> strutture_;
    int versioneSchema_ = -1;
    quint64 schemaLettoInTransazione_ = 0;  // the write transaction in which it was read last
    std::unique_ptr<ConteggioSottofondo> conteggio_;  // first to go: its thread stops before the rest
};

class Registro {
public:
    // Inline: asked for each field of each row written.
    static Registro& istanza()
    {
        static Registro r;
        return r;
    }

    // Takes an engine's session of a database just opened: its id.
    QString aggiungi(std::unique_ptr<SessioneMotore> sessione);
    void chiudi(const QString& id);
    void chiudiTutti();
    DatabaseAperto& database(const QString& id);  // raises 3420
    DatabaseAperto* trova(const QString& id);

    // Called before every write: joins the database to the open transaction.
    void primaDiScrivere(DatabaseAperto& db);

    // These and a write inside a transaction raise 3260 and change nothing while this thread
    // waits for a server's answer (AttesaInCorso): the transaction is the waiting statement's.
    void avvia();
    void consolida();
    void ripristina();
    int livello() const { return livello_; }
    // The transaction open now, by a number of its own (0 when none): a new one at each first level.
    quint64 transazione() const { return livello_ > 0 ? transazione_ : 0; }
    // The guards open now (db::GuardiaTransazione), each by the transaction it joined. While one
    // outlives its transaction (an inner level rolled it back), every write raises
    // errore::TransazioneFinita: nothing of its operation runs outside a transaction.
    void apriGuardia(quint64 transazione) { guardie_.push_back(transazione); }
    void chiudiGuardia(quint64 transazione);
    // The transaction, which a guard open now joined, was committed whole (by a level that was not
    // a guard: a routine that closes the level it did not open).
    bool consolidata(quint64 transazione) const;

    QString nuovoHandle();
    std::shared_ptr<Recordset> recordset(const QString& h);  // raises 3420
    std::shared_ptr<Recordset> trovaRecordset(const QString& h);
    void registra(const QString& h, std::shared_ptr<Recordset> rs);
    void chiudiRecordset(const QString& h);
    // The listeners of a new session that replaced a lost one (db::AllaNuovaConnessione), the
    // layer's own first; told in the order they began.
    void ascoltaNuoveConnessioni(std::function<void(const QString&)> f);
    void annunciaNuovaConnessione(const QString& idDb);
    // This process's own row writes (db::AscoltaScrittureProprie): a recordset tells each row it
    // wrote of a table someone listens to (`ascoltata`); it is held while the transaction is open
    // and told to the listeners by the outermost commit, dropped by a rollback or the database's close.
    quint64 ascoltaScritture(const QString& tabella, std::function<void(const RigaScritta&)> f);
    void togliAscoltoScritture(quint64 numero);
    bool ascoltata(const QString& tabella) const;
    void scritta(RigaScritta riga);

    int attesaBlocco = 5000;
    quint64 connessioniPerse = 0;  // lost-connection errors raised (ConnessioneDb::ConnessioniPerse)

private:
    Registro();
    ~Registro();
    std::map<QString, std::unique_ptr<DatabaseAperto>> databases_;
    // The database found last: a recordset asks for its own at each row it writes.
    QString ultimoIdDb_;
    DatabaseAperto* ultimoDb_ = nullptr;
    QHash<QString, std::shared_ptr<Recordset>> recordsets_;
    void dimenticaUltimo();
    QString ultimoHandle_;                 // the recordset found last, kept while open
    std::shared_ptr<Recordset> ultimo_;
    int livello_ = 0;
    quint64 transazione_ = 0;
    std::vector<quint64> guardie_;
    std::vector<quint64> consolidate_;  // committed transactions that an open guard joined
    quint64 prossimoId_ = 1;
    quint64 prossimoHandle_ = 1;
    std::vector<std::function<void(const QString&)>> ascoltatori_;
    struct AscoltoScritture {
        quint64 numero;
        QString tabella;  // lower-case
        std::function<void(const RigaScritta&)> f;
    };
    std::vector<AscoltoScritture> ascoltiScritture_;
    quint64 prossimoAscolto_ = 1;
    QVector<RigaScritta> scritteInTransazione_;
    void annunciaScritte();
    // The database's lists show again the rows they could not read.
    void sessioneRiaperta(const QString& idDb);
};

} // namespace db::interno
