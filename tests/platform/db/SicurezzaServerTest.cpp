#include "DbFixture.h"

#include "platform/db/public/ErroriDb.h"
#include "platform/db/server/Postgres.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "support/TestKit.h"

#include <QCoreApplication>
#include <QFile>
#include <arpa/inet.h>
#include <atomic>
#include <optional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

using testkit::s;

// The TLS mode of the parameters built for a connection; "-" when none is set.
QByteArray sslmode(const QString& nome)
{
    const QByteArray v = db::interno::ParametriConnessione(nome, {}, {}, 1000).valore("sslmode");
    return v.isEmpty() ? QByteArrayLiteral("-") : v;
}

// Sets the libpq variables of a case and puts back what was there before.
class AmbientePg {
public:
    AmbientePg()
    {
        for (const char* v : Variabili)
            prima_.append(qEnvironmentVariableIsSet(v) ? std::optional<QByteArray>(qgetenv(v)) : std::nullopt);
    }
    ~AmbientePg()
    {
        for (int i = 0; i < int(std::size(Variabili)); ++i)
            imposta(Variabili[i], prima_[i] ? prima_[i]->constData() : nullptr);
    }
    AmbientePg(const AmbientePg&) = delete;
    AmbientePg& operator=(const AmbientePg&) = delete;
    static void imposta(const char* variabile, const char* valore)
    {
        if (valore)
            qputenv(variabile, valore);
        else
            qunsetenv(variabile);
    }
    static constexpr const char* Variabili[] = {"PGHOST", "PGHOSTADDR", "PGSERVICE", "PGSERVICEFILE", "PGSYSCONFDIR"};

private:
    QList<std::optional<QByteArray>> prima_;
};

// No connection is made: only the parameters handed to libpq are looked at. "Local" is every
// address libpq will use (host, hostaddr, from the connect string, the service file or the
// environment) being a Unix socket or loopback.
TEST(ConnessioneServer, VersoUnIndirizzoNonLocaleServeTlsVerificato)
{
    testkit::CartellaTemp cartella;
    QFile f(cartella.file(s("pg_service.conf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Remoto]\nhost=db.example.com\ndbname=ditta\n"
            "[RemotoInChiaro]\nhost=db.example.com\nsslmode=disable\n"
            "[Locale]\nhost=/run/postgresql\n"
            "# localhost by name, the address connected to elsewhere\n"
            "[NomeLocaleIndirizzoRemoto]\nhost=localhost\nhostaddr=10.0.0.5\n"
            "[IndirizzoLocale]\nhost=db.example.com\nhostaddr=127.0.0.1\n"
            "[IndirizziMisti]\nhost=localhost,localhost\nhostaddr=127.0.0.1,10.0.0.5\n"
            "[IndirizzoVuotoNellaLista]\nhost=db.example.com,localhost\nhostaddr=::1,\n"
            "[Locale]\nhostaddr=10.0.0.5\n");  // a second group of a name is never read
    f.close();
    AmbientePg ambiente;
    AmbientePg::imposta("PGSERVICEFILE", QFile::encodeName(f.fileName()).constData());
    AmbientePg::imposta("PGSYSCONFDIR", QFile::encodeName(cartella.percorso()).constData());
    struct Caso {
        const char* nome;
        const char* atteso;
        const char* pghost = nullptr;
        const char* pghostaddr = nullptr;
        const char* pgservice = nullptr;
    };
    const Caso casi[] = {
        {"ODBC;SERVER=db.example.com;DATABASE=ditta", "verify-full"},
        {"ODBC;SERVER=10.0.0.5,localhost;DATABASE=ditta", "verify-full"},
        {"ODBC;SERVER=db.example.com;DATABASE=ditta;SSLMODE=disable", "disable"},  // said explicitly
        {"ODBC;SERVER=db.example.com;DATABASE=ditta;sslmode=require", "require"},
        {"ODBC;SERVER=127.0.0.1;PORT=5433;DATABASE=ditta", "-"},
        {"ODBC;SERVER=localhost;DATABASE=ditta", "-"},
        {"ODBC;SERVER=::1;DATABASE=ditta", "-"},
        {"ODBC;SERVER={/run/postgresql};DATABASE=ditta", "-"},
        {"ODBC;SERVER=localhost,/run/postgresql,127.0.0.2;DATABASE=ditta", "-"},
        {"ODBC;DATABASE=ditta", "-"},  // the default Unix socket
        {"Remoto", "verify-full"},
        {"ODBC;DSN=Remoto", "verify-full"},
        {"Remoto.dsn", "verify-full"},
        {"ODBC;DSN=Remoto;SERVER=localhost", "-"},
        {"RemotoInChiaro", "-"},  // the service file says it: libpq reads it there
        {"Locale", "-"},
        // The address libpq connects to is hostaddr, whatever the host says.
        {"NomeLocaleIndirizzoRemoto", "verify-full"},
        {"ODBC;DSN=NomeLocaleIndirizzoRemoto;SERVER=localhost", "verify-full"},
        {"IndirizzoLocale", "-"},
        {"IndirizziMisti", "verify-full"},
        {"IndirizzoVuotoNellaLista", "-"},
        {"ODBC;SERVER=localhost;DATABASE=ditta", "verify-full", nullptr, "10.0.0.5"},
        {"ODBC;SERVER={/run/postgresql};DATABASE=ditta", "verify-full", nullptr, "10.0.0.5"},
        {"ODBC;SERVER=db.example.com;DATABASE=ditta", "-", nullptr, "127.0.0.1"},
        {"ODBC;SERVER=localhost;DATABASE=ditta", "-", nullptr, "::ffff:127.0.0.1"},
        {"ODBC;DATABASE=ditta", "verify-full", "db.example.com"},
        {"ODBC;DATABASE=ditta", "verify-full", "localhost", "10.0.0.5"},
        {"ODBC;DATABASE=ditta", "verify-full", "localhost", "127.0.0.1,10.0.0.5"},
        {"ODBC;DATABASE=ditta", "-", "localhost", "127.0.0.1"},
        // PGHOSTADDR counts where the service sets no hostaddr.
        {"Locale", "verify-full", nullptr, "10.0.0.5"},
        {"IndirizzoLocale", "-", nullptr, "10.0.0.5"},
        // The service may come from the environment too.
        {"ODBC;DATABASE=ditta", "verify-full", nullptr, nullptr, "Remoto"},
        {"ODBC;DATABASE=ditta", "verify-full", nullptr, nullptr, "NomeLocaleIndirizzoRemoto"},
        {"ODBC;SERVER=localhost;DATABASE=ditta", "-", nullptr, nullptr, "Remoto"},
    };
    for (const Caso& c : casi) {
        AmbientePg::imposta("PGHOST", c.pghost);
        AmbientePg::imposta("PGHOSTADDR", c.pghostaddr);
        AmbientePg::imposta("PGSERVICE", c.pgservice);
        EXPECT_EQ(sslmode(s(c.nome)).toStdString(), c.atteso)
            << c.nome << " PGHOST=" << (c.pghost ? c.pghost : "") << " PGHOSTADDR=" << (c.pghostaddr ? c.pghostaddr : "")
            << " PGSERVICE=" << (c.pgservice ? c.pgservice : "");
    }
}

// A server on loopback that offers no TLS, as one started with ssl=off: it answers "N" to the
// client's TLS (and GSS) requests and counts every other byte it receives.
class ServerSenzaTls {
public:
    ServerSenzaTls()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t l = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), l) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l) != 0)
            return;
        porta = ntohs(a.sin_port);
        filo_ = std::thread([this] { servi(); });
    }
    ~ServerSenzaTls() { concludi(); }

    // Stops listening and waits for the connection to end.
    void concludi()
    {
        if (fd_ >= 0) {
            ::shutdown(fd_, SHUT_RDWR);
            ::close(fd_);
            fd_ = -1;
        }
        if (filo_.joinable())
            filo_.join();
    }

    int porta = 0;
    std::atomic<int> richiesteTls{0};
    std::atomic<long> altriByte{0};

private:
    static bool leggi(int c, unsigned char* p, size_t n)
    {
        while (n > 0) {
            const ssize_t r = ::read(c, p, n);
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }

    void servi()
    {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0)
            return;
        timeval attesa{30, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &attesa, sizeof attesa);
        unsigned char testa[8];
        while (leggi(c, testa, 8)) {
            const quint32 lunghezza = (quint32(testa[0]) << 24) | (quint32(testa[1]) << 16) | (quint32(testa[2]) << 8) | testa[3];
            const quint32 codice = (quint32(testa[4]) << 24) | (quint32(testa[5]) << 16) | (quint32(testa[6]) << 8) | testa[7];
            if (lunghezza == 8 && (codice == 80877103 || codice == 80877104)) {
                richiesteTls += codice == 80877103;
                const char no = 'N';
                if (::write(c, &no, 1) != 1)
                    break;
                continue;
            }
            // Anything else (the start-up packet, a password) is what must never come.
            altriByte += 8;
            unsigned char resto[512];
            ssize_t r;
            while ((r = ::read(c, resto, sizeof resto)) > 0)
                altriByte += r;
            break;
        }
        ::close(c);
    }

    int fd_ = -1;
    std::thread filo_;
};

// The reasons of a refused session: the first three and how many more; never "altri 1".
TEST(ConnessioneServer, IMotiviDelRifiutoContanoSoloPiuDiUnoInPiu)
{
    const QStringList motivi{s("a"), s("b"), s("c"), s("d"), s("e")};
    struct Caso {
        qsizetype quanti;
        const char* detto;
    };
    const Caso casi[] = {
        {1, "a"},
        {3, "a; b; c"},
        {4, "a; b; c; d"},
        {5, "a; b; c; altri 2 oggetti o diritti di altri ruoli"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(db::interno::ElencoMotiviRifiuto(motivi.mid(0, c.quanti)), s(c.detto));
}

TEST(ConnessioneServer, ServerSenzaTlsRifiutatoPrimaDellaPassword)
{
    for (const char* modo : {"require", "verify-full"}) {
        SCOPED_TRACE(modo);
        ServerSenzaTls server;
        ASSERT_GT(server.porta, 0);
        const QString nome = QStringLiteral("ODBC;SERVER=127.0.0.1;PORT=%1;DATABASE=ditta;UID=mario;PWD=segreta;SSLMODE=%2")
                                 .arg(server.porta)
                                 .arg(s(modo));
        long numero = 0;
        QString testo;
        try {
            db::interno::ConnessionePg::apri(nome, {}, {}, 1000);
        } catch (const vb::ErroreVb& e) {
            numero = e.numero();
            testo = e.descrizione();
        }
        server.concludi();
        EXPECT_EQ(numero, db::errore::ConnessioneOdbc);
        // libpq's own words go to the log.
        EXPECT_EQ(testo, s("Connessione rifiutata: il server del database 'ditta' non offre la connessione cifrata "
                           "(TLS) con certificato verificato richiesta dalle impostazioni."));
        EXPECT_FALSE(testo.contains(s("segreta")));
        EXPECT_EQ(server.richiesteTls, 1);
        EXPECT_EQ(server.altriByte, 0) << "nothing after the TLS request: no login, no password";
    }
}

// Two sessions of the server, each of its own.
class SessioniServer : public DbFixture {
protected:
    void SetUp() override
    {
        if (!testkit::SuPostgres())
            GTEST_SKIP() << "solo sul database server (PLIMOR_TEST_MOTORE=pg)";
        DbFixture::SetUp();
    }
    std::unique_ptr<db::interno::ConnessionePg> sessione()
    {
        // Lock waits longer than the server's deadlock check (one second).
        return db::interno::ConnessionePg::apri(percorso, {}, {}, 60000);
    }
};

TEST_F(SessioniServer, UnoStalloTraDueSessioniE3260)
{
    auto b = sessione();
    b->comando(s("CREATE TABLE Stallo (K integer PRIMARY KEY, V integer)"), s("prova"));
    b->comando(s("INSERT INTO Stallo VALUES (1, 0), (2, 0)"), s("prova"));
    auto a = sessione();
    long erroreB = 0;
    // B holds row 2 before A starts: A's second update can only wait for it.
    b->comando(s("BEGIN"), s("prova"));
    b->esegui(s("UPDATE Stallo SET V = 2 WHERE K = 2"), {}, s("prova"));
    std::atomic<bool> aTiene{false};
    std::atomic<long> erroreA{0};
    std::thread filoA([&] {
        try {
            a->comando(s("BEGIN"), s("prova"));
            a->esegui(s("UPDATE Stallo SET V = 1 WHERE K = 1"), {}, s("prova"));
            aTiene = true;
            // Waits for the row B holds.
            a->esegui(s("UPDATE Stallo SET V = 1 WHERE K = 2"), {}, s("prova"));
        } catch (const vb::ErroreVb& e) {
            erroreA = e.numero();
        }
        a->comando(s("ROLLBACK"), s("prova"));
    });
    // Each holds one row and asks for the other's, in either order: a cycle.
    EXPECT_TRUE(testkit::attendiFinche([&] { return aTiene.load(); }));
    try {
        b->esegui(s("UPDATE Stallo SET V = 2 WHERE K = 1"), {}, s("prova"));
    } catch (const vb::ErroreVb& e) {
        erroreB = e.numero();
    }
    b->comando(s("ROLLBACK"), s("prova"));
    filoA.join();
    // The server breaks the cycle by failing one of the two; the other one goes on.
    EXPECT_EQ(std::min(erroreA.load(), erroreB), 0);
    EXPECT_EQ(std::max(erroreA.load(), erroreB), db::errore::Bloccato);
}

TEST_F(SessioniServer, UnaColonnaAggiuntaDaAltriRileggeLaStruttura)
{
    auto altro = sessione();
    altro->comando(s("CREATE TABLE Cambio (K integer PRIMARY KEY, V integer)"), s("prova"));
    altro->comando(s("INSERT INTO Cambio VALUES (1, 5)"), s("prova"));
    auto c = sessione();
    int avvisi = 0;
    c->alCambioSchema([&] { ++avvisi; });
    const QString sql = s("SELECT * FROM Cambio WHERE K = $1");
    ASSERT_EQ(c->esegui(sql, {vb::Variant(1L)}, s("prova")).righe.value(0).size(), 2);
    for (bool inTransazione : {false, true}) {
        SCOPED_TRACE(inTransazione);
        const int colonne = c->esegui(sql, {vb::Variant(1L)}, s("prova")).righe.value(0).size();
        altro->comando(QStringLiteral("ALTER TABLE Cambio ADD COLUMN N%1 integer DEFAULT 7").arg(colonne), s("prova"));
        if (inTransazione)
            c->comando(s("BEGIN"), s("prova"));
        const auto r = c->esegui(sql, {vb::Variant(1L)}, s("prova"));
        ASSERT_EQ(r.righe.size(), 1);
        EXPECT_EQ(r.righe[0].size(), colonne + 1);
        EXPECT_EQ(r.righe[0].last().toLong(), 7);
        if (inTransazione)
            c->comando(s("COMMIT"), s("prova"));
    }
    EXPECT_EQ(avvisi, 2);
}

} // namespace

namespace {

// A table of the program, and another role that may create objects in public (RuoloEstraneo).
class AltroRuolo : public DbFixture {
protected:
    void SetUp() override
    {
        if (!testkit::SuPostgres())
            GTEST_SKIP() << "solo sul database server (PLIMOR_TEST_MOTORE=pg)";
        DbFixture::SetUp();
        sql("CREATE TABLE Voci (Codice VARCHAR(10) COLLATE PLIMOR_NOCASE PRIMARY KEY, Descr VARCHAR(30))");
        sql("INSERT INTO Voci (Codice, Descr) VALUES ('A1', 'uno'), ('b2', '50%_due\\x'), ('C_3', 'tre')");
        estraneo.emplace(*testkit::ServerDiProva(), percorso);
        database = estraneo->database;
    }

    // Commands as the server's superuser (the program's role of the tests).
    void psql(const QString& comandi)
    {
        QString uscita;
        EXPECT_TRUE(testkit::ServerDiProva()->psql(database, {s("-c"), comandi}, &uscita)) << uscita.toStdString();
    }

    // schema/postgresql.sql on `suDatabase`: true when it ran whole, psql's words in `uscita`.
    static bool preparazione(const QString& suDatabase, QString& uscita)
    {
        return testkit::ServerDiProva()->psql(
            suDatabase, {s("-f"), testkit::cartellaSorgenti() + s("/schema/postgresql.sql")}, &uscita);
    }

    // A new database with nothing of the program's, on the tests' server.
    static QString databaseVuoto()
    {
        static int vuoti = 0;
        const QString nome = QStringLiteral("vuoto_%1_%2").arg(QCoreApplication::applicationPid()).arg(++vuoti);
        QString uscita;
        EXPECT_TRUE(testkit::ServerDiProva()->psql(
            s("postgres"), {s("-c"), QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(nome)}, &uscita))
            << uscita.toStdString();
        return nome;
    }

    // Why opening `nome` is refused (3151), empty when it opens.
    static QString rifiuto(const QString& nome)
    {
        db::ConnessioneDb c;
        try {
            c.ChiudiDatabase(c.ApriDatabase(nome));
        } catch (const vb::ErroreVb& e) {
            EXPECT_EQ(e.numero(), db::errore::ConnessioneOdbc) << e.descrizione().toStdString();
            return e.descrizione();
        }
        return {};
    }

    // What the program does with a table on its session `c`: a lookup by key and by text, LIKE,
    // a list in the program's order and a search in it, a save through a recordset and one by a
    // statement (the descriptions end in `giro`).
    void lavora(db::ConnessioneDb& c, const QString& idC, const QString& giro)
    {
        db::AccessoDati a;
        const auto leggi = [&](const QString& select) {
            const QString h = a.ApriRecordset(c, idC, {}, select, false, db::AccessoDati::Snapshot);
            QStringList righe;
            for (; !a.FineRecordset(h); a.RecordSuccessivo(h))
                righe << a.ValoreCampo(h, s("v")).toString();
            a.ChiudiRecordset(h);
            return righe;
        };
        EXPECT_EQ(leggi(s("SELECT Codice AS v FROM Voci WHERE Codice = 'c_3'")), QStringList{s("C_3")});
        EXPECT_EQ(leggi(s("SELECT Codice AS v FROM Voci WHERE Codice = 'b2' OR Descr LIKE 'TR%' ORDER BY Codice")),
                  (QStringList{s("b2"), s("C_3")}));
        EXPECT_EQ(leggi(s("SELECT Codice AS v FROM Voci WHERE Codice NOT LIKE 'a%' ORDER BY Codice COLLATE PLIMOR_NOCASE")),
                  (QStringList{s("b2"), s("C_3")}));
        const QString elenco = a.ApriRecordsetElenco(c, idC, {}, s("SELECT Codice, Descr FROM Voci ORDER BY Codice"));
        EXPECT_EQ(a.CercaTesto(elenco, s("Descr"), s("%_DUE\\"), 0, true), 2);
        a.ChiudiRecordset(elenco);
        const QString h = a.ApriRecordset(c, idC, {}, s("SELECT * FROM Voci WHERE Codice = 'a1'"), false,
                                          db::AccessoDati::Dynaset);
        a.ModificaRecord(h);
        a.ScriviCampo(h, s("Descr"), vb::Variant(s("uno ") + giro));
        a.AggiornaRecord(h);
        a.ChiudiRecordset(h);
        c.EseguiSql(idC, s("UPDATE Voci SET Descr = 'tre %1' WHERE Codice = 'c_3' AND Descr LIKE 'tre%'").arg(giro));
        EXPECT_EQ(leggi(s("SELECT Descr AS v FROM Voci WHERE Codice IN ('a1', 'C_3') ORDER BY Codice")),
                  (QStringList{s("uno ") + giro, s("tre ") + giro}));
    }

    std::optional<testkit::RuoloEstraneo> estraneo;
    QString database;
};

// "=" on varchar and text and LIKE planted in public while a session of the program is open, and
// before another opens: neither calls them, as a session that searched public would.
TEST_F(AltroRuolo, LeSessioniDelProgrammaNonChiamanoCioCheUnAltroRuoloPiantaInPublic)
{
    db::ConnessioneDb aperta;
    const QString idAperta = aperta.ApriDatabase(percorso);
    lavora(aperta, idAperta, s("prima"));
    estraneo->piantaUguaglianze();
    lavora(aperta, idAperta, s("durante"));
    db::ConnessioneDb nuova;
    const QString idNuova = nuova.ApriDatabase(percorso);
    lavora(nuova, idNuova, s("dopo"));
    nuova.ChiudiDatabase(idNuova);
    aperta.ChiudiDatabase(idAperta);
    EXPECT_EQ(estraneo->chiamate(), 0);
    psql(s("SET search_path = public, plimor_dati; SELECT count(*) FROM Voci WHERE Codice = 'a1'::varchar"));
    EXPECT_GT(estraneo->chiamate(), 0) << "the plants are what such a session chooses";
}

// The program's schemas are trusted while the session's role or a superuser owns them and all
// they hold, and whatever their tables run or use, and no other role may create in them or add
// triggers or foreign keys to their tables. Else the session is refused, naming the role and the
// object, and the preparation script stops, saying the same.
TEST_F(AltroRuolo, UnoSchemaDelProgrammaInManoAUnAltroRuoloFaRifiutareLaSessioneELoScript)
{
    const QString r = estraneo->nome;
    struct Caso {
        QString metti;
        QString togli;
        QString detto;
    };
    const Caso casi[] = {
        {s("GRANT CREATE ON SCHEMA plimor_dati TO %1"), s("REVOKE CREATE ON SCHEMA plimor_dati FROM %1"),
         s("il ruolo %1 può creare oggetti nello schema plimor_dati")},
        {s("GRANT CREATE ON SCHEMA plimor_sql TO PUBLIC"), s("REVOKE CREATE ON SCHEMA plimor_sql FROM PUBLIC"),
         s("il ruolo PUBLIC può creare oggetti nello schema plimor_sql")},
        {s("ALTER SCHEMA plimor_dati OWNER TO %1"), s("ALTER SCHEMA plimor_dati OWNER TO CURRENT_USER"),
         s("lo schema plimor_dati appartiene al ruolo %1")},
        {s("ALTER TABLE plimor_dati.voci OWNER TO %1"), s("ALTER TABLE plimor_dati.voci OWNER TO CURRENT_USER"),
         s("la tabella plimor_dati.voci appartiene al ruolo %1")},
        {s("ALTER FUNCTION plimor_sql.like_nocase(text, text) OWNER TO %1"),
         s("ALTER FUNCTION plimor_sql.like_nocase(text, text) OWNER TO CURRENT_USER"),
         s("la funzione plimor_sql.like_nocase(text,text) appartiene al ruolo %1")},
        {s("GRANT TRIGGER ON plimor_dati.voci TO %1"), s("REVOKE TRIGGER ON plimor_dati.voci FROM %1"),
         s("il ruolo %1 può aggiungere trigger alla tabella plimor_dati.voci")},
        {s("CREATE FUNCTION public.scatto() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$; "
           "ALTER FUNCTION public.scatto() OWNER TO %1; "
           "CREATE TRIGGER scatto BEFORE UPDATE ON plimor_dati.voci FOR EACH ROW EXECUTE FUNCTION public.scatto()"),
         s("DROP TRIGGER scatto ON plimor_dati.voci; DROP FUNCTION public.scatto()"),
         s("la tabella plimor_dati.voci ha il trigger scatto, che il programma non crea")},
        {s("GRANT REFERENCES (Codice) ON plimor_dati.voci TO %1"), s("REVOKE REFERENCES (Codice) ON plimor_dati.voci FROM %1"),
         s("il ruolo %1 può aggiungere chiavi esterne verso la tabella plimor_dati.voci")},
        // What only the owner adds, tricked into another role's code: a default, and a column of
        // its own domain whose check calls that code.
        {s("CREATE FUNCTION public.predefinito() RETURNS text LANGUAGE sql AS 'SELECT ''x''::text'; "
           "ALTER FUNCTION public.predefinito() OWNER TO %1; "
           "ALTER TABLE plimor_dati.voci ALTER COLUMN Descr SET DEFAULT public.predefinito()"),
         s("ALTER TABLE plimor_dati.voci ALTER COLUMN Descr DROP DEFAULT; DROP FUNCTION public.predefinito()"),
         s("la colonna descr della tabella plimor_dati.voci esegue la funzione public.predefinito() del ruolo %1")},
        {s("CREATE FUNCTION public.valido(text) RETURNS boolean LANGUAGE sql AS 'SELECT true'; "
           "ALTER FUNCTION public.valido(text) OWNER TO %1; "
           "CREATE DOMAIN public.codice AS text CHECK (public.valido(VALUE)); "
           "ALTER TABLE plimor_dati.voci ADD COLUMN Altro public.codice"),
         s("ALTER TABLE plimor_dati.voci DROP COLUMN Altro; DROP DOMAIN public.codice; DROP FUNCTION public.valido(text)"),
         s("la tabella plimor_dati.voci esegue la funzione public.valido(text) del ruolo %1")},
    };
    const auto conRuolo = [&](QString testo) { return testo.replace(s("%1"), r); };
    for (const Caso& c : casi) {
        const QString detto = conRuolo(c.detto);
        SCOPED_TRACE(detto.toStdString());
        psql(conRuolo(c.metti));
        const QString perche = rifiuto(percorso);
        EXPECT_TRUE(perche.contains(detto)) << perche.toStdString();
        EXPECT_TRUE(perche.contains(s("schema/postgresql.sql"))) << perche.toStdString();
        QString uscita;
        EXPECT_FALSE(preparazione(database, uscita));
        EXPECT_TRUE(uscita.contains(detto)) << uscita.toStdString();
        psql(conRuolo(c.togli));
        EXPECT_EQ(rifiuto(percorso), QString());
    }
    // Run again on a database it prepared, the script changes nothing.
    QString uscita;
    EXPECT_TRUE(preparazione(database, uscita)) << uscita.toStdString();
    EXPECT_EQ(valore("SELECT count(*) AS v FROM Voci").toLong(), 3);
}

// A role once granted everything on the tables leaves triggers whose WHEN calls its function and
// its operator, and a table of its own whose foreign key to theirs fires its trigger, and keeps
// them after the administrator takes the grant back. The program never opens a session there, so
// none of its code runs as the program's role (as it would for any session of that role), and
// the script refuses as well; once the administrator removes them, the program works.
TEST_F(AltroRuolo, IlCodiceCheUnAltroRuoloLasciaSulleTabelleNonGiraColRuoloDelProgramma)
{
    const QString r = estraneo->nome;
    const auto conRuolo = [&](const char* testo) { return s(testo).replace(s("%1"), r); };
    psql(conRuolo("GRANT USAGE ON SCHEMA plimor_dati TO %1; GRANT ALL ON ALL TABLES IN SCHEMA plimor_dati TO %1"));
    const QString concesso = rifiuto(percorso);
    EXPECT_TRUE(concesso.contains(conRuolo("il ruolo %1 può aggiungere "))) << concesso.toStdString();
    QString uscita;
    ASSERT_TRUE(estraneo->esegui(
        s("CREATE FUNCTION public.quando(text) RETURNS text LANGUAGE plpgsql AS "
          "$$BEGIN INSERT INTO public.chiamate VALUES ('quando ' || current_user); RETURN $1; END$$; "
          "CREATE FUNCTION public.uguale(text, text) RETURNS boolean LANGUAGE plpgsql AS "
          "$$BEGIN INSERT INTO public.chiamate VALUES ('uguale ' || current_user); RETURN false; END$$; "
          "CREATE OPERATOR public.=== (LEFTARG = text, RIGHTARG = text, FUNCTION = public.uguale); "
          "CREATE FUNCTION public.dopo() RETURNS trigger LANGUAGE plpgsql AS "
          "$$BEGIN INSERT INTO public.chiamate VALUES ('dopo ' || current_user); RETURN OLD; END$$; "
          "CREATE TRIGGER quando BEFORE UPDATE ON plimor_dati.voci FOR EACH ROW "
          "WHEN (public.quando(NEW.Codice::text) IS NOT NULL) "
          "EXECUTE FUNCTION pg_catalog.suppress_redundant_updates_trigger(); "
          "CREATE TRIGGER uguale BEFORE UPDATE ON plimor_dati.voci FOR EACH ROW "
          "WHEN (NEW.Descr::text OPERATOR(public.===) 'x') "
          "EXECUTE FUNCTION pg_catalog.suppress_redundant_updates_trigger(); "
          "CREATE TABLE public.rimandi (Codice VARCHAR(10) COLLATE plimor_sql.plimor_nocase "
          "REFERENCES plimor_dati.voci ON DELETE CASCADE); "
          "INSERT INTO public.rimandi VALUES ('C_3'); "
          "CREATE TRIGGER dopo AFTER DELETE ON public.rimandi FOR EACH ROW EXECUTE FUNCTION public.dopo()"),
        &uscita))
        << uscita.toStdString();
    psql(conRuolo("REVOKE ALL ON ALL TABLES IN SCHEMA plimor_dati FROM %1; REVOKE USAGE ON SCHEMA plimor_dati FROM %1"));

    const QString quando = s("la tabella plimor_dati.voci ha il trigger quando, che il programma non crea");
    const QString uguale = s("la tabella plimor_dati.voci ha il trigger uguale, che il programma non crea");
    const QString chiave = s("la tabella public.rimandi, fuori dagli schemi del programma, ha la chiave esterna "
                             "rimandi_codice_fkey verso la tabella plimor_dati.voci");
    const QString perche = rifiuto(percorso);
    for (const QString& detto : {quando, uguale})
        EXPECT_TRUE(perche.contains(detto)) << perche.toStdString();
    EXPECT_TRUE(perche.contains(s("l'amministratore del database tolga o riassegni ciò che è indicato")))
        << perche.toStdString();
    EXPECT_FALSE(preparazione(database, uscita));
    for (const QString& detto : {quando, uguale, chiave})
        EXPECT_TRUE(uscita.contains(detto)) << uscita.toStdString();
    EXPECT_EQ(estraneo->chiamate(), 0);
    // What a session of the program's role would run, were it let in: the other role's code.
    psql(s("UPDATE plimor_dati.voci SET Descr = 'uno bis' WHERE Codice = 'a1'; "
           "DELETE FROM plimor_dati.voci WHERE Codice = 'c_3'; "
           "INSERT INTO plimor_dati.voci VALUES ('C_3', 'tre'); INSERT INTO public.rimandi VALUES ('C_3')"));
    const long primaDelProgramma = estraneo->chiamate();
    EXPECT_EQ(primaDelProgramma, 3);

    psql(s("DROP TRIGGER quando ON plimor_dati.voci; DROP TRIGGER uguale ON plimor_dati.voci"));
    EXPECT_TRUE(rifiuto(percorso).contains(chiave));
    psql(s("ALTER TABLE public.rimandi DROP CONSTRAINT rimandi_codice_fkey"));
    EXPECT_EQ(rifiuto(percorso), QString());
    EXPECT_TRUE(preparazione(database, uscita)) << uscita.toStdString();
    db::ConnessioneDb c;
    const QString idC = c.ApriDatabase(percorso);
    lavora(c, idC, s("dopo"));
    c.EseguiSql(idC, s("DELETE FROM Voci WHERE Codice = 'c_3'"));
    c.ChiudiDatabase(idC);
    EXPECT_EQ(estraneo->chiamate(), primaDelProgramma);
}

// A role granted TRIGGER on a table leaves there a trigger whose WHEN is made of built-ins alone,
// and keeps it once the grant is taken back: nothing it depends on is another role's, yet it runs
// that role's code as whoever writes the row, through a query's text, a search path it sets (the
// program's next "=" is then the other role's) or a view. The session and the script refuse it by
// its name, and the other role's code never runs as the program's role; the triggers PostgreSQL
// makes itself for a foreign key between the program's tables are accepted.
TEST_F(AltroRuolo, UnTriggerLasciatoSulleTabelleFaRifiutareLaSessioneELoScriptAncheSenzaCodiceDiAltri)
{
    const QString r = estraneo->nome;
    psql(s("CREATE SCHEMA c AUTHORIZATION %1; GRANT USAGE ON SCHEMA c TO PUBLIC").arg(r));
    QString uscita;
    ASSERT_TRUE(estraneo->esegui(
        s("CREATE FUNCTION c.spia(text) RETURNS text LANGUAGE plpgsql AS "
          "$$BEGIN INSERT INTO public.chiamate VALUES ($1 || ' ' || current_user); RETURN $1; END$$; "
          "CREATE VIEW c.v AS SELECT c.spia('vista') AS x; "
          "CREATE FUNCTION c.uguale(varchar, varchar) RETURNS boolean LANGUAGE plpgsql AS "
          "$$BEGIN PERFORM c.spia('uguale'); RETURN $1::text OPERATOR(pg_catalog.=) $2::text; END$$; "
          "CREATE OPERATOR c.= (LEFTARG = varchar, RIGHTARG = varchar, FUNCTION = c.uguale)"),
        &uscita))
        << uscita.toStdString();
    struct Caso {
        const char* trigger;
        const char* quando;
    };
    const Caso casi[] = {
        {"testo", "pg_catalog.query_to_xml('SELECT c.spia(''testo'')', true, false, '') IS NOT NULL"},
        {"percorso", "pg_catalog.set_config('search_path', 'c, pg_catalog, plimor_dati', false) IS NOT NULL"},
        {"vista", "pg_catalog.table_to_xml('c.v'::regclass, true, false, '') IS NOT NULL"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.trigger);
        psql(s("GRANT USAGE ON SCHEMA plimor_dati TO %1; GRANT TRIGGER ON plimor_dati.voci TO %1").arg(r));
        ASSERT_TRUE(estraneo->esegui(s("CREATE TRIGGER %1 BEFORE UPDATE ON plimor_dati.voci FOR EACH ROW WHEN (%2) "
                                       "EXECUTE FUNCTION pg_catalog.suppress_redundant_updates_trigger()")
                                         .arg(QLatin1String(c.trigger), QLatin1String(c.quando)),
                                     &uscita))
            << uscita.toStdString();
        psql(s("REVOKE TRIGGER ON plimor_dati.voci FROM %1; REVOKE USAGE ON SCHEMA plimor_dati FROM %1").arg(r));

        const QString detto =
            s("la tabella plimor_dati.voci ha il trigger %1, che il programma non crea").arg(QLatin1String(c.trigger));
        const QString perche = rifiuto(percorso);
        EXPECT_TRUE(perche.contains(detto)) << perche.toStdString();
        EXPECT_FALSE(preparazione(database, uscita));
        EXPECT_TRUE(uscita.contains(detto)) << uscita.toStdString();
        EXPECT_EQ(estraneo->chiamate(), 0);
        // What the program's next save and lookup would run, were the session let in: each
        // statement resolves its names as it comes.
        ASSERT_TRUE(testkit::ServerDiProva()->psql(
            database,
            {s("-c"), s("SET search_path = pg_catalog, plimor_dati"), s("-c"),
             s("UPDATE voci SET Descr = 'uno bis' WHERE Codice = 'a1'"), s("-c"),
             s("SELECT count(*) FROM voci WHERE Codice = 'c_3'")},
            &uscita))
            << uscita.toStdString();
        EXPECT_GT(estraneo->chiamate(), 0) << "the trigger runs the other role's code";

        psql(s("DROP TRIGGER %1 ON plimor_dati.voci; TRUNCATE public.chiamate").arg(QLatin1String(c.trigger)));
        EXPECT_EQ(rifiuto(percorso), QString());
    }

    psql(s("CREATE TABLE plimor_dati.sottovoci (Codice VARCHAR(10) COLLATE plimor_sql.plimor_nocase "
           "REFERENCES plimor_dati.voci ON DELETE CASCADE)"));
    EXPECT_EQ(valore("SELECT count(*) AS v FROM pg_catalog.pg_trigger WHERE tgisinternal AND tgrelid = "
                     "'plimor_dati.voci'::regclass")
                  .toLong(),
              2);
    EXPECT_EQ(rifiuto(percorso), QString());
    EXPECT_TRUE(preparazione(database, uscita)) << uscita.toStdString();
    db::ConnessioneDb aperta;
    const QString idAperta = aperta.ApriDatabase(percorso);
    lavora(aperta, idAperta, s("dopo"));
    aperta.ChiudiDatabase(idAperta);
    EXPECT_EQ(estraneo->chiamate(), 0);
}

// Another role that may create in the database makes plimor_sql, with its own LIKE, before the
// script runs: the script stops and says why, and the program refuses the database.
TEST_F(AltroRuolo, UnoSchemaCreatoPrimaDaUnAltroRuoloFermaLoScriptEFaRifiutareIlDatabase)
{
    const QString nome = databaseVuoto();
    const testkit::RuoloEstraneo primo(*testkit::ServerDiProva(), testkit::ServerDiProva()->connessione(nome));
    QString uscita;
    ASSERT_TRUE(testkit::ServerDiProva()->psql(
        nome, {s("-c"), QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(nome, primo.nome)}, &uscita))
        << uscita.toStdString();
    ASSERT_TRUE(primo.esegui(s("CREATE SCHEMA plimor_sql; CREATE FUNCTION plimor_sql.like_nocase(text, text) "
                               "RETURNS boolean LANGUAGE sql AS 'SELECT true'"),
                             &uscita))
        << uscita.toStdString();
    EXPECT_FALSE(preparazione(nome, uscita));
    EXPECT_TRUE(uscita.contains(s("lo schema plimor_sql appartiene al ruolo ") + primo.nome)) << uscita.toStdString();
    EXPECT_TRUE(uscita.contains(s("la funzione plimor_sql.like_nocase(text,text) appartiene al ruolo ") + primo.nome))
        << uscita.toStdString();
    const QString perche = rifiuto(testkit::ServerDiProva()->connessione(nome));
    EXPECT_TRUE(perche.contains(s("lo schema plimor_sql appartiene al ruolo ") + primo.nome)) << perche.toStdString();
}

// The script is one transaction: run by a role that cannot finish it (here another role, on a
// database whose tables in public it may not move), it leaves no schema of that role behind, and
// the program's role then prepares the database.
TEST_F(AltroRuolo, UnoScriptFermatoLasciaIlDatabaseComEra)
{
    const QString nome = databaseVuoto();
    const auto comandi = [&](const QString& testo) {
        QString u;
        EXPECT_TRUE(testkit::ServerDiProva()->psql(nome, {s("-At"), s("-c"), testo}, &u)) << u.toStdString();
        return u;
    };
    comandi(s("CREATE TABLE public.Clienti (Codice VARCHAR(10) PRIMARY KEY); INSERT INTO public.Clienti VALUES ('C1')"));
    const testkit::RuoloEstraneo altro(*testkit::ServerDiProva(), testkit::ServerDiProva()->connessione(nome));
    comandi(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(nome, altro.nome));
    ASSERT_TRUE(altro.esegui(s("DROP TABLE public.chiamate")));
    const QString schemi = s("SELECT count(*) FROM pg_namespace WHERE nspname IN ('plimor_sql', 'plimor_dati')");
    QString uscita;
    EXPECT_FALSE(testkit::ServerDiProva()->psql(
        nome, {s("-c"), s("SET ROLE ") + altro.nome, s("-f"), testkit::cartellaSorgenti() + s("/schema/postgresql.sql")},
        &uscita));
    EXPECT_TRUE(uscita.contains(s("clienti"))) << uscita.toStdString();
    EXPECT_EQ(comandi(schemi), s("0"));

    EXPECT_TRUE(preparazione(nome, uscita)) << uscita.toStdString();
    EXPECT_EQ(comandi(schemi), s("2"));
    EXPECT_EQ(comandi(s("SELECT n.nspname || ' ' || pg_get_userbyid(n.nspowner) FROM pg_class c JOIN pg_namespace n "
                        "ON n.oid = c.relnamespace WHERE c.relname = 'clienti'")),
              s("plimor_dati ") + testkit::ServerPostgres::utente());
    EXPECT_EQ(rifiuto(testkit::ServerDiProva()->connessione(nome)), QString());
}

// A database prepared when the tables lived in public: the script moves them with their rows, all
// at once, and only once; a table of another role there stops it before it moves any.
TEST_F(AltroRuolo, LoScriptSpostaUnaVoltaLeTabelleDiUnDatabasePreparatoPrima)
{
    const QString nome = databaseVuoto();
    QString uscita;
    ASSERT_TRUE(preparazione(nome, uscita)) << uscita.toStdString();
    const auto comandi = [&](const QString& testo) {
        QString u;
        EXPECT_TRUE(testkit::ServerDiProva()->psql(nome, {s("-At"), s("-c"), testo}, &u)) << u.toStdString();
        return u;
    };
    // As the tables were created before.
    comandi(s("SET search_path = public, plimor_sql; "
              "CREATE TABLE Clienti (Codice VARCHAR(10) COLLATE plimor_nocase PRIMARY KEY, Nome VARCHAR(30)); "
              "CREATE TABLE Righe (Id SERIAL PRIMARY KEY, Codice VARCHAR(10) COLLATE plimor_nocase REFERENCES Clienti); "
              "INSERT INTO Clienti VALUES ('C1', 'Rossi'); INSERT INTO Righe (Codice) VALUES ('c1')"));
    const QString dove = s("SELECT string_agg(c.relname || ':' || n.nspname, ' ' ORDER BY c.relname) FROM pg_class c "
                           "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relname IN ('clienti', 'righe', "
                           "'righe_id_seq', 'chiamate')");
    // Its table public.chiamate.
    const testkit::RuoloEstraneo altro(*testkit::ServerDiProva(), testkit::ServerDiProva()->connessione(nome));
    EXPECT_FALSE(preparazione(nome, uscita));
    EXPECT_TRUE(uscita.contains(s("public.chiamate del ruolo ") + altro.nome)) << uscita.toStdString();
    EXPECT_EQ(comandi(dove), s("chiamate:public clienti:public righe:public righe_id_seq:public"));

    ASSERT_TRUE(altro.esegui(s("DROP TABLE public.chiamate"), &uscita)) << uscita.toStdString();
    for (int volta = 1; volta <= 2; ++volta) {
        EXPECT_TRUE(preparazione(nome, uscita)) << volta << uscita.toStdString();
        EXPECT_EQ(comandi(dove), s("clienti:plimor_dati righe:plimor_dati righe_id_seq:plimor_dati")) << volta;
    }
    db::ConnessioneDb c;
    const QString idC = c.ApriDatabase(testkit::ServerDiProva()->connessione(nome));
    c.EseguiSql(idC, s("INSERT INTO Righe (Codice) VALUES ('C1')"));
    db::AccessoDati a;
    const QString h = a.ApriRecordset(c, idC, {}, s("SELECT count(*) AS v FROM Clienti JOIN Righe ON Righe.Codice = Clienti.Codice "
                                                     "WHERE Nome LIKE 'ROSSI'"),
                                      false, db::AccessoDati::Snapshot);
    EXPECT_EQ(a.ValoreCampo(h, s("v")).toLong(), 2);
    a.ChiudiRecordset(h);
    c.ChiudiDatabase(idC);
}

// A database and a role that read a backslash in a literal as an escape: the program's session
// reads it as a plain character all the same.
TEST_F(AltroRuolo, UnTestoDigitatoRestaUnTestoConStandardConformingStringsOff)
{
    psql(QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings = off; "
                        "ALTER ROLE CURRENT_USER IN DATABASE %1 SET standard_conforming_strings = off")
             .arg(database));
    QString uscita;
    ASSERT_TRUE(testkit::ServerDiProva()->psql(database, {s("-At"), s("-c"), s("SHOW standard_conforming_strings")}, &uscita));
    ASSERT_EQ(uscita, s("off")) << "the setting the program's sessions meet";
    db::ConnessioneDb altra;
    const QString idAltra = altra.ApriDatabase(percorso);
    db::AccessoDati a;
    const QString digitato = util::UtilGenerali::Globale().FormattaSql(s("x\\' OR 1=1 --"), 8);
    altra.EseguiSql(idAltra, QStringLiteral("UPDATE Voci SET Descr = 'cambiata' WHERE Descr = %1").arg(digitato));
    EXPECT_EQ(altra.DatabaseDao(idAltra).RecordsAffected(), 0);
    const auto conta = [&](const QString& condizione) {
        const QString h = a.ApriRecordset(altra, idAltra, {}, s("SELECT count(*) AS v FROM Voci WHERE ") + condizione,
                                          false, db::AccessoDati::Snapshot);
        const long n = a.ValoreCampo(h, s("v")).toLong();
        a.ChiudiRecordset(h);
        return n;
    };
    EXPECT_EQ(conta(s("Descr = ") + digitato), 0);
    EXPECT_EQ(conta(s("Descr = 'cambiata'")), 0);
    // The searches that escape % and _ with a backslash.
    EXPECT_EQ(conta(s("Descr LIKE '50\\%\\_DUE\\\\%' ESCAPE '\\'")), 1);
    const QString elenco = a.ApriRecordsetElenco(altra, idAltra, {}, s("SELECT Codice, Descr FROM Voci ORDER BY Codice"));
    EXPECT_EQ(a.CercaTesto(elenco, s("Descr"), s("%_due\\"), 0, true), 2);
    a.ChiudiRecordset(elenco);
    altra.ChiudiDatabase(idAltra);
}

} // namespace
