/*
 * Posts purchase invoices from a table of cases and compares the journal, the VAT rows and the
 * account balances with what is expected. A case first adjusts the company and the invoice; the
 * common loop writes the invoice if the case has not, posts it and checks the main registration,
 * then runs the case's own last checks. A second test makes the follow-up steps fail and expects
 * the database as it was before the posting.
 */
#include "posting/supporto/FatturaProva.h"

#include <functional>

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;

namespace {

// S supplier, C K O cost accounts, V the purchase VAT account; a main registration's rows but
// row 1 carry S as counter-party.
struct Caso {
    const char* nome;
    // Runs before the posting. A case that must add to the stored invoice calls scriviFattura
    // itself and then sets numero to 0, which keeps the loop from writing it a second time.
    std::function<void(provacont::AziendaDemo&, Fattura&)> prepara;
    // Rows are joined by " | "; each gives row number, side (D or A), account, amount, VAT code,
    // VAT, non-deductible VAT, a flag and the counter-account.
    const char* righe;     // main registration in the journal (NumReg 1)
    // One row per VAT code, however many lines share it: row number, code, taxable amount, VAT,
    // then the non-deductible VAT and taxable amount.
    const char* righeIva;  // its VAT rows
    std::function<void(provacont::AziendaDemo&, AmbientePosting&)> altro = {};
};

Linea su(const char* prezzo, const char* iva, const char* conto) { return Linea{prezzo, iva, conto}; }

// The invoice must be written first, or the UPDATE statements find no row to change; having no
// WHERE clause, they also rely on the case holding a single invoice.
void cassaPrevidenziale(provacont::AziendaDemo& a, const Fattura& f, const char* tipo)
{
    a.esegui("UPDATE FatXmlTest SET GruppoCassaPrev = '60', MastroCassaPrev = '02', ContoCassaPrev = '0001'");
    datoGen(a, f, "DatiCassaPrevidenziale", 1, s("Iva, DGD_DCP_ImportoContributoCassa, DGD_DCP_TipoCassa"),
            s("'22', 40, '%1'").arg(s(tipo)));
    // 200 is 20% of the 1000 on the line. The contribution of 40 is outside that base but does
    // bear VAT: (1000 + 40) x 22% = 228.80.
    a.esegui("UPDATE FatXmlTest SET DGD_DR_TipoRitenuta = 'RT01', DGD_DR_ImportoRitenuta = 200");
}

TEST(Casi, PostingCasesEndToEnd)
{
    const Caso casi[] = {
        {"several rates",
         [](provacont::AziendaDemo&, Fattura& f) {
             f.linee = {su("100", "22", "60-01-0001"), su("50", "10", "60-01-0001"), su("30", "N4", "60-01-0001")};
             // The supplier gets 100 + 22 + 50 + 5 + 30 = 207, the VAT account 22 + 5 = 27. The
             // VAT rows come ordered by code, not as the lines do.
             f.riepilogo = {{"22", "22"}, {"10", "5"}, {"0", "0"}};
         },
         "1 A 40-01-0001 207 - 0 0 - - | 2 D 60-01-0001 100 22 22 0 N 40-01-0001 | "
         "3 D 60-01-0001 50 10 5 0 N 40-01-0001 | 4 D 60-01-0001 30 N4 0 0 N 40-01-0001 | "
         "5 D 02-01-0001 27 - 0 0 I 40-01-0001",
         "1 10 50 5 0 0 0 | 2 22 100 22 0 0 0 | 3 N4 30 0 0 0 0"},
        {"credit note",
         [](provacont::AziendaDemo& a, Fattura& f) {
             // With this parameter at S the credit note is numbered in NumDocNC while NumDoc stays
             // 0, hence the "0/1" below.
             a.menu.ImpostaParametro(s("Ditta.NumNcSepar"), s("S"));
             f.causale = "NA";
             f.tipoDocumento = "TD04";
             scriviFattura(a, f);
             datoGen(a, f, "DatiFattureCollegate", 1, s("DGD_DFC_IdDocumento, DGD_DFC_Data"), s("'12/A', '2017-01-02'"));
             f.numero = 0;  // written already
         },
         "1 D 40-01-0001 122 - 0 0 - - | 2 A 60-01-0001 100 22 22 0 N 40-01-0001 | "
         "3 A 02-01-0001 22 - 0 0 I 40-01-0001",
         "1 22 -100 -22 0 0 0",
         [](provacont::AziendaDemo& a, AmbientePosting&) {
             EXPECT_EQ(a.valore("Select PreDocOrig || '/' || NumDocOrig as v from MovPnTes").toString(), s("A/12"));
             EXPECT_EQ(a.valore("Select NumDoc || '/' || NumDocNC as v from LibriIva where Anno = 2017 and TipoReg = "
                                "'A' and Pref = 'A'")
                           .toString(),
                       s("0/1"));
         }},
        {"withholding and cassa, mode 1",
         [](provacont::AziendaDemo& a, Fattura& f) {
             // Mode 1 withholds inside the main registration: 1000 + 40 + 228.80 = 1268.80, less
             // 200, leaves the supplier 1068.80, and row 4 credits the 200 to the withholding
             // account.
             a.menu.ImpostaParametroPersonale(s("PN"), s("RitAccFornAutom"), s("1"));
             f.linee = {su("1000", "22", "60-01-0001")};
             f.riepilogo = {{"22", "228.80"}};
             scriviFattura(a, f);
             cassaPrevidenziale(a, f, "TC22");
             f.numero = 0;
         },
         "1 A 40-01-0001 1068.8 - 0 0 - - | 2 D 60-01-0001 1000 22 220 0 N 40-01-0001 | "
         "3 D 60-02-0001 40 22 8.8 0 N 40-01-0001 | 4 A 02-03-0001 200  0 0 - 40-01-0001 | "
         "5 D 02-01-0001 228.8 - 0 0 I 40-01-0001",
         "1 22 1040 228.8 0 0 0"},
        {"withholding and cassa, mode 2",
         [](provacont::AziendaDemo& a, Fattura& f) {
             // Mode 2 credits the supplier with the full 1268.80 and moves the 200 in a second
             // registration (RA), so the supplier ends at the same 1068.80 as in mode 1.
             a.menu.ImpostaParametroPersonale(s("PN"), s("RitAccFornAutom"), s("2"));
             f.linee = {su("1000", "22", "60-01-0001")};
             f.riepilogo = {{"22", "228.80"}};
             scriviFattura(a, f);
             cassaPrevidenziale(a, f, "TC22");
             f.numero = 0;
         },
         "1 A 40-01-0001 1268.8 - 0 0 - - | 2 D 60-01-0001 1000 22 220 0 N 40-01-0001 | "
         "3 D 60-02-0001 40 22 8.8 0 N 40-01-0001 | 4 D 02-01-0001 228.8 - 0 0 I 40-01-0001",
         "1 22 1040 228.8 0 0 0",
         [](provacont::AziendaDemo& a, AmbientePosting&) {
             EXPECT_EQ(righe(a, 2), s("1 D 40-01-0001 200 - 0 0 - 02-03-0001 | 2 A 02-03-0001 200 - 0 0 - 40-01-0001"));
             EXPECT_EQ(a.valore("Select Causale as v from MovPnTes where NumReg = 2").toString(), s("RA"));
         }},
        {"free goods",
         [](provacont::AziendaDemo&, Fattura& f) {
             f.linee = {su("100", "22", "60-01-0001"), su("10", "22", "60-01-0001"), su("5", "22", "60-01-0001")};
             // The two marks weigh differently: S takes price and VAT off the supplier's credit,
             // 10 + 2.20, while i takes the price alone, 5. Together they make the 17.20 of
             // registration 2; the main one still carries the full 115 + 25.30.
             f.linee[1].omaggio = "S";
             f.linee[2].omaggio = "i";
             f.riepilogo = {{"22", "25.30"}};
         },
         "1 A 40-01-0001 140.3 - 0 0 - - | 2 D 60-01-0001 115 22 25.3 0 N 40-01-0001 | "
         "3 D 02-01-0001 25.3 - 0 0 I 40-01-0001",
         "1 22 115 25.3 0 0 0",
         [](provacont::AziendaDemo& a, AmbientePosting&) {
             EXPECT_EQ(righe(a, 2), s("1 A 60-03-0001 17.2 - 0 0 - 40-01-0001 | 2 D 40-01-0001 17.2 - 0 0 - 60-03-0001"));
             EXPECT_EQ(a.valore("Select Causale as v from MovPnTes where NumReg = 2").toString(), s("OM"));
         }},
        {"rounding per rate",
         [](provacont::AziendaDemo&, Fattura& f) {
             // Line by line the VAT is 2.20 + 2.20 + 2.21 = 6.61, but the summary declares 6.60.
             // The summary wins: the first line gives up the cent and is posted with 2.19.
             f.linee = {su("10", "22", "60-01-0001"), su("10", "22", "60-02-0001"), su("10.05", "22", "60-03-0001")};
             f.riepilogo = {{"22", "6.60"}};
         },
         "1 A 40-01-0001 36.65 - 0 0 - - | 2 D 60-01-0001 10 22 2.19 0 S 40-01-0001 | "
         "3 D 60-02-0001 10 22 2.2 0 N 40-01-0001 | 4 D 60-03-0001 10.05 22 2.21 0 N 40-01-0001 | "
         "5 D 02-01-0001 6.6 - 0 0 I 40-01-0001",
         "1 22 30.05 6.6 0 0 0"},
        {"rounding of the non-deductible VAT",
         [](provacont::AziendaDemo&, Fattura& f) {
             // Here the VAT agrees with the summary (3 x 2.21 = 6.63) and the odd cent is in the
             // non-deductible 40%: 2.65 on the total, but 3 x 0.88 = 2.64 by line. The first line
             // takes it, so its cost is 10.05 + 0.89 = 10.94, and 6.63 - 2.65 = 3.98 stays
             // deductible.
             f.linee = {su("10.05", "22I", "60-01-0001"), su("10.05", "22I", "60-02-0001"),
                        su("10.05", "22I", "60-03-0001")};
             f.riepilogo = {{"22", "6.63"}};
         },
         "1 A 40-01-0001 36.78 - 0 0 - - | 2 D 60-01-0001 10.94 22I 2.21 0.89 N 40-01-0001 | "
         "3 D 60-02-0001 10.93 22I 2.21 0.88 N 40-01-0001 | 4 D 60-03-0001 10.93 22I 2.21 0.88 N 40-01-0001 | "
         "5 D 02-01-0001 3.98 - 0 0 I 40-01-0001",
         "1 22I 30.15 6.63 2.65 12.06 0"},
        {"simplified invoice",
         [](provacont::AziendaDemo&, Fattura& f) {
             f.tipoDocumento = "TD07";
             // The prices include VAT and there is no summary, so the net comes from each line's
             // rate: 122 / 1.22 = 100 and 55 / 1.10 = 50.
             f.linee = {Linea{"122", "22", "60-01-0001", nullptr, nullptr, -999, "22"}, su("55", "10", "60-01-0001")};
             f.linee[1].aliquota = "10";
             f.riepilogo = {};
         },
         "1 A 40-01-0001 177 - 0 0 - - | 2 D 60-01-0001 100 22 22 0 S 40-01-0001 | "
         "3 D 60-01-0001 50 10 5 0 N 40-01-0001 | 4 D 02-01-0001 27 - 0 0 I 40-01-0001",
         "1 10 50 5 0 0 0 | 2 22 100 22 0 0 0"},
        {"reverse charge",
         [](provacont::AziendaDemo&, Fattura& f) {
             f.causale = "FR";
             f.linee = {su("1000", "N6", "60-01-0001")};
             f.riepilogo = {{"0", "0"}};
         },
         "1 A 40-01-0001 1000 - 0 0 - - | 2 D 60-01-0001 1000 N6 0 0 N 40-01-0001", "1 N6 1000 0 0 0 0",
         [](provacont::AziendaDemo&, AmbientePosting& ambiente) {
             // The main registration has no VAT account row; the reverse charge is left to a
             // follow-up, which must be called before payments and due dates.
             EXPECT_EQ(ambiente.seguiti->chiamate, (QStringList{s("ReverseCharge"), s("Pagamenti"), s("Scadenze")}));
         }},
        {"VAT by cash",
         [](provacont::AziendaDemo& a, Fattura& f) {
             a.menu.ImpostaParametro(s("CoGe.IvaCassaAttiva"), s("S"));
             a.menu.ImpostaParametro(s("CoGe.IvaPerCassaDa"), s("01/01/2017"));
             // With the cause's own VAT account blanked, the posting has to find one itself:
             // 02-01-0002 for VAT by cash, 02-01-0001 in the split payment case below.
             a.esegui("UPDATE Causali SET IvaGruppo = NULL, IvaMastro = NULL, IvaConto = NULL WHERE Causale = 'FA'");
             f.linee = {su("100", "22", "60-01-0001")};
         },
         "1 A 40-01-0001 122 - 0 0 - - | 2 D 60-01-0001 100 22 22 0 N 40-01-0001 | "
         "3 D 02-01-0002 22 - 0 0 I 40-01-0001",
         "1 22 100 22 0 0 0",
         [](provacont::AziendaDemo& a, AmbientePosting&) {
             EXPECT_EQ(a.valore("Select IvaPerCassa as v from MovPnDett where RigReg = 1").toString(), s("S"));
         }},
        {"split payment is not VAT by cash",
         [](provacont::AziendaDemo& a, Fattura& f) {
             a.menu.ImpostaParametro(s("CoGe.IvaCassaAttiva"), s("S"));
             a.menu.ImpostaParametro(s("CoGe.IvaPerCassaDa"), s("01/01/2017"));
             a.esegui("UPDATE Causali SET IvaGruppo = NULL, IvaMastro = NULL, IvaConto = NULL WHERE Causale = 'FA'");
             // The third value marks split payment. Parameters and cause are set as in the case
             // before, so it is this mark that brings back the ordinary VAT account.
             f.riepilogo = {{"22", "22", "S"}};
         },
         "1 A 40-01-0001 122 - 0 0 - - | 2 D 60-01-0001 100 22 22 0 N 40-01-0001 | "
         "3 D 02-01-0001 22 - 0 0 I 40-01-0001",
         "1 22 100 22 0 0 0"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        auto& a = ambiente.azienda;
        a.esegui("UPDATE TabIva SET TipoIva = '1' WHERE Iva = '22I'");
        Fattura f;
        c.prepara(a, f);
        if (f.numero != 0)
            scriviFattura(a, f);
        const auto e = ambiente.contabilizza();
        // A failed ASSERT leaves the whole test, so the remaining cases do not run; a failed
        // EXPECT lets them go on.
        ASSERT_EQ(e.errori, QString());
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Registrata);
        EXPECT_EQ(righe(a, 1), s(c.righe));
        EXPECT_EQ(righeIva(a, 1), s(c.righeIva));
        // Every registration balances; the balances moved by exactly the journal rows; nothing held.
        for (int n = 1; n <= a.conta(s("MovPnTes")); ++n)
            EXPECT_EQ(sbilancio(a, n), vb::Currency()) << n;
        // Counts the accounts whose running debit or credit differs from the sum of their journal
        // rows; coalesce lets an account without movements compare as 0 with 0.
        EXPECT_EQ(a.valore("Select count(*) as v from PdcProg where coalesce(ProgrDare, 0) <> (Select coalesce(sum("
                           "Importo), 0) from MovPnDett where upper(DareAvere) = 'D' and TipoPartita = PdcProg.PartTipo "
                           "and GruppoPartita = PdcProg.CoPartGruppo and MastroPartita = PdcProg.CoPartMastro and "
                           "ContoPartita = PdcProg.CoPartConto) or coalesce(ProgrAvere, 0) <> (Select coalesce(sum("
                           "Importo), 0) from MovPnDett where upper(DareAvere) = 'A' and TipoPartita = PdcProg.PartTipo "
                           "and GruppoPartita = PdcProg.CoPartGruppo and MastroPartita = PdcProg.CoPartMastro and "
                           "ContoPartita = PdcProg.CoPartConto)")
                      .toLong(),
                  0);
        EXPECT_EQ(a.conta(s("MovPnTesFatt")) + a.conta(s("MovPnDettFatt")) + a.conta(s("MovPnIvaFatt")), 0);
        EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("S"));
        if (c.altro)
            c.altro(a, ambiente);
    }
}

TEST(Casi, FollowUpsFailingRollEverythingBack)
{
    for (bool reverseCharge : {true, false}) {
        SCOPED_TRACE(reverseCharge ? "reverse charge" : "payments");
        AmbientePosting ambiente;
        auto& a = ambiente.azienda;
        Fattura f;
        f.causale = reverseCharge ? "FR" : "FA";
        scriviFattura(a, f);
        ambiente.seguiti->reverseCharge = false;
        // In the reverse charge pass payments are set to succeed, so the failure has to come from
        // the reverse charge step; in the other pass the cause is FA and payments fail.
        ambiente.seguiti->pagamenti = reverseCharge;
        // Taken once the invoice is written and with FatXmlTest added, so the comparison also
        // catches an invoice left marked as posted.
        const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
        const auto e = ambiente.contabilizza();
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
        EXPECT_FALSE(e.errori.isEmpty());
        EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
    }
}

} // namespace
