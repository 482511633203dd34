#pragma once

#include <QHash>
#include <QProcess>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace db {
class ConnessioneDb;
}

namespace testkit {

class CartellaTemp;

// A throw-away PostgreSQL server in a temporary folder, reachable only through its own
// Unix socket there (no TCP port unless asked: ascoltaSuLoopback), stopped and removed with the
// object. Its databases sort
// text as an Italian installation does (ICU, it-IT) where a column names no collation. As root the
// server runs as the "postgres" user (it refuses to run as root). The collation and the
// functions of schema/postgresql.sql are put in template1, so every database created
// afterwards has them.
class ServerPostgres {
public:
    ServerPostgres();
    // A server already running (scripts/pg-temp) whose socket is in `cartellaSocket`.
    explicit ServerPostgres(const QString& cartellaSocket);
    ~ServerPostgres();
    ServerPostgres(const ServerPostgres&) = delete;
    ServerPostgres& operator=(const ServerPostgres&) = delete;

    // Listening on 127.0.0.1 as well, on a free port that also names the socket, for what only a
    // TCP session has (its keepalives). Loopback only. Before avvia().
    void ascoltaSuLoopback() { loopback_ = true; }

    // Empty once the server answers; otherwise why it could not start.
    QString avvia();
    // A server started here stopped as an administrator stops it ("fast": sessions ended with a
    // last message; `immediato`: the processes quit at once), then started again with the same
    // data. Empty once done; otherwise why not. Once started again, the next statement of a
    // connection that lost its session tries it at once: the pause after failed attempts is over.
    QString ferma(bool immediato = false);
    QString riavvia();
    // The processes of a server started here, its main process first; empty otherwise.
    QList<qint64> processi() const;

    // Runs psql on a database with the arguments after the connection ones; false on any
    // error, with psql's output in `uscita`. Its session searches the tables' schema, then the
    // program's objects' one, as schema/postgresql.sql leaves it.
    bool psql(const QString& database, const QStringList& argomenti, QString* uscita = nullptr) const;
    // The program and connection arguments of psql on a database, for a session the test runs beside
    // its own (QProcess).
    QStringList comandoPsql(const QString& database) const;
    // psql started in `altra` on a database, inside a transaction it opened and ran `istruzioni` in
    // (what holds a lock while the test acts); the test writes its end (COMMIT, ROLLBACK) and waits
    // for the process. "" once the statements ran, else what went wrong with psql's output.
    QString transazioneAperta(QProcess& altra, const QString& database, const QByteArray& istruzioni) const;

    // The layer's name of a database of this server: an "ODBC;" connect string.
    QString connessione(const QString& database) const;
    // The same over TCP, to 127.0.0.1: for a server that listens there (ascoltaSuLoopback).
    QString connessioneTcp(const QString& database) const;
    QString cartellaSocket() const { return socket_; }
    static constexpr int Porta = 5432;  // names the socket file only, unless listening on loopback
    int porta() const { return porta_; }
    static QString utente() { return QStringLiteral("plimor"); }
    // A role of the servers started here that logs in only with this password.
    static const QByteArray UtenteConPassword;
    static const QString PasswordDiProva;

    // The template databases made from lists of scripts (see NuovoDatabase).
    QHash<QString, QString> modelli;

private:
    QString dati() const;
    QStringList comeServer(const QString& programma, const QStringList& argomenti) const;

    std::unique_ptr<QTemporaryDir> dir_;  // of the server started here
    QString socket_;
    QString bin_;
    QString psql_;
    bool comeRoot_ = false;
    bool avviato_ = false;
    bool loopback_ = false;
    int porta_ = Porta;
};

// Processes stopped (SIGSTOP) as a server that hangs is, from construction until riprendi() or
// the end of the object: they always go on (SIGCONT), a failing test's too. Each is stopped once
// the constructor returns.
class ProcessiSospesi {
public:
    explicit ProcessiSospesi(QList<qint64> pid);
    ~ProcessiSospesi() { riprendi(); }
    ProcessiSospesi(const ProcessiSospesi&) = delete;
    ProcessiSospesi& operator=(const ProcessiSospesi&) = delete;
    void riprendi();
    // Why they could not all be stopped; empty once they are.
    const QString& errore() const { return errore_; }

private:
    QList<qint64> pid_;
    QString errore_;
};

// A role of another user on a test server, with the right to create objects in public, as every
// role had before PostgreSQL 15 and keeps on a database upgraded since. What it plants records
// each call in public.chiamate, which every role may write.
class RuoloEstraneo {
public:
    // A new role on `server` for the database of the connect string `connessione`; a failure
    // fails the test.
    RuoloEstraneo(const ServerPostgres& server, const QString& connessione);
    // Runs `comandi` in the database as this role: true when they all ran, psql's words in `uscita`.
    bool esegui(const QString& comandi, QString* uscita = nullptr) const;
    // "=" for two varchar and for two text, LIKE for two text, in public: the ones the server
    // would choose over its own if public were searched. A failure fails the test.
    void piantaUguaglianze() const;
    // The calls of what it planted so far.
    long chiamate() const;

    const QString nome;
    const QString database;

private:
    const ServerPostgres& server_;
};

// The engine of the databases that tests create: PostgreSQL when PLIMOR_TEST_MOTORE is
// "pg" (the *_pg tests and `make test-pg`), else SQLite.
bool SuPostgres();

// Why the engine of the tests cannot be used (PostgreSQL not installed, not startable),
// nothing when it can. The caller fails with the reason when PostgresObbligatorio(),
// else skips.
std::optional<QString> MotoreNonDisponibile();
// Under CI=true and `make test-pg` (PLIMOR_TEST_PG_OBBLIGATORIO=1) a missing server is a failure.
bool PostgresObbligatorio();

// The server of this test process: the one of scripts/pg-temp when PLIMOR_PG_SOCKET names
// it, else one started on first use (null when it could not start).
ServerPostgres* ServerDiProva();

// A new database for one test on the tests' engine, answered as the name to pass to
// ConnessioneDb::ApriDatabase: on SQLite an empty file in `cartella`, on PostgreSQL a
// new database of the process's server, or of `server` when given. `script` are files of
// schema/ applied in order ("company.sql", "demo/company.sql" ...) on PostgreSQL; on SQLite
// the caller builds the file from them itself. Empty with the reason in `errore` on failure.
QString NuovoDatabase(const CartellaTemp& cartella, const QStringList& script = {}, QString* errore = nullptr,
                      ServerPostgres* server = nullptr);

// The error number of a duplicate key on the tests' engine: 3022 on SQLite, 3146 on
// PostgreSQL (as through ODBC).
long NumeroChiaveDuplicata();

// The statements that create a failure-injecting trigger on the tests' engine: before
// `evento` ("INSERT", "UPDATE", "DELETE") of each row of `tabella`, when `condizione` holds
// (empty: always), it runs `istruzione` (one SQL statement, NEW.x for the new row) or, when
// that is empty, fails with the text `errore`.
QStringList SqlTrigger(const QString& nome, const QString& evento, const QString& tabella, const QString& condizione,
                       const QString& istruzione, const QString& errore = {});
QString SqlEliminaTrigger(const QString& nome, const QString& tabella);

// A COMMIT of the program's connection held in the server until the test lets it go: `altra` (psql,
// on the database of the connect string `percorso`) runs `istruzioni` in a transaction it keeps
// open, deleting the rows that a deferred reference of the test's own checks at the COMMIT, and the
// connection waits for locks long enough (lock_timeout) for the server's wait window to show first.
// "" once held, else why not. The test ends `altra`'s transaction (ROLLBACK: the COMMIT goes
// through; COMMIT: its check fails) and waits for the process.
QString TrattieniConferma(db::ConnessioneDb& connessione, const QString& idDb, const QString& percorso, QProcess& altra,
                          const QByteArray& istruzioni);

} // namespace testkit
