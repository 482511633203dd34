/*
 * Checks that Transazioni begins, commits and rolls back, and that it sends the matching isolation
 * statement only when the setting says SQL Server. A recording connection replaces the company's:
 * it answers the setting, notes each statement, and can be told to fail. The tests set its fields,
 * call Transazioni, then compare the recorded lists with the level kept by db::Transazione. That
 * level is static state, so it has to be reset between tests.
 */
#include "common/ConnessioneDitta.h"
#include "support/TestKit.h"
#include "common/Transazioni.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/vb/ErroreVb.h"

#include <gtest/gtest.h>

using vb::Variant;

namespace {

using testkit::s;

// Records the settings read and the statements sent, with the transaction level at that moment.
class ConnessioneRegistrata : public db::ConnessioneDb {
public:
    struct Invio {
        QString idDb;
        QString sql;
        int opzioni;
        // Read as the statement arrives, so it proves the order: 1 after a begin, 0 once the
        // transaction has ended.
        int livello;
    };
    Variant tipoSql = Variant(false);
    bool impostazioneGuasta = false;
    bool sqlGuasto = false;
    QStringList letture;
    QVector<Invio> inviati;

    Variant LeggiImpostazione(const QString& nome, int tipo) override
    {
        EXPECT_EQ(tipo, 12);
        // Noted before the throw, so a read that fails is still recorded; EseguiSql does the same
        // with its statements.
        letture << nome;
        if (impostazioneGuasta)
            throw vb::ErroreVb(3265, s("impostazione assente"));
        return tipoSql;
    }
    void EseguiSql(const QString& idDb, const QString& sql, int opzioni) override
    {
        inviati.push_back({idDb, sql, opzioni, db::Transazione::Livello()});
        if (sqlGuasto)
            throw vb::ErroreVb(3146, s("Chiamata ODBC non riuscita."));
    }
};

class TransazioniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto c = std::make_unique<ConnessioneRegistrata>();
        // Ownership passes to ConnessioneDitta on the next line; this pointer only observes, and
        // must not be used once TearDown has replaced the connection.
        condivisa = c.get();
        ConnessioneDitta::SostituisciConnessione(std::move(c));
        ConnessioneDitta::IdDb() = s("7");
    }
    void TearDown() override
    {
        // A test that stops early may leave a level open, and the next one expects to start from
        // 0.
        db::Transazione::Ripristina();
        ConnessioneDitta::SostituisciConnessione(nullptr);
        ConnessioneDitta::IdDb().clear();
    }
    ConnessioneRegistrata* condivisa = nullptr;
};

TEST_F(TransazioniTest, NoStatementWhenTheDatabaseIsNotSqlServer)
{
    Transazioni::IniziaTransazione();
    EXPECT_EQ(db::Transazione::Livello(), 1);
    Transazioni::IniziaTransazione(0, true);
    Transazioni::ConfermaTransazione();
    Transazioni::AnnullaTransazione();
    EXPECT_EQ(db::Transazione::Livello(), 0);
    // Each of the four calls reads the setting afresh, under the database id, a colon and the
    // name.
    EXPECT_EQ(condivisa->letture, QStringList(4, s("7:DbTipoSql")));
    EXPECT_TRUE(condivisa->inviati.isEmpty());
}

TEST_F(TransazioniTest, SqlServerIsolationIsSetAfterEachOperation)
{
    condivisa->tipoSql = Variant(true);
    Transazioni::IniziaTransazione();
    Transazioni::ConfermaTransazione();
    Transazioni::IniziaTransazione();
    Transazioni::AnnullaTransazione();
    const struct {
        const char* sql;
        int livello;  // the level when it was sent: after the operation
    } attesi[] = {
        {"SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", 1},
        {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED", 0},
        {"SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", 1},
        {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED", 0},
    };
    // Fatal, because the loop indexes four entries.
    ASSERT_EQ(condivisa->inviati.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(condivisa->inviati[i].sql, s(attesi[i].sql));
        EXPECT_EQ(condivisa->inviati[i].livello, attesi[i].livello);
        EXPECT_EQ(condivisa->inviati[i].opzioni, 64);
        EXPECT_EQ(condivisa->inviati[i].idDb, s("7"));
    }
}

TEST_F(TransazioniTest, FailuresAfterTheOperationAreIgnored)
{
    // A setting that cannot be read sends the statement all the same; its failure is not reported.
    condivisa->impostazioneGuasta = true;
    condivisa->sqlGuasto = true;
    // Both the read and the statement fail here, yet the transaction must be open afterwards.
    EXPECT_NO_THROW(Transazioni::IniziaTransazione());
    EXPECT_EQ(db::Transazione::Livello(), 1);
    ASSERT_EQ(condivisa->inviati.size(), 1);
    EXPECT_NO_THROW(Transazioni::ConfermaTransazione());
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

TEST_F(TransazioniTest, AGivenConnectionAndIdAreUsedUnchanged)
{
    ConnessioneRegistrata propria;
    propria.tipoSql = Variant(true);
    Transazioni::IniziaTransazione(Variant(), true, &propria, false, s("12"));
    Transazioni::AnnullaTransazione(Variant(), true, &propria, false, QString());
    EXPECT_TRUE(condivisa->letture.isEmpty());
    // The begin used the id it was given, "12"; the rollback got an empty one and fell back to
    // "7". The outer parentheses keep the comma in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(propria.letture, (QStringList{s("12:DbTipoSql"), s("7:DbTipoSql")}));
    ASSERT_EQ(propria.inviati.size(), 2);
    EXPECT_EQ(propria.inviati[0].idDb, s("12"));
    EXPECT_EQ(propria.inviati[1].idDb, s("7"));  // empty: the company database
}

} // namespace
