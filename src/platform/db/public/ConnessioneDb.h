#pragma once

#include "platform/db/public/Database.h"
#include "platform/vb/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace db {

// The suite's connection object: opens databases and answers their text ids, runs action
// statements, gives the DAO database of an id and keeps named settings. Every
// ConnessioneDb works on the same set of open databases (the workspace), so an id opened
// through one object is valid through every other, and all of them share one transaction
// (see Transazione).
//
// SQL dialect. There is no translator: program code writes SQL that SQLite and PostgreSQL
// both run (DELETE FROM, LIMIT 1, CASE WHEN, IS NULL, COALESCE, ||, % and _ in LIKE,
// WHERE 1=0, explicit LEFT JOINs), with every literal made by UtilGenerali::FormattaSql.
// Where a construct has no portable form, the layer registers a function of that name on
// every SQLite connection (schema/postgresql.sql creates them on the server, in the schema
// plimor_sql, which the layer names in the text it sends: see TestoPerServer in AnalisiSql.h):
//   IsNumeric(x)  1 when x is a number or a text that reads as one (VB's rule), else 0;
//   first(x)      aggregate: the value of the first row of the group;
//   sum(x)        as the standard sum, but exact for amounts with up to four decimals
//                 (0.10 added 1,000 times is 100, a total past 549.755.813.888 to the last
//                 decimal), as NUMERIC sums are on a server;
//   PLIMOR_NOCASE the collation of codes (db::Collazione), on both engines: case-blind by ICU,
//                 accented capitals included ("ÉCOLE" = "école", so "CAFFÈ" and "caffè" are
//                 one key), in Italian dictionary order. The schema declares it by this name,
//                 never SQLite's own NOCASE: another client of the file (the sqlite3 shell, a
//                 VACUUM, REINDEX) that lacks it refuses those columns instead of indexing them
//                 in another order. A file still declaring NOCASE is converted once when opened
//                 (ConversioneNocase.h); connections that Qt's driver opens get it through
//                 ConnessioneQt.h;
//   LIKE          case-blind for every letter too ("école%" takes in "ÉCOLE"), also on the
//                 collation's columns, where the server's own LIKE refuses the collation.
// Null sorts below every value on SQLite and above on the server: a list ordered by a column
// that may be Null says NULLS FIRST or LAST (db::TermineOrdinamento), and sorts text by
// COLLATE PLIMOR_NOCASE, so that both engines give one order.
// Dates are stored as text 'YYYY-MM-DD', or 'YYYY-MM-DD HH:MM:SS' when they carry a time
// of day (DATE and TIMESTAMP on the server); currency columns are NUMERIC(19,4) and read
// into vb::Currency, exactly on both engines (see Lega in sqlite/ValoriSqlite.h for SQLite: a file
// refuses, with 3349, an amount from 549.755.813.888 up that it could not compare and order as a
// number). The server keeps table and column names
// lower-case: compare them without regard to case. Result columns are named alike on both
// engines: as the select list writes them, else as the schema declares them (DichiaraSchema).
//
// Transactions on the server: BEGIN is sent before the first write (READ COMMITTED), and
// every statement and recordset save inside a transaction runs in a savepoint of its own, so
// a failed one leaves the transaction usable as on SQLite.
//
// A lost server connection (the server stopped or restarted, the network, the session ended) is
// one error: 3151 with errore::DescrizioneConnessionePersa, in Italian; libpq's and the server's
// own words go to the program's log. Inside a transaction the transaction is lost (the server
// rolls it back): every call on that database, its commit included, raises 3151 until the
// caller ends the transaction, so nothing is half-written. Outside one the next call opens a
// new connection first (with the layer's session settings, waiting at most 2 s for the server);
// while the server is still away that call raises 3151 again, and so does every call of the next
// seconds (2 s after the first failed attempt, doubled after each further one up to 16 s) without
// trying. So once the server is back the program goes on without closing its windows, and a
// server that does not answer holds the window for 2 s at most once a pause. A session the server
// closed while the program was idle is noticed before the next statement is sent. Lists read on
// demand never try a new connection while a grid paints (see RecordsetModel).
//
// The members are virtual so that tests can record what a caller sends.
class ConnessioneDb {
public:
    static constexpr int PassThrough = 64;  // EseguiSql option: sent to the engine as written
    // EseguiSql option, outside a transaction: a lock another connection holds (a file's write lock,
    // a row on the server) is waited for AttesaBreveMs at most instead of the lock wait
    // (ImpostaAttesaBlocco), then raises 3260: long enough for another station's ordinary save to
    // end, short enough that a user does not notice it.
    static constexpr int AttesaBreve = 128;
    static constexpr int AttesaBreveMs = 300;
    // EseguiSql option, outside a transaction: a lock another connection holds is not waited for at
    // all (3260 at once), for a statement tried again by itself on the window's thread, which must
    // never stall it. The connection's lock wait is as it was afterwards.
    static constexpr int SenzaAttesa = 256;
    static constexpr int TipoVariant = 12;  // type code of the settings

    ConnessioneDb() = default;
    virtual ~ConnessioneDb() = default;
    ConnessioneDb(const ConnessioneDb&) = delete;
    ConnessioneDb& operator=(const ConnessioneDb&) = delete;

    // Runs one action statement (INSERT, UPDATE, DELETE, or DDL) on the database of the id,
    // inside the open transaction. The rows it touched are kept for Database::RecordsAffected.
    // Raises 3420 (unknown id), 3142 (more than one statement), 3022, 3260, 3201, 3314,
    // 3317, 3061, 3075, 3078, 3000. On the server a duplicate key raises 3146 (as through
    // ODBC), and a failed statement inside a transaction leaves the transaction usable.
    virtual void EseguiSql(const QString& idDb, const QString& sql, int opzioni = 0);

    // Takes the exclusive lock named `risorsa` on the database of the id for the rest of the
    // open transaction; the outermost commit or the rollback releases it. Another connection
    // asking for the same name waits up to the lock wait (ImpostaAttesaBlocco), then gets 3260.
    // Asking again for a lock this transaction holds does nothing. Raises 3420 for an id that
    // is not open and 5 when no transaction is open (a lock outside one would end at once).
    // SQLite: the database's write transaction begins now (BEGIN IMMEDIATE): the whole file is
    //   locked for writing whatever the name, and every read after the call sees every commit
    //   made before it.
    virtual void BloccaRisorsa(const QString& idDb, const QString& risorsa);

    // A number taken as "max + 1": the lock of the sequence of `colonna` in `tabella` within
    // `ambito` (the values of the other key columns, in key order), taken through BloccaRisorsa
    // before the maximum is read. Until the commit no other station reads the maximum, so none
    // takes the same number and waits for this one's row to fail its save. Every numbering of
    // one sequence asks with the same arguments. Outside a transaction it does nothing: each
    // statement then commits by itself, and the save's duplicate-key retry is the only guard.
    // Raises what BloccaRisorsa raises (3420, 3260 when the wait ends).
    void BloccaProgressivo(const QString& idDb, const QString& tabella, const QString& colonna,
                           const QStringList& ambito);
    static QString RisorsaProgressivo(const QString& tabella, const QString& colonna, const QStringList& ambito);

    // The mark of this process's session on the database of the id, written beside a row that
    // must end with the session (a lock row): on a file, this process (its machine, the machine's
    // boot, its id and start); on the server, this connection's session (the keys of an advisory
    // lock the session holds while it lives). A session that replaces a lost one answers a new
    // mark. At most 160 characters. Raises 3420, and 3151 when the server cannot be reached.
    virtual QString ContrassegnoSessione(const QString& idDb);

    // True only when the session `contrassegno` marks (as ContrassegnoSessione answered, in any
    // process) has ended for sure: on a file, a process of this machine that no longer runs, or
    // one of another boot (before the machine's last start, or on another machine, which the file
    // has left); on the server, a session whose lock no session holds. This session's own mark, a
    // live session's, one that cannot be examined (another container of this machine) and a text
    // of any other form answer False: what nobody can prove ended stays in use. Once True, True for ever: no session
    // takes an ended one's mark again. Raises 3420, and 3151 when the server cannot be reached.
    virtual bool SessioneFinita(const QString& idDb, const QString& contrassegno);

    // The DAO database of an open id. Raises 3420 for an id that is not open.
    virtual Database DatabaseDao(const QString& idDb);

    // Opens a database and answers its id, passed to every later call. A file path opens
    // the SQLite file (it must exist): raises 3024 (no such file), 3343 (not a database),
    // 3049 (damaged). A server database is PostgreSQL: an "ODBC;" connect string (keys
    // DRIVER, SERVER, PORT, DATABASE, UID, PWD, DSN, case-blind) or a data source name (no
    // ".", or ending ".dsn"), which is a service of the standard service file; the login of
    // a service comes from the settings "DbSqlPubUID"/"DbSqlPubPWD", else from the
    // password file. Raises 3151 (server or service not reachable), 3059 (login refused).
    // A file that still declares SQLite's NOCASE is converted first (ConversioneNocase.h: 3260
    // when another program keeps writing it, 3022 naming codes that would collide). A server
    // database without the schema of postgresql.sql, or where code of another role could run as
    // the program's (a function or operator in public the server would choose over its own; a
    // trigger, default, index, rule or the like on the program's tables that calls another role's
    // code: schema/controllo-schemi.sql), is refused with 3151.
    // The middle arguments of the suite's signature are accepted and ignored.
    virtual QString ApriDatabase(const QString& nome, int riservato = 0,
                                 const vb::Variant& opzioneApertura = false, bool sola = false,
                                 const QString& connessione = {});

    // Named settings of the connection object. db id + ":" + "DbTipoSql" answers False for
    // the databases of this layer (no SQL Server: PostgreSQL reads committed data only, so
    // no isolation switch is ever sent); other names answer what was written, or Empty.
    // Values are never logged.
    virtual vb::Variant LeggiImpostazione(const QString& nome, int tipo = TipoVariant);
    virtual void ScriviImpostazione(const QString& nome, int tipo, const vb::Variant& valore);

    // Closes a database: its recordsets are closed and a transaction still open on it is
    // rolled back. Nothing happens for an id that is not open.
    void ChiudiDatabase(const QString& idDb);
    // Closes every database (at the end of the run).
    static void ChiudiTutti();

    // The schema of server databases prepared outside the layer (its CREATE TABLE and ALTER
    // TABLE ... ADD statements, as run by psql): the server keeps unquoted names lower-case, and
    // result columns take back the case declared here. Tables created through EseguiSql are
    // known already.
    static void DichiaraSchema(const QString& script);

    // How long a statement waits for a database locked by another connection before it
    // raises 3260 (default 5000 ms). Applies to databases opened afterwards.
    static void ImpostaAttesaBlocco(int millisecondi);

    // How many lost-connection errors (3151, see above) the calls of this process have raised so
    // far. A run of many operations compares it before and after each one, whoever traps the
    // error on the way, to stop at the first loss.
    static quint64 ConnessioniPerse();

private:
    QHash<QString, vb::Variant> impostazioni_;  // by lower-case name
};

} // namespace db
