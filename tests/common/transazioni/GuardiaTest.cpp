#include "common/ConnessioneDitta.h"
#include "common/Transazioni.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/vb/ErroreVb.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>

namespace {

using testkit::s;

// The company connection on a database of the tests' engine with two tables: a row of Righe must
// name a Testate row by the commit (a constraint checked only then).
class GuardiaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto motivo = testkit::MotoreNonDisponibile()) {
            if (testkit::PostgresObbligatorio())
                FAIL() << motivo->toStdString();
            GTEST_SKIP() << motivo->toStdString();
        }
        QString errore;
        const QString percorso = testkit::NuovoDatabase(cartella, {}, &errore);
        ASSERT_FALSE(percorso.isEmpty()) << errore.toStdString();
        ConnessioneDitta::SostituisciConnessione(std::make_unique<db::ConnessioneDb>());
        ConnessioneDitta::IdDb() = conn().ApriDatabase(percorso);
        if (!testkit::SuPostgres())
            conn().EseguiSql(id(), s("PRAGMA foreign_keys = ON"), db::ConnessioneDb::PassThrough);
        sql("CREATE TABLE Testate (Numero INTEGER PRIMARY KEY)");
        sql("CREATE TABLE Righe (Numero INTEGER REFERENCES Testate (Numero) DEFERRABLE INITIALLY DEFERRED, "
            "Riga INTEGER)");
    }
    void TearDown() override
    {
        db::Transazione::Ripristina();
        if (!ConnessioneDitta::IdDb().isEmpty())
            conn().ChiudiDatabase(ConnessioneDitta::IdDb());
        ConnessioneDitta::IdDb().clear();
        ConnessioneDitta::SostituisciConnessione(nullptr);
    }

    static db::ConnessioneDb& conn() { return ConnessioneDitta::ggConnessioneDb(); }
    static const QString& id() { return ConnessioneDitta::IdDb(); }
    void sql(const char* testo) { conn().EseguiSql(id(), s(testo)); }
    long righe(const char* tabella)
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(conn(), id(), {}, s("SELECT count(*) AS n FROM ") + s(tabella), false,
                                           db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        return ad.LeggiCampo(h, s("n")).toLong();
    }

    testkit::CartellaTemp cartella;
};

// A guard left without Consolida takes back what was written under it; a nested one commits
// nothing by itself, and the outermost decides for both.
TEST_F(GuardiaTest, OnlyTheOutermostConsolidaKeepsAndAnyOtherEndTakesAllBack)
{
    for (const bool consolida : {false, true}) {
        SCOPED_TRACE(consolida);
        sql("DELETE FROM Testate");
        {
            Transazioni::Guardia esterna;
            esterna.Avvia();
            sql("INSERT INTO Testate (Numero) VALUES (1)");
            {
                Transazioni::Guardia interna;
                interna.Avvia();
                sql("INSERT INTO Testate (Numero) VALUES (2)");
                interna.Consolida();
                EXPECT_FALSE(interna.Aperta());
            }
            EXPECT_EQ(db::Transazione::Livello(), 1);
            if (consolida)
                esterna.Consolida();
        }
        EXPECT_EQ(db::Transazione::Livello(), 0);
        EXPECT_EQ(righe("Testate"), consolida ? 2 : 0);
    }
}

// The engine refuses the commit: the transaction is rolled back and the commit's own error raised;
// a later rollback or end of the guard changes nothing more.
TEST_F(GuardiaTest, ACommitRefusedRaisesItsOwnErrorWithTheTransactionRolledBack)
{
    Transazioni::Guardia transazione;
    transazione.Avvia();
    sql("INSERT INTO Testate (Numero) VALUES (1)");
    sql("INSERT INTO Righe (Numero, Riga) VALUES (9, 1)");  // no header 9: refused at the commit
    long numero = 0;
    try {
        transazione.Consolida();
    } catch (const vb::ErroreVb& e) {
        numero = e.numero();
    }
    EXPECT_NE(numero, 0) << "the commit was not refused";
    EXPECT_FALSE(transazione.Aperta());
    EXPECT_FALSE(transazione.Annulla().has_value());
    EXPECT_EQ(db::Transazione::Livello(), 0);
    EXPECT_EQ(righe("Testate") + righe("Righe"), 0);
    // The connection goes on as before.
    transazione.Avvia();
    sql("INSERT INTO Testate (Numero) VALUES (1)");
    transazione.Consolida();
    EXPECT_EQ(righe("Testate"), 1);
}

} // namespace
