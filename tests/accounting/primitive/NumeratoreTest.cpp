/*
 * Exercises NumeratoreLibroIva, which gives the next number of a VAT register from its row in
 * LibriIva. The fixture puts a special connection under the demo company, so that a test can
 * throw, or change data as another station would, just when the numbering asks for its named lock.
 * The numera helper makes one call, normally inside a transaction, and collects the number, the
 * outcome and the output arguments. One test needs a PostgreSQL server and a second program; the
 * last one checks the small ValoreSeVuoto helper.
 */
#include "Registrazioni.h"
#include "accounting/UtilCont.h"
#include "common/Transazioni.h"
#include "common/frmMsgCom.h"
#include "support/FormsKit.h"
#include "support/ServerPostgres.h"

#include <QProcess>
#include <functional>

using namespace provacont;
using UtilCont::EsitoNumeratore;

namespace {

// A connection whose named lock runs a test's action first (fail, or play another station).
class ConnessioneRegistra : public db::ConnessioneDb {
public:
    // Runs at each lock request, before the real lock. If it throws, the real lock is not asked
    // for and the caller sees the exception as a failed lock.
    std::function<void(const QString& risorsa)> primaDelBlocco;
    QStringList richieste;

    void BloccaRisorsa(const QString& idDb, const QString& risorsa) override
    {
        // Recorded before the action runs, so a request that then fails is listed too.
        richieste << risorsa;
        if (primaDelBlocco)
            primaDelBlocco(risorsa);
        db::ConnessioneDb::BloccaRisorsa(idDb, risorsa);
    }
};

// The recording connection as the company's, and the numerator inside a transaction.
class Numeratore : public ::testing::Test {
protected:
    Numeratore() : registra(new ConnessioneRegistra), azienda(std::unique_ptr<db::ConnessioneDb>(registra)) {}

    struct Risultato {
        std::int32_t numero;
        EsitoNumeratore esito;
        vb::Date dataProt;
        QString attivita, da, a, errore;
    };

    // The default dataReg is in 2018, so tests on the 2017 rows pass both dates. With transazione
    // false the call runs outside a transaction; with puoChiedere false it may not put a question
    // to the user.
    Risultato numera(const char* tipoReg, const char* pref, const char* segno, vb::Date dataProt,
                     vb::Date dataReg = vb::Date(2018, 3, 1), bool transazione = true, bool puoChiedere = true)
    {
        Risultato r{};
        // dataProt goes in as the date wanted and comes back as the date given, since the
        // numbering takes it by reference.
        r.dataProt = dataProt;
        if (transazione)
            Transazioni::IniziaTransazione();
        r.numero = UtilCont::NumeratoreLibroIva(dataReg, s(tipoReg), s(pref), s(segno), r.dataProt, s("S"), r.attivita,
                                                r.da, r.a, r.esito, r.errore, puoChiedere);
        // Commits even when the numbering failed. The snapshots compared by the tests therefore
        // show that a failed numbering itself left nothing behind, with no rollback here to hide
        // it.
        if (transazione)
            Transazioni::ConfermaTransazione();
        return r;
    }
    QString registro(const char* condizione)
    {
        return azienda.righe(s("LibriIva where ") + s(condizione),
                             s("Anno, TipoReg, Pref, NumDoc, DataUltDoc, NumDocNC, DataUltDocNC, Intestazione, "
                               "Attivita, Trasportatori, IvaPerCassaDa, IvaPerCassaA"));
    }

    // Must stay declared before azienda: members are initialised in this order, and azienda is
    // built from this pointer. The unique_ptr hands the ownership over, so the pointer is good
    // only while azienda keeps the connection.
    ConnessioneRegistra* registra;
    AziendaDemo azienda;
};

TEST_F(Numeratore, FirstNumberOfAYearCreatesTheRow)
{
    // There is no 2018 row for this register yet, so the call creates it and starts from 1.
    const Risultato r = numera("A", "B", "A", vb::Date(2018, 3, 2));
    EXPECT_EQ(r.numero, 1);
    EXPECT_EQ(r.esito, EsitoNumeratore::Numero);
    EXPECT_EQ(r.attivita, s("."));
    // A null IvaPerCassaDa or IvaPerCassaA comes back as this text, while the row itself keeps the
    // null.
    EXPECT_EQ(r.da, s("01/01/100"));
    EXPECT_EQ(r.a, s("01/01/100"));
    EXPECT_EQ(registro("Anno = 2018"),
              s("Anno=2018;TipoReg=A;Pref=B;NumDoc=1;DataUltDoc=02/03/2018;NumDocNC=<null>;DataUltDocNC=<null>;"
                "Intestazione=;Attivita=.;Trasportatori=S;IvaPerCassaDa=<null>;IvaPerCassaA=<null>;\n"));
    // One lock is asked for, named after the table, the year, the register type and the prefix, so
    // different registers do not wait for each other on it.
    EXPECT_EQ(registra->richieste, QStringList{s("LIBRIIVA|2018|A|B")});
}

TEST_F(Numeratore, ProtocolDateNeverGoesBackAndTheRowsValuesComeBack)
{
    azienda.esegui("UPDATE LibriIva SET NumDoc = 4, DataUltDoc = '2017-05-10', Attivita = 'X1', "
                   "IvaPerCassaDa = '2017-01-01' WHERE Anno = 2017 AND TipoReg = 'A'");
    // Lower-case letters still find the row. The count goes from 4 to 5, and the 1 May asked for
    // gives way to the later 10 May already stored.
    Risultato r = numera("a", "a", "a", vb::Date(2017, 5, 1), vb::Date(2017, 5, 1));
    EXPECT_EQ(r.numero, 5);
    EXPECT_EQ(r.dataProt, vb::Date(2017, 5, 10));  // raised
    EXPECT_EQ(r.attivita, s("X1"));
    EXPECT_EQ(r.da, s("01/01/2017"));
    EXPECT_EQ(r.a, s("01/01/100"));
    // 1 June is after the stored date, so it is kept and saved together with number 6.
    r = numera("A", "A", "A", vb::Date(2017, 6, 1), vb::Date(2017, 6, 1));
    EXPECT_EQ(r.numero, 6);
    EXPECT_EQ(r.dataProt, vb::Date(2017, 6, 1));
    EXPECT_TRUE(registro("Anno = 2017 AND TipoReg = 'A'").contains(s("NumDoc=6;DataUltDoc=01/06/2017;")));
}

TEST_F(Numeratore, SeparateCreditNoteSequence)
{
    // Turns on the separate count for credit notes; the lower-case value is accepted too.
    azienda.menu.ImpostaParametro(s("Ditta.NumNcSepar"), s("s"));
    struct Caso {
        const char* nome;
        const char* tipoReg;
        const char* segno;
        std::int32_t numero;
        const char* riga;  // what the 2017 row then holds
    };
    // The cases share one database and their order counts: the second still finds NumDocNC=1 left
    // by the first. There the sign "d" moved the credit-note count to 1 and left NumDoc at 0.
    const Caso casi[] = {
        {"credit note on A", "A", "d", 1, "NumDoc=0;DataUltDoc=<null>;NumDocNC=1;DataUltDocNC=01/04/2017;"},
        {"invoice on A", "A", "A", 1, "NumDoc=1;DataUltDoc=01/04/2017;NumDocNC=1;"},
        {"C always invoices", "C", "X", 1, "NumDoc=1;DataUltDoc=01/04/2017;NumDocNC=<null>;"},
        {"V with an empty sign", "V", "", 0, nullptr},
        {"unknown register", "Q", "D", 0, nullptr},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString prima = azienda.istantanea();
        const Risultato r = numera(c.tipoReg, "A", c.segno, vb::Date(2017, 4, 1), vb::Date(2017, 4, 1));
        EXPECT_EQ(r.numero, c.numero);
        // A null riga marks a case with no sequence to number from: the result is 0 and the
        // database stays as it was.
        if (!c.riga) {
            EXPECT_EQ(r.esito, EsitoNumeratore::NessunaSequenza);
            EXPECT_EQ(azienda.istantanea(), prima);
            continue;
        }
        EXPECT_TRUE(registro((s("Anno = 2017 AND TipoReg = '") + s(c.tipoReg) + s("'")).toUtf8().constData())
                        .contains(s(c.riga)))
            << registro("Anno = 2017").toStdString();
    }
}

TEST_F(Numeratore, LockWaitsAreRetriedSilentlyFourTimesThenAsked)
{
    // How many of the next lock requests are to fail; the action counts it down at each failure.
    int fallimenti = 0;
    registra->primaDelBlocco = [&](const QString&) {
        if (fallimenti > 0) {
            --fallimenti;
            throw vb::ErroreVb(3260, s("bloccata"), s("prova"));
        }
    };
    // The four failures are used up by silent retries and the fifth attempt gets the lock, so no
    // dialog is answered here.
    fallimenti = 4;
    Risultato r = numera("A", "A", "A", vb::Date(2017, 4, 1), vb::Date(2017, 4, 1));
    EXPECT_EQ(r.numero, 1);

    {
        testkit::RisposteModali risposte;
        QString domanda;
        // The text is read before the button is pressed, while the question is still open.
        risposte.form([&](forms::Form& f) {
            domanda = static_cast<frmMsgCom&>(f).LabMessaggio->Caption();
            testkit::premiPulsante(s("ComEsegui"), 1)(f);  // "&No"
        });
        // One failure more than the silent retries cover: the fifth brings up the question, and
        // answering No ends in Rinuncia with nothing written.
        fallimenti = 5;
        const QString prima = azienda.istantanea();
        r = numera("A", "A", "A", vb::Date(2017, 4, 1), vb::Date(2017, 4, 1));
        EXPECT_EQ(r.numero, 0);
        EXPECT_EQ(r.esito, EsitoNumeratore::Rinuncia);
        EXPECT_EQ(domanda, s("Tabella numeratore in uso: riprovo?"));
        EXPECT_EQ(azienda.istantanea(), prima);
    }
    {
        // A caller that may not ask (it holds other locks) gets the reason instead.
        testkit::RisposteModali nessunaDomanda;
        // The same five failures, but with no question allowed: the call ends in Errore instead of
        // Rinuncia, and the reason comes back as text.
        fallimenti = 5;
        const QString prima = azienda.istantanea();
        r = numera("A", "A", "A", vb::Date(2017, 4, 1), vb::Date(2017, 4, 1), true, false);
        EXPECT_EQ(r.numero, 0);
        EXPECT_EQ(r.esito, EsitoNumeratore::Errore);
        EXPECT_EQ(r.errore, s("Tabella numeratore in uso"));
        EXPECT_EQ(azienda.istantanea(), prima);
    }
    {
        testkit::RisposteModali risposte;
        risposte.form(testkit::premiPulsante(s("ComEsegui"), 0));  // "&Si"
        risposte.form(testkit::premiPulsante(s("ComEsegui"), 0));  // asked again: the count goes on
        // Four failures pass silently, the fifth asks, Yes tries again, the sixth asks at once,
        // and the seventh attempt succeeds. A Yes does not grant four new silent retries.
        fallimenti = 6;
        r = numera("A", "A", "A", vb::Date(2017, 4, 1), vb::Date(2017, 4, 1));
        // The second number of the register: the two calls given up before wrote nothing.
        EXPECT_EQ(r.numero, 2);
    }

    fallimenti = 0;
    // Error 3197 has a longer limit and asks nothing: ten failures are retried, and the eleventh
    // ends the call with the error's own number and text.
    int cambiati = 11;
    registra->primaDelBlocco = [&](const QString&) {
        if (cambiati-- > 0)
            throw vb::ErroreVb(3197, s("dati cambiati"), s("prova"));
    };
    r = numera("A", "A", "A", vb::Date(2017, 4, 1), vb::Date(2017, 4, 1));
    EXPECT_EQ(r.numero, 0);
    EXPECT_EQ(r.esito, EsitoNumeratore::Errore);
    EXPECT_EQ(r.errore, s("Errore(3197): dati cambiati"));
    // One failure fewer, so the eleventh attempt goes through. It gives 3, the number after the
    // last one saved.
    cambiati = 10;
    EXPECT_EQ(numera("A", "A", "A", vb::Date(2017, 4, 1), vb::Date(2017, 4, 1)).numero, 3);
}

TEST_F(Numeratore, OutsideATransactionItFailsAndNothingIsWritten)
{
    // The last argument of numera leaves out the transaction: the numbering does not open one of
    // its own but returns error 5.
    const QString prima = azienda.istantanea();
    const Risultato r = numera("A", "A", "A", vb::Date(2017, 4, 1), vb::Date(2017, 4, 1), false);
    EXPECT_EQ(r.esito, EsitoNumeratore::Errore);
    EXPECT_TRUE(r.errore.startsWith(s("Errore(5): ")));
    EXPECT_EQ(azienda.istantanea(), prima);
}

// Another station commits while we wait for the lock: what we read after it is fresh.
TEST_F(Numeratore, ReadsAfterTheLockSeeWhatOthersCommitted)
{
    // The change lands before the lock is granted. The row goes from 0 to 5, so the right answer
    // is 6, with the date raised to 1 August; a row read before the lock would have given 1.
    registra->primaDelBlocco = [&](const QString& risorsa) {
        if (risorsa.startsWith(s("LIBRIIVA|")))
            azienda.esegui("UPDATE LibriIva SET NumDoc = NumDoc + 5, DataUltDoc = '2017-08-01' "
                           "WHERE Anno = 2017 AND TipoReg = 'A' AND Pref = 'A'");
    };
    const Risultato r = numera("A", "A", "A", vb::Date(2017, 4, 1), vb::Date(2017, 4, 1));
    EXPECT_EQ(r.numero, 6);
    EXPECT_EQ(r.dataProt, vb::Date(2017, 8, 1));

    acquisto(azienda, s("Fatt"), 2017, 3);
    // The same check for the transfer into the journal: just before its lock, another station adds
    // registration 1 and a balance of 100. The transfer must then take number 2 and bring the
    // balance to 100 + 122 = 222.
    registra->primaDelBlocco = [&](const QString& risorsa) {
        if (risorsa == s("PrimaNota")) {
            azienda.esegui("INSERT INTO MovPnTes (Anno, NumReg, DataReg, Causale) VALUES (2017, 1, '2017-03-01', 'FA')");
            azienda.esegui("INSERT INTO PdcProg (Anno, PartTipo, CoPartGruppo, CoPartMastro, CoPartConto, ProgrAvere) "
                           "VALUES (2017, '2', '40', '01', '0001', 100)");
        }
    };
    UtilCont::ParametriContabMovPn p;
    p.piAnno = 2017;
    UtilCont::ContabMovPn(p);
    EXPECT_EQ(p.piNumErrori, 0) << p.psErrori.toStdString();
    EXPECT_EQ(p.plNumRegPn, 2);
    EXPECT_EQ(azienda.valore("Select ProgrAvere as v from PdcProg where CoPartGruppo = '40'").toCurrency(),
              vb::Currency(222));
}

// On the server, another program changes the register's row without the numbering's lock and
// commits once the numbering waits on the row to save it: the numbering starts again on the row as
// committed and gives the number after the other's, never the same one. (The file holds the whole
// register for writing from the lock on: no change can come between the read and the save.)
TEST_F(Numeratore, ARowChangedBeforeItsSaveNumbersAgainFromTheRowCommitted)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    testkit::ServerPostgres* server = testkit::ServerDiProva();
    ASSERT_NE(server, nullptr);
    // Starts from 5: the other program makes it 6, so the numbering must give 7. Saving from the
    // first read would give 6 a second time.
    azienda.esegui("UPDATE LibriIva SET NumDoc = 5, DataUltDoc = '2017-03-01' WHERE Anno = 2017 AND TipoReg = 'A' "
                   "AND Pref = 'A'");
    QProcess altro;
    // percorso is a connection string here; the database name is the part between DATABASE= and
    // the next semicolon.
    const QStringList psql = server->comandoPsql(azienda.percorso.section(s("DATABASE="), 1).section(u';', 0, 0));
    altro.setProcessChannelMode(QProcess::MergedChannels);
    // The script changes the row and keeps its transaction open until some session in this
    // database is waiting for a lock, then commits. Clearing the statistics snapshot lets each
    // turn of the loop see new sessions. After 120 seconds it raises an error, so the test cannot
    // hang on it.
    altro.start(psql.first(),
                psql.mid(1)
                    << s("-c")
                    << s("BEGIN; UPDATE LibriIva SET NumDoc = NumDoc + 1 WHERE Anno = 2017 AND TipoReg = 'A' "
                         "AND Pref = 'A'; DO $$ BEGIN WHILE NOT EXISTS (SELECT 1 FROM pg_locks l JOIN "
                         "pg_stat_activity a ON a.pid = l.pid WHERE NOT l.granted AND a.datname = current_database()) "
                         "LOOP PERFORM pg_stat_clear_snapshot(); IF clock_timestamp() > statement_timestamp() + "
                         "interval '120 seconds' THEN RAISE EXCEPTION 'nessuno attende la riga'; END IF; "
                         "PERFORM pg_sleep(0.01); END LOOP; END $$; COMMIT;"));
    // The other program holds the row changed, not committed.
    ASSERT_TRUE(testkit::attendiFinche(
        [&] {
            // A PostgreSQL transaction that has written holds a lock on its own transaction id, so
            // such a lock held by another session shows that the update has run. The check on the
            // process state stops the wait early if psql ends.
            return altro.state() == QProcess::NotRunning
                || azienda.valore("SELECT count(*) AS v FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                  "WHERE l.locktype = 'transactionid' AND a.datname = current_database() AND "
                                  "l.pid <> pg_backend_pid()")
                           .toLong()
                       > 0;
        },
        120000));
    // The wait also ends when psql has stopped, so this makes sure that the row really is held
    // before the numbering starts.
    ASSERT_EQ(altro.state(), QProcess::Running) << altro.readAll().toStdString();

    // Reads 5 and waits on the row at the save. That wait is what lets the other program commit
    // its 6, after which the numbering starts over.
    const Risultato r = numera("A", "A", "A", vb::Date(2017, 4, 1), vb::Date(2017, 4, 1));
    ASSERT_TRUE(altro.waitForFinished(120000));
    EXPECT_EQ(altro.exitCode(), 0) << altro.readAll().toStdString();
    EXPECT_EQ(r.esito, EsitoNumeratore::Numero) << r.errore.toStdString();
    EXPECT_EQ(r.numero, 7);
    EXPECT_TRUE(registro("Anno = 2017 AND TipoReg = 'A' AND Pref = 'A'").contains(s("NumDoc=7;")))
        << registro("Anno = 2017").toStdString();
}

TEST(ValoreSeVuoto, EmptyTextTakesTheDefault)
{
    // Blank text and Null both count as empty and take the default; "P" comes back as given.
    EXPECT_EQ(UtilCont::ValoreSeVuoto(s("  "), s("."), 8).toString(), s("."));
    EXPECT_EQ(UtilCont::ValoreSeVuoto(vb::Variant::Null(), s("."), 8).toString(), s("."));
    EXPECT_EQ(UtilCont::ValoreSeVuoto(s("P"), s("."), 8).toString(), s("P"));
}

} // namespace
