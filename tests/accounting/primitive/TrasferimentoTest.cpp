/*
 * Exercises the move of registrations from the holding tables (suffix Fatt) into the journal
 * tables, with the account balances in PdcProg updated alongside. The tests write holding rows
 * into a new demo company, call ContabMovPn over a year and a number range, then compare the
 * record it fills with the tables. A registration moves whole or not at all, and a failure ends
 * the range but keeps the registrations already moved.
 */
#include "Registrazioni.h"
#include "accounting/UtilCont.h"

using namespace provacont;
using UtilCont::InsiemePrimaNota;

namespace {

// ContabMovPn reports into the same record that carries its input, so the copy returned here holds
// the error count, the messages and the journal number given. A range of 0 to 0 takes all the
// holding registrations of the year.
UtilCont::ParametriContabMovPn trasferisci(int anno, int da, int a)
{
    UtilCont::ParametriContabMovPn p;
    p.piAnno = std::int16_t(anno);
    p.plNumRegDa = da;
    p.plNumRegA = a;
    UtilCont::ContabMovPn(p);
    return p;
}

class Trasferimento : public ::testing::Test {
protected:
    // Its constructor replaces the program-wide connection and menu and its destructor undoes
    // that, so it has to live for the whole test. gtest builds a new fixture per test, hence
    // numbers and balances start afresh.
    AziendaDemo azienda;
};

TEST_F(Trasferimento, MovesTheRegistrationWholeAndCreatesTheBalanceRows)
{
    acquisto(azienda, s("Fatt"), 2017, 5);
    const auto p = trasferisci(2017, 5, 5);
    EXPECT_EQ(p.piNumErrori, 0) << p.psErrori.toStdString();
    EXPECT_EQ(p.plNumRegPn, 1);
    EXPECT_EQ(p.piAnnoPn, 2017);
    // Holding number 5 becomes journal number 1 because the journal is empty. The doubled quote is
    // SQL for the document number F'1, which must survive the move with its quote.
    EXPECT_EQ(azienda.conta(s("MovPnTes"), s("NumReg = 1 and Causale = 'FA' and NumDoc = 'F''1'")), 1);
    EXPECT_EQ(azienda.conta(s("MovPnDett"), s("NumReg = 1")), 3);
    EXPECT_EQ(azienda.conta(s("MovPnIva"), s("NumReg = 1")), 1);
    for (const char* t : {"MovPnTesFatt", "MovPnDettFatt", "MovPnIvaFatt"})
        EXPECT_EQ(azienda.conta(s(t)), 0) << t;
    // A first move creates the row with only the moved column and UltAgg.
    EXPECT_EQ(saldo(azienda, 2017, "2", "40", "01", "0001"),
              s("Anno=2017;PartTipo=2;CoPartGruppo=40;CoPartMastro=01;CoPartConto=0001;ProgrDare=<null>;"
                "ProgrAvere=122;SaldoIniziale=<null>;UltAgg=10/03/2017;\n"));
    EXPECT_EQ(azienda.valore("Select ProgrDare as v from PdcProg where CoPartGruppo = '60'").toCurrency(),
              vb::Currency(100));
}

// Each case moves one registration onto balances seeded beforehand.
struct CasoSaldo {
    const char* nome;
    const char* causale;
    const char* data;
    std::initializer_list<RigaProva> righe;
    const char* atteso;  // the supplier's balance row after the move
};

TEST_F(Trasferimento, BalanceMovesFollowTheCausaleTypeAndTheDate)
{
    // The type is lower case here and upper case in the deletion test, and both have to act as an
    // opening entry.
    azienda.esegui("INSERT INTO Causali (Causale, DescrAgg, TipoCausale) VALUES ('APE', 'Apertura', 'ap')");
    // The cases start from debit 1, credit 2 and initial balance 10, dated 1 May. Case one gives
    // 10 - 30.5 = -20.5 and leaves debit and credit alone. Case two gives 2 + 10.005 + 0.004 =
    // 12.009, expected as 12.01. Case three gives 1 + 3 = 4, and 15 January comes before 1 May, so
    // the date stays.
    const CasoSaldo casi[] = {
        {"ap causale moves only the initial balance, credit lowers it", "APE", "2017-06-01",
         {{1, "2", "40", "01", "0001", "A", "30.5"}, {2, "1", "60", "01", "0001", "D", "30.5"}},
         "ProgrDare=1;ProgrAvere=2;SaldoIniziale=-20,5;UltAgg=01/06/2017;"},
        {"two rows on one account both count", "FA", "2017-06-01",
         {{1, "2", "40", "01", "0001", "A", "10.005"}, {2, "2", "40", "01", "0001", "A", "0.004"},
          {3, "1", "60", "01", "0001", "D", "10.009"}},
         "ProgrDare=1;ProgrAvere=12,01;SaldoIniziale=10;UltAgg=01/06/2017;"},
        {"an earlier date keeps UltAgg", "FA", "2017-01-15",
         {{1, "2", "40", "01", "0001", "D", "3"}, {2, "1", "60", "01", "0001", "A", "3"}},
         "ProgrDare=4;ProgrAvere=2;SaldoIniziale=10;UltAgg=01/05/2017;"},
    };
    int numero = 1;
    for (const CasoSaldo& c : casi) {
        SCOPED_TRACE(c.nome);
        // The cases share one company, so without this the balances left by one case would enter
        // the sums of the next.
        azienda.esegui("DELETE FROM PdcProg");
        azienda.esegui("INSERT INTO PdcProg (Anno, PartTipo, CoPartGruppo, CoPartMastro, CoPartConto, ProgrDare, "
                       "ProgrAvere, SaldoIniziale, UltAgg) VALUES (2017, '2', '40', '01', '0001', 1, 2, 10, '2017-05-01')");
        scriviRegistrazione(azienda, s("Fatt"), 2017, numero, c.data, c.causale, c.righe, false);
        const auto p = trasferisci(2017, numero, numero);
        ASSERT_EQ(p.piNumErrori, 0) << p.psErrori.toStdString();
        const QString riga = saldo(azienda, 2017, "2", "40", "01", "0001");
        EXPECT_TRUE(riga.contains(s(c.atteso))) << riga.toStdString();
        ++numero;
    }
}

TEST_F(Trasferimento, TransferThenDeletionRestoresTheBalancesExactly)
{
    azienda.esegui("INSERT INTO Causali (Causale, DescrAgg, TipoCausale) VALUES ('APE', 'Apertura', 'AP')");
    azienda.esegui("INSERT INTO PdcProg (Anno, PartTipo, CoPartGruppo, CoPartMastro, CoPartConto, ProgrDare, "
                   "ProgrAvere, SaldoIniziale, UltAgg) VALUES (2017, '2', '40', '01', '0001', 5.5, 7.25, -3, '2017-01-01')");
    const QString prima = azienda.righe(s("PdcProg"));
    scriviRegistrazione(azienda, s("Fatt"), 2017, 1, "2017-02-01", "APE",
                        {{1, "2", "40", "01", "0001", "D", "40"}, {2, "1", "01", "01", "0001", "A", "40"}}, false);
    scriviRegistrazione(azienda, s("Fatt"), 2017, 2, "2017-02-02", "FA",
                        {{1, "2", "40", "01", "0001", "A", "61"}, {2, "2", "40", "01", "0001", "A", "61.01"},
                         {3, "1", "60", "01", "0001", "D", "122.01"}});
    const auto p = trasferisci(2017, 0, 0);
    ASSERT_EQ(p.piNumErrori, 0) << p.psErrori.toStdString();
    ASSERT_EQ(azienda.conta(s("MovPnTes")), 2);
    // Guards the checks below: had the transfer moved no balance, the restored amounts would match
    // without proving anything. At this point the initial balance should be -3 + 40 = 37 and the
    // credit 7.25 + 61 + 61.01 = 129.26.
    ASSERT_NE(azienda.righe(s("PdcProg")), prima);

    long numero = -1;
    QString testo;
    for (int reg : {1, 2})
        ASSERT_TRUE(UtilCont::CancellaRegistrazione(2017, reg, numero, testo, false, true, s("N"))) << testo.toStdString();
    EXPECT_EQ(azienda.conta(s("MovPnTes")) + azienda.conta(s("MovPnDett")) + azienda.conta(s("MovPnIva")), 0);
    // Amounts back where they were; UltAgg keeps the later date; rows the transfer created stay at 0.
    EXPECT_EQ(saldo(azienda, 2017, "2", "40", "01", "0001"),
              s("Anno=2017;PartTipo=2;CoPartGruppo=40;CoPartMastro=01;CoPartConto=0001;ProgrDare=5,5;"
                "ProgrAvere=7,25;SaldoIniziale=-3;UltAgg=02/02/2017;\n"));
    EXPECT_TRUE(saldo(azienda, 2017, "1", "01", "01", "0001").contains(s("SaldoIniziale=0;")));
    EXPECT_TRUE(saldo(azienda, 2017, "1", "60", "01", "0001").contains(s("ProgrDare=0;")));
}

TEST_F(Trasferimento, EmptyRangeAndNumberingAcrossYears)
{
    auto p = trasferisci(2017, 3, 4);
    EXPECT_EQ(p.psMsg, s("Non ci sono movimenti nell'intervallo"));
    EXPECT_EQ(p.piNumErrori, 0);

    // The journal holds 2016/7; with "Coge.Azzera" "S" 2017 starts again from 1, otherwise it
    // goes on from the years on the same side of "Coge.AnnoAzzera".
    acquisto(azienda, QString(), 2016, 7, "2016-12-01");
    acquisto(azienda, s("Fatt"), 2017, 1);
    p = trasferisci(2017, 1, 1);
    EXPECT_EQ(p.plNumRegPn, 1);
    // Both 2016 and 2017 fall at or after 2010, so the highest number counted is the 7 of 2016 and
    // the next one is 8, not 2.
    azienda.menu.ImpostaParametro(s("Coge.Azzera"), s("N"));
    azienda.menu.ImpostaParametro(s("Coge.AnnoAzzera"), s("2010"));
    acquisto(azienda, s("Fatt"), 2017, 2);
    p = trasferisci(2017, 2, 2);
    EXPECT_EQ(p.plNumRegPn, 8);
    azienda.menu.ImpostaParametro(s("Coge.AnnoAzzera"), s("2017"));
    acquisto(azienda, s("Fatt"), 2017, 3);
    p = trasferisci(2017, 3, 3);
    EXPECT_EQ(p.plNumRegPn, 9);  // 2017 and 8 share the side >= 2017
    EXPECT_EQ(p.piNumErrori, 0) << p.psErrori.toStdString();
}

TEST_F(Trasferimento, AFailingRowSaveLeavesEverythingAsItWas)
{
    // Refusing row 3 of 3 lets the failure come when part of the registration can already be
    // written, which is what the rollback has to undo.
    for (const QString& sql : testkit::SqlTrigger(s("rifiuta"), s("INSERT"), s("MovPnDett"), s("NEW.RigReg = 3"), {},
                                                  s("riga rifiutata")))
        azienda.esegui(sql);
    acquisto(azienda, s("Fatt"), 2017, 4);
    const QString prima = azienda.istantanea();
    const auto p = trasferisci(2017, 4, 4);
    EXPECT_EQ(p.piNumErrori, 1);
    EXPECT_TRUE(p.psErrori.startsWith(s(" (ContabMovPn) Errore n°"))) << p.psErrori.toStdString();
    EXPECT_TRUE(p.psErrori.contains(s("riga rifiutata")));
    EXPECT_EQ(p.plNumRegPn, 0);
    EXPECT_EQ(azienda.istantanea(), prima);
    // The snapshot is read on the same connection and could look right inside a transaction still
    // open, so the nesting level is checked separately.
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

TEST_F(Trasferimento, ARangeStopsAtTheFailingRegistration)
{
    // The trigger goes by amount, which only registration 2 has, so registration 3 stays behind
    // because the range stopped and not because it was refused.
    for (const QString& sql : testkit::SqlTrigger(s("rifiuta"), s("INSERT"), s("MovPnDett"), s("NEW.Importo = 77"), {},
                                                  s("riga rifiutata")))
        azienda.esegui(sql);
    acquisto(azienda, s("Fatt"), 2017, 1);
    scriviRegistrazione(azienda, s("Fatt"), 2017, 2, "2017-03-11", "FA",
                        {{1, "2", "40", "01", "0001", "A", "77"}, {2, "1", "60", "01", "0001", "D", "77"}});
    acquisto(azienda, s("Fatt"), 2017, 3);
    const auto p = trasferisci(2017, 0, 0);
    EXPECT_EQ(p.piNumErrori, 1);
    EXPECT_EQ(azienda.conta(s("MovPnTes")), 1);
    EXPECT_EQ(azienda.conta(s("MovPnTesFatt"), s("NumReg = 1")), 0);  // moved whole
    EXPECT_EQ(azienda.conta(s("MovPnTesFatt"), s("NumReg = 2")), 1);  // intact
    EXPECT_EQ(azienda.conta(s("MovPnDettFatt"), s("NumReg = 2")), 2);
    EXPECT_EQ(azienda.conta(s("MovPnDettFatt"), s("NumReg = 3")), 3);  // not attempted
    EXPECT_EQ(azienda.valore("Select ProgrAvere as v from PdcProg where CoPartGruppo = '40'").toCurrency(),
              vb::Currency(122));
}

TEST_F(Trasferimento, HeadersWithoutRowsAreRemovedAndHoldingRowsMoveNothing)
{
    azienda.esegui("INSERT INTO MovPnTesFatt (Anno, NumReg, DataReg, Causale) VALUES (2017, 9, '2017-03-01', 'FA')");
    acquisto(azienda, s("Fatt"), 2017, 10);
    // Filled by hand because trasferisci leaves origin and destination at their defaults. The
    // number range is not set either, and the whole year is taken.
    UtilCont::ParametriContabMovPn p;
    p.piAnno = 2017;
    p.origine = InsiemePrimaNota::Appoggio;
    p.destinazione = InsiemePrimaNota::Terza;
    UtilCont::ContabMovPn(p);
    EXPECT_EQ(p.piNumErrori, 0) << p.psErrori.toStdString();
    EXPECT_EQ(azienda.conta(s("MovPnTesFatt")), 0);
    EXPECT_EQ(azienda.conta(s("MovPnDettFitt")), 3);
    // Balances follow the journal, so a move between two other sets of tables must not create a
    // row here.
    EXPECT_EQ(azienda.conta(s("PdcProg")), 0);
}

} // namespace
