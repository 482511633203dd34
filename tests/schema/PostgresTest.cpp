#include "Archivio.h"
#include "schema/CreaDatabase.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

// A throw-away PostgreSQL server in a temporary folder, reachable only through its own
// Unix socket there (no TCP port). As root the server runs as the "postgres" user.
class ServerPostgres {
public:
    ServerPostgres() : dir_(QStringLiteral("/tmp/plimor-pg-XXXXXX")) {}
    ~ServerPostgres()
    {
        if (avviato_)
            esegui(comeServer(bin_ + QStringLiteral("/pg_ctl"),
                              {QStringLiteral("-D"), dati(), QStringLiteral("-m"), QStringLiteral("immediate"),
                               QStringLiteral("-w"), QStringLiteral("stop")}));
    }

    // Empty once the server answers; otherwise why it could not start.
    QString avvia()
    {
        bin_ = cartellaProgrammi();
        psql_ = QStandardPaths::findExecutable(QStringLiteral("psql"));
        if (psql_.isEmpty() && !bin_.isEmpty() && QFile::exists(bin_ + QStringLiteral("/psql")))
            psql_ = bin_ + QStringLiteral("/psql");
        if (bin_.isEmpty() || psql_.isEmpty())
            return QStringLiteral("initdb, pg_ctl o psql non trovati");
        if (!dir_.isValid())
            return QStringLiteral("cartella temporanea non creata");
        if (::geteuid() == 0) {
            // The server refuses to run as root.
            const passwd* utente = ::getpwnam("postgres");
            if (!utente || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
                return QStringLiteral("in esecuzione come root senza l'utente postgres o runuser");
            if (::chown(QFile::encodeName(dir_.path()).constData(), utente->pw_uid, utente->pw_gid) != 0)
                return QStringLiteral("impossibile cedere la cartella all'utente postgres");
            comeRoot_ = true;
        }
        QString uscita;
        if (!esegui(comeServer(bin_ + QStringLiteral("/initdb"),
                               {QStringLiteral("-D"), dati(), QStringLiteral("-A"), QStringLiteral("trust"),
                                QStringLiteral("-U"), QStringLiteral("plimor"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}),
                    &uscita))
            return QStringLiteral("initdb: ") + uscita;
        const QString opzioni = QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off").arg(dir_.path()).arg(Porta);
        if (!esegui(comeServer(bin_ + QStringLiteral("/pg_ctl"),
                               {QStringLiteral("-D"), dati(), QStringLiteral("-l"), dir_.filePath(QStringLiteral("server.log")),
                                QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), opzioni,
                                QStringLiteral("start")}),
                    &uscita))
            return QStringLiteral("pg_ctl start: ") + uscita;
        avviato_ = true;
        return {};
    }

    // Runs psql on a database with the arguments after the connection ones; false on any error.
    bool psql(const QString& database, const QStringList& argomenti, QString* uscita = nullptr)
    {
        QStringList comando{psql_, QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), dir_.path(),
                            QStringLiteral("-p"), QString::number(Porta), QStringLiteral("-U"), QStringLiteral("plimor"),
                            QStringLiteral("-d"), database};
        return esegui(comando + argomenti, uscita);
    }

private:
    static constexpr int Porta = 5432;

    QString dati() const { return dir_.filePath(QStringLiteral("dati")); }

    static QString cartellaProgrammi()
    {
        const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
        if (!initdb.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("pg_ctl")).isEmpty())
            return QFileInfo(initdb).canonicalPath();
        QDir debian(QStringLiteral("/usr/lib/postgresql"));
        QStringList versioni = debian.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (auto v = versioni.crbegin(); v != versioni.crend(); ++v) {
            const QString bin = debian.filePath(*v + QStringLiteral("/bin"));
            if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
                return bin;
        }
        return {};
    }

    QStringList comeServer(const QString& programma, const QStringList& argomenti) const
    {
        if (!comeRoot_)
            return QStringList{programma} + argomenti;
        return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                           programma} + argomenti;
    }

    static bool esegui(const QStringList& comando, QString* uscita = nullptr)
    {
        QProcess processo;
        processo.setProcessChannelMode(QProcess::MergedChannels);
        processo.start(comando.first(), comando.mid(1));
        const bool finito = processo.waitForStarted(10000) && processo.waitForFinished(120000);
        if (uscita)
            *uscita = QString::fromLocal8Bit(processo.readAll()).trimmed();
        if (!finito) {
            processo.kill();
            processo.waitForFinished(5000);
            return false;
        }
        return processo.exitStatus() == QProcess::NormalExit && processo.exitCode() == 0;
    }

    QTemporaryDir dir_;
    QString bin_;
    QString psql_;
    bool comeRoot_ = false;
    bool avviato_ = false;
};

class PostgreSQL : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        motivo_.clear();
        if (qEnvironmentVariableIsEmpty("PLIMOR_TEST_PG")) {
            motivo_ = QStringLiteral("eseguito solo da ctest -R test_schema_pg (PLIMOR_TEST_PG=1)");
            return;
        }
        server_ = std::make_unique<ServerPostgres>();
        const QString errore = server_->avvia();
        if (!errore.isEmpty()) {
            motivo_ = QStringLiteral("PostgreSQL non disponibile: ") + errore;
            server_.reset();
            return;
        }
        script_ = std::make_unique<testkit::CartellaTemp>();
        for (const char* nome : {"postgresql.sql", "company.sql", "common.sql", "demo/company.sql", "demo/common.sql"}) {
            const QString n = QString::fromLatin1(nome);
            QDir().mkpath(QFileInfo(script_->file(n)).path());
            QFile file(script_->file(n));
            if (file.open(QIODevice::WriteOnly))
                file.write(schema::TestoScript(n).toUtf8());
        }
    }
    static void TearDownTestSuite()
    {
        server_.reset();
        script_.reset();
    }
    void SetUp() override
    {
        if (!motivo_.isEmpty())
            GTEST_SKIP() << motivo_.toStdString();
    }

    // A new database with the scripts applied in order; false with psql's message.
    static bool creaDatabase(const QString& nome, const QStringList& script, QString* uscita)
    {
        if (!server_->psql(QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(nome)},
                           uscita))
            return false;
        QStringList argomenti;
        for (const QString& s : script)
            argomenti << QStringLiteral("-f") << script_->file(s);
        return server_->psql(nome, argomenti, uscita);
    }

    static QSet<QString> colonnePostgres(const QString& database)
    {
        QString uscita;
        server_->psql(database, {QStringLiteral("-At"), QStringLiteral("-c"),
                                 QStringLiteral("SELECT lower(table_name) || '.' || lower(column_name) "
                                                "FROM information_schema.columns WHERE table_schema = 'public'")},
                      &uscita);
        const QStringList righe = uscita.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return QSet<QString>(righe.cbegin(), righe.cend());
    }

    static QSet<QString> colonneSqlite(const QString& percorso)
    {
        QSet<QString> colonne;
        Archivio archivio(percorso);
        for (const QString& tabella : archivio.tabelle())
            for (const auto& c : archivio.colonne(tabella))
                colonne << (tabella + QLatin1Char('.') + c.nome).toLower();
        return colonne;
    }

    static std::unique_ptr<ServerPostgres> server_;
    static std::unique_ptr<testkit::CartellaTemp> script_;
    static QString motivo_;
};

std::unique_ptr<ServerPostgres> PostgreSQL::server_;
std::unique_ptr<testkit::CartellaTemp> PostgreSQL::script_;
QString PostgreSQL::motivo_;

} // namespace

TEST_F(PostgreSQL, GliScriptSiApplicanoConLeStesseColonneDiSqlite)
{
    QString uscita;
    ASSERT_TRUE(creaDatabase(QStringLiteral("ditta"),
                             {QStringLiteral("postgresql.sql"), QStringLiteral("company.sql"), QStringLiteral("demo/company.sql")},
                             &uscita))
        << uscita.toStdString();
    ASSERT_TRUE(creaDatabase(QStringLiteral("comune"),
                             {QStringLiteral("postgresql.sql"), QStringLiteral("common.sql"), QStringLiteral("demo/common.sql")},
                             &uscita))
        << uscita.toStdString();

    testkit::CartellaTemp cartella;
    const QString ditta = cartella.file(QStringLiteral("ditta.db"));
    const QString comune = cartella.file(QStringLiteral("comune.db"));
    ASSERT_TRUE(schema::CreaDatabasi(ditta, comune, schema::Contenuto::ConDemo));
    const QSet<QString> dittaPg = colonnePostgres(QStringLiteral("ditta"));
    EXPECT_GT(dittaPg.size(), 700);
    EXPECT_EQ(dittaPg, colonneSqlite(ditta));
    EXPECT_EQ(colonnePostgres(QStringLiteral("comune")), colonneSqlite(comune));

    server_->psql(QStringLiteral("ditta"), {QStringLiteral("-At"), QStringLiteral("-c"),
                                            QStringLiteral("SELECT Percentuale FROM Spese WHERE Spesa = 'CP'")},
                  &uscita);
    EXPECT_EQ(uscita, QStringLiteral("4.0000"));
}

TEST_F(PostgreSQL, ChiaviSenzaBadareAlleMaiuscoleEFEIDHubSoloSePresente)
{
    QString uscita;
    ASSERT_TRUE(creaDatabase(QStringLiteral("chiavi"), {QStringLiteral("postgresql.sql"), QStringLiteral("company.sql")}, &uscita))
        << uscita.toStdString();
    const auto esegui = [&](const QString& sql) {
        return server_->psql(QStringLiteral("chiavi"), {QStringLiteral("-c"), sql}, &uscita);
    };
    ASSERT_TRUE(esegui(QStringLiteral("INSERT INTO Causali (Causale) VALUES ('FA')"))) << uscita.toStdString();
    EXPECT_FALSE(esegui(QStringLiteral("INSERT INTO Causali (Causale) VALUES ('fa')")));
    EXPECT_TRUE(uscita.contains(QStringLiteral("duplicate key")) || uscita.contains(QStringLiteral("23505"))) << uscita.toStdString();

    const QString testata = QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, FEIDHub) VALUES (2017, %1, '%2', %3)");
    EXPECT_TRUE(esegui(testata.arg(1).arg(QStringLiteral("a.xml"), QStringLiteral("NULL"))));
    EXPECT_TRUE(esegui(testata.arg(2).arg(QStringLiteral("b.xml"), QStringLiteral("NULL"))));
    EXPECT_TRUE(esegui(testata.arg(3).arg(QStringLiteral("c.xml"), QStringLiteral("''"))));
    EXPECT_TRUE(esegui(testata.arg(4).arg(QStringLiteral("d.xml"), QStringLiteral("''"))));
    EXPECT_TRUE(esegui(testata.arg(5).arg(QStringLiteral("e.xml"), QStringLiteral("'ZubPc001'"))));
    EXPECT_FALSE(esegui(testata.arg(6).arg(QStringLiteral("f.xml"), QStringLiteral("'zubpc001'"))));
    EXPECT_FALSE(esegui(testata.arg(7).arg(QStringLiteral("A.XML"), QStringLiteral("NULL"))));
}
