#pragma once

#include "platform/db/core/TipiColonna.h"
#include "platform/db/server/AttesaRisposta.h"
#include "platform/vb/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct pg_conn;
struct pg_result;

// The server backend: one libpq connection of an open database, its catalogue read on
// demand and the server's errors raised as the DAO numbers callers test.
namespace db::interno {

struct InfoTabella;
class ConnessioneConteggio;
struct ParametriPg;

// True when `nome` names a server database rather than a file: an "ODBC;" connect
// string, a data source name (no "." at all) or a file DSN ("name.dsn").
bool NomeServer(const QString& nome);

// The key of pg_advisory_xact_lock for a lock name: the first 8 bytes of the SHA-256 of
// the upper-cased UTF-8 name, big-endian. Stable across processes, machines and Qt
// versions (qHash is not).
qint64 ChiaveBlocco(const QString& nome);

// The libpq parameters of a connection to `nome` ("ODBC;..." with DSN/FILEDSN, SERVER, PORT,
// DATABASE, UID, PWD, SSLMODE; or a service name), `visibile` naming the database in messages.
// Towards a server that is not local (neither a Unix socket nor loopback: host and hostaddr
// of the connect string, the service file or PGHOST/PGHOSTADDR/PGSERVICE) TLS with the
// server's certificate checked is required (sslmode=verify-full), unless the connect string
// or the service file sets sslmode itself.
struct ParametriPg {
    QVector<std::pair<QByteArray, QByteArray>> valori;
    QString visibile;
    QByteArray valore(const char* chiave) const;
    void imposta(const char* chiave, const QByteArray& valore);  // replaces the key's value, or adds it
};
ParametriPg ParametriConnessione(const QString& nome, const QString& uid, const QString& pwd, int attesaBlocco);

// True when every address a connection would use is on this machine: each host of the list
// (comma-separated, paired with the hostaddr list as libpq pairs them) is a Unix socket, the
// default socket, "localhost" or a loopback address, and each non-empty hostaddr is loopback.
bool IndirizziLocali(const QString& host, const QString& hostaddr);

// The reasons a session is refused, as the refusal lists them: the first three and how many more,
// or all four when one alone would be left.
QString ElencoMotiviRifiuto(const QStringList& motivi);

// The clock of the pauses between attempts to replace a lost session: steady milliseconds, read
// by every thread. AvanzaOrologioRiapertura moves it forward for the whole process: a test that
// started its server again lets the next statement try it at once.
qint64 OrologioRiapertura();
void AvanzaOrologioRiapertura(qint64 millisecondi);

// The counting connection of a server database, opened with the window's connection's parameters:
// it never shows a wait, and gives up a silent server on its own (see Postgres.cpp).
std::unique_ptr<ConnessioneConteggio> ConnessioneConteggioServer(const ParametriPg& parametri,
                                                                 const std::atomic_bool& fermata);

class ConnessionePg {
public:
    struct Colonna {
        QString nome;
        QString tabella;  // as stored; empty when computed
        QString origine;
        TipoColonna tipo;
        unsigned tipoServer = 0;  // the server's type of the value
        // Read as the server's text of the value, exactly as stored: a value bound back as a
        // parameter then compares equal to it (a keyset's sort values).
        bool testo = false;
    };
    struct Risultato {
        QVector<Colonna> colonne;  // when esegui was not given them
        QVector<QVector<vb::Variant>> righe;
        long modificate = 0;
    };

    // Connects for `nome` ("ODBC;..." or a service name). `uid`/`pwd` are the login the
    // program set for data source names; empty leaves it to the service and password
    // files. `attesaBlocco` becomes the session's lock_timeout. Raises 3151 (server or
    // service not reachable) and 3059 (login refused), in Italian: libpq's own text goes to
    // the log. The connection waits for the server's answers as `limite` says, the session
    // that replaces a lost one too.
    static std::unique_ptr<ConnessionePg> apri(const QString& nome, const QString& uid, const QString& pwd,
                                               int attesaBlocco);
    static std::unique_ptr<ConnessionePg> apri(const ParametriPg& parametri, const LimiteAttesa& limite = {});
    // What this connection was opened with, for another connection to the same database
    // (the password stays in memory, as in the connection itself).
    ParametriPg parametri() const;
    ~ConnessionePg();
    ConnessionePg(const ConnessionePg&) = delete;
    ConnessionePg& operator=(const ConnessionePg&) = delete;

    // "database@server" for Database::Name (never the password).
    QString descrizione() const;

    // Columns of a query without running it (3146 family errors as esegui).
    QVector<Colonna> descrivi(const QString& sql, const QString& sorgente);
    // Runs one statement with $1... parameters. `colonne`, when given, types the values
    // read; otherwise computed typing applies. Inside a transaction the statement runs in
    // a savepoint of its own, so a failure leaves the transaction usable.
    Risultato esegui(const QString& sql, const QVector<vb::Variant>& parametri, const QString& sorgente,
                     const QVector<Colonna>* colonne = nullptr);
    // BEGIN, COMMIT, SAVEPOINT ...: no savepoint around it.
    void comando(const QString& sql, const QString& sorgente);

    bool inTransazione() const;  // the server holds an open transaction
    // The session was found ended by the server (restart, shutdown, network) and no new one
    // has been opened since.
    bool persa() const { return persa_; }

    // What the owner decides and hears about its sessions. A lost session raises 3151 with
    // DescrizioneConnessionePersa on every call until a new one is opened, at the start of the
    // next call that `riapribile` allows (always when it is empty): no transaction of the owner
    // is open, so nothing written in the old session can be taken for kept. The new session gets
    // the settings of the connection parameters (lock_timeout, search_path ...); the prepared
    // statements and the catalogue read on the old one are dropped, then `riaperta` runs. A
    // new session that cannot be opened raises 3151 as the lost one. `persa` runs each time
    // the lost-connection error is raised.
    // An attempt waits for the server at most AttesaRiapertura seconds, and after one that failed
    // the calls of the next PausaMinima ms (doubled after each further failure, up to PausaMassima)
    // raise 3151 at once without trying: a server that accepts and never answers holds the
    // caller's thread once a pause, a socket gone is not tried thousands of times a minute.
    struct Sessione {
        std::function<bool()> riapribile;
        std::function<void()> persa;
        std::function<void()> riaperta;
        // A one-value statement on another connection of the owner's (SessioneMotore::Ascolto::aParte):
        // whether a statement that waits waits for another session's lock (LimiteAttesa::sonda).
        std::function<void(QString, QVector<vb::Variant>, std::shared_ptr<const std::atomic_bool>,
                           std::function<void(std::optional<long>)>)>
            aParte;
    };
    void impostaSessione(Sessione s) { sessione_ = std::move(s); }
    static constexpr int AttesaRiapertura = 2;  // seconds: libpq's least connect_timeout
    static constexpr qint64 PausaMinima = 2000;
    static constexpr qint64 PausaMassima = 16000;
    // False once the session is known lost: one the server closed while nothing was asked of it
    // is noticed here, without waiting, and marked lost.
    bool sessioneAperta();
    // The session is lost and the next call would try to replace it now.
    bool riapribileOra() const;
    // Marks the session lost and raises 3151 with DescrizioneConnessionePersa, naming this
    // connection's database (ErroreVb::database); `testoMotore` (libpq's, the server's) goes to
    // the log. Under a read (Lettura) outside the owner's transaction the description is
    // DescrizioneLetturaPersa: nothing was being saved. Once a write (Scrittura) outside a
    // transaction has gone out, it is errore::ConsolidaSenzaRisposta: the statement is its own
    // COMMIT, which the server may carry out whatever becomes of its answer.
    [[noreturn]] void sollevaPersa(const QString& testoMotore, const QString& sorgente);
    // The calls made while one lives only read.
    class Lettura {
    public:
        explicit Lettura(ConnessionePg& c) : c_(c), prima_(std::exchange(c.lettura_, true)) {}
        ~Lettura() { c_.lettura_ = prima_; }
        Lettura(const Lettura&) = delete;
        Lettura& operator=(const Lettura&) = delete;

    private:
        ConnessionePg& c_;
        bool prima_;
    };
    // The calls made while one lives write (an INSERT, UPDATE, DELETE of the owner's).
    class Scrittura {
    public:
        explicit Scrittura(ConnessionePg& c) : c_(c), prima_(std::exchange(c.scrittura_, true)) {}
        ~Scrittura() { c_.scrittura_ = prima_; }
        Scrittura(const Scrittura&) = delete;
        Scrittura& operator=(const Scrittura&) = delete;

    private:
        ConnessionePg& c_;
        bool prima_;
    };

    std::shared_ptr<InfoTabella> tabella(const QString& nome);
    QStringList nomiTabelle();
    void schemaCambiato();
    // Called when a statement finds a table changed by another process (the owner's layouts
    // are stale too); the statement is then run once more.
    void alCambioSchema(std::function<void()> f) { alCambioSchema_ = std::move(f); }

    // The named transaction lock (see ChiaveBlocco); the transaction must be open.
    void bloccaRisorsa(const QString& nome, const QString& sorgente);

    // The mark of this session (ConnessioneDb::ContrassegnoSessione): "PG <a> <b>", the two keys of
    // the session-level advisory lock that the session takes when first asked and holds while it
    // lives. A session that replaces a lost one takes a mark of its own.
    QString contrassegno(const QString& sorgente);
    // True when `contrassegno` is another session's mark and no session holds its lock any longer
    // (ConnessioneDb::SessioneFinita).
    bool sessioneFinita(const QString& contrassegno, const QString& sorgente);

private:
    ConnessionePg(pg_conn* c, QString descrizione, ParametriPg parametri, const LimiteAttesa& limite);
    struct ColonneTabella {
        QString tabella;
        QHash<int, std::pair<QString, TipoColonna>> perNumero;
    };
    const ColonneTabella& colonneTabella(unsigned oid, const QString& sorgente);
    // `propriaConferma`: the statement commits by itself (a write outside a transaction); while
    // its answer is waited for, the wait is a COMMIT's (ConfermaInCorso), and once it has gone out
    // confermaInviata_ says so.
    pg_result* invia(const QString& sql, const QVector<vb::Variant>& parametri, bool propriaConferma = false);
    // The name of the prepared statement of `testo` (empty: not cached); `nuova` when it
    // must be prepared first.
    QByteArray preparata(const QByteArray& testo, bool parametrica, bool& nuova);
    // The statement in a savepoint of its own, rolled back to when it fails.
    pg_result* inviaInSavepoint(const QString& sql, const QVector<vb::Variant>& parametri);
    [[noreturn]] void solleva(pg_result* r, const QString& sorgente);
    static bool pianoSuperato(const pg_result* r);
    // Before each call: a session the server ended is noticed before anything is sent, and a
    // lost one replaced when the owner allows it (see Sessione). A call made while this thread
    // waits for the server's answer to another (code run by the program's AttesaServer) is
    // refused with 3260: the session is busy with that statement.
    void controllaAperta(const QString& sorgente);
    // True when the server has closed the session: what it sent while nothing was asked of it
    // (its last word, then the end of the connection) is read without waiting.
    bool chiusaDalServer();
    void riapri(const QString& sorgente);

    pg_conn* c_;
    QString descrizione_;
    ParametriPg parametriApertura_;
    LimiteAttesa limite_;
    SondaBlocco sonda_;  // limite_'s: the server's word on what holds this session's statement up
    Sessione sessione_;
    bool persa_ = false;
    bool lettura_ = false;  // see Lettura
    bool scrittura_ = false;  // see Scrittura
    bool confermaInviata_ = false;  // the write esegui runs commits by itself, and has gone out
    qint64 pausa_ = 0;              // after the last failed attempt to replace the session
    qint64 prossimoTentativo_ = 0;  // OrologioRiapertura() before which none is made
    QHash<unsigned, ColonneTabella> perOid_;
    QHash<QByteArray, QByteArray> preparate_;  // prepared statement by text
    quint64 prossimaPreparata_ = 0;
    std::function<void()> alCambioSchema_;
    QString contrassegno_;  // of this session; empty until asked
};

} // namespace db::interno
