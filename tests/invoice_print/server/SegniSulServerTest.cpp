// The print's marks on a company of the tests' server whose session hangs on their COMMIT.
#include "invoice_print/ProvaStampa.h"

#include "common/ConnessioneDitta.h"
#include "platform/db/public/ErroriDb.h"
#include "support/ServerPostgres.h"

#include <memory>

using namespace provastampa;

namespace {

// The company's connection, with a moment after each statement it runs.
class ConnessioneConMomento : public db::ConnessioneDb {
public:
    std::function<void(const QString&)> dopo;
    void EseguiSql(const QString& idDb, const QString& sql, int opzioni) override
    {
        db::ConnessioneDb::EseguiSql(idDb, sql, opzioni);
        if (dopo)
            dopo(sql);
    }
};

class StampaSulServer : public FormStampa {
protected:
    void SetUp() override
    {
        if (!testkit::SuPostgres())
            GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
        auto c = std::make_unique<ConnessioneConMomento>();
        connessione = c.get();
        ConnessioneDitta::SostituisciConnessione(std::move(c));
        FormStampa::SetUp();
    }
    void TearDown() override
    {
        if (!connessione)
            return;
        FormStampa::TearDown();
        ConnessioneDitta::SostituisciConnessione(nullptr);
    }
    bool sulServer() const override { return true; }

    ConnessioneConMomento* connessione = nullptr;
};

// The server hangs once the marks are written, the user stops waiting for their COMMIT, and the
// server then carries it out: the wait said that the outcome would be told, and the report tells
// that it is not known, never that the invoice could not be marked.
TEST_F(StampaSulServer, UnaConfermaSenzaRispostaNonDiceCheIlSegnoNonCE)
{
    fatturaConRiga(2024, 1);
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    pdfAutomatico(*f);
    const qint64 sessione = valore(s("Select pg_backend_pid() as v")).toLong();
    std::unique_ptr<testkit::ProcessiSospesi> fermo;
    connessione->dopo = [&](const QString& sql) {
        if (!fermo && sql.startsWith(s("UPDATE FatXmlTest SET Stampato"))) {
            fermo = std::make_unique<testkit::ProcessiSospesi>(QList<qint64>{sessione});
            EXPECT_EQ(fermo->errore(), QString());
        }
    };
    QString attesa;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            attesa = testkit::testoAttesa(w);
            testkit::interrompiAttesa(w);
        });
        risposte.form(provastampa::rispondi(&testi));
        testkit::clic(*f->ComStampa);
    }
    ASSERT_TRUE(fermo);
    fermo->riprendi();
    EXPECT_TRUE(attesa.startsWith(s("Il server del database non risponde ancora alla conferma delle modifiche.")))
        << attesa.toStdString();
    EXPECT_EQ(testi, QStringList{s("Errore n°3151 : Segno di stampa della fattura 2024 1: ")
                                 + db::errore::ConsolidaSenzaRisposta::Descrizione()
                                 + s(" in AvviaStampa di StFatPas\r\n")});
    // Once the hung session has ended, the invoice is marked: "not known" was the truth.
    ASSERT_TRUE(testkit::attendiFinche([&] {
        try {
            return conta(s("pg_stat_activity"), s("pid = %1").arg(sessione)) == 0;
        } catch (const vb::ErroreVb&) {
            return false;  // 3151: the pause after the lost session is not over yet
        }
    }));
    EXPECT_EQ(stampato(2024, 1), s("S"));
}

} // namespace
