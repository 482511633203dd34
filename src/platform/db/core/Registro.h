#pragma once

#include "platform/db/core/TipiColonna.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The workspace: the open databases by id, the open recordsets by handle and the
// transaction depth. One per process, used on the user-interface thread only.
namespace db::interno {

class Recordset;
class ConnessionePg;
class ConteggioSottofondo;
struct StrutturaRecordset;

struct InfoColonnaTabella {
    QString nome;
    TipoColonna tipo;
    bool haPredefinito = false;
};

struct InfoTabella {
    QString nome;  // as stored
    QVector<InfoColonnaTabella> colonne;
    QStringList chiave;      // primary key columns in key order
    bool autoNumero = false; // the key is one INTEGER column numbered by the engine
    bool haPredefiniti = false;
    int indice(const QString& colonna) const;
};

// [[noreturn]] raise of the engine's last error on `h` as the DAO number callers test.
[[noreturn]] void SollevaSqlite(sqlite3* h, int rc, const QString& sorgente);

// A prepared statement borrowed from a database's cache: reset and unbound on release.
class Istruzione {
public:
    Istruzione(sqlite3_stmt* st, bool inCache) : st_(st), inCache_(inCache) {}
    Istruzione(Istruzione&& o) noexcept : st_(o.st_), inCache_(o.inCache_), testi_(std::move(o.testi_))
    {
        o.st_ = nullptr;
    }
    Istruzione(const Istruzione&) = delete;
    Istruzione& operator=(const Istruzione&) = delete;
    Istruzione& operator=(Istruzione&&) = delete;
    ~Istruzione();
    sqlite3_stmt* get() const { return st_; }
    // The texts bound through Lega(Istruzione&...): they live until the bindings are cleared.
    TestiLegati* testi() { return &testi_; }

private:
    sqlite3_stmt* st_;
    bool inCache_;
    TestiLegati testi_;  // freed after the destructor's body has cleared the bindings
};

inline void Lega(Istruzione& st, int p, const vb::Variant& valore) { Lega(st.get(), p, valore, st.testi()); }

class DatabaseAperto {
public:
    // Takes the file connection `h` (closed with it) and reserves the file to the engine.
    DatabaseAperto(QString id, QString percorso, sqlite3* h);
    DatabaseAperto(QString id, std::unique_ptr<ConnessionePg> server);
    ~DatabaseAperto();

    const QString id;
    const QString percorso;  // the file, or "database@server:port"
    sqlite3* const h;  // the file database; null on the server backend
    const std::unique_ptr<ConnessionePg> pg;  // the server backend; null on a file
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

    // Prepares one statement (the file database only); raises 3142 when the text holds more than one.
    Istruzione prepara(const QString& sql, bool inCache = true);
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
    // Until a step, a prepared statement keeps the columns of the schema it was prepared on
    // ("SELECT *"): the cache is emptied when another connection changes the schema.
    void liberaCache();
    QHash<QString, sqlite3_stmt*> cache_;
    QHash<QString, std::shared_ptr<InfoTabella>> tabelle_;  // by lower-case name
    QHash<QString, std::shared_ptr<StrutturaRecordset>> strutture_;
    int versioneSchema_ = -1;
    quint64 schemaLettoInTransazione_ = 0;  // the write transaction in which it was read last
    std::unique_ptr<ConteggioSottofondo> conteggio_;  // first to go: its thread stops before the rest
};

class Registro {
public:
    static Registro& istanza();

    QString apri(const QString& percorso);
    // A server database ("ODBC;..." or a service name) with the login the program set.
    QString apriServer(const QString& nome, const QString& utente, const QString& password);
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

    QString nuovoHandle();
    std::shared_ptr<Recordset> recordset(const QString& h);  // raises 3420
    std::shared_ptr<Recordset> trovaRecordset(const QString& h);
    void registra(const QString& h, std::shared_ptr<Recordset> rs);
    void chiudiRecordset(const QString& h);
    // The listeners of a new session that replaced a lost one (db::AllaNuovaConnessione), the
    // layer's own first; told in the order they began.
    void ascoltaNuoveConnessioni(std::function<void(const QString&)> f);
    void annunciaNuovaConnessione(const QString& idDb);

    int attesaBlocco = 5000;
    quint64 connessioniPerse = 0;  // lost-connection errors raised (ConnessioneDb::ConnessioniPerse)

private:
    Registro();
    ~Registro();
    std::map<QString, std::unique_ptr<DatabaseAperto>> databases_;
    QHash<QString, std::shared_ptr<Recordset>> recordsets_;
    void dimenticaUltimo();
    QString ultimoHandle_;                 // the recordset found last, kept while open
    std::shared_ptr<Recordset> ultimo_;
    int livello_ = 0;
    quint64 prossimoId_ = 1;
    quint64 prossimoHandle_ = 1;
    std::vector<std::function<void(const QString&)>> ascoltatori_;
    // The database's lists show again the rows they could not read.
    void sessioneRiaperta(const QString& idDb);
};

} // namespace db::interno
