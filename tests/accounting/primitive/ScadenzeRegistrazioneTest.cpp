/*
 * Checks how due dates reach the Scadenze table, first by calling CreaScadenzeRegistrazione
 * directly and then through ContabMovPn, which transfers a registration from the holding tables to
 * the journal. The first fixture fills a complete parameter block that each test alters in a few
 * fields before writing. The second writes a sale with payment terms, transfers it and looks at
 * the rows, the error count and the state left behind. Amounts, links and the cases that must
 * write nothing are all read back with SQL.
 */
#include "Registrazioni.h"
#include "accounting/UtilCont.h"

using namespace provacont;

namespace {

class ScadenzeRegistrazione : public ::testing::Test {
protected:
    ScadenzeRegistrazione()
    {
        // P2 gives two monthly instalments starting from the document date, with no special VAT
        // treatment: 610 becomes 305 on 10 April and 305 on 10 May.
        azienda.esegui("INSERT INTO Pagamenti (Pagamento, PagTipo, Decorrenza, Periodicita, NumScad, TrattamIva, "
                       "GiornoFisso, NumGGMM, ScadValuta) VALUES ('P2', 'RB', 'X', 'M', 2, '', 0, 1, 'N')");
        p.piAnno = p.piAnnoReg = 2017;
        p.pdImportoRate = vb::Currency(610);
        p.pdImportoIva = vb::Currency(110);
        p.pdImportoFatt = vb::Currency(610);
        p.psPagamento = s("P2");
        p.psPagTipo = s("RB");
        p.pvTipo = s("3");
        p.psGruppoScad = s("30");
        p.psMastroScad = s("01");
        p.psContoScad = s("0001");
        p.psPrefisso = s("A");
        // The apostrophe checks that the document number survives being written through SQL.
        p.psNumDoc = s("F'9");
        p.pvDataDoc = vb::Date(2017, 3, 10);
        p.psPreProt = s("V");
        p.psNumProt = s("12");
        // 1 January of the year 100 stands for no date: the first test expects Null in DataProt.
        p.pvDataProt = vb::Date(100, 1, 1);
        p.psCausale = s("FV");
        p.psRagRB = s("N");
        p.psMoneta = s("Euro");
        p.psOperCambio = s("/");
        p.plNumReg = 44;
    }

    QString scadenze(const char* colonne)
    {
        return azienda.elenco(s("Select %1 from Scadenze order by NumProg").arg(s(colonne)), " ", ":");
    }
    void scrivi()
    {
        // Counter and text are passed by reference and added to, so they are reset here to keep
        // repeated calls in one test apart.
        errori = 0;
        testo.clear();
        UtilCont::CreaScadenzeRegistrazione(p, errori, testo);
    }

    AziendaDemo azienda;
    UtilCont::ParametriScadenze p;
    std::int16_t errori = 0;
    QString testo;
};

TEST_F(ScadenzeRegistrazione, ComputedInstalmentsBecomeRows)
{
    scrivi();
    EXPECT_EQ(errori, 0) << testo.toStdString();
    EXPECT_EQ(scadenze("NumProg, Rata, DataScad, ImportoScad, ImportoScadEuro, EntrataUscita, PagTipo, NumReg, "
                       "DataProt, NumDoc, Insoluto, Manuale"),
              s("1:1:2017-04-10:305:305:E:RB:44:-:F'9:N:N 2:2:2017-05-10:305:305:E:RB:44:-:F'9:N:N"));
}

TEST_F(ScadenzeRegistrazione, StoredInstalmentsReplaceTheComputedOnes)
{
    // Row 1 has no PagTipo and takes RB from the parameters; row 2 is zero and is skipped; row 3
    // is negative by one cent and must be kept. Importo and ImportoEuro differ in row 1 to show
    // that the 100 comes from the latter.
    azienda.esegui("INSERT INTO FatScadenze (Anno, NumRif, Rata, DataScad, Importo, ImportoEuro, PagTipo) VALUES "
                   "(2017, 8, 1, '2017-04-01', 1, 100, ''), (2017, 8, 2, '2017-05-01', 0, 0, 'BB'), "
                   "(2017, 8, 3, '2017-06-01', 1, -0.01, 'BB')");
    // An existing number 6 makes the new rows start at 7, since NumProg goes on from the highest
    // of the year.
    azienda.esegui("INSERT INTO Scadenze (Anno, NumProg) VALUES (2017, 6)");
    p.piAnnoFat = 2017;
    p.plNumRifFat = 8;
    p.psScadValuta = s("N");
    // A registration number of 0 is stored as Null, shown as "-".
    p.plNumReg = 0;
    scrivi();
    // Rata keeps the stored number, so the skipped row leaves a gap: 1, then 3.
    EXPECT_EQ(scadenze("NumProg, Rata, ImportoScad, PagTipo, NumReg"), s("6:-:-:-:- 7:1:100:RB:- 8:3:-0.01:BB:-"));
}

TEST_F(ScadenzeRegistrazione, CreditNoteSignRule)
{
    struct Caso {
        const char* regola;
        const char* tipo;
        const char* segno;
        const char* atteso;  // EntrataUscita:ImportoScad:ImportoScadEuro:RagRB of the first row
    };
    // The usual sign is "-" for type 2, which gives U, and "+" for type 3, which gives E. With
    // rule N the opposite sign turns the direction and keeps 305 positive; with S it keeps the
    // direction and makes the amount -305. Rule T sets RagRB to S here, although the parameters
    // pass N.
    const Caso casi[] = {
        {"N", "2", "-", "U:305:305:N"},
        {"N", "2", "+", "E:305:305:N"},
        {"S", "2", "+", "U:-305:-305:N"},
        {"S", "3", "-", "E:-305:-305:N"},
        {"S", "2", "-", "U:305:305:N"},
        {"T", "3", "+", "E:305:305:S"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.regola) + c.tipo + c.segno);
        // Only the first row is compared, so those of the previous case must go first.
        azienda.esegui("DELETE FROM Scadenze");
        azienda.menu.ImpostaParametroPersonale(s("Scadenze"), s("NotaCredInvSegno"), s(c.regola));
        p.pvTipo = s(c.tipo);
        p.psSegno = s(c.segno);
        scrivi();
        EXPECT_EQ(scadenze("EntrataUscita, ImportoScad, ImportoScadEuro, RagRB")
                      .section(u' ', 0, 0),
                  s(c.atteso));
    }
}

TEST_F(ScadenzeRegistrazione, ComputationErrorsWriteNothing)
{
    p.psGruppoScad = s("99");
    // Starting from 2 and "prima" shows that errors are added to what the caller had. The scrivi
    // helper cannot be used here because it resets both.
    errori = 2;
    testo = s("prima");
    UtilCont::CreaScadenzeRegistrazione(p, errori, testo);
    EXPECT_EQ(errori, 3);
    EXPECT_EQ(testo, s("primaErrori nel calcolo scadenze: \r\nErrore n°0 : Manca il cliente con codice :99-01-0001 in "
                       "Calcolo scadenze\r\n"));
    EXPECT_EQ(azienda.conta(s("Scadenze")), 0);
}

// The transfer of a sales registration with payment terms writes its due dates.
class TrasferimentoConScadenze : public ::testing::Test {
protected:
    TrasferimentoConScadenze()
    {
        azienda.esegui("INSERT INTO Causali (Causale, DescrAgg, TipoCausale, TipoReg, SegnoPrinc) VALUES "
                       "('FV', 'Fattura di vendita', 'V', 'V', 'D')");
        // With U the first of the two instalments carries only the VAT, and the rest goes on the
        // other.
        azienda.esegui("INSERT INTO Pagamenti (Pagamento, PagTipo, Decorrenza, Periodicita, NumScad, TrattamIva, "
                       "GiornoFisso, NumGGMM, ScadValuta) VALUES ('P2', 'BB', 'X', 'M', 2, 'U', 0, 1, 'N')");
    }
    void vendita(int numReg, const char* causale = "FV", const char* cliente = "0001")
    {
        // The customer's two rows net to 610 - 10 = 600, and the registration balances: 610 in
        // debit against 10 + 500 + 100 in credit.
        scriviRegistrazione(azienda, s("Fatt"), 2017, numReg, "2017-03-10", causale,
                            {{1, "3", "30", "01", cliente, "D", "610"},
                             {2, "3", "30", "01", cliente, "A", "10"},
                             {3, "1", "60", "01", "0001", "A", "500", "22"},
                             {4, "1", "02", "02", "0001", "A", "100"}});
        // The general writer leaves tax, payment terms and document date unset, so they are added
        // here. The 22 in its fixed VAT row plays no part in the expected amounts.
        azienda.esegui(s("UPDATE MovPnDettFatt SET Imposta = 100, ImpostaMon = 100 WHERE NumReg = %1 AND RigReg = 3")
                           .arg(numReg));
        azienda.esegui(s("UPDATE MovPnTesFatt SET Pagamento = 'P2', DataDoc = '2017-03-10' WHERE NumReg = %1").arg(numReg));
    }
    UtilCont::ParametriContabMovPn trasferisci(int numReg)
    {
        UtilCont::ParametriContabMovPn p;
        p.piAnno = 2017;
        // The same number at both ends limits the transfer to one registration; the block is
        // returned because it also carries the results.
        p.plNumRegDa = p.plNumRegA = numReg;
        UtilCont::ContabMovPn(p);
        return p;
    }

    AziendaDemo azienda;
};

TEST_F(TrasferimentoConScadenze, SalesRegistrationGetsItsInstalments)
{
    vendita(1);
    const auto p = trasferisci(1);
    ASSERT_EQ(p.piNumErrori, 0) << p.psErrori.toStdString();
    // T = 600, V = 100: the VAT first, then the 500 net in one instalment.
    EXPECT_EQ(azienda.elenco("Select Rata, ImportoScad, NumReg, ContoScad, ImportoFatt, Tipo from Scadenze order by "
                             "Rata",
                             " ", ":"),
              s("1:100:1:0001:600:3 2:500:1:0001:600:3"));
}

TEST_F(TrasferimentoConScadenze, NoDueDatesForPurchasesOrWithoutPaymentTerms)
{
    acquisto(azienda, s("Fatt"), 2017, 1);
    // Without a condition this reaches registration 1 only, as the sale is written afterwards. The
    // purchase thus has valid terms and still gets no due dates.
    azienda.esegui("UPDATE MovPnTesFatt SET Pagamento = 'P2'");
    vendita(2);
    azienda.esegui("UPDATE MovPnTesFatt SET Pagamento = 'MANCA' WHERE NumReg = 2");
    for (int n : {1, 2})
        EXPECT_EQ(trasferisci(n).piNumErrori, 0);
    EXPECT_EQ(azienda.conta(s("Scadenze")), 0);
    // Both registrations must have reached the journal, so the empty Scadenze table is not due to
    // a failed transfer.
    EXPECT_EQ(azienda.conta(s("MovPnTes")), 2);

    // Collected automatically (RegIncAut "S"): none either.
    azienda.esegui("UPDATE Pagamenti SET PagTipo = 'RB' WHERE Pagamento = 'P2'");
    vendita(3);
    EXPECT_EQ(trasferisci(3).piNumErrori, 0);
    EXPECT_EQ(azienda.conta(s("Scadenze")), 0);
}

TEST_F(TrasferimentoConScadenze, RelinksExistingDueDatesWhenInvoicingMadeThem)
{
    azienda.menu.ImpostaParametro(s("Fat.FattCreaScad"), s("S"));
    azienda.menu.ImpostaParametro(s("Fat.ContFatt"), s("A"));
    // Protocol A/7 and its date are the ones scriviRegistrazione writes in the header. The row is
    // found through them and its NumReg goes from 0 to 1, with no new instalments added beside it.
    azienda.esegui("INSERT INTO Scadenze (Anno, NumProg, AnnoReg, PreProt, NumProt, DataProt, NumReg) VALUES "
                   "(2017, 1, 2017, 'A', 7, '2017-03-10', 0)");
    vendita(1);
    ASSERT_EQ(trasferisci(1).piNumErrori, 0);
    EXPECT_EQ(azienda.conta(s("Scadenze")), 1);
    EXPECT_EQ(azienda.valore("Select NumReg as v from Scadenze").toLong(), 1);
}

TEST_F(TrasferimentoConScadenze, AComputationErrorKeepsTheRegistrationInTheHoldingTables)
{
    vendita(1, "FV", "9999");  // a customer that does not exist
    // Taken after the sale is written, so the comparison also proves that the holding rows are
    // still there.
    const QString prima = azienda.istantanea();
    const auto p = trasferisci(1);
    EXPECT_EQ(p.piNumErrori, 1);
    EXPECT_TRUE(p.psErrori.contains(s("Manca il cliente con codice :30-01-9999"))) << p.psErrori.toStdString();
    EXPECT_EQ(p.plNumRegPn, 0);
    EXPECT_EQ(azienda.istantanea(), prima);
    // A level other than 0 would mean that the failed transfer left a transaction open.
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

} // namespace
