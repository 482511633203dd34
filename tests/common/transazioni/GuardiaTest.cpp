#include "common/ConnessioneDitta.h"
#include "common/Transazioni.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/vb/ErroreVb.h"
#include "support/ServerPostgres.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>
#include <functional>
#include <new>
#include <stdexcept>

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
            db::GuardiaTransazione esterna{Transazioni::Operazioni()};
            esterna.Avvia();
            sql("INSERT INTO Testate (Numero) VALUES (1)");
            {
                db::GuardiaTransazione interna{Transazioni::Operazioni()};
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

// Every road out of a guard ends what it began: a commit the engine refuses, an exception of any
// type, and an outer guard whose transaction an inner one rolled back (its next write and its own
// commit raise 3034, so nothing of it runs outside a transaction or is called saved). After each:
// no level open, nothing written, and the next guard commits on the same connection.
TEST_F(GuardiaTest, EveryRoadOutEndsTheTransactionAndTheNextOneCommits)
{
    using Guardia = db::GuardiaTransazione;
    const auto numero = [](const std::function<void()>& f) -> long {
        try {
            f();
        } catch (const vb::ErroreVb& e) {
            return e.numero();
        }
        return 0;
    };
    const struct {
        const char* nome;
        std::function<void(Guardia& esterna, QStringList& esiti)> azione;
        QStringList esiti;
    } casi[] = {
        {"commit refused",
         [&](Guardia& esterna, QStringList& esiti) {
             sql("INSERT INTO Righe (Numero, Riga) VALUES (9, 1)");  // no header 9: refused at the commit
             esiti << QString::number(numero([&] { esterna.Consolida(); }) != 0);
             esiti << QString::number(esterna.Aperta());
             esiti << QString::number(esterna.Annulla().has_value());
         },
         {s("1"), s("0"), s("0")}},
        {"std::runtime_error", [](Guardia&, QStringList&) { throw std::runtime_error("altro tipo"); }, {}},
        {"std::bad_alloc", [](Guardia&, QStringList&) { throw std::bad_alloc(); }, {}},
        {"vb::ErroreVb", [](Guardia&, QStringList&) { throw vb::ErroreVb(3022, s("doppia")); }, {}},
        {"inner rollback",
         [&](Guardia& esterna, QStringList& esiti) {
             {
                 Guardia interna{Transazioni::Operazioni()};
                 interna.Avvia();
                 sql("INSERT INTO Testate (Numero) VALUES (2)");
                 esiti << QString::number(interna.Annulla().has_value());
             }
             esiti << QString::number(numero([&] { sql("INSERT INTO Testate (Numero) VALUES (3)"); }));
             esiti << QString::number(numero([&] { esterna.Consolida(); }));
             esiti << QString::number(esterna.Aperta());
         },
         {s("0"), s("3034"), s("3034"), s("0")}},
        {"inner guard left by an exception",
         [&](Guardia& esterna, QStringList& esiti) {
             try {
                 Guardia interna;
                 interna.Avvia();
                 throw std::logic_error("interna");
             } catch (const std::logic_error&) {
             }
             esiti << QString::number(numero([&] { sql("UPDATE Testate SET Numero = 5"); }));
             esiti << QString::number(numero([&] { esterna.Consolida(); }));
         },
         {s("3034"), s("3034")}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QStringList esiti;
        try {
            Guardia esterna{Transazioni::Operazioni()};
            esterna.Avvia();
            sql("INSERT INTO Testate (Numero) VALUES (1)");
            c.azione(esterna, esiti);
        } catch (const std::exception&) {  // any type: the guard has rolled back as it left
        }
        EXPECT_EQ(esiti, c.esiti);
        EXPECT_EQ(db::Transazione::Livello(), 0);
        EXPECT_EQ(righe("Testate") + righe("Righe"), 0);
        // Nothing is held against the next operation.
        {
            Guardia prossima;
            prossima.Avvia();
            sql("INSERT INTO Testate (Numero) VALUES (7)");
            prossima.Consolida();
        }
        EXPECT_EQ(righe("Testate"), 1);
        sql("DELETE FROM Testate");
    }
}

} // namespace
