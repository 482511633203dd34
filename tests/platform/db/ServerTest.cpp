#include "DbFixture.h"

#include "platform/db/Database.h"
#include "platform/db/Postgres.h"
#include "platform/db/Registro.h"

#include <QDir>
#include <QElapsedTimer>

using db::Transazione;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// What only the server backend does: names, sessions, the named lock.
class ServerTest : public DbFixture {
protected:
    void SetUp() override
    {
        if (!testkit::SuPostgres())
            GTEST_SKIP() << "solo sul database server (PLIMOR_TEST_MOTORE=pg)";
        DbFixture::SetUp();
    }

    // The id's own session, as the server names it.
    long pid(db::ConnessioneDb& c, const QString& idDb)
    {
        db::AccessoDati a;
        const QString h = a.ApriRecordset(c, idDb, {}, s("SELECT pg_backend_pid() AS v"), false, 4);
        const long n = a.LeggiCampo(h, s("v")).toLong();
        a.ChiudiRecordset(h);
        return n;
    }

    QString database() const
    {
        const qsizetype i = percorso.indexOf(s("DATABASE="));
        return percorso.mid(i + 9).section(u';', 0, 0);
    }
};

TEST_F(ServerTest, ConnectStringsAndServicesReachTheServer)
{
    testkit::ServerPostgres* server = testkit::ServerDiProva();
    const QString socket = server->cartellaSocket();
    const QString servizi = cartella.file(s("pg_service.conf"));
    QFile f(servizi);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[DittaSql]\nhost=%1\nport=%2\ndbname=%3\n")
                .arg(socket)
                .arg(server->Porta)
                .arg(database())
                .toUtf8());
    f.close();
    qputenv("PGSERVICEFILE", QFile::encodeName(servizi));

    db::ConnessioneDb c;
    c.ScriviImpostazione(s("DbSqlPubUID"), 12, testkit::ServerPostgres::utente());
    const QStringList nomi{
        // Keys are case-blind, values may be braced.
        QStringLiteral("odbc;driver={PostgreSQL Unicode};server={%1};port=%2;database=%3;uid=%4")
            .arg(socket)
            .arg(server->Porta)
            .arg(database(), testkit::ServerPostgres::utente()),
        s("DittaSql"),
        s("ODBC;DSN=DittaSql"),
        s("DittaSql.dsn"),
    };
    for (const QString& nome : nomi) {
        SCOPED_TRACE(nome.toStdString());
        const QString altro = c.ApriDatabase(nome);
        EXPECT_EQ(c.DatabaseDao(altro).Name(), database() + u'@' + socket + u':' + QString::number(server->Porta));
        c.EseguiSql(altro, s("UPDATE Righe SET Anno = 1 WHERE 1=0"));
        EXPECT_TRUE(c.LeggiImpostazione(altro + s(":DbTipoSql")) == vb::Variant(false));
        c.ChiudiDatabase(altro);
    }
    EXPECT_EQ(numeroErrore([&] { c.ApriDatabase(s("ServizioManca")); }), 3151);
    EXPECT_EQ(numeroErrore([&] { c.ApriDatabase(QStringLiteral("ODBC;SERVER=%1;PORT=1;DATABASE=x").arg(socket)); }),
              3151);
    qunsetenv("PGSERVICEFILE");
}

TEST_F(ServerTest, TheLoginComesFromTheSettingsAndARefusalIs3059)
{
    testkit::ServerPostgres* server = testkit::ServerDiProva();
    if (!qEnvironmentVariableIsEmpty("PLIMOR_PG_SOCKET"))
        GTEST_SKIP() << "il server di scripts/pg-temp non ha il ruolo con password";
    const QString servizi = cartella.file(s("pg_service.conf"));
    QFile f(servizi);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[DittaPwd]\nhost=%1\nport=%2\ndbname=%3\n")
                .arg(server->cartellaSocket())
                .arg(server->Porta)
                .arg(database())
                .toUtf8());
    f.close();
    qputenv("PGSERVICEFILE", QFile::encodeName(servizi));
    qputenv("PGPASSFILE", QFile::encodeName(cartella.file(s("nessuno"))));  // never the user's own

    db::ConnessioneDb c;
    c.ScriviImpostazione(s("DbSqlPubUID"), 12, QString::fromLatin1(testkit::ServerPostgres::UtenteConPassword));
    c.ScriviImpostazione(s("DbSqlPubPWD"), 12, s("sbagliata"));
    try {
        c.ApriDatabase(s("DittaPwd"));
        ADD_FAILURE() << "accesso con la password sbagliata";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 3059);
        EXPECT_FALSE(e.descrizione().contains(s("sbagliata"))) << e.descrizione().toStdString();
    }
    c.ScriviImpostazione(s("DbSqlPubPWD"), 12, testkit::ServerPostgres::PasswordDiProva);
    const QString aperto = c.ApriDatabase(s("DittaPwd"));
    c.ChiudiDatabase(aperto);
    // The connect string's own login wins over the settings.
    EXPECT_EQ(numeroErrore([&] {
                  c.ApriDatabase(QStringLiteral("ODBC;DSN=DittaPwd;UID=%1;PWD=altra")
                                     .arg(QString::fromLatin1(testkit::ServerPostgres::UtenteConPassword)));
              }),
              3059);
    qunsetenv("PGSERVICEFILE");
    qunsetenv("PGPASSFILE");
}

TEST_F(ServerTest, ServerRefusalsKeepTheirNumbers)
{
    sql("CREATE TABLE Testate (Numero INTEGER PRIMARY KEY)");
    sql("CREATE TABLE Dettagli (Numero INTEGER REFERENCES Testate (Numero), Riga INTEGER, PRIMARY KEY (Numero, Riga))");
    const struct {
        const char* sql;
        long errore;
    } casi[] = {
        {"INSERT INTO Dettagli (Numero, Riga) VALUES (7, 1)", 3201},
        {"INSERT INTO Righe (Descrizione) VALUES ('un testo oltre i venti caratteri')", 3163},
        {"UPDATE Righe SET Anno = 'x'", 3146},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(numeroErrore([&] { sql(c.sql); }), c.errore);
    }
}

// The server ends the session (restart, network): in Italian with the server's own words, as an
// unreachable server (3151, never 3146, which callers retry as a duplicate key), inside a
// transaction or between two statements alike.
TEST_F(ServerTest, ALostSessionCommitsNothingAndEveryLaterCallSaysSo)
{
    for (const bool transazione : {true, false}) {
        SCOPED_TRACE(transazione ? "in una transazione" : "fuori");
        db::ConnessioneDb stazione;
        const QString mia = stazione.ApriDatabase(percorso);
        db::ConnessioneDb altra;
        const QString id2 = altra.ApriDatabase(percorso);
        if (transazione) {
            Transazione::Avvia();
            stazione.EseguiSql(mia, s("INSERT INTO Righe (Descrizione) VALUES ('persa')"));
        }
        altra.EseguiSql(id2, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid(stazione, mia)));
        try {
            stazione.EseguiSql(mia, s("INSERT INTO Righe (Descrizione) VALUES ('dopo')"));
            ADD_FAILURE() << "la sessione chiusa dal server non ha dato errore";
        } catch (const vb::ErroreVb& e) {
            EXPECT_EQ(e.numero(), 3151);
            const QString atteso = s("La connessione al database server è stata persa: le modifiche non confermate "
                                     "sono state annullate (");
            EXPECT_TRUE(e.descrizione().startsWith(atteso)) << e.descrizione().toStdString();
            EXPECT_TRUE(e.descrizione().contains(s("(terminating connection due to administrator command")))
                << "the server's own text after it: " << e.descrizione().toStdString();
            EXPECT_FALSE(e.descrizione().contains(u'\n') || e.descrizione().contains(s("FATAL")));
        }
        db::AccessoDati a;
        EXPECT_EQ(numeroErrore([&] { a.ApriRecordset(stazione, mia, {}, s("SELECT * FROM Righe"), false, 4); }), 3151);
        if (transazione) {
            EXPECT_EQ(numeroErrore([&] { Transazione::Consolida(); }), 3000);  // reported, never taken for a commit
            EXPECT_EQ(Transazione::Livello(), 0);
        }
        const QString h = a.ApriRecordset(altra, id2, {}, s("SELECT count(*) AS v FROM Righe"), false, 4);
        EXPECT_EQ(a.LeggiCampo(h, s("v")).toLong(), 0);
        a.ChiudiRecordset(h);
        altra.ChiudiDatabase(id2);
        stazione.ChiudiDatabase(mia);
    }
}

TEST_F(ServerTest, TheNamedLockIsHeldToTheCommitAndAWaitEndsIn3260)
{
    // The key is stable across processes: SHA-256 of the upper-cased name, first 8 bytes.
    EXPECT_EQ(db::interno::ChiaveBlocco(s("PrimaNota")), db::interno::ChiaveBlocco(s("PRIMANOTA")));
    EXPECT_EQ(db::interno::ChiaveBlocco(s("abc")), qint64(Q_INT64_C(-5344642063536853079)));  // SHA-256("ABC")

    db::ConnessioneDb::ImpostaAttesaBlocco(200);
    db::ConnessioneDb altra;
    const QString id2 = altra.ApriDatabase(percorso);
    db::ConnessioneDb::ImpostaAttesaBlocco(5000);
    Transazione::Avvia();
    conn.BloccaRisorsa(id, s("LibriIva|2024|A|"));
    conn.BloccaRisorsa(id, s("LibriIva|2024|A|"));  // again: nothing
    // Another name is free, and rows stay writable by others: the lock is the name's only.
    altra.EseguiSql(id2, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(db::interno::ChiaveBlocco(s("PrimaNota"))));
    altra.EseguiSql(id2, s("INSERT INTO Righe (Descrizione) VALUES ('b')"));
    QElapsedTimer attesa;
    attesa.start();
    EXPECT_EQ(numeroErrore([&] {
                  altra.EseguiSql(id2, QStringLiteral("SELECT pg_advisory_xact_lock(%1)")
                                           .arg(db::interno::ChiaveBlocco(s("libriiva|2024|a|"))));
              }),
              3260);
    EXPECT_GE(attesa.elapsed(), 150);
    Transazione::Consolida();
    altra.EseguiSql(
        id2, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(db::interno::ChiaveBlocco(s("LibriIva|2024|A|"))));
    altra.ChiudiDatabase(id2);
}

} // namespace
