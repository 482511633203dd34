#include "DbFixture.h"
#include "support/TestKit.h"
#include "support/FormsKit.h"

#include "common/AttesaDelServer.h"
#include "platform/db/public/AttesaServer.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/server/Postgres.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/db/core/Registro.h"
#include "platform/forms/runtime/Modali.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QElapsedTimer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <thread>

using db::Transazione;

namespace {

using testkit::s;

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
    // The server's own words (English) go to the log, never into the description.
    const struct {
        const char* sql;
        long errore;
        const char* descrizione;
    } casi[] = {
        {"INSERT INTO Dettagli (Numero, Riga) VALUES (7, 1)", 3201,
         "Impossibile aggiungere, modificare o eliminare il record: manca o esiste un record correlato."},
        {"INSERT INTO Righe (Descrizione) VALUES ('un testo oltre i venti caratteri')", 3163,
         "Il campo è troppo piccolo per i dati che si tenta di inserire."},
        {"UPDATE Righe SET Anno = 'x'", 3146, "Chiamata ODBC non riuscita."},
        {"INSERT INTO Testate (Numero) VALUES (1), (1)", 3146,
         "Chiamata ODBC non riuscita: le modifiche richieste non sono state apportate perché creerebbero valori "
         "duplicati nell'indice o nella chiave primaria."},
        {"UPDATE Mancante SET Anno = 1", 3078, "Il motore di database non trova la tabella."},
        {"UPDATE Righe SET Manca = 1", 3061, "Parametri insufficienti: un campo dell'istruzione non esiste."},
        {"UPDATE Righe SET", 3075, "Errore di sintassi nell'istruzione SQL."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.sql);
        try {
            sql(c.sql);
            ADD_FAILURE() << "nessun errore";
        } catch (const vb::ErroreVb& e) {
            EXPECT_EQ(e.numero(), c.errore);
            EXPECT_EQ(e.descrizione(), s(c.descrizione));
        }
    }
}

// The lost-connection error as the user reads it: 3151 (never 3146, which callers retry as a
// duplicate key), the one Italian text, nothing of libpq or the server. Raised by the layer, it
// names its database ("name@host:port"), so that it is told once per database. A read outside a
// transaction says that the data was not read, anything else that the changes were not saved.
void EPersa(const std::function<void()>& azione, bool dalLivello = false, bool lettura = false)
{
    try {
        azione();
        ADD_FAILURE() << "nessun errore";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 3151) << e.descrizione().toStdString();
        EXPECT_EQ(e.descrizione(),
                  lettura ? db::errore::DescrizioneLetturaPersa() : db::errore::DescrizioneConnessionePersa());
        if (dalLivello) {
            EXPECT_TRUE(e.database().contains(QLatin1Char('@'))) << e.database().toStdString();
        }
    }
}

// The server ends the session (an administrator, a restart), between two statements or under
// one, inside a transaction (where each statement goes out in a pipeline with its savepoint) or
// outside: a transaction is lost and every call says so until it ends, commit included; a
// statement under way fails; then the next statement runs on a new session. A session ended
// between two statements outside a transaction is noticed before the next one goes out, which
// runs on a new session at once.
TEST_F(ServerTest, ASessionEndedByTheServerLosesOnlyWhatWasUnderWay)
{
    const struct {
        const char* nome;
        bool transazione;
        bool sottoUnIstruzione;
    } casi[] = {
        {"tra due istruzioni, nella transazione", true, false},
        {"sotto un'istruzione, nella transazione", true, true},
        {"sotto un'istruzione, fuori", false, true},
        {"tra due istruzioni, fuori", false, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        db::ConnessioneDb stazione;
        const QString mia = stazione.ApriDatabase(percorso);
        db::ConnessioneDb altra;
        const QString id2 = altra.ApriDatabase(percorso);
        if (c.transazione) {
            Transazione::Avvia();
            stazione.EseguiSql(mia, s("INSERT INTO Righe (Descrizione) VALUES ('persa')"));
        }
        const long prima = pid(stazione, mia);
        if (c.sottoUnIstruzione)
            EPersa([&] { stazione.EseguiSql(mia, s("SELECT pg_terminate_backend(pg_backend_pid())")); });
        else
            altra.EseguiSql(id2, QStringLiteral("SELECT pg_terminate_backend(%1, 20000)").arg(prima));
        if (c.transazione) {
            EPersa([&] { stazione.EseguiSql(mia, s("INSERT INTO Righe (Descrizione) VALUES ('dopo')")); });
            EPersa([&] { Transazione::Consolida(); });  // reported, never taken for a commit
            Transazione::Ripristina();
        }
        stazione.EseguiSql(mia, s("INSERT INTO Righe (Descrizione) VALUES ('ripresa')"));
        EXPECT_NE(pid(stazione, mia), prima);
        db::AccessoDati a;
        const QString h = a.ApriRecordset(altra, id2, {}, s("SELECT Descrizione AS v FROM Righe"), false, 4);
        EXPECT_EQ(a.ContaRecord(h), 1);
        EXPECT_EQ(a.LeggiCampo(h, s("v")).toString(), s("ripresa"));
        a.ChiudiRecordset(h);
        altra.EseguiSql(id2, s("DELETE FROM Righe"));
        altra.ChiudiDatabase(id2);
        stazione.ChiudiDatabase(mia);
    }
}

// A database on a server of the test's own, stopped and started again by the test.
class ServerFermato : public ServerTest {
protected:
    void SetUp() override
    {
        if (!testkit::SuPostgres())
            GTEST_SKIP() << "solo sul database server (PLIMOR_TEST_MOTORE=pg)";
        const QString errore = proprio.avvia();
        ASSERT_TRUE(errore.isEmpty()) << errore.toStdString();
        server = &proprio;
        ServerTest::SetUp();
    }

    testkit::ServerPostgres proprio;
};

// Where a station first meets the server gone, stopped as an administrator stops it or at once:
// the one Italian message, nothing half-written; while the server is away each call says so
// again; once it is back the same connection object, the same list, go on.
TEST_F(ServerFermato, WhereverTheLossIsMetTheUserReadsOneItalianMessageAndTheProgramGoesOn)
{
    sql("INSERT INTO Righe (Descrizione) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "SELECT 'r' || i FROM n");
    struct Luogo {
        const char* nome;
        bool immediato;
        std::function<void()> prima;  // what the station did before the server went
        std::function<void()> dove;   // where it meets the loss
        bool transazione;
        bool lettura = false;  // a read outside a transaction
    };
    QString elenco;
    const auto iniziaTransazione = [this] {
        Transazione::Avvia();
        sql("INSERT INTO Righe (Descrizione) VALUES ('persa')");
    };
    const Luogo luoghi[] = {
        {"un'istruzione", false, [] {}, [this] { sql("UPDATE Righe SET Importo = 1 WHERE Id = 1"); }, false},
        {"l'apertura di un recordset", true, [] {}, [this] { apri("SELECT * FROM Righe WHERE Id = 1"); }, false, true},
        {"un'istruzione nella transazione", true, iniziaTransazione,
         [this] { sql("INSERT INTO Righe (Descrizione) VALUES ('persa 2')"); }, true},
        {"la conferma", false, iniziaTransazione, [] { Transazione::Consolida(); }, true},
        // A list reports a failed read to its grid, and reads no row there.
        {"la finestra successiva di un elenco", false,
         [&] {
             elenco = ad.ApriRecordsetElenco(conn, id, {}, s("SELECT * FROM Righe ORDER BY Id"));
             EXPECT_LT(ad.RigheLette(elenco), 400);
         },
         [&] {
             std::optional<vb::ErroreVb> allaGriglia;
             const QMetaObject::Connection c = QObject::connect(
                 ad.RecordsetDao(elenco), &db::RecordsetModel::ErroreDati,
                 [&](long numero, const QString& descrizione) { allaGriglia.emplace(numero, descrizione); });
             EXPECT_EQ(numeroErrore([&] { ad.VaiAPosizione(elenco, 500); }), 3021);
             QObject::disconnect(c);
             if (allaGriglia)
                 throw *allaGriglia;
         },
         false, true},
    };
    // The count of a list, read on the count's own connection (-1 when that failed and the list
    // was left to count itself).
    const auto contaInSottofondo = [&](const QString& h) {
        bool contato = false;
        long noto = -1;
        EXPECT_TRUE(ad.ContaInSottofondo(h, [&] {
            noto = ad.ContaRecordNoto(h);
            contato = true;
        }));
        EXPECT_TRUE(testkit::attendiFinche([&] { return contato; }));
        return noto;
    };
    const QString primo = ad.ApriRecordsetElenco(conn, id, {}, s("SELECT * FROM Righe ORDER BY Id"));
    EXPECT_EQ(contaInSottofondo(primo), 600);
    for (const Luogo& l : luoghi) {
        SCOPED_TRACE(l.nome);
        l.prima();
        const quint64 perse = db::ConnessioneDb::ConnessioniPerse();
        ASSERT_EQ(proprio.ferma(l.immediato), QString());
        EPersa(l.dove, false, l.lettura);
        EPersa([&] { sql("UPDATE Righe SET Importo = 2 WHERE Id = 2"); }, true);  // still away: again, no new session
        EXPECT_EQ(db::ConnessioneDb::ConnessioniPerse(), perse + 2);
        ASSERT_EQ(proprio.riavvia(), QString());
        if (l.transazione) {
            // The server is back, but the transaction went with the old session.
            EPersa([&] { sql("INSERT INTO Righe (Descrizione) VALUES ('persa 3')"); });
            EXPECT_EQ(Transazione::Livello(), 1);
            Transazione::Ripristina();
        }
        sql("UPDATE Righe SET Importo = 3 WHERE Id = 3");
        EXPECT_EQ(valore("SELECT count(*) AS v FROM Righe WHERE Descrizione LIKE 'persa%'").toLong(), 0);
        EXPECT_EQ(valore("SELECT Importo AS v FROM Righe WHERE Id = 3").toCurrency(), vb::Currency(3));
    }
    // The list read on: the same handle, the windows after the one that failed.
    ad.VaiAPosizione(elenco, 500);
    EXPECT_EQ(ad.LeggiCampo(elenco, s("Descrizione")).toString(), s("r500"));
    // The count's own connection, opened before the stops, counts again.
    const QString altro = ad.ApriRecordsetElenco(conn, id, {}, s("SELECT * FROM Righe ORDER BY Descrizione"));
    EXPECT_EQ(contaInSottofondo(altro), 600);
}

// Where the server's socket was, a listener that takes connections and never answers, as a
// server that hangs: libpq's attempts wait there for their timeout. Counts them.
class ServerMuto {
public:
    explicit ServerMuto(const QString& socket)
    {
        QLocalServer::removeServer(socket);
        ascolta = server_.listen(socket);
        QObject::connect(&server_, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* c = server_.nextPendingConnection())
                prese_ << c;
        });
    }
    bool ascolta = false;
    int tentativi()
    {
        testkit::eseguiEventi();
        return int(prese_.size());
    }

private:
    QLocalServer server_;
    QList<QLocalSocket*> prese_;  // owned by the server
};

// A list open on a grid when the server stops and its place is taken by one that accepts and never
// answers. Painting the grid past the rows read makes no connection attempt; the list says once,
// after the paint, that rows cannot be read, and tries the server after the event: one attempt,
// then none until the pause is over, and the pause grows. Once the server is back, a statement of
// the program or the user's next scroll gets a new session, and the grid reads in place the rows
// it showed blank.
TEST_F(ServerFermato, UnServerCheNonRispondeNonFermaLaGrigliaCheRileggeLeRigheAlRitorno)
{
    sql("INSERT INTO Righe (Descrizione) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "SELECT 'r' || i FROM n");
    const QString h = ad.ApriRecordsetElenco(conn, id, {}, s("SELECT Id, Descrizione FROM Righe ORDER BY Id"));
    ASSERT_EQ(ad.ContaRecord(h), 3000);
    db::RecordsetModel* modello = ad.RecordsetDao(h);
    ASSERT_LT(ad.RigheLette(h), 1000);
    QTableView vista;
    vista.setModel(modello);
    vista.resize(300, 120);
    vista.show();
    testkit::eseguiEventi();
    QStringList errori;
    bool nelDisegno = false;
    QObject::connect(modello, &db::RecordsetModel::ErroreDati, [&](long numero, const QString& descrizione) {
        errori << QString::number(numero) + u' ' + descrizione;
        nelDisegno = nelDisegno || testkit::pitturaInCorso();
    });
    const QString erroreAtteso = s("3151 ") + db::errore::DescrizioneLetturaPersa();
    // The rows the grid shows now, "-" for a blank one, as the model holds them without reading.
    const auto mostrate = [&] {
        QStringList r;
        for (int riga = vista.rowAt(0); riga >= 0 && riga <= vista.rowAt(vista.viewport()->height() - 1); ++riga) {
            const long lette = ad.RigheLette(h);
            const QVariant v = modello->data(modello->index(riga, 1));
            EXPECT_EQ(ad.RigheLette(h), lette) << "read by the test, not by the grid";
            r << (v.isNull() ? s("-") : v.toString());
        }
        return r;
    };
    const auto scorri = [&](int riga) {
        vista.scrollTo(modello->index(riga, 0), QAbstractItemView::PositionAtTop);
        vista.viewport()->repaint();
    };

    // Stopped as an administrator does: an immediate stop may lose the rows just committed (the
    // test server does not wait for the disk).
    ASSERT_EQ(proprio.ferma(), QString());
    {
        ServerMuto muto(proprio.cartellaSocket() + s("/.s.PGSQL.") + QString::number(testkit::ServerPostgres::Porta));
        ASSERT_TRUE(muto.ascolta);
        const quint64 perse = db::ConnessioneDb::ConnessioniPerse();
        scorri(1000);
        EXPECT_EQ(db::ConnessioneDb::ConnessioniPerse(), perse) << "painting runs no statement";
        EXPECT_TRUE(errori.isEmpty()) << "nothing told inside the paint";
        ASSERT_TRUE(testkit::attendiFinche([&] { return muto.tentativi() == 1; }));
        EXPECT_EQ(errori, QStringList{erroreAtteso});
        EXPECT_FALSE(nelDisegno);
        // The pause: scrolling, painting and statements fail at once, with no attempt.
        for (int riga = 1010; riga < 1200; riga += 10) {
            scorri(riga);
            testkit::eseguiEventi();
        }
        EPersa([&] { sql("UPDATE Righe SET Importo = 1 WHERE Id = 1"); });
        EXPECT_EQ(muto.tentativi(), 1);
        // Then one attempt a pause, the pause doubled after each.
        for (const qint64 attesa : {db::interno::ConnessionePg::PausaMinima, db::interno::ConnessionePg::PausaMinima,
                                    db::interno::ConnessionePg::PausaMinima}) {
            db::interno::AvanzaOrologioRiapertura(attesa);
            scorri(1300);
            testkit::eseguiEventi();
        }
        EXPECT_EQ(muto.tentativi(), 3) << "2 s, then 4 s";
        EXPECT_EQ(errori.size(), 1);
        const QStringList vuote = mostrate();
        EXPECT_FALSE(vuote.isEmpty());
        EXPECT_EQ(vuote.count(s("-")), vuote.size());
    }

    // The server back, a statement of the program gets the new session: the grid reads its rows.
    ASSERT_EQ(proprio.riavvia(), QString());
    sql("UPDATE Righe SET Importo = 2 WHERE Id = 2");
    testkit::eseguiEventi();
    QStringList attese;
    for (int riga = vista.rowAt(0); riga <= vista.rowAt(vista.viewport()->height() - 1); ++riga)
        attese << s("r%1").arg(riga + 1);
    ASSERT_FALSE(attese.isEmpty());
    EXPECT_EQ(mostrate(), attese);

    // Away again, then back: the user's next scroll gets the new session.
    ASSERT_EQ(proprio.ferma(), QString());
    scorri(2500);
    testkit::eseguiEventi();
    EXPECT_EQ(errori, QStringList({erroreAtteso, erroreAtteso})) << "told again for the new loss";
    ASSERT_EQ(proprio.riavvia(), QString());
    scorri(2501);
    testkit::eseguiEventi();
    attese.clear();
    for (int riga = vista.rowAt(0); riga <= vista.rowAt(vista.viewport()->height() - 1); ++riga)
        attese << s("r%1").arg(riga + 1);
    EXPECT_EQ(mostrate(), attese);
    EXPECT_EQ(errori.size(), 2);
    EXPECT_FALSE(nelDisegno);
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

// The program's wait for a server that does not answer, as a test plays it: what the user does
// (or the server) at the wait's first call, inside it, answering whether to go on waiting; then
// the wait lasts until the answer comes.
struct Regia {
    int fatte = 0;                  // waits made
    QElapsedTimer orologio;         // started by the test with its statement
    qint64 primaChiamataMs = -1;   // on `orologio`
    std::function<bool()> allaPrimaChiamata = [] { return true; };
};

Regia* regia = nullptr;

class AttesaRecitata : public db::AttesaServer {
public:
    bool attendi(int socket, bool scrittura) override
    {
        if (!chiamata_) {
            chiamata_ = true;
            regia->primaChiamataMs = regia->orologio.elapsed();
            if (!regia->allaPrimaChiamata())
                return false;
        }
        pollfd p{socket, short(POLLIN | (scrittura ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 60000) > 0)
            return true;
        ADD_FAILURE() << "the server never answered";
        return false;
    }

private:
    bool chiamata_ = false;
};

// A statement of the window's thread whose session's process stops (SIGSTOP), as a server that
// hangs: quiet for the first seconds, then the program's wait.
class AttesaServer : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        regia = &r;
        db::ImpostaAttesaServer([] {
            ++regia->fatte;
            return std::make_unique<AttesaRecitata>();
        });
    }
    void TearDown() override
    {
        AttesaDelServer::Installa();
        regia = nullptr;
        ServerTest::TearDown();
    }

    // The session of the test's connection stopped until `fermo` goes or resumes it.
    std::unique_ptr<testkit::ProcessiSospesi> fermaSessione()
    {
        auto fermo = std::make_unique<testkit::ProcessiSospesi>(QList<qint64>{pid(conn, id)});
        EXPECT_EQ(fermo->errore(), QString());
        r.orologio.start();
        return fermo;
    }

    QString descrizioni() { return valore("SELECT string_agg(Descrizione, ' ' ORDER BY Descrizione) AS v FROM Righe").toString(); }

    // The server no longer has the backend `sessione`.
    bool sessioneFinita(long sessione)
    {
        return testkit::attendiFinche([&] {
            return valore(QStringLiteral("SELECT count(*) AS v FROM pg_stat_activity WHERE pid = %1")
                              .arg(sessione)
                              .toUtf8()
                              .constData())
                       .toLong() == 0;
        });
    }

    Regia r;
};

// The server goes on before the user acts: the statement has its answer, in the same session and
// transaction; an answer in time shows nothing.
TEST_F(AttesaServer, IlServerCheRiprendeLasciaProseguireLIstruzioneNellaStessaSessione)
{
    Transazione::Avvia();
    sql("INSERT INTO Righe (Descrizione) VALUES ('prima')");
    EXPECT_EQ(r.fatte, 0) << "an answer in time shows no wait";
    const long sessione = pid(conn, id);
    auto fermo = fermaSessione();
    r.allaPrimaChiamata = [&] {
        fermo->riprendi();
        return true;
    };
    sql("INSERT INTO Righe (Descrizione) VALUES ('dopo')");
    EXPECT_EQ(r.fatte, 1);
    EXPECT_GE(r.primaChiamataMs, db::SilenzioPrimaDellAttesa) << "shown only after the silence";
    Transazione::Consolida();
    EXPECT_EQ(descrizioni(), s("dopo prima"));
    EXPECT_EQ(pid(conn, id), sessione);
    EXPECT_EQ(r.fatte, 1);
}

// The user stops waiting: the connection is lost as when the server goes (3151 in Italian, the
// transaction lost whole); the stopped session, once the server goes on, finds its connection
// closed and ends without a trace; the next statement outside a transaction has a new session.
TEST_F(AttesaServer, LUtenteCheSmetteDiAttendereLasciaIlProgrammaComeDopoUnaConnessionePersa)
{
    sql("INSERT INTO Righe (Descrizione) VALUES ('r1')");
    const struct {
        const char* nome;
        bool transazione;
        std::function<void()> dove;
        bool lettura = false;
    } casi[] = {
        {"un'istruzione nella transazione", true, [this] { sql("INSERT INTO Righe (Descrizione) VALUES ('persa 2')"); }},
        {"la lettura di un recordset", false, [this] { apri("SELECT * FROM Righe"); }, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.transazione) {
            Transazione::Avvia();
            sql("INSERT INTO Righe (Descrizione) VALUES ('persa')");
        }
        const long sessione = pid(conn, id);
        auto fermo = fermaSessione();
        const int fatte = r.fatte;
        r.allaPrimaChiamata = [] { return false; };
        EPersa(c.dove, true, c.lettura);
        EXPECT_EQ(r.fatte, fatte + 1);
        if (c.transazione) {
            EPersa([] { Transazione::Consolida(); });
            Transazione::Ripristina();
        }
        fermo->riprendi();
        // Nothing of the stopped session stays: no row, no lock, no session left waiting.
        EXPECT_TRUE(sessioneFinita(sessione));
        EXPECT_NE(pid(conn, id), sessione);
        EXPECT_EQ(valore("SELECT count(*) AS v FROM Righe WHERE Descrizione LIKE 'persa%'").toLong(), 0);
        sql("UPDATE Righe SET Importo = 2 WHERE Descrizione = 'r1'");
    }
}

// The user stops waiting for the answer to a COMMIT that went out: the server may still commit, and
// here it does once it goes on. Neither the wait nor the error says that nothing was saved: the wait
// says that the outcome will be told, the error that it is not known; the caller's rollback then
// finds nothing to undo.
TEST_F(AttesaServer, UnaConfermaInterrottaNonDiceCheNienteESalvato)
{
    AttesaDelServer::Installa();  // the program's window
    Transazione::Avvia();
    sql("INSERT INTO Righe (Descrizione) VALUES ('forse')");
    const long sessione = pid(conn, id);
    auto fermo = fermaSessione();
    QString testo;
    try {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            testo = testkit::testoAttesa(w);
            testkit::interrompiAttesa(w);
        });
        Transazione::Consolida();
        ADD_FAILURE() << "nessun errore";
    } catch (const db::errore::ConsolidaSenzaRisposta& e) {
        EXPECT_EQ(e.numero(), 3151);
        EXPECT_EQ(e.descrizione(), db::errore::ConsolidaSenzaRisposta::Descrizione());
    }
    EXPECT_EQ(testo, s("Il server del database non risponde ancora alla conferma delle modifiche.\n"
                       "Il programma continua ad attendere e prosegue da solo appena arriva la risposta.\n\n"
                       "Con \"Interrompi\" smette di attendere, ma il server potrebbe salvare ugualmente le modifiche: "
                       "il programma dirà poi se risultano salvate o se non è noto."));
    Transazione::Ripristina();
    EXPECT_EQ(Transazione::Livello(), 0);
    fermo->riprendi();
    EXPECT_TRUE(sessioneFinita(sessione));
    EXPECT_EQ(valore("SELECT count(*) AS v FROM Righe WHERE Descrizione = 'forse'").toLong(), 1);
}

// A write outside a transaction is its own COMMIT. Stopped while the server holds it (another
// session's lock), it is told as a stopped COMMIT is, in the wait and in the error, for the server
// carries it out once the lock goes. What runs in a transaction, the one a recordset's edit or
// delete takes for itself included, goes with the session: told as not saved, and it does not stay.
TEST_F(AttesaServer, UnaScritturaFuoriTransazioneInterrottaEDettaComeUnaConferma)
{
    AttesaDelServer::Installa();  // the program's window
    sql("INSERT INTO Righe (Id, Importo) VALUES (1, 0), (2, 0), (3, 0), (4, 0), (5, 0)");
    const QString attesaConferma =
        s("Il server del database non risponde ancora alla conferma delle modifiche.\n"
          "Il programma continua ad attendere e prosegue da solo appena arriva la risposta.\n\n"
          "Con \"Interrompi\" smette di attendere, ma il server potrebbe salvare ugualmente le modifiche: "
          "il programma dirà poi se risultano salvate o se non è noto.");
    const QString attesaSemplice = s("Il server del database non risponde ancora.\n"
                                     "Il programma continua ad attendere e prosegue da solo appena arriva la risposta.\n\n"
                                     "Con \"Interrompi\" smette di attendere: l'operazione in corso non viene completata "
                                     "e le sue modifiche non vengono salvate.");
    const auto riga = [](int id) { return QStringLiteral("UPDATE Righe SET Importo = Importo WHERE Id = %1;").arg(id).toUtf8(); };
    const struct {
        const char* nome;
        QByteArray blocco;  // what the other session holds
        std::function<void()> scrivi;
        bool ignoto;
        const char* fatta;  // 1 once the write is in the database
    } casi[] = {
        {"UPDATE", riga(1), [this] { sql("UPDATE Righe SET Importo = 5 WHERE Id = 1"); }, true,
         "SELECT count(*) AS v FROM Righe WHERE Id = 1 AND Importo = 5"},
        {"DELETE", riga(2), [this] { sql("DELETE FROM Righe WHERE Id = 2"); }, true,
         "SELECT 1 - count(*) AS v FROM Righe WHERE Id = 2"},
        {"recordset, nuova riga", "INSERT INTO Righe (Id, Descrizione) VALUES (10, 'altra');",
         [this] {
             const QString h = apri("SELECT * FROM Righe WHERE 1 = 0");
             ad.NuovoRecord(h);
             ad.ScriviCampo(h, s("Id"), 10);
             ad.ScriviCampo(h, s("Descrizione"), s("nuova"));
             ad.AggiornaRecord(h);
         },
         true, "SELECT count(*) AS v FROM Righe WHERE Id = 10 AND Descrizione = 'nuova'"},
        {"recordset, eliminazione", riga(3),
         [this] { ad.CancellaRecord(apri("SELECT * FROM Righe WHERE Id = 3")); }, false,
         "SELECT 1 - count(*) AS v FROM Righe WHERE Id = 3"},
        {"recordset, modifica", riga(4),
         [this] {
             const QString h = apri("SELECT * FROM Righe WHERE Id = 4");
             ad.ModificaRecord(h);
             ad.ScriviCampo(h, s("Importo"), 7);
             ad.AggiornaRecord(h);
         },
         false, "SELECT count(*) AS v FROM Righe WHERE Id = 4 AND Importo = 7"},
        {"nella transazione", riga(5),
         [this] {
             Transazione::Avvia();
             sql("UPDATE Righe SET Importo = 9 WHERE Id = 5");
         },
         false, "SELECT count(*) AS v FROM Righe WHERE Id = 5 AND Importo = 9"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // The wait must reach the window before a lock wait ends it.
        conn.EseguiSql(id, s("SET lock_timeout = 120000"), db::ConnessioneDb::PassThrough);
        QProcess altra;
        ASSERT_EQ(testkit::ServerDiProva()->transazioneAperta(altra, database(), c.blocco), QString());
        const long sessione = pid(conn, id);
        QString testo;
        std::optional<vb::ErroreVb> errore;
        {
            testkit::RisposteModali risposte;
            risposte.attesaServer([&](QWidget& w) {
                testo = testkit::testoAttesa(w);
                testkit::interrompiAttesa(w);
            });
            try {
                c.scrivi();
                ADD_FAILURE() << "nessun errore";
            } catch (const vb::ErroreVb& e) {
                errore = e;
            }
        }
        Transazione::Ripristina();
        ASSERT_TRUE(errore);
        EXPECT_EQ(errore->numero(), 3151);
        EXPECT_EQ(db::errore::EsitoIgnoto(*errore), c.ignoto);
        EXPECT_EQ(errore->descrizione(), c.ignoto ? db::errore::ConsolidaSenzaRisposta::Descrizione()
                                                  : db::errore::DescrizioneConnessionePersa());
        EXPECT_EQ(testo, c.ignoto ? attesaConferma : attesaSemplice);
        // The lock goes: the stopped session goes on, and ends.
        altra.write("ROLLBACK;\n");
        altra.closeWriteChannel();
        ASSERT_TRUE(altra.waitForFinished(60000));
        EXPECT_TRUE(sessioneFinita(sessione));
        EXPECT_EQ(valore(c.fatta).toLong(), c.ignoto ? 1 : 0);
    }
}

// A wait the program declares (a check that tells how long it takes) shows its own text in the
// window and ends by itself at its time as "Interrompi" would: the statement raises 3151 and the
// stopped session goes. One shorter than the silence ends before any window.
TEST_F(AttesaServer, UnAttesaDichiarataMostraIlSuoTestoEFinisceAlSuoTempo)
{
    AttesaDelServer::Installa();  // the program's window
    const struct {
        const char* nome;
        int durataMs;
        bool finestra;
    } casi[] = {
        {"beyond the silence", db::SilenzioPrimaDellAttesa + 1500, true},
        {"within the silence", 1000, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const long sessione = pid(conn, id);
        auto fermo = fermaSessione();
        QStringList mostrati;
        {
            testkit::RisposteModali risposte;
            if (c.finestra)
                risposte.attesaServer([&](QWidget& w) { mostrati << testkit::testoAttesa(w); });
            // Were the time not kept, the user would stop the wait a while later.
            QTimer soccorso;
            soccorso.setSingleShot(true);
            QObject::connect(&soccorso, &QTimer::timeout, [] {
                ADD_FAILURE() << "the declared wait did not end at its time";
                if (QWidget* w = testkit::attesaServerVisibile())
                    testkit::interrompiAttesa(*w);
            });
            soccorso.start(30000);
            const db::AttesaDichiarata attesa(s("Verifica in corso: prova."), std::chrono::milliseconds(c.durataMs));
            EXPECT_EQ(numeroErrore([&] { apri("SELECT * FROM Righe"); }), 3151);
            EXPECT_TRUE(attesa.Finita());
        }
        EXPECT_EQ(mostrati, c.finestra ? QStringList{s("Verifica in corso: prova.")} : QStringList{});
        EXPECT_EQ(testkit::attesaServerVisibile(), nullptr);
        fermo->riprendi();
        EXPECT_TRUE(sessioneFinita(sessione));
        EXPECT_EQ(db::AttesaDichiarata::InCorso(), nullptr);
    }
    EXPECT_EQ(r.fatte, 0);
}

// The statements of one declared wait (a check that asks again while another session holds what it
// waits for) wait in one window: shown at the first silence, kept between them, its text counting
// down the seconds left; it goes as the wait ends.
TEST_F(AttesaServer, LIstruzioniDiUnAttesaDichiarataAttendonoInUnaFinestraCheContaITempo)
{
    EXPECT_EQ(db::AttesaDichiarata(s("Ancora %1."), std::chrono::seconds(60)).Testo(), s("Ancora 60 secondi."));
    EXPECT_EQ(db::AttesaDichiarata(s("Ancora %1."), std::chrono::seconds(1)).Testo(), s("Ancora 1 secondo."));

    AttesaDelServer::Installa();  // the program's window
    QProcess altra;
    ASSERT_EQ(testkit::ServerDiProva()->transazioneAperta(altra, database(), "SELECT pg_advisory_xact_lock(42);"),
              QString());
    conn.EseguiSql(id, s("SET lock_timeout = 3500"), db::ConnessioneDb::PassThrough);
    int finestre = 0;
    QObject contesto;
    QObject::connect(&forms::Modali::istanza(), &forms::Modali::aperta, &contesto,
                     [&](QWidget* w) { finestre += w->objectName() == s("AttesaServer"); });
    QStringList testi;  // as the user reads them, one after the other
    QTimer lettore;
    QObject::connect(&lettore, &QTimer::timeout, [&] {
        if (QWidget* w = testkit::attesaServerVisibile(); w && (testi.isEmpty() || testi.last() != testkit::testoAttesa(*w)))
            testi << testkit::testoAttesa(*w);
    });
    lettore.start(20);
    int rifiutate = 0;
    bool sempreVisibile = true;
    {
        const db::AttesaDichiarata attesa(s("Verifica in corso: ancora %1."), std::chrono::milliseconds(9000));
        for (;;) {
            const long numero = numeroErrore([&] { sql("SELECT pg_advisory_xact_lock(42)"); });
            if (numero != 3260) {
                EXPECT_EQ(numero, 3151) << "the wait over, as after \"Interrompi\"";
                break;
            }
            ++rifiutate;
            sempreVisibile = sempreVisibile && testkit::attesaServerVisibile();
        }
    }
    EXPECT_EQ(testkit::attesaServerVisibile(), nullptr);
    EXPECT_GE(rifiutate, 2);
    EXPECT_TRUE(sempreVisibile) << "the window went between two statements";
    EXPECT_EQ(finestre, 1);
    ASSERT_GE(testi.size(), 3) << testi.join(u'|').toStdString();
    int prima = 7;
    for (const QString& t : std::as_const(testi)) {
        const QRegularExpressionMatch m =
            QRegularExpression(s("^Verifica in corso: ancora (\\d+) second[oi]\\.$")).match(t);
        ASSERT_TRUE(m.hasMatch()) << t.toStdString();
        EXPECT_LT(m.captured(1).toInt(), prima) << testi.join(u'|').toStdString();
        prima = m.captured(1).toInt();
    }
    altra.write("ROLLBACK;\n");
    altra.closeWriteChannel();
    EXPECT_TRUE(altra.waitForFinished(60000));
}

// What runs inside the wait (a timer, posted work of the program) asks the layer for a statement
// or for the transaction: refused with 3260, and the waiting statement's transaction goes on whole.
TEST_F(AttesaServer, CioCheCorreNellAttesaNonToccaLaSessioneNeLaTransazioneCheAttendono)
{
    Transazione::Avvia();
    sql("INSERT INTO Righe (Descrizione) VALUES ('prima')");
    auto fermo = fermaSessione();
    r.allaPrimaChiamata = [&] {
        EXPECT_EQ(numeroErrore([&] { sql("INSERT INTO Righe (Descrizione) VALUES ('dentro')"); }), 3260);
        EXPECT_EQ(numeroErrore([&] { apri("SELECT * FROM Righe"); }), 3260);
        EXPECT_EQ(numeroErrore([] { Transazione::Avvia(); }), 3260);
        EXPECT_EQ(numeroErrore([] { Transazione::Consolida(); }), 3260);
        EXPECT_EQ(numeroErrore([] { Transazione::Ripristina(); }), 3260);
        EXPECT_EQ(Transazione::Livello(), 1);
        fermo->riprendi();
        return true;
    };
    sql("INSERT INTO Righe (Descrizione) VALUES ('dopo')");
    EXPECT_EQ(r.fatte, 1);
    Transazione::Consolida();
    EXPECT_EQ(descrizioni(), s("dopo prima"));
}

// A list's grid painted inside the wait shows the rows read and the others blank, with nothing
// told; the list's own read, the one waiting, then ends right.
TEST_F(AttesaServer, UnaGrigliaDipintaNellAttesaNonLeggeENonDiceNiente)
{
    sql("INSERT INTO Righe (Descrizione) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "SELECT 'r' || i FROM n");
    const QString h = ad.ApriRecordsetElenco(conn, id, {}, s("SELECT Id, Descrizione FROM Righe ORDER BY Id"));
    ASSERT_EQ(ad.ContaRecord(h), 3000);
    db::RecordsetModel* modello = ad.RecordsetDao(h);
    QTableView vista;
    vista.setModel(modello);
    vista.resize(300, 120);
    vista.show();
    testkit::eseguiEventi();
    ASSERT_LT(ad.RigheLette(h), 1000);
    QStringList errori;
    QObject::connect(modello, &db::RecordsetModel::ErroreDati,
                     [&](long numero, const QString& d) { errori << QString::number(numero) + u' ' + d; });
    auto fermo = fermaSessione();
    QVariant dipinta;
    r.allaPrimaChiamata = [&] {
        vista.scrollTo(modello->index(2000, 0), QAbstractItemView::PositionAtTop);
        vista.viewport()->repaint();
        dipinta = modello->data(modello->index(2000, 1));
        testkit::eseguiEventi();
        fermo->riprendi();
        return true;
    };
    ad.VaiAPosizione(h, 1500);
    EXPECT_EQ(ad.LeggiCampo(h, s("Descrizione")).toString(), s("r1500"));
    EXPECT_EQ(r.fatte, 1);
    EXPECT_TRUE(dipinta.isNull()) << "not read inside the wait";
    testkit::eseguiEventi();
    EXPECT_EQ(errori, QStringList());
    vista.viewport()->repaint();
    EXPECT_EQ(modello->data(modello->index(2000, 1)).toString(), s("r2001"));
}

// The whole server stops while a list's count has its own connection open: the database closes
// at once all the same (the count's thread waits with a bound and stops when told, sending the
// server's main process nothing it would wait for).
TEST_F(ServerFermato, IlDatabaseSiChiudeSenzaAttendereUnServerFermo)
{
    sql("INSERT INTO Righe (Descrizione) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "SELECT 'r' || i FROM n");
    const QString h = ad.ApriRecordsetElenco(conn, id, {}, s("SELECT * FROM Righe ORDER BY Id"));
    bool contato = false;
    ASSERT_TRUE(ad.ContaInSottofondo(h, [&] { contato = true; }));
    ASSERT_TRUE(testkit::attendiFinche([&] { return contato; }));
    const QList<qint64> processi = proprio.processi();
    testkit::ProcessiSospesi fermo(processi);
    ASSERT_EQ(fermo.errore(), QString());
    // Should the close wait for the server, the server goes on by itself after a long while.
    std::mutex m;
    std::condition_variable cv;
    bool chiuso = false;
    bool ripresoDalGuardiano = false;
    std::thread guardiano([&] {
        std::unique_lock<std::mutex> l(m);
        if (!cv.wait_for(l, std::chrono::seconds(60), [&] { return chiuso; })) {
            ripresoDalGuardiano = true;
            for (const qint64 p : processi)
                ::kill(pid_t(p), SIGCONT);
        }
    });
    conn.ChiudiDatabase(id);
    id.clear();
    {
        std::lock_guard<std::mutex> l(m);
        chiuso = true;
    }
    cv.notify_all();
    guardiano.join();
    EXPECT_FALSE(ripresoDalGuardiano) << "the close waited for the stopped server";
}

} // namespace
