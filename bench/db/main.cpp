// 100,000 single-row inserts in one transaction: through AccessoDati (new row, five fields,
// update, as the program adds rows) and through a plain Qt SQL prepared statement. Run inside
// scripts/pg-temp (PLIMOR_PG_SOCKET set), it also measures the PostgreSQL backend against
// plain libpq prepared statements.
#include "../Misure.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ConnessioneQt.h"
#include "platform/db/public/Transazione.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>

namespace {

// Not constant: server() lowers it to 20000 before its rounds. Loops and rates read the value of
// the moment, so main() prints the SQLite figures before it calls server().
int Righe = 100000;
// Rounds of each path (see main).
constexpr int Giri = 5;
// In SQLite an INTEGER PRIMARY KEY is the row's own id, so the inserts can leave Id out and the
// engine numbers the rows.
const char* Tabella = "CREATE TABLE Righe (Id INTEGER PRIMARY KEY, Anno SMALLINT, Numero INTEGER, "
                      "Descrizione VARCHAR(40), Importo NUMERIC(19,4), DataReg DATE)";
// The same columns for PostgreSQL, where SERIAL does the numbering, so one INSERT text fits both
// tables.
const char* TabellaServer = "CREATE TABLE Righe (Id SERIAL PRIMARY KEY, Anno SMALLINT, Numero INTEGER, "
                            "Descrizione VARCHAR(40), Importo NUMERIC(19,4), DataReg DATE)";

QString fileVuoto(const QTemporaryDir& dir, const char* nome)
{
    // Leaves a file of zero bytes, which SQLite takes as an empty database. The QFile closes as
    // the function returns, before the path is opened as a database; the file lasts as long as
    // `dir`.
    const QString percorso = dir.filePath(QString::fromUtf8(nome));
    QFile f(percorso);
    f.open(QIODevice::WriteOnly);
    return percorso;
}

// Seconds taken to add Righe rows through a recordset. The clock covers the transaction from its
// start to its commit, with the recordset's opening and closing, but not the database's opening or
// the table's creation.
double conLoStrato(const QString& percorso)
{
    db::ConnessioneDb conn;
    db::AccessoDati ad;
    const QString id = conn.ApriDatabase(percorso);
    // `percorso` is either a file or a connect string made by databaseServer(); the "ODBC;" start
    // tells them apart and picks the table's dialect.
    conn.EseguiSql(id, QString::fromUtf8(percorso.startsWith(QLatin1String("ODBC;")) ? TabellaServer : Tabella));
    const QString campoAnno = QStringLiteral("Anno"), campoNumero = QStringLiteral("Numero"),
                  campoDescr = QStringLiteral("Descrizione"), campoImporto = QStringLiteral("Importo"),
                  campoData = QStringLiteral("DataReg");
    const vb::Date data(2024, 3, 15);
    QElapsedTimer t;
    t.start();
    db::Transazione::Avvia();
    // The condition is false for every row, so the recordset opens empty and with the table's
    // columns: it serves only to add, and reads nothing back.
    const QString h = ad.ApriRecordset(conn, id, {}, QStringLiteral("SELECT * FROM Righe WHERE 1=0"), false, 2);
    for (int i = 0; i < Righe; ++i) {
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, campoAnno, std::int16_t(2024));
        ad.ScriviCampo(h, campoNumero, i);
        ad.ScriviCampo(h, campoDescr, QStringLiteral("Riga di prova"));
        // The raw value counts ten-thousandths: i = 7 gives 123457, that is 12.3457. Each row has
        // its own amount, the same in the other paths.
        ad.ScriviCampo(h, campoImporto, vb::Currency::fromRaw(123450 + i));
        ad.ScriviCampo(h, campoData, data);
        ad.AggiornaRecord(h);
    }
    ad.ChiudiRecordset(h);
    db::Transazione::Consolida();
    // Taken after the commit, so that the cost of making the rows durable is in the figure, and
    // before the database is closed.
    const double secondi = t.nsecsElapsed() / 1e9;
    conn.ChiudiDatabase(id);
    return secondi;
}

// The same rows as separate SQL texts. Composing each text is inside the clock, since a caller of
// EseguiSql pays for it too.
double conEseguiSql(const QString& percorso)
{
    db::ConnessioneDb conn;
    const QString id = conn.ApriDatabase(percorso);
    conn.EseguiSql(id, QString::fromUtf8(percorso.startsWith(QLatin1String("ODBC;")) ? TabellaServer : Tabella));
    QElapsedTimer t;
    t.start();
    db::Transazione::Avvia();
    for (int i = 0; i < Righe; ++i)
        conn.EseguiSql(id, QStringLiteral("INSERT INTO Righe (Anno, Numero, Descrizione, Importo, DataReg) "
                                          "VALUES (2024, %1, 'Riga di prova', %2, '2024-03-15')")
                               .arg(i)
                               .arg(vb::Currency::fromRaw(123450 + i).toXml(4)));
    db::Transazione::Consolida();
    const double secondi = t.nsecsElapsed() / 1e9;
    conn.ChiudiDatabase(id);
    return secondi;
}

// The SQLite reference: one prepared statement, bound again for each row, with the same span timed
// as in conLoStrato().
double conQtSql(const QString& percorso)
{
    double secondi = 0;
    {
        db::PreparaLibreriaPerQt();  // as the program's files are opened, when this path runs first
        QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        qdb.setDatabaseName(percorso);
        qdb.open();
        db::PreparaConnessioneQt(qdb.driver()->handle(), false);  // the file declares the program's collation
        QSqlQuery q(qdb);
        // The company database's own settings: the comparison is of the layer, not of the journal.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        // Set before the transaction starts, because SQLite does not change the journal mode or
        // the sync level inside one.
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        q.exec(QString::fromUtf8(Tabella));
        QElapsedTimer t;
        t.start();
        qdb.transaction();
        // Prepared once but after the clock has started, as conLibpq() does, so both references
        // include the preparation.
        q.prepare(QStringLiteral("INSERT INTO Righe (Anno, Numero, Descrizione, Importo, DataReg) VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < Righe; ++i) {
            q.bindValue(0, 2024);
            q.bindValue(1, i);
            q.bindValue(2, QStringLiteral("Riga di prova"));
            // Bound as a double, with no Currency involved: 123450 becomes 12.345 in the first
            // row.
            q.bindValue(3, (123450 + i) / 10000.0);
            q.bindValue(4, QStringLiteral("2024-03-15"));
            // A refused row is reported and the loop goes on, so a figure stands for Righe stored
            // rows only when stderr stays empty.
            if (!q.exec())
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        }
        qdb.commit();
        secondi = t.nsecsElapsed() / 1e9;
    }
    // Must stay outside the block above: Qt wants the connection's QSqlDatabase and QSqlQuery
    // objects destroyed before its name is removed. The next round registers the same name again.
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return secondi;
}

void costo(const char* riferimento, double rapporto)
{
    std::printf("  costo di AccessoDati rispetto a %s: %.2fx  (obiettivo <= 1.5 volte)  %s\n", riferimento, rapporto,
                rapporto <= 1.5 ? "OK" : "MISSED");
}

// The server database `nome` of the pg-temp server, new and empty; its connect string.
QString databaseServer(const QByteArray& socket, const char* nome)
{
    // Connects to the `postgres` database because PostgreSQL cannot drop the database a session is
    // connected to.
    const QByteArray info = "host=" + socket + " port=5432 user=plimor dbname=postgres";
    PGconn* c = PQconnectdb(info.constData());
    // Two separate calls, because several statements in one PQexec run as a single transaction and
    // neither DROP DATABASE nor CREATE DATABASE may run inside one. The drop is refused while
    // other sessions use the database, so a round must have left it before the next begins.
    PQclear(PQexec(c, (QByteArray("DROP DATABASE IF EXISTS ") + nome).constData()));
    PQclear(PQexec(c, (QByteArray("CREATE DATABASE ") + nome).constData()));
    PQfinish(c);
    return QStringLiteral("ODBC;SERVER=%1;PORT=5432;DATABASE=%2;UID=plimor")
        .arg(QString::fromUtf8(socket), QString::fromUtf8(nome));
}

// Expects a fresh database named libpq, which server() makes just before each call; the table is
// created here, ahead of the clock.
double conLibpq(const QByteArray& socket)
{
    const QByteArray info = "host=" + socket + " port=5432 user=plimor dbname=libpq";
    PGconn* c = PQconnectdb(info.constData());
    PQclear(PQexec(c, TabellaServer));
    QElapsedTimer t;
    t.start();
    PQclear(PQexec(c, "BEGIN"));
    PQclear(PQprepare(c, "ins",
                      "INSERT INTO Righe (Anno, Numero, Descrizione, Importo, DataReg) VALUES ($1, $2, $3, $4, $5)", 5,
                      nullptr));
    for (int i = 0; i < Righe; ++i) {
        const QByteArray numero = QByteArray::number(i);
        // Kept in a named variable, like `numero`, because `valori` holds bare pointers: the bytes
        // must live until PQexecPrepared returns.
        const QByteArray importo = vb::Currency::fromRaw(123450 + i).toXml(4).toLatin1();
        const char* valori[] = {"2024", numero.constData(), "Riga di prova", importo.constData(), "2024-03-15"};
        // With no types, lengths or formats given, the values travel as zero-terminated text and
        // the server converts them to the columns' types.
        PGresult* r = PQexecPrepared(c, "ins", 5, valori, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "%s\n", PQerrorMessage(c));
        // Each execution allocates a result even when it returns no rows; without this, memory
        // would grow with the row count.
        PQclear(r);
    }
    PQclear(PQexec(c, "COMMIT"));
    const double secondi = t.nsecsElapsed() / 1e9;
    PQfinish(c);
    return secondi;
}

void server(const QByteArray& socket)
{
    Righe = 20000;
    // Starting values above any real time, so the first round replaces them and std::min then
    // keeps the shortest.
    double strato = 1e9, testo = 1e9, libpq = 1e9;
    for (int giro = 0; giro < Giri; ++giro) {
        strato = std::min(strato, conLoStrato(databaseServer(socket, "strato")));
        testo = std::min(testo, conEseguiSql(databaseServer(socket, "eseguisql")));
        // Called only to recreate the database; the connect string is dropped because conLibpq()
        // composes its own in libpq's form.
        databaseServer(socket, "libpq");
        libpq = std::min(libpq, conLibpq(socket));
    }
    std::printf("PostgreSQL: %d inserimenti di una riga in una transazione (migliore di %d giri)\n", Righe, Giri);
    std::printf("  AccessoDati (NuovoRecord/ScriviCampo/AggiornaRecord): %9.0f righe/s\n", Righe / strato);
    std::printf("  ConnessioneDb.EseguiSql (SQL testuale):               %9.0f righe/s\n", Righe / testo);
    std::printf("  libpq, istruzione preparata:                          %9.0f righe/s\n", Righe / libpq);
    costo("libpq", strato / libpq);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // "bench_db strato": the layer's inserts alone, for a profiler; "bench_db qt": Qt SQL's alone,
    // the same profiler's reference. Each with its processor time (the table's creation included),
    // which holds better than the clock on a busy machine.
    if (argc > 1 && (qstrcmp(argv[1], "strato") == 0 || qstrcmp(argv[1], "qt") == 0)) {
        const bool strato = qstrcmp(argv[1], "strato") == 0;
        QTemporaryDir dir;
        // Starts before the file is made, so its processor time spans more than `secondi`, which
        // counts the inserts alone.
        misure::Fase fase;
        const double secondi = strato ? conLoStrato(fileVuoto(dir, "strato.db")) : conQtSql(fileVuoto(dir, "qt.db"));
        // Needed before the figures are read: until the phase is closed, processore() still holds
        // the counters taken at its start.
        fase.fine();
        std::printf("%s: %.0f righe/s, processore %.3f s (utente %.3f s, kernel %.3f s)\n",
                    strato ? "AccessoDati" : "Qt SQL", Righe / secondi, fase.processore().totale(),
                    fase.processore().utente, fase.processore().kernel);
        db::ConnessioneDb::ChiudiTutti();
        return 0;
    }
    // Giri rounds, alternated, each on a new file; the best time of each path counts, so
    // that a busy machine penalises neither.
    double strato = 1e9, testo = 1e9, qt = 1e9;
    for (int giro = 0; giro < Giri; ++giro) {
        // Declared inside the loop, so each round starts from empty files and its folder is
        // removed at the round's end.
        QTemporaryDir dir;
        strato = std::min(strato, conLoStrato(fileVuoto(dir, "strato.db")));
        testo = std::min(testo, conEseguiSql(fileVuoto(dir, "eseguisql.db")));
        qt = std::min(qt, conQtSql(fileVuoto(dir, "qt.db")));
    }
    std::printf("%d inserimenti di una riga in una transazione (migliore di %d giri)\n", Righe, Giri);
    std::printf("  AccessoDati (NuovoRecord/ScriviCampo/AggiornaRecord): %9.0f righe/s\n", Righe / strato);
    std::printf("  ConnessioneDb.EseguiSql (SQL testuale):               %9.0f righe/s\n", Righe / testo);
    std::printf("  Qt SQL, istruzione preparata:                         %9.0f righe/s\n", Righe / qt);
    costo("Qt SQL", strato / qt);
    db::ConnessioneDb::ChiudiTutti();
    const QByteArray socket = qgetenv("PLIMOR_PG_SOCKET");
    if (!socket.isEmpty())
        server(socket);
    else
        std::printf("PostgreSQL: non misurato (eseguire dentro scripts/pg-temp)\n");
    db::ConnessioneDb::ChiudiTutti();
    return 0;
}
