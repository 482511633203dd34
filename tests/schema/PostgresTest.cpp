/*
 * Applies the schema scripts to a PostgreSQL server through psql and checks that the columns agree
 * with the SQLite databases and that duplicate keys are refused. One server and one folder of
 * script files are set up for the suite and shared by its tests, while each test creates databases
 * under names of its own. A reason text decides whether the tests run: empty means that the server
 * has started, anything else skips them with that text. In a new database postgresql.sql is
 * applied first, then the tables, then the demo rows.
 */
#include "Archivio.h"
#include "platform/db/core/AnalisiSql.h"
#include "schema/CreaDatabase.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testkit::ServerPostgres;

class PostgreSQL : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static members outlive a suite run, so with repeated runs an old reason would go on
        // skipping the tests.
        motivo_.clear();
        // An unset and an empty variable count the same: no server is started and both pointers
        // stay null.
        if (qEnvironmentVariableIsEmpty("PLIMOR_TEST_PG")) {
            motivo_ = QStringLiteral("eseguito solo da ctest -R test_schema_pg (PLIMOR_TEST_PG=1)");
            return;
        }
        server_ = std::make_unique<ServerPostgres>();
        const QString errore = server_->avvia();
        if (!errore.isEmpty()) {
            motivo_ = QStringLiteral("PostgreSQL non disponibile: ") + errore;
            // The failed server is dropped at once; the reason text keeps the tests from reaching
            // the null pointer.
            server_.reset();
            return;
        }
        script_ = std::make_unique<testkit::CartellaTemp>();
        for (const char* nome : {"postgresql.sql", "controllo-schemi.sql", "company.sql", "common.sql",
                                 "demo/company.sql", "demo/common.sql"}) {
            const QString n = QString::fromLatin1(nome);
            // The "demo/" names need their subfolder first, because QFile does not create missing
            // folders.
            QDir().mkpath(QFileInfo(script_->file(n)).path());
            QFile file(script_->file(n));
            if (file.open(QIODevice::WriteOnly))
                file.write(schema::TestoScript(n).toUtf8());
        }
    }
    static void TearDownTestSuite()
    {
        // Resetting an empty pointer does nothing, so this also serves a suite that was skipped.
        server_.reset();
        script_.reset();
    }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, which is why the helpers and tests use
        // server_ without checking it.
        if (!motivo_.isEmpty())
            GTEST_SKIP() << motivo_.toStdString();
    }

    // A new database with the scripts applied in order; false with psql's message.
    static bool creaDatabase(const QString& nome, const QStringList& script, QString* uscita)
    {
        // CREATE DATABASE needs a connection to a database that already exists, here "postgres".
        // The name goes in unquoted, so PostgreSQL folds it to lower case: pass lower-case names.
        if (!server_->psql(QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1").arg(nome)},
                           uscita))
            return false;
        // One psql call gets all the files, as "-f a -f b", and runs them in that order.
        QStringList argomenti;
        for (const QString& s : script)
            argomenti << QStringLiteral("-f") << script_->file(s);
        return server_->psql(nome, argomenti, uscita);
    }

    // Gives "table.column" in lower case, the same form as colonneSqlite, so that the two sets
    // compare directly. The -At options leave bare values, one per line, without headings or row
    // counts.
    static QSet<QString> colonnePostgres(const QString& database)
    {
        QString uscita;
        server_->psql(database, {QStringLiteral("-At"), QStringLiteral("-c"),
                                 QStringLiteral("SELECT lower(table_name) || '.' || lower(column_name) "
                                                "FROM information_schema.columns WHERE table_schema = '%1'")
                                     .arg(QLatin1String(db::interno::SchemaDati))},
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

    // Static because googletest builds a new fixture object for each test, while the server must
    // last for the whole suite.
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
    // The shared uscita holds psql's message, which is printed if a script fails.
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
    // Two empty sets would be equal, so this makes sure that there was something to compare.
    EXPECT_GT(dittaPg.size(), 700);
    EXPECT_EQ(dittaPg, colonneSqlite(ditta));
    EXPECT_EQ(colonnePostgres(QStringLiteral("comune")), colonneSqlite(comune));

    server_->psql(QStringLiteral("ditta"), {QStringLiteral("-At"), QStringLiteral("-c"),
                                            QStringLiteral("SELECT Percentuale FROM Spese WHERE Spesa = 'CP'")},
                  &uscita);
    // Compared as text, so the scale counts too: "4" or "4.00" would fail.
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
    // Differs from the stored 'FA' only in case, so it must be refused.
    EXPECT_FALSE(esegui(QStringLiteral("INSERT INTO Causali (Causale) VALUES ('fa')")));
    // The refusal must come from a unique key and not from, say, a mistyped statement; 23505 is
    // PostgreSQL's code for a unique violation.
    EXPECT_TRUE(uscita.contains(QStringLiteral("duplicate key")) || uscita.contains(QStringLiteral("23505"))) << uscita.toStdString();

    // %3 has no quotes in the template, so that a caller can pass the keyword NULL as well as a
    // quoted text. The last two values go in with one arg call.
    const QString testata = QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, FEIDHub) VALUES (2017, %1, '%2', %3)");
    EXPECT_TRUE(esegui(testata.arg(1).arg(QStringLiteral("a.xml"), QStringLiteral("NULL"))));
    EXPECT_TRUE(esegui(testata.arg(2).arg(QStringLiteral("b.xml"), QStringLiteral("NULL"))));
    EXPECT_TRUE(esegui(testata.arg(3).arg(QStringLiteral("c.xml"), QStringLiteral("''"))));
    EXPECT_TRUE(esegui(testata.arg(4).arg(QStringLiteral("d.xml"), QStringLiteral("''"))));
    // Rows 1 to 4 show that repeated Nulls and repeated empty texts are accepted. This one stores
    // a real id, which the next row repeats in lower case.
    EXPECT_TRUE(esegui(testata.arg(5).arg(QStringLiteral("e.xml"), QStringLiteral("'ZubPc001'"))));
    EXPECT_FALSE(esegui(testata.arg(6).arg(QStringLiteral("f.xml"), QStringLiteral("'zubpc001'"))));
    // Number 7 is new and the id is Null, so only the name, equal to "a.xml" but for case, can
    // cause the refusal.
    EXPECT_FALSE(esegui(testata.arg(7).arg(QStringLiteral("A.XML"), QStringLiteral("NULL"))));
}
