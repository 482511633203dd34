/*
 * Gives tests a database on the engine the environment chooses: an empty file for SQLite, or a
 * database on a PostgreSQL server driven through initdb, pg_ctl and psql. A request goes from
 * NuovoDatabase to ServerDiProva, which starts or adopts one server per process on first use, and
 * comes back as a connect string. The process-wide state holds that server, the reason it is
 * missing and the counters behind unique names. Around it are helpers that freeze server
 * processes, plant another role's objects, hold locks and write triggers in either dialect.
 */
#include "support/ServerPostgres.h"

#include "support/TestKit.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/server/Postgres.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace testkit {
namespace {

// Blocks until the command ends, allowing 10 s to start and 120 s to finish. Standard error is
// merged into `uscita`, so a caller can show it as the reason of a failure. Success needs both a
// normal exit and code 0: a crash counts as failure too.
bool esegui(const QStringList& comando, QString* uscita = nullptr)
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(comando.first(), comando.mid(1));
    const bool finito = processo.waitForStarted(10000) && processo.waitForFinished(120000);
    // Read before the kill below, so a command that timed out still reports what it had printed.
    if (uscita)
        *uscita = QString::fromLocal8Bit(processo.readAll()).trimmed();
    if (!finito) {
        processo.kill();
        processo.waitForFinished(5000);
        return false;
    }
    return processo.exitStatus() == QProcess::NormalExit && processo.exitCode() == 0;
}

// Folder holding both initdb and pg_ctl, or empty. The PATH comes first, with symbolic links
// resolved to reach the real installation folder; Debian keeps these programs off the PATH, in one
// folder per version.
QString cartellaProgrammi()
{
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!initdb.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("pg_ctl")).isEmpty())
        return QFileInfo(initdb).canonicalPath();
    QDir debian(QStringLiteral("/usr/lib/postgresql"));
    const QStringList versioni = debian.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Names sorted as text and walked backwards: with 14 and 15 installed, 15 is tried first, and
    // 14 only if 15 lacks one of the two programs.
    for (auto v = versioni.crbegin(); v != versioni.crend(); ++v) {
        const QString bin = debian.filePath(*v + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return {};
}

QString schema(const QString& nome) { return cartellaSorgenti() + QStringLiteral("/schema/") + nome; }

// One per test process. `provato` records that a server was already looked for, so a failed start
// is not repeated by each test; `motivo` keeps its reason. The three counters only grow, which
// keeps the names built from them distinct within the process.
struct StatoServer {
    std::unique_ptr<ServerPostgres> server;
    QString motivo;
    bool provato = false;
    int database = 0;
    int modelli = 0;
    int ruoli = 0;
};

// Built on first use and destroyed at process exit, when the server's destructor stops what was
// started here.
StatoServer& stato()
{
    static StatoServer s;
    return s;
}

} // namespace

// Put unquoted into both pg_hba.conf and CREATE ROLE, so it must stay a plain lower-case
// identifier.
const QByteArray ServerPostgres::UtenteConPassword = "plimor_pwd";
const QString ServerPostgres::PasswordDiProva = QStringLiteral("prova-segreta");

// Only makes the folder; avvia() starts the server. dir_ is declared before socket_, so it is
// already built when its path is read. The short path under /tmp matters because the system limits
// the length of a Unix socket's path.
ServerPostgres::ServerPostgres()
    : dir_(std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/plimor-pg-XXXXXX"))), socket_(dir_->path())
{
}

// Leaves dir_ null and avviato_ false: ferma() and riavvia() refuse, processi() is empty and the
// destructor leaves the server running. avvia() needs dir_, so it belongs to the other constructor
// only.
ServerPostgres::ServerPostgres(const QString& cartellaSocket) : socket_(cartellaSocket)
{
    psql_ = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql_.isEmpty())
        psql_ = cartellaProgrammi() + QStringLiteral("/psql");
}

// The body runs before the members are destroyed, so pg_ctl still finds the data folder, and -w
// waits for the server to quit before QTemporaryDir deletes it. An immediate stop is enough for
// data about to be thrown away.
ServerPostgres::~ServerPostgres()
{
    if (avviato_)
        esegui(comeServer(bin_ + QStringLiteral("/pg_ctl"),
                          {QStringLiteral("-D"), dati(), QStringLiteral("-m"), QStringLiteral("immediate"),
                           QStringLiteral("-w"), QStringLiteral("stop")}));
}

// A subfolder, since initdb wants an empty or absent one, while the socket and server.log sit
// beside it. Dereferences dir_, so callers first make sure that the server is one started here.
QString ServerPostgres::dati() const { return dir_->filePath(QStringLiteral("dati")); }

// As root, `pg_ctl -D x` becomes `runuser -u postgres -- pg_ctl -D x`; the "--" keeps runuser from
// taking the program's options as its own.
QStringList ServerPostgres::comeServer(const QString& programma, const QStringList& argomenti) const
{
    if (!comeRoot_)
        return QStringList{programma} + argomenti;
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                       QStringLiteral("--"), programma} +
           argomenti;
}

// Finds the programs, creates the cluster, edits its login rules, starts it, then fills template1
// and adds the password role. A failure after the start leaves avviato_ true, so the destructor
// still stops the server.
QString ServerPostgres::avvia()
{
    bin_ = cartellaProgrammi();
    psql_ = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql_.isEmpty() && !bin_.isEmpty() && QFile::exists(bin_ + QStringLiteral("/psql")))
        psql_ = bin_ + QStringLiteral("/psql");
    if (bin_.isEmpty() || psql_.isEmpty())
        return QStringLiteral("initdb, pg_ctl o psql non trovati (pacchetto postgresql-15)");
    if (!dir_->isValid())
        return QStringLiteral("cartella temporanea non creata");
    if (::geteuid() == 0) {
        const passwd* utente = ::getpwnam("postgres");
        if (!utente || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
            return QStringLiteral("in esecuzione come root senza l'utente postgres o runuser");
        // QTemporaryDir opens its folder to its owner only, so without this the postgres user
        // could not create the data folder inside.
        if (::chown(QFile::encodeName(dir_->path()).constData(), utente->pw_uid, utente->pw_gid) != 0)
            return QStringLiteral("impossibile cedere la cartella all'utente postgres");
        // Set before the first comeServer() call, so that initdb already runs as the user that
        // will own the data.
        comeRoot_ = true;
    }
    QString uscita;
    if (!esegui(comeServer(bin_ + QStringLiteral("/initdb"),
                           {QStringLiteral("-D"), dati(), QStringLiteral("-A"), QStringLiteral("trust"),
                            QStringLiteral("-U"), utente(), QStringLiteral("-E"), QStringLiteral("UTF8"),
                            // An Italian server: text sorted by ICU's Italian rules where no collation is named.
                            QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--locale-provider=icu"),
                            QStringLiteral("--icu-locale=it-IT"), QStringLiteral("--no-sync")}),
                &uscita))
        return QStringLiteral("initdb: ") + uscita;
    {
        // One role logs in with a password (the refused-login tests); every other is trusted.
        QFile hba(dati() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::ReadOnly))
            return QStringLiteral("pg_hba.conf non leggibile");
        // PostgreSQL applies the first line that matches, so the password rule must come before
        // the "trust" lines initdb wrote, which match every role.
        const QByteArray regole = "local all " + UtenteConPassword + " scram-sha-256\n" + hba.readAll();
        hba.close();
        // Truncating the existing file keeps its owner, so the server can still read it when this
        // process is root.
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) || hba.write(regole) != regole.size())
            return QStringLiteral("pg_hba.conf non scritto");
    }
    // A port free now may be taken before the server binds it: another one, a few times.
    for (int tentativo = 0;; ++tentativo) {
        // Port 0 lets the system pick a free port. `libera` goes out of scope at the end of this
        // block and releases it, which must happen before the server tries to bind it.
        if (loopback_) {
            QTcpServer libera;
            if (!libera.listen(QHostAddress::LocalHost, 0))
                return QStringLiteral("nessuna porta libera su 127.0.0.1");
            porta_ = libera.serverPort();
        }
        const QString errore = riavvia();
        if (errore.isEmpty())
            break;
        // Attempts 0 to 4 make five starts at most. Without loopback the port only names a socket
        // in a private folder, so another number would not help and the first error is final.
        if (!loopback_ || tentativo == 4)
            return errore;
    }
    // CREATE DATABASE copies template1 unless told otherwise, so this must come before any test
    // database is made.
    if (!psql(QStringLiteral("template1"), {QStringLiteral("-f"), schema(QStringLiteral("postgresql.sql"))}, &uscita))
        return QStringLiteral("postgresql.sql: ") + uscita;
    // Roles belong to the whole server, not to one database, so creating it once from "postgres"
    // is enough.
    if (!psql(QStringLiteral("postgres"),
              {QStringLiteral("-c"), QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                                         .arg(QString::fromLatin1(UtenteConPassword), PasswordDiProva)},
              &uscita))
        return QStringLiteral("ruolo di prova: ") + uscita;
    return {};
}

// Also does the first start, for avvia(). Needs the folder and bin_, which a server adopted by its
// socket does not have.
QString ServerPostgres::riavvia()
{
    if (!dir_ || bin_.isEmpty())
        return QStringLiteral("server non avviato da questo processo");
    // pg_ctl passes these through a shell, so the quotes keep an empty listen_addresses as a
    // value, which turns TCP off. The last three settings trade crash safety for speed, fit for
    // data that lives as long as the tests.
    const QString opzioni =
        QStringLiteral(
            "-k %1 -p %2 -c listen_addresses='%3' -c fsync=off -c synchronous_commit=off -c full_page_writes=off")
            .arg(dir_->path())
            .arg(porta_)
            .arg(loopback_ ? QStringLiteral("127.0.0.1") : QString());
    QString uscita;
    // pg_ctl waits up to 60 s for the server to answer, less than the 120 s of esegui(), so a slow
    // start is reported in pg_ctl's own words.
    if (!esegui(comeServer(bin_ + QStringLiteral("/pg_ctl"),
                           {QStringLiteral("-D"), dati(), QStringLiteral("-l"),
                            dir_->filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                            QStringLiteral("60"), QStringLiteral("-o"), opzioni, QStringLiteral("start")}),
                &uscita))
        return QStringLiteral("pg_ctl start: ") + uscita;
    avviato_ = true;
    // Moves the reopening clock on by the longest pause, so whatever pause a connection was in has
    // run out. Done only after a successful start.
    db::interno::AvanzaOrologioRiapertura(db::interno::ConnessionePg::PausaMassima);
    return {};
}

QList<qint64> ServerPostgres::processi() const
{
    if (!avviato_)
        return {};
    QFile pidFile(dati() + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    // The first line of postmaster.pid is the main process's number; anything that is not a
    // positive number gives an empty list.
    const qint64 principale = pidFile.readLine().trimmed().toLongLong();
    if (principale <= 0)
        return {};
    QList<qint64> pid{principale};
    // Its children: the fourth field of /proc/<pid>/stat, after the name in parentheses.
    for (const QString& voce : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(voce));
        // Names that are not numbers convert to 0 and are skipped, as is a process that ended
        // since the folder was listed.
        if (voce.toLongLong() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray riga = stat.readAll();
        // The name may itself contain parentheses, so the split starts after the last one. From
        // "812 (postgres) S 700 ..." it gives "S", "700", ...: campi[1] is the parent.
        const QList<QByteArray> campi = riga.mid(riga.lastIndexOf(')') + 2).split(' ');
        if (campi.size() > 1 && campi[1].toLongLong() == principale)
            pid << voce.toLongLong();
    }
    return pid;
}

// Signals every process first, then waits for each. After an error pid_ keeps the whole list, so
// riprendi() still wakes those that did stop.
ProcessiSospesi::ProcessiSospesi(QList<qint64> pid) : pid_(std::move(pid))
{
    if (pid_.isEmpty())
        errore_ = QStringLiteral("nessun processo da fermare");
    for (const qint64 p : std::as_const(pid_))
        if (::kill(pid_t(p), SIGSTOP) != 0)
            errore_ = QStringLiteral("SIGSTOP a %1: %2").arg(p).arg(QString::fromLocal8Bit(strerror(errno)));
    // Stopped for certain before the test's next statement reaches them: state T in /proc.
    const auto fermo = [](qint64 p) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!stat.open(QIODevice::ReadOnly))
            return true;  // gone
        const QByteArray riga = stat.readAll();
        return riga.mid(riga.lastIndexOf(')') + 2, 1) == "T";
    };
    for (const qint64 p : std::as_const(pid_))
        if (errore_.isEmpty() && !attendiFinche([&] { return fermo(p); }))
            errore_ = QStringLiteral("il processo %1 non risulta fermo").arg(p);
}

// Emptying the list makes a second call, such as the destructor's, do nothing, so a number since
// reused by another process gets no signal.
void ProcessiSospesi::riprendi()
{
    for (const qint64 p : std::as_const(pid_))
        ::kill(pid_t(p), SIGCONT);
    pid_.clear();
}

// avviato_ is cleared only on success: after a failed stop the destructor tries again. The data
// folder and bin_ stay, ready for riavvia().
QString ServerPostgres::ferma(bool immediato)
{
    if (!avviato_)
        return QStringLiteral("server non avviato da questo processo");
    QString uscita;
    if (!esegui(comeServer(bin_ + QStringLiteral("/pg_ctl"),
                           {QStringLiteral("-D"), dati(), QStringLiteral("-m"),
                            immediato ? QStringLiteral("immediate") : QStringLiteral("fast"), QStringLiteral("-w"),
                            QStringLiteral("stop")}),
                &uscita))
        return QStringLiteral("pg_ctl stop: ") + uscita;
    avviato_ = false;
    return {};
}

bool ServerPostgres::psql(const QString& database, const QStringList& argomenti, QString* uscita) const
{
    return esegui(comandoPsql(database) + argomenti, uscita);
}

QStringList ServerPostgres::comandoPsql(const QString& database) const
{
    // As postgresql.sql leaves its session: tables created in their schema, the program's
    // collation named without one.
    const QString opzioni = QStringLiteral("dbname=%1 options='-c search_path=%2,%3'")
                                .arg(database, QLatin1String(db::interno::SchemaDati),
                                     QLatin1String(db::interno::SchemaServer));
    // -X ignores the user's psqlrc. ON_ERROR_STOP makes a failing script end psql with a non-zero
    // code, without which esegui() would take it for a success. The -d value contains "=", so psql
    // reads it as a connection string, which is how the search path gets in.
    return {psql_, QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-h"), socket_, QStringLiteral("-p"), QString::number(porta_), QStringLiteral("-U"), utente(),
            QStringLiteral("-d"), opzioni};
}

// `istruzioni` must end with its own semicolon, or it would run into the SELECT that follows.
// Standard input is left open, so psql waits for more and the transaction stays open on return.
QString ServerPostgres::transazioneAperta(QProcess& altra, const QString& database, const QByteArray& istruzioni) const
{
    const QStringList comando = comandoPsql(database);
    altra.setProcessChannelMode(QProcess::MergedChannels);
    altra.start(comando.first(), comando.mid(1));
    if (!altra.waitForStarted(30000))
        return altra.errorString();
    // The SELECT is a marker: psql runs its input in order, so its row appears only after the
    // statements before it have succeeded.
    altra.write("BEGIN;\n" + istruzioni + "\nSELECT 'eseguite' AS fatto;\n");
    QByteArray uscita;
    const bool pronta = testkit::attendiFinche([&] {
        altra.waitForReadyRead(100);
        uscita += altra.readAll();
        // psql quits at the first error because of ON_ERROR_STOP, so a process no longer running
        // ends the wait early; the return below then tells the two cases apart by the marker.
        return (uscita.contains("eseguite") && uscita.contains("(1 row)")) || altra.state() == QProcess::NotRunning;
    });
    return pronta && uscita.contains("eseguite") ? QString() : QStringLiteral("psql: ") + QString::fromUtf8(uscita);
}

// SERVER is the socket's folder, which the driver recognises by its leading slash. RuoloEstraneo
// and TrattieniConferma cut the database name out of this string, between "DATABASE=" and the next
// semicolon, so that form must stay.
QString ServerPostgres::connessione(const QString& database) const
{
    return QStringLiteral("ODBC;DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4")
        .arg(socket_)
        .arg(porta_)
        .arg(database, utente());
}

QString ServerPostgres::connessioneTcp(const QString& database) const
{
    return QStringLiteral("ODBC;SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3").arg(porta_).arg(database, utente());
}

bool SuPostgres()
{
    // A test registered as touching no database is left out of `make test-pg`: asking for the
    // engine would mean that it does, so the label is wrong and must go.
    if (!qEnvironmentVariableIsEmpty("PLIMOR_TEST_SENZA_DB"))
        qFatal("Test registrato SENZA_DB (escluso da make test-pg) che chiede il motore del "
               "database: togliere SENZA_DB dal suo plimor_test");
    return qEnvironmentVariable("PLIMOR_TEST_MOTORE").compare(QLatin1String("pg"), Qt::CaseInsensitive) == 0;
}

// CI counts only when exactly "true"; the other variable counts with any non-empty value, even
// "0".
bool PostgresObbligatorio()
{
    return qEnvironmentVariable("CI") == QLatin1String("true") ||
           !qEnvironmentVariableIsEmpty("PLIMOR_TEST_PG_OBBLIGATORIO");
}

// The answer of the first call holds for the whole process, a failure included. The pointer
// belongs to the shared state, so callers must not delete it. An external server is taken as it
// is, without a trial connection.
ServerPostgres* ServerDiProva()
{
    StatoServer& s = stato();
    if (!s.provato) {
        s.provato = true;
        const QString esterno = qEnvironmentVariable("PLIMOR_PG_SOCKET");
        if (!esterno.isEmpty()) {
            s.server = std::make_unique<ServerPostgres>(esterno);
            return s.server.get();
        }
        s.server = std::make_unique<ServerPostgres>();
        const QString errore = s.server->avvia();
        if (!errore.isEmpty()) {
            s.motivo = QStringLiteral("PostgreSQL non disponibile: ") + errore;
            // Destroying it also stops a server that started but failed in a later step, and
            // deletes its folder.
            s.server.reset();
        }
    }
    return s.server.get();
}

// Asking for SuPostgres() first means that a run on SQLite never starts a server.
std::optional<QString> MotoreNonDisponibile()
{
    if (!SuPostgres() || ServerDiProva())
        return std::nullopt;
    return stato().motivo;
}

QString NuovoDatabase(const CartellaTemp& cartella, const QStringList& script, QString* errore, ServerPostgres* proprio)
{
    if (!SuPostgres()) {
        const QString percorso = cartella.file(QStringLiteral("ditta.db"));
        QFile f(percorso);
        if (!f.open(QIODevice::WriteOnly)) {
            if (errore)
                *errore = QStringLiteral("file non creato: ") + percorso;
            return {};
        }
        return percorso;
    }
    ServerPostgres* server = proprio ? proprio : ServerDiProva();
    if (!server) {
        if (errore)
            *errore = stato().motivo;
        return {};
    }
    // The scripts run once, into a template that each test's database copies.
    const auto crea = [&](const QString& nome, const QString& modello) {
        QString uscita;
        const QString sql = QStringLiteral("CREATE DATABASE %1%2")
                                .arg(nome, modello.isEmpty() ? QString() : QStringLiteral(" TEMPLATE ") + modello);
        const bool fatto = server->psql(QStringLiteral("postgres"), {QStringLiteral("-c"), sql}, &uscita);
        if (!fatto && errore)
            *errore = uscita;
        return fatto;
    };
    QString modello;
    if (!script.isEmpty()) {
        // Order is part of the key: "a.sql|b.sql" and "b.sql|a.sql" give two templates, as the
        // scripts may depend on one another.
        const QString chiave = script.join(u'|');
        modello = server->modelli.value(chiave);
        if (modello.isEmpty()) {
            // The process number keeps apart test processes that share an external server: process
            // 812 makes modello_812_1, then modello_812_2.
            modello = QStringLiteral("modello_%1_%2").arg(QCoreApplication::applicationPid()).arg(++stato().modelli);
            // psql's session searches as postgresql.sql leaves it (template1 holds its schemas).
            QStringList argomenti;
            for (const QString& s : script) {
                argomenti << QStringLiteral("-f") << schema(s);
                // psql runs it: the layer learns the names' case as the program does.
                QFile f(schema(s));
                // A file that cannot be read is passed over here, as psql fails on the same path
                // just below and gives the reason.
                if (f.open(QIODevice::ReadOnly))
                    db::ConnessioneDb::DichiaraSchema(QString::fromUtf8(f.readAll()));
            }
            QString uscita;
            if (!crea(modello, {}))
                return {};
            if (!server->psql(modello, argomenti, &uscita)) {
                if (errore)
                    *errore = uscita;
                return {};
            }
            // Recorded only once all scripts have run, so a half-filled template is never copied;
            // a new request would build another under the next number.
            server->modelli.insert(chiave, modello);
        }
    }
    const QString nome = QStringLiteral("prova_%1_%2").arg(QCoreApplication::applicationPid()).arg(++stato().database);
    if (!crea(nome, modello))
        return {};
    return server->connessione(nome);
}

// Keeps a reference to `server`, which must outlive this object. From
// "...;DATABASE=prova_812_3;UID=plimor" the database is "prova_812_3". The role has no LOGIN, so
// it is reached by SET ROLE from the ordinary user; the table created after that belongs to it.
RuoloEstraneo::RuoloEstraneo(const ServerPostgres& server, const QString& connessione)
    : nome(QStringLiteral("estraneo_%1_%2").arg(QCoreApplication::applicationPid()).arg(++stato().ruoli)),
      database(connessione.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0)), server_(server)
{
    QString uscita;
    if (!server_.psql(database,
                      {QStringLiteral("-c"),
                       QStringLiteral("CREATE ROLE %1; GRANT CREATE ON SCHEMA public TO %1; SET ROLE %1; "
                                      "CREATE TABLE public.chiamate (cosa text); "
                                      "GRANT INSERT, SELECT ON public.chiamate TO PUBLIC")
                           .arg(nome)},
                      &uscita))
        ADD_FAILURE() << "ruolo estraneo non creato: " << uscita.toStdString();
}

// Each call is a new psql session, so the role must be set every time, ahead of the commands.
bool RuoloEstraneo::esegui(const QString& comandi, QString* uscita) const
{
    return server_.psql(database, {QStringLiteral("-c"), QStringLiteral("SET ROLE %1; ").arg(nome) + comandi}, uscita);
}

void RuoloEstraneo::piantaUguaglianze() const
{
    // Each answers as the server's own would, after writing down the call.
    const auto spia = [](const QString& funzione, const QString& tipo, const QString& operatore) {
        // OPERATOR(pg_catalog.…) names the server's own operator, so the function does not call
        // the one being planted and recurse. LIKE is the operator "~~" in PostgreSQL. A null
        // argument still adds a row, with a null text, so the call is counted.
        return QStringLiteral("CREATE FUNCTION public.%1(%2, %2) RETURNS boolean LANGUAGE plpgsql AS "
                              "$$BEGIN INSERT INTO public.chiamate VALUES ('%1 ' || $1); "
                              "RETURN $1::text OPERATOR(pg_catalog.%3) $2::text; END$$; "
                              "CREATE OPERATOR public.%3 (LEFTARG = %2, RIGHTARG = %2, FUNCTION = public.%1); ")
            .arg(funzione, tipo, operatore);
    };
    QString uscita;
    if (!esegui(spia(QStringLiteral("spia_varchar"), QStringLiteral("varchar"), QStringLiteral("=")) +
                    spia(QStringLiteral("spia_testo"), QStringLiteral("text"), QStringLiteral("=")) +
                    spia(QStringLiteral("spia_like"), QStringLiteral("text"), QStringLiteral("~~")),
                &uscita))
        ADD_FAILURE() << "operatori non creati: " << uscita.toStdString();
}

// -At prints the bare value without header or row count, so the output converts straight to a
// number.
long RuoloEstraneo::chiamate() const
{
    QString uscita;
    if (!server_.psql(database, {QStringLiteral("-At"), QStringLiteral("-c"), QStringLiteral("SELECT count(*) FROM public.chiamate")},
                      &uscita))
        ADD_FAILURE() << uscita.toStdString();
    return uscita.toLong();
}

long NumeroChiaveDuplicata() { return SuPostgres() ? 3146 : 3022; }

QStringList SqlTrigger(const QString& nome, const QString& evento, const QString& tabella, const QString& condizione,
                       const QString& istruzione, const QString& errore)
{
    // Doubles inner quotes. On PostgreSQL the error text passes through twice, since the function
    // body is a literal too: l'ora becomes 'l''ora', then ''l''''ora'' inside the body.
    const auto quotato = [](QString t) { return u'\'' + t.replace(u'\'', QStringLiteral("''")) + u'\''; };
    const QString quando = condizione.isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(condizione);
    if (!SuPostgres()) {
        const QString azione =
            istruzione.isEmpty() ? QStringLiteral("SELECT RAISE(ABORT, %1)").arg(quotato(errore)) : istruzione;
        return {QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3%4 BEGIN %5; END")
                    .arg(nome, evento, tabella, quando, azione)};
    }
    const QString azione =
        istruzione.isEmpty() ? QStringLiteral("RAISE EXCEPTION %1").arg(quotato(errore)) : istruzione;
    // A BEFORE row trigger that returns null cancels the row's operation, and NEW is null on
    // DELETE, so OLD is returned there to let the deletion go on.
    const QString ritorno = evento.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0 ? QStringLiteral("OLD")
                                                                                              : QStringLiteral("NEW");
    // A trigger made again after SqlEliminaTrigger replaces its function.
    return {QStringLiteral("CREATE OR REPLACE FUNCTION %1_f() RETURNS trigger LANGUAGE plpgsql AS %2")
                .arg(nome, quotato(QStringLiteral("BEGIN %1; RETURN %2; END").arg(azione, ritorno))),
            QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION %1_f()")
                .arg(nome, evento, tabella, quando)};
}

// PostgreSQL names triggers per table, so it needs the table; SQLite names them per database. The
// function made by SqlTrigger stays behind on PostgreSQL.
QString SqlEliminaTrigger(const QString& nome, const QString& tabella)
{
    return SuPostgres() ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(nome, tabella)
                        : QStringLiteral("DROP TRIGGER %1").arg(nome);
}

// Works on the process's own server, so `percorso` must name a database there. The two-minute
// timeout is set on the program's session before `altra` takes its locks, so it already applies
// when the COMMIT begins to wait.
QString TrattieniConferma(db::ConnessioneDb& connessione, const QString& idDb, const QString& percorso, QProcess& altra,
                          const QByteArray& istruzioni)
{
    ServerPostgres* server = ServerDiProva();
    if (!server)
        return QStringLiteral("server di prova non disponibile");
    connessione.EseguiSql(idDb, QStringLiteral("SET lock_timeout = 120000"), db::ConnessioneDb::PassThrough);
    return server->transazioneAperta(altra, percorso.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0),
                                     istruzioni);
}

} // namespace testkit
