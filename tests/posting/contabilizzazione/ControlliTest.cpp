/*
 * Posts supplier invoices into a demo company and compares the outcome, the messages and the rows
 * in the tables with exact expected values. A test describes the invoice in a Fattura, writes it
 * with scriviFattura, adjusts rows by SQL where the Fattura is not enough, then calls
 * contabilizza. Parameters and SQL changes have to come before that call, because the posting
 * reads them from the company. Refusals are checked by comparing a snapshot taken just before the
 * posting with one taken after it. Successful postings are checked through the journal rows, the
 * VAT rows and a zero balance.
 */
#include "posting/supporto/FatturaProva.h"

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;

namespace {

// Covers the checks on the invoice as a whole, which end in Rifiutata. Each case gets its own
// company, so a lock row or an odd header cannot reach the next one.
TEST(Controlli, RefusedInvoicesWriteNothing)
{
    struct Caso {
        const char* nome;
        std::function<void(Fattura&)> prepara;
        const char* errori;
        bool riferimento;  // set when the invoice exists
    };
    const Caso casi[] = {
        {"missing invoice", [](Fattura& f) { f.numero = 2; }, "\r\nFattura passiva inesistente", false},
        {"no supplier", [](Fattura& f) { f.fornitore = ""; }, "\r\nManca il codice fornitore", true},
        {"supplier not in the accounts", [](Fattura& f) { f.fornitore = "40-01-0999"; },
         "\r\nFornitore 40-01-0999 inesistente", true},
        {"no causale and a date outside the open years",
         [](Fattura& f) {
             // Two faults in one invoice: both messages are expected, in this order, so the checks
             // must go on after the first failure instead of returning.
             f.causale = nullptr;
             f.data = "2015-03-01";
         },
         "\r\nManca la causale di contabilità\r\nData registrazione non valida per anno contabile", true},
        {"already posted", [](Fattura& f) { f.contabilizzato = "s"; }, "\r\nFattura già contabilizzata", true},
        {"foreign currency", [](Fattura& f) { f.divisa = "USD"; },
         "\r\nFattura in valuta USD diversa dalla moneta della ditta", true},
        {"invoice open in another program", [](Fattura&) {},
         "\r\nLa fattura 1/2017 è in uso da MARIO\r\n"
         "Il blocco (LockGest: Tipo FX, Anno 2017, NumReg 1) è di un altro programma o di una versione "
         "precedente di questo: se il documento non è in uso, l'amministratore lo cancella come spiega il "
         "README del programma nel capitolo \"Documenti in uso\".",
         true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        Fattura f;
        c.prepara(f);
        scriviFattura(ambiente.azienda, f);
        // The lock lives in a table and not in the Fattura, so prepara cannot set it up; the case
        // is picked out by its name, which must keep this beginning.
        if (QString::fromUtf8(c.nome).startsWith(s("invoice open")))
            ambiente.azienda.esegui("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2017, 1, "
                                    "'MARIO', '0')");
        // Taken once the setup is complete, so that any difference comes from the posting. The
        // rows of FatXmlTest are added to catch a change to the invoice header, such as its
        // Contabilizzato flag.
        const QString prima = ambiente.azienda.istantanea() + ambiente.azienda.righe(s("FatXmlTest"));
        const auto e = ambiente.contabilizza();
        EXPECT_EQ(e.errori, s(c.errori));
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Rifiutata);
        // Compares two truth values: the reference stays the bare "rif" exactly when the invoice
        // does not exist, and is replaced when there is an invoice to describe.
        EXPECT_EQ(e.riferimento == s("rif"), !c.riferimento) << e.riferimento.toStdString();
        EXPECT_EQ(ambiente.azienda.istantanea() + ambiente.azienda.righe(s("FatXmlTest")), prima);
        EXPECT_TRUE(ambiente.seguiti->chiamate.isEmpty());
    }
}

// Follows one ordinary invoice through to its final state. Lines of 100 and 30 at 22 give 130 and
// VAT 28.60, the line of 50 at 10 gives VAT 5, so the supplier is credited 180 + 33.60 = 213.60.
TEST(Contabilizzazione, ACleanPostingReachesTheJournal)
{
    AmbientePosting ambiente;
    Fattura f;
    // Received two days after the document date of 18/01/2017. The registration and protocol dates
    // expected below are this day, with the time dropped.
    f.dataRicSdi = "2017-01-20 10:30:00";
    f.linee = {{"100"}, {"50", "10"}, {"30"}};
    f.riepilogo = {{"22", "28.60"}, {"10", "5"}};
    scriviFattura(ambiente.azienda, f);
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.errori, QString());
    EXPECT_EQ(e.avvisi, QString());
    EXPECT_EQ(e.esito, EsitoContabilizzazione::Registrata);
    EXPECT_EQ(e.riferimento, s("Nr. rif. 1 - P.Iva 01234567890 - File IT01234567890_00001.xml"));
    auto& a = ambiente.azienda;
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("S"));
    // The registration passes through a holding table and the invoice is locked meanwhile; a
    // finished posting leaves neither a holding header nor a lock behind.
    EXPECT_EQ(a.conta(s("MovPnTesFatt")), 0);
    EXPECT_EQ(a.conta(s("LockGest")), 0);
    EXPECT_EQ(a.righe(s("MovPnTes"), s("Anno, NumReg, DataReg, Causale, InValuta, DescrAgg, PreDoc, NumDoc, DataDoc, "
                                       "PreProt, NumProt, DataProt, Moneta, Cambio, PeriodoIva, AnnoIva"))
                  .section(u';', 0, 15),
              s("Anno=2017;NumReg=1;DataReg=20/01/2017;Causale=FA;InValuta=N;DescrAgg=;PreDoc=.;NumDoc=123;"
                "DataDoc=18/01/2017;PreProt=A;NumProt=1;DataProt=20/01/2017;Moneta=Euro;Cambio=1;PeriodoIva=<null>;"
                "AnnoIva=<null>"));
    // Rows in line order, grouped by code and account, from RigReg 2; the VAT row last.
    EXPECT_EQ(righe(a, 1), s("1 A 40-01-0001 213.6 - 0 0 - - | 2 D 60-01-0001 130 22 28.6 0 N 40-01-0001 | "
                             "3 D 60-01-0001 50 10 5 0 N 40-01-0001 | 4 D 02-01-0001 33.6 - 0 0 I 40-01-0001"));
    // VAT rows come out by code, 10 before 22, and not in the order of the invoice lines, which
    // begin with 22.
    EXPECT_EQ(righeIva(a, 1), s("1 10 50 5 0 0 0 | 2 22 130 28.6 0 0 0"));
    EXPECT_EQ(sbilancio(a, 1), vb::Currency());
    // The raw value counts ten-thousandths: 2136000 is 213.60, the amount credited to the
    // supplier.
    EXPECT_EQ(a.valore("Select ProgrAvere as v from PdcProg where CoPartGruppo = '40'").toCurrency(),
              vb::Currency::fromRaw(2136000));
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A'").toLong(), 1);
    // The order matters as well as the names: payments come before due dates. Both work on the
    // journal registration, whose year and number are checked next.
    EXPECT_EQ(ambiente.seguiti->chiamate, (QStringList{s("Pagamenti"), s("Scadenze")}));
    EXPECT_EQ(ambiente.seguiti->annoPn, 2017);
    EXPECT_EQ(ambiente.seguiti->numRegPn, 1);
}

// Covers faults in the invoice lines. Apart from the first case they are found with the
// transaction open, so the unchanged snapshot shows that the rollback took back what had been
// written.
TEST(Contabilizzazione, RowChecks)
{
    struct Caso {
        const char* nome;
        std::vector<Linea> linee;
        const char* errori;
        std::vector<Riepilogo> riepilogo = {{"22", "22"}};
        // The usual outcome here, a posting begun and then undone; a case refused earlier
        // overrides it.
        EsitoContabilizzazione esito = EsitoContabilizzazione::Annullata;
    };
    // The first case mixes "DE" with a lower-case "id" to show that the line type is compared
    // without regard to case. The second expects both messages, so a row's checks do not stop at
    // the first fault.
    const Caso casi[] = {
        // Refused before the transaction.
        {"descriptive lines only", {{"10", "22", "60-01-0001", "DE"}, {"10", "22", "60-01-0001", "id"}},
         "\r\nMancano i dettagli", {{"22", "22"}}, EsitoContabilizzazione::Rifiutata},
        {"no VAT code and no account", {{"10", nullptr, ""}},
         "\r\nManca il codice iva\r\nManca il codice della contropartita"},
        {"unknown counter-account", {{"10", "22", "60-01-0099"}}, "\r\nContropartita inesistente (60-01-0099)"},
        // Deleted or renamed after the import: its VAT must not vanish from the posting.
        {"VAT code missing from the VAT table", {{"100", "23"}}, "\r\nCodice iva inesistente (23)"},
        {"a summary rate no row carries", {{"100"}},
         "\r\nNessuna riga con l'aliquota iva del riepilogo (10,00)", {{"22", "22"}, {"10", "5"}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        Fattura f;
        f.linee = c.linee;
        f.riepilogo = c.riepilogo;
        scriviFattura(ambiente.azienda, f);
        const QString prima = ambiente.azienda.istantanea();
        const auto e = ambiente.contabilizza();
        EXPECT_EQ(e.errori, s(c.errori));
        EXPECT_EQ(e.esito, c.esito);
        EXPECT_EQ(ambiente.azienda.istantanea(), prima);
        // The flag must still be "N", or the invoice could not be posted once its lines are
        // corrected.
        EXPECT_EQ(ambiente.azienda.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("N"));
    }
}

// Rounded row by row, the VAT is 2.20 + 2.20 + 2.21 = 6.61, while the summary states 6.60. The
// missing cent is taken from the first row of the rate, which becomes 2.19 and is marked "S".
TEST(Contabilizzazione, PerRateCheckMovesTheDifferenceOntoTheFirstRow)
{
    AmbientePosting ambiente;
    // Three different accounts keep the lines apart. On a single account they would merge into one
    // row, and there would be no first row to single out.
    ambiente.azienda.esegui("INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, Descrizione) VALUES "
                            "('60', '01', '0002', '1', 'Altro'), ('60', '01', '0003', '1', 'Altro')");
    Fattura f;
    f.linee = {{"10"}, {"10", "22", "60-01-0002"}, {"10.05", "22", "60-01-0003"}};
    f.riepilogo = {{"22", "6.60"}};
    scriviFattura(ambiente.azienda, f);
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    EXPECT_EQ(ambiente.azienda.elenco("Select RigReg, Imposta, ImpostaMon, Forzatura from MovPnDett where RigReg "
                                      "between 2 and 4 order by RigReg",
                                      " ", ":"),
              s("2:2.19:2.19:S 3:2.2:2.2:N 4:2.21:2.21:N"));
}

// The VAT rows: one per code in an ordinary bookkeeping (with the non-deductible share of a
// partly deductible code), one per detail row otherwise; a credit note negates every amount.
TEST(Contabilizzazione, VatRowsPerCodeAndPerRow)
{
    struct Caso {
        const char* nome;
        const char* tipoContabilita;
        const char* causale;
        const char* righeIva;
    };
    const Caso casi[] = {
        {"per code", "G", "FA", "1 22 150 33 0 0 0 | 2 22I 100 22 8.8 40 0"},
        {"per row", "S", "FA", "1 22 100 22 0 0 0 | 2 22 50 11 0 0 0 | 3 22I 100 22 8.8 40 0"},
        {"credit note, per code", "G", "NA", "1 22 -150 -33 0 0 0 | 2 22I -100 -22 -8.8 -40 0"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        auto& a = ambiente.azienda;
        a.esegui(s("UPDATE TabEseCoge SET TipoContabilita = '%1' WHERE Anno = 2017").arg(s(c.tipoContabilita)));
        Fattura f;
        f.causale = c.causale;
        // The 50 goes to another account because lines with the same code and account are merged;
        // the per-row case could not otherwise be told from the per-code one. Code 22I is 40%
        // non-deductible: of 100 and 22, that is 40 and 8.80.
        f.linee = {{"100"}, {"50", "22", "60-02-0001"}, {"100", "22I"}};
        // The summary is per rate, not per code: 55 is the 33 of code 22 plus the 22 of code 22I.
        f.riepilogo = {{"22", "55"}};
        scriviFattura(a, f);
        const auto e = ambiente.contabilizza();
        ASSERT_EQ(e.errori, QString());
        EXPECT_EQ(righeIva(a, 1), s(c.righeIva));
        EXPECT_EQ(sbilancio(a, 1), vb::Currency());
    }
}

// Prices in a TD07 invoice include VAT, so 122 splits into 100 and 22. The 100 at 22I splits into
// 81.97 and 18.03; 40% of that VAT, 7.21, joins the cost, giving 89.18. The VAT row is 22 + 22 +
// 10.82 = 54.82.
TEST(Contabilizzazione, SimplifiedInvoiceAndNonDeductibleVat)
{
    AmbientePosting ambiente;
    Fattura f;
    f.tipoDocumento = "TD07";
    // The first line brings a VAT amount of its own, 22. Its row is marked "S" and stays separate
    // from the second line's, although code and account are the same.
    f.linee = {{"122", "22", "60-01-0001", nullptr, nullptr, -999, "22"}, {"122", "22"}, {"100", "22I"}};
    f.riepilogo = {};
    scriviFattura(ambiente.azienda, f);
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    // The non-deductible share stays in the cost row; the VAT row carries the deductible VAT only.
    EXPECT_EQ(righe(ambiente.azienda, 1),
              s("1 A 40-01-0001 344 - 0 0 - - | 2 D 60-01-0001 100 22 22 0 S 40-01-0001 | "
                "3 D 60-01-0001 100 22 22 0 N 40-01-0001 | 4 D 60-01-0001 89.18 22I 18.03 7.21 N 40-01-0001 | "
                "5 D 02-01-0001 54.82 - 0 0 I 40-01-0001"));
    EXPECT_EQ(sbilancio(ambiente.azienda, 1), vb::Currency());
}

// The line of 100 and the cassa of 40 carry VAT of 22 and 8.80, 170.80 in all. Taking off 200 and
// 40 leaves -69.20, which stays on the credit side with its sign instead of moving to debit.
TEST(Contabilizzazione, CassaAndWithholdingRows)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    a.menu.ImpostaParametroPersonale(s("PN"), s("RitAccFornAutom"), s("1"));
    Fattura f;
    f.riepilogo = {{"22", "30.8"}};
    scriviFattura(a, f);
    // The lower-case "rt01" must be recognised too. The cassa account set here serves twice, for
    // the cost in row 3 and for the withheld amount in row 5.
    a.esegui("UPDATE FatXmlTest SET DGD_DR_TipoRitenuta = 'rt01', DGD_DR_ImportoRitenuta = 200, "
             "GruppoCassaPrev = '60', MastroCassaPrev = '02', ContoCassaPrev = '0001'");
    datoGen(a, f, "DatiCassaPrevidenziale", 1, s("Iva, DGD_DCP_ImportoContributoCassa, DGD_DCP_TipoCassa"),
            s("'22', 40, 'TC07'"));
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    // Mode 1: the supplier row is net of the withholding (200) and of the withheld TC07 cassa (40).
    EXPECT_EQ(righe(a, 1), s("1 A 40-01-0001 -69.2 - 0 0 - - | 2 D 60-01-0001 100 22 22 0 N 40-01-0001 | "
                             "3 D 60-02-0001 40 22 8.8 0 N 40-01-0001 | 4 A 02-03-0001 200  0 0 - 40-01-0001 | "
                             "5 A 60-02-0001 40  0 0 - 40-01-0001 | 6 D 02-01-0001 30.8 - 0 0 I 40-01-0001"));
    EXPECT_EQ(sbilancio(a, 1), vb::Currency());
}

TEST(Contabilizzazione, IncompleteWithholdingAccountStopsThePosting)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    a.menu.ImpostaParametroPersonale(s("PN"), s("RitAccFornAutom"), s("1"));
    // Both the parameter and the CausRit of the causali are emptied, so that neither can lead the
    // posting to a withholding account.
    a.menu.ImpostaParametro(s("CauCon.ContoRitAcc"), QString());
    a.esegui("UPDATE Causali SET CausRit = NULL");
    Fattura f;
    scriviFattura(a, f);
    a.esegui("UPDATE FatXmlTest SET DGD_DR_TipoRitenuta = 'RT01', DGD_DR_ImportoRitenuta = 20");
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.errori, s("\r\nManca il conto per la ritenuta d'acconto"));
    EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
}

} // namespace

namespace {

TEST(Controlli, TheBatchMayLookTheSupplierUpByItsVatNumber)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    Fattura f;
    f.fornitore = "";
    scriviFattura(a, f);
    // The same invoice is posted twice: the refusal without the lookup must leave it fit for the
    // second call. That call finds one account for the VAT number and writes it into the invoice.
    EXPECT_EQ(ambiente.contabilizza(2017, 1, false).errori, s("\r\nManca il codice fornitore"));
    const auto e = ambiente.contabilizza(2017, 1, true);
    EXPECT_EQ(e.errori, QString());
    EXPECT_EQ(a.valore("Select GruppoFor || '-' || MastroFor || '-' || ContoFor as v from FatXmlTest").toString(),
              s("40-01-0001"));
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("S"));
}

} // namespace
