#include "DbFixture.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "support/ScrittureSorvegliate.h"

#include <functional>
#include <gtest/gtest-spi.h>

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
        const db::ScritturaAmmessa ammessa("the test's door");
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
    EXPECT_TRUE(rifiuti.Testi().isEmpty()) << rifiuti.Testi().join(u'\n').toStdString();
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

// What a statement's text writes, as the server's watch reads it.
TEST(TabelleScritte, IlTestoNominaLeTabelleScritte)
{
    const struct {
        const char* sql;
        QStringList tabelle;
    } casi[] = {
        {"UPDATE FatXmlTest SET a = 1", {"FatXmlTest"}},
        {"update only plimor_dati.\"FatXmlTest\" set a = 1", {"FatXmlTest"}},
        {"INSERT OR REPLACE INTO FatXmlIva SELECT * FROM FatXmlDett", {"FatXmlIva"}},
        {"DELETE FROM FatXmlPag WHERE XmlAnno IN (SELECT XmlAnno FROM FatXmlTest)", {"FatXmlPag"}},
        {"WITH x AS (DELETE FROM FatXmlDett RETURNING *) INSERT INTO FatXmlDatiGen SELECT * FROM x",
         {"FatXmlDett", "FatXmlDatiGen"}},
        {"INSERT INTO FatXmlTest (a) VALUES (1) ON CONFLICT (a) DO UPDATE SET a = 2", {"FatXmlTest"}},
        {"TRUNCATE TABLE FatXmlDett, FatXmlIva", {"FatXmlDett", "FatXmlIva"}},
        {"SELECT * FROM FatXmlTest FOR UPDATE", {}},
        {"SELECT * FROM FatXmlTest FOR NO KEY UPDATE", {}},
        {"SELECT 'UPDATE FatXmlTest SET a = 1' -- DELETE FROM FatXmlDett", {}},
    };
    for (const auto& c : casi)
        EXPECT_EQ(db::interno::TabelleScritte(QString::fromUtf8(c.sql)), c.tabelle) << c.sql;
}
