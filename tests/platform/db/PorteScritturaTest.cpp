#include "DbFixture.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Trappola.h"
#include "support/ScrittureSorvegliate.h"

#include <QEventLoop>
#include <functional>
#include <gtest/gtest-spi.h>
#include <type_traits>

namespace db::interno {
inline void PrintTo(const TabellaScritta& t, std::ostream* os)
{
    *os << t.tabella.toStdString() << '/' << int(t.scritture.Bit());
}
} // namespace db::interno

// A scope says why it may write and which tables: the form of one reason alone, and an empty or
// non-literal reason, do not build.
static_assert(!std::is_constructible_v<db::ScritturaAmmessa, const char*>);
static_assert(!std::is_constructible_v<db::ScritturaAmmessa, const char (&)[10]>);
static_assert(!std::is_constructible_v<db::Motivo, const char (&)[1]>);
static_assert(!std::is_constructible_v<db::Motivo, const char*>);
static_assert(!std::is_constructible_v<db::Motivo, QString>);

// The watch over the invoice's tables, which the tests' main switches on: a write outside every
// scope is refused before it runs, on both engines, whatever way it is spelled.
class PorteScrittura : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sql("CREATE TABLE FatXmlTest (XmlAnno SMALLINT NOT NULL, XmlNumRif INTEGER NOT NULL, Stampato VARCHAR(1), "
            "PRIMARY KEY (XmlAnno, XmlNumRif))");
        sql("CREATE TABLE FatXmlDett (XmlAnno SMALLINT NOT NULL, XmlNumRif INTEGER NOT NULL, XmlRigDet INTEGER NOT NULL, "
            "Descrizione VARCHAR(20), PRIMARY KEY (XmlAnno, XmlNumRif, XmlRigDet))");
        const testkit::Preparazione preparazione;
        sql("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, Stampato) VALUES (2024, 7, 'N')");
    }

    QString stampato() { return valore("SELECT Stampato AS v FROM FatXmlTest WHERE XmlNumRif = 7").toString(); }

    // The action refused by the watch: its error and the text the test kit heard, both naming the
    // table, the statement and the missing door; nothing written.
    template <class F>
    void rifiutata(F&& azione, const QString& tabella, const QString& istruzione)
    {
        const testkit::RifiutiAttesi rifiuti;
        QString testo;
        long numero = 0;
        try {
            azione();
        } catch (const vb::ErroreVb& e) {
            numero = e.numero();
            testo = e.descrizione();
        }
        EXPECT_EQ(numero, db::errore::ScritturaNonAmmessa) << testo.toStdString();
        ASSERT_EQ(rifiuti.Testi().size(), 1);
        EXPECT_EQ(rifiuti.Testi().first(), testo);
        EXPECT_TRUE(testo.contains(tabella, Qt::CaseInsensitive)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(istruzione, Qt::CaseInsensitive)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("nessuna porta di scrittura"))) << testo.toStdString();
        db::Transazione::Ripristina();
        EXPECT_EQ(stampato(), QStringLiteral("N"));
        EXPECT_EQ(conta("FatXmlTest"), 1);
        EXPECT_EQ(conta("FatXmlDett"), 0);
    }
};

// Every spelling of a statement that writes the invoice, on its own and inside a transaction.
TEST_F(PorteScrittura, UnaIstruzioneFuoriDaOgniPortaERifiutata)
{
    const struct {
        const char* sql;
        const char* tabella;
    } casi[] = {
        {"UPDATE FatXmlTest SET Stampato = 'S' WHERE XmlNumRif = 7", "FatXmlTest"},
        {"update \"fatxmltest\" set Stampato = 'S'", "fatxmltest"},
        {"DELETE FROM FatXmlTest", "FatXmlTest"},
        {"INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet) VALUES (2024, 7, 1)", "FatXmlDett"},
        {"INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, Descrizione) SELECT XmlAnno, XmlNumRif, 1, "
         "'x' FROM FatXmlTest", "FatXmlDett"},
        {"WITH t AS (SELECT 7 AS n) UPDATE FatXmlTest SET Stampato = 'S' WHERE XmlNumRif IN (SELECT n FROM t)",
         "FatXmlTest"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.sql);
        const QString testo = QString::fromUtf8(c.sql);
        rifiutata([&] { sql(c.sql); }, QString::fromUtf8(c.tabella), testo.simplified().left(20));
        rifiutata(
            [&] {
                db::GuardiaTransazione t;
                t.Avvia();
                sql(c.sql);
                t.Consolida();
            },
            QString::fromUtf8(c.tabella), testo.simplified().left(20));
    }
}

// A recordset's edit, new row and delete, by the table it was opened on.
TEST_F(PorteScrittura, UnaScritturaDiRecordsetFuoriDaOgniPortaERifiutata)
{
    const auto suRecordset = [&](const char* select, const std::function<void(const QString&)>& scrittura) {
        return [this, select, scrittura] {
            QString h = apri(select);
            const db::ChiusuraRecordset chiusura{ad, h};
            scrittura(h);
        };
    };
    rifiutata(suRecordset("SELECT * FROM FatXmlTest",
                          [&](const QString& h) {
                              ad.ModificaRecord(h);
                              ad.ScriviCampo(h, QStringLiteral("Stampato"), QStringLiteral("S"));
                              ad.AggiornaRecord(h);
                          }),
              QStringLiteral("FatXmlTest"), QStringLiteral("UPDATE"));
    rifiutata(suRecordset("SELECT * FROM FatXmlDett",
                          [&](const QString& h) {
                              ad.NuovoRecord(h);
                              ad.ScriviCampo(h, QStringLiteral("XmlAnno"), std::int16_t(2024));
                              ad.ScriviCampo(h, QStringLiteral("XmlNumRif"), 7);
                              ad.ScriviCampo(h, QStringLiteral("XmlRigDet"), 1);
                              ad.AggiornaRecord(h);
                          }),
              QStringLiteral("FatXmlDett"), QStringLiteral("INSERT"));
    rifiutata(suRecordset("SELECT * FROM FatXmlTest", [&](const QString& h) { ad.CancellaRecord(h); }),
              QStringLiteral("FatXmlTest"), QStringLiteral("DELETE"));
}

// Inside a scope the same writes go through, and are refused again once it has ended; reads and
// other tables' writes are never refused.
TEST_F(PorteScrittura, LaPortaAmmetteSoloFinCheDura)
{
    const char* aggiorna = "UPDATE FatXmlTest SET Stampato = 'S' WHERE XmlNumRif = 7";
    {
        const db::ScritturaAmmessa ammessa(db::Modifiche, {"FatXmlTest"}, "the test's door");
        sql(aggiorna);
        const QString h = apri("SELECT * FROM FatXmlTest");
        ad.ModificaRecord(h);
        ad.ScriviCampo(h, QStringLiteral("Stampato"), QStringLiteral("N"));
        ad.AggiornaRecord(h);
        ad.ChiudiRecordset(h);
    }
    EXPECT_EQ(stampato(), QStringLiteral("N"));
    rifiutata([&] { sql(aggiorna); }, QStringLiteral("FatXmlTest"), QStringLiteral("UPDATE"));

    const testkit::RifiutiAttesi rifiuti;
    sql("UPDATE Fatture SET Stato = 'S'");
    sql("INSERT INTO Fatture (Anno, Numero) SELECT XmlAnno, XmlNumRif FROM FatXmlTest");
    EXPECT_EQ(valore("SELECT count(*) AS v FROM FatXmlTest WHERE Stampato = 'N'").toLong(), 1);
    // A function of the engine's own, and the program's LIKE (a function of its own on the server).
    EXPECT_EQ(valore("SELECT upper(Stampato) AS v FROM FatXmlTest WHERE Stampato LIKE 'n%'").toString(), QStringLiteral("N"));
    sql("SELECT count(*) FROM FatXmlTest WHERE coalesce(Stampato, 'N') = 'N'");
    EXPECT_TRUE(rifiuti.Testi().isEmpty()) << rifiuti.Testi().join(u'\n').toStdString();
}

// A scope lets through the tables it names, with the kinds of write it names, and nothing else; an
// inner scope adds its own.
TEST_F(PorteScrittura, LaPortaAmmetteSoloLeTabelleELeScrittureCheNomina)
{
    const auto aggiornaTestata = [&] { sql("UPDATE FatXmlTest SET Stampato = 'S' WHERE XmlNumRif = 7"); };
    const auto nuovaTestata = [&] { sql("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif) VALUES (2024, 8)"); };
    const auto nuovaRiga = [&] {
        QString h = apri("SELECT * FROM FatXmlDett");
        const db::ChiusuraRecordset chiusura{ad, h};
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, QStringLiteral("XmlAnno"), std::int16_t(2024));
        ad.ScriviCampo(h, QStringLiteral("XmlNumRif"), 7);
        ad.ScriviCampo(h, QStringLiteral("XmlRigDet"), 1);
        ad.AggiornaRecord(h);
    };
    const auto cancellaTestata = [&] {
        QString h = apri("SELECT * FROM FatXmlTest");
        const db::ChiusuraRecordset chiusura{ad, h};
        ad.CancellaRecord(h);
    };
    {
        SCOPED_TRACE("a change of FatXmlTest");
        const db::ScritturaAmmessa ammessa(db::Modifiche, {"fatxmltest"}, "the test's mark");
        aggiornaTestata();
        EXPECT_EQ(stampato(), QStringLiteral("S"));
        sql("UPDATE FatXmlTest SET Stampato = 'N'");
        rifiutata(nuovaTestata, QStringLiteral("FatXmlTest"), QStringLiteral("l'inserimento"));
        rifiutata(cancellaTestata, QStringLiteral("FatXmlTest"), QStringLiteral("la cancellazione"));
        rifiutata(nuovaRiga, QStringLiteral("FatXmlDett"), QStringLiteral("l'inserimento"));
        rifiutata([&] { sql("UPDATE FatXmlDett SET Descrizione = 'x'"); }, QStringLiteral("FatXmlDett"),
                  QStringLiteral("the test's mark"));
        {
            SCOPED_TRACE("an inner scope of the lines' inserts");
            const db::ScritturaAmmessa righe(db::Inserimenti, {"FatXmlDett"}, "the test's lines");
            nuovaRiga();
            aggiornaTestata();
            EXPECT_EQ(conta("FatXmlDett"), 1);
            sql("UPDATE FatXmlTest SET Stampato = 'N'");
            const db::ScritturaAmmessa pulizia(db::Cancellazioni, {"FatXmlDett"}, "the test's clean-up");
            sql("DELETE FROM FatXmlDett");
        }
        rifiutata(nuovaRiga, QStringLiteral("FatXmlDett"), QStringLiteral("l'inserimento"));
    }
    {
        SCOPED_TRACE("a scope of no table, and one of no kind of write");
        const db::ScritturaAmmessa nessunaTabella(db::Modifiche, QStringList{}, "the test's empty scope");
        const db::ScritturaAmmessa nessunaScrittura(db::Scritture(), {"FatXmlTest"}, "the test's idle scope");
        rifiutata(aggiornaTestata, QStringLiteral("FatXmlTest"), QStringLiteral("the test's empty scope"));
    }
}

// What an event runs inside a wait of the scope's lifetime (a nested event loop, DoEvents) runs
// deeper than the scope: a write there is refused, unless a scope of its own lets it through; the
// code that opened the scope writes again once the wait is over.
TEST_F(PorteScrittura, UnaScritturaDaUnAttesaDentroLaPortaERifiutata)
{
    const struct {
        const char* nome;
        std::function<void(const std::function<void()>&)> attendi;  // runs its argument from an event of a wait
    } attese[] = {
        {"un ciclo di eventi annidato",
         [](const std::function<void()>& evento) {
             QEventLoop ciclo;
             forms::Posticipa([&] {
                 evento();
                 ciclo.quit();
             });
             ciclo.exec();
         }},
        {"DoEvents",
         [](const std::function<void()>& evento) {
             bool fatto = false;
             forms::Posticipa([&] {
                 evento();
                 fatto = true;
             });
             while (!fatto)
                 forms::DoEvents();
         }},
    };
    const char* aggiorna = "UPDATE FatXmlTest SET Stampato = 'S' WHERE XmlNumRif = 7";
    for (const auto& a : attese) {
        SCOPED_TRACE(a.nome);
        const db::ScritturaAmmessa ammessa(db::Modifiche, {"FatXmlTest"}, "the test's door around a wait");
        // The error goes back to the code that waits, as a handler's would go to its box.
        rifiutata(
            [&] {
                std::exception_ptr errore;
                a.attendi([&] {
                    try {
                        sql(aggiorna);
                    } catch (...) {
                        errore = std::current_exception();
                    }
                });
                if (errore)
                    std::rethrow_exception(errore);
            },
            QStringLiteral("FatXmlTest"), QStringLiteral("aperta fuori dall'attesa in cui avviene la scrittura"));
        a.attendi([&] {
            const db::ScritturaAmmessa propria(db::Modifiche, {"FatXmlTest"}, "the event's own door");
            sql(aggiorna);
        });
        EXPECT_EQ(stampato(), QStringLiteral("S"));
        sql("UPDATE FatXmlTest SET Stampato = 'N' WHERE XmlNumRif = 7");
        EXPECT_EQ(stampato(), QStringLiteral("N"));
    }
}

namespace {
db::ConnessioneDb* connessioneInghiottita = nullptr;
QString idInghiottito;
// A write whose error its caller swallows, as a careless handler would.
void scritturaInghiottita()
{
    try {
        connessioneInghiottita->EseguiSql(idInghiottito, QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S'"));
    } catch (const vb::ErroreVb&) {  // any: the test is about what the kit does all the same
    }
}
} // namespace

// The test that ran the write fails even when the error never reached it.
TEST_F(PorteScrittura, UnRifiutoInghiottitoFaFallireLaProva)
{
    connessioneInghiottita = &conn;
    idInghiottito = id;
    EXPECT_NONFATAL_FAILURE(scritturaInghiottita(), "nessuna porta di scrittura");
    EXPECT_EQ(stampato(), QStringLiteral("N"));
}

// On a file a trigger's write is the statement's own: the authorizer names its table.
TEST_F(PorteScrittura, LaScritturaDiUnTriggerERifiutataSulFile)
{
    if (testkit::SuPostgres())
        GTEST_SKIP() << "no trigger on the program's tables on the server";
    sql("CREATE TRIGGER righe_fattura AFTER INSERT ON Fatture BEGIN "
        "INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet) VALUES (NEW.Anno, NEW.Numero, 1); END");
    rifiutata([&] { sql("INSERT INTO Fatture (Anno, Numero) VALUES (2024, 7)"); }, QStringLiteral("FatXmlDett"),
              QStringLiteral("INSERT INTO Fatture"));
    EXPECT_EQ(conta("Fatture"), 0);
}

// On the server what a text cannot show is refused, whatever it writes: a read that is not a
// SELECT, a call of a function that may write, CALL, COPY, DO, EXECUTE, a write of a view. On a
// file the authorizer hears the writes themselves, of the spellings SQLite has.
TEST_F(PorteScrittura, CioCheIlTestoNonMostraERifiutato)
{
    const bool server = testkit::SuPostgres();
    if (server) {
        // The test's own objects: their bodies name the invoice's table.
        const testkit::Preparazione preparazione;
        sql("CREATE FUNCTION segna_fattura() RETURNS integer LANGUAGE plpgsql AS $$ BEGIN "
            "UPDATE FatXmlTest SET Stampato = 'S'; RETURN 1; END $$");
        sql("CREATE PROCEDURE segna_fattura_p() LANGUAGE sql AS $$ UPDATE FatXmlTest SET Stampato = 'S' $$");
        sql("CREATE VIEW testate_vista AS SELECT * FROM FatXmlTest");
        sql("PREPARE segna_fattura_s AS UPDATE FatXmlTest SET Stampato = 'S'");
    }
    const struct {
        const char* nome;
        bool soloServer;
        bool recordset;  // opened as a recordset, else run by EseguiSql
        const char* sql;
        const char* nominato;  // what the refusal names
    } casi[] = {
        {"a recordset on UPDATE ... RETURNING", false, true, "UPDATE FatXmlTest SET Stampato = 'S' RETURNING *",
         "FatXmlTest"},
        {"a recordset on a writing CTE", true, true,
         "WITH x AS (UPDATE FatXmlTest SET Stampato = 'S' RETURNING XmlNumRif) SELECT * FROM x",
         "una lettura che non è una SELECT"},
        {"a recordset on a writing function", true, true, "SELECT segna_fattura() AS v", "segna_fattura"},
        {"a writing function run as a statement", true, false, "SELECT segna_fattura()", "segna_fattura"},
        {"CALL", true, false, "CALL segna_fattura_p()", "CALL"},
        {"COPY ... FROM", true, false,
         "COPY FatXmlTest (XmlAnno, XmlNumRif, Stampato) FROM PROGRAM 'echo 2024,8,S' WITH (FORMAT csv)", "COPY"},
        {"DO", true, false, "DO $$ BEGIN EXECUTE 'UPDATE FatXml' || 'Test SET Stampato = ''S'''; END $$", "DO"},
        {"EXECUTE of a prepared statement", true, false, "EXECUTE segna_fattura_s", "EXECUTE"},
        {"an UPDATE of an updatable view", true, false, "UPDATE testate_vista SET Stampato = 'S'", "testate_vista"},
    };
    for (const auto& c : casi) {
        if (c.soloServer && !server)
            continue;  // a spelling the file has not
        SCOPED_TRACE(c.nome);
        rifiutata(
            [&] {
                if (c.recordset) {
                    QString h = apri(c.sql);
                    ad.ChiudiRecordset(h);
                } else {
                    sql(c.sql);
                }
            },
            QString::fromUtf8(c.nominato), QString::fromUtf8(c.sql).left(14));
        // Each case on the invoice as it was, should one have written.
        const testkit::Preparazione preparazione;
        sql("UPDATE FatXmlTest SET Stampato = 'N'");
        sql("DELETE FROM FatXmlTest WHERE XmlNumRif <> 7");
    }
}

// What a statement's text writes, as the server's watch reads it.
TEST(TabelleScritte, IlTestoNominaLeTabelleScritte)
{
    using T = db::interno::TabellaScritta;
    const db::Scritture tutte = db::Inserimenti | db::Modifiche | db::Cancellazioni;
    const struct {
        const char* sql;
        QList<T> tabelle;
    } casi[] = {
        {"UPDATE FatXmlTest SET a = 1", {{"FatXmlTest", db::Modifiche}}},
        {"update only plimor_dati.\"FatXmlTest\" set a = 1", {{"FatXmlTest", db::Modifiche}}},
        {"INSERT OR REPLACE INTO FatXmlIva SELECT * FROM FatXmlDett", {{"FatXmlIva", db::Inserimenti | db::Cancellazioni}}},
        {"DELETE FROM FatXmlPag WHERE XmlAnno IN (SELECT XmlAnno FROM FatXmlTest)", {{"FatXmlPag", db::Cancellazioni}}},
        {"WITH x AS (DELETE FROM FatXmlDett RETURNING *) INSERT INTO FatXmlDatiGen SELECT * FROM x",
         {{"FatXmlDett", db::Cancellazioni}, {"FatXmlDatiGen", db::Inserimenti}}},
        {"INSERT INTO FatXmlTest (a) VALUES (1) ON CONFLICT (a) DO UPDATE SET a = 2",
         {{"FatXmlTest", db::Inserimenti | db::Modifiche}}},
        {"TRUNCATE TABLE FatXmlDett, FatXmlIva", {{"FatXmlDett", db::Cancellazioni}, {"FatXmlIva", db::Cancellazioni}}},
        {"MERGE INTO FatXmlIva i USING FatXmlDett d ON i.XmlRigDet = d.XmlRigDet WHEN MATCHED THEN UPDATE SET "
         "a = 1 WHEN NOT MATCHED THEN INSERT (a) VALUES (1)",
         {{"FatXmlIva", tutte}}},
        {"/* a comment */ DELETE -- and another\n FROM public.FatXmlPag", {{"FatXmlPag", db::Cancellazioni}}},
        {"SELECT E'it\\'s', 1; UPDATE FatXmlTest SET a = E'\\''", {{"FatXmlTest", db::Modifiche}}},
        {"SELECT * FROM FatXmlTest FOR UPDATE", {}},
        {"SELECT * FROM FatXmlTest FOR NO KEY UPDATE", {}},
        {"SELECT 'UPDATE FatXmlTest SET a = 1' -- DELETE FROM FatXmlDett", {}},
        {"SELECT 'it''s', 'UPDATE FatXmlTest SET a = 1'", {}},
    };
    for (const auto& c : casi)
        EXPECT_EQ(db::interno::TabelleScritte(QString::fromUtf8(c.sql)), c.tabelle) << c.sql;
}

// The names a text calls, for the server's watch to look up.
TEST(TabelleScritte, IlTestoNominaLeFunzioniChiamate)
{
    EXPECT_EQ(db::interno::NomiChiamati(QStringLiteral("SELECT Upper(a), plimor_dati.Segna (1), \"Quotata\"(x) "
                                                       "FROM t WHERE b IN (1) AND c = 'f(x)' -- g(y)")),
              (QStringList{QStringLiteral("upper"), QStringLiteral("segna"), QStringLiteral("Quotata"),
                           QStringLiteral("in")}));
    // A trigger's, a routine's or a view's definition runs no function; a table made from a query runs it.
    for (const char* sql : {"CREATE TRIGGER t AFTER INSERT ON LockGest FOR EACH ROW EXECUTE FUNCTION segna_f()",
                            "create or replace constraint trigger t after delete on MovPnTes execute function segna_f()",
                            "CREATE OR REPLACE FUNCTION segna_f() RETURNS trigger AS $$ BEGIN RETURN NULL; END $$ LANGUAGE plpgsql",
                            "DROP FUNCTION segna_f()", "ALTER PROCEDURE segna_p() RENAME TO altro_p",
                            "CREATE VIEW v AS SELECT * FROM t WHERE segna_f()"})
        EXPECT_EQ(db::interno::NomiChiamati(QString::fromLatin1(sql)), QStringList()) << sql;
    EXPECT_EQ(db::interno::NomiChiamati(QStringLiteral("CREATE TABLE copia AS SELECT segna_f()")),
              QStringList{QStringLiteral("segna_f")});
}
