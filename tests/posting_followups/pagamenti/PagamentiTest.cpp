/*
 * Posts supplier invoices through ContFatPas::ContabilizzaFattura with a payment causale and a
 * cash account, and checks the payment registrations that SeguitiFatturePassive adds after the
 * main one. Each test builds an AmbientePosting, installs the follow-ups on the program-wide
 * AmbienteContabilizzazione, writes an invoice with its FatXmlPag instalments and then posts. The
 * journal is read back as one compact string, so numbering, sides, accounts and amounts are
 * compared together. The last test makes a payment fail and expects the data to be as before.
 */
#include "posting/supporto/FatturaProva.h"

#include "posting_followups/SeguitiFatturePassive.h"

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;

namespace {

struct Esito {
    QString errori, avvisi;
    EsitoContabilizzazione esito{};
};

// A posting with the payment causale "PA" and the cash account 01-01-0001.
Esito contabilizzaConCassa()
{
    Esito e;
    QString riferimento;
    ContFatPas::ContabilizzaFattura(2017, 1, e.errori, e.avvisi, s("PA"), s("01-01-0001"), s("1"), riferimento, false,
                                    &e.esito);
    return e;
}

void preparaFattura(provacont::AziendaDemo& a)
{
    scriviFattura(a, Fattura{});  // 122.00, document of 18/01/2017
    // The instalments add up to 100 against a total of 122, so 22 is covered by none. The first is
    // due on the document date, 18/01, and the second a day later, one on each side of the limit.
    a.esegui("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, ModalitaPagamento, DataScadenzaPagamento, "
             "ImportoPagamento) VALUES (2017, 1, 1, 1, 'MP05', '2017-01-18', 50), (2017, 1, 1, 2, 'MP05', '2017-01-19', 50)");
}

QString registrazioni(provacont::AziendaDemo& a)
{
    // A registration reads like "2 PA D40010001:50 A01010001:50": number and causale, then for
    // each row the side and account run together, a colon and the amount. With " | " between
    // registrations, section(" | ", 1) drops the main one and gives an empty string when nothing
    // follows it.
    QStringList testate;
    for (const QStringList& t :
         testkit::RigheSql(a.conn(), a.id(), s("Select NumReg, Causale from MovPnTes order by NumReg")))
        testate << t.join(u' ') + u' '
                + a.elenco(s("Select DareAvere || GruppoPartita || MastroPartita || ContoPartita as Conto, Importo "
                             "from MovPnDett where NumReg = %1 order by RigReg")
                               .arg(t[0]),
                           " ", ":");
    return testate.join(s(" | "));
}

TEST(PagamentiAutomatici, InstalmentsDueByTheDocumentDateAndTheResidue)
{
    struct Caso {
        const char* creaPagAut;
        const char* registrazioni;  // the payment registrations after the main one
        const char* scadenze;       // amounts of the due dates written
    };
    // "A" pays the due 50 and the residue of 22, "S" only the 50, "D" only the 22 and "N" nothing.
    // A paid instalment writes no due date, so "A" and "S" keep just the second 50. The residue
    // adds no due date, whether it is paid or not.
    const Caso casi[] = {
        {"A", "2 PA D40010001:50 A01010001:50 | 3 PA D40010001:22 A01010001:22", "50"},
        {"S", "2 PA D40010001:50 A01010001:50", "50"},
        {"D", "2 PA D40010001:22 A01010001:22", "50 50"},
        {"N", "", "50 50"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.creaPagAut);
        AmbientePosting ambiente;
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
        auto& a = ambiente.azienda;
        a.menu.ImpostaParametroPersonale(s("Plimor"), s("CreaPagAut"), s(c.creaPagAut));
        preparaFattura(a);
        const Esito e = contabilizzaConCassa();
        ASSERT_EQ(e.errori, QString());
        ASSERT_EQ(e.avvisi, QString());
        const QString tutte = registrazioni(a);
        EXPECT_EQ(tutte.section(s(" | "), 1), s(c.registrazioni)) << tutte.toStdString();
        EXPECT_EQ(a.elenco("Select ImportoScad from Scadenze order by NumProg", " "),
                  s(c.scadenze));
        EXPECT_EQ(a.conta(s("MovPnTesFatt")), 0);
    }
}

TEST(PagamentiAutomatici, UndatedInstalmentsAndTheNetPayable)
{
    AmbientePosting ambiente;
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
    auto& a = ambiente.azienda;
    a.menu.ImpostaParametroPersonale(s("PN"), s("RitAccFornAutom"), s("1"));
    scriviFattura(a, Fattura{});
    a.esegui("UPDATE FatXmlTest SET DGD_DR_TipoRitenuta = 'RT01', DGD_DR_ImportoRitenuta = 20");
    // Neither instalment has a due date. Only the "MP01" one is paid, yet both are taken off the
    // residue, so the 30 is neither paid here nor part of the 32.
    a.esegui("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, ModalitaPagamento, ImportoPagamento) VALUES "
             "(2017, 1, 1, 1, 'MP01', 40), (2017, 1, 1, 2, 'MP05', 30)");
    const Esito e = contabilizzaConCassa();
    ASSERT_EQ(e.errori, QString());
    // "MP01" undated is paid; the net payable 102 (the supplier row is net of the withholding,
    // which is not subtracted again) leaves a residue of 102 - 70.
    EXPECT_EQ(registrazioni(a).section(s(" | "), 1), s("2 PA D40010001:40 A01010001:40 | 3 PA D40010001:32 A01010001:32"));
}

// A refund moves cash in: the supplier debited by the credit note is credited by its payment.
TEST(PagamentiAutomatici, ACreditNoteRefundCreditsTheSupplierAndDebitsCash)
{
    AmbientePosting ambiente;
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
    auto& a = ambiente.azienda;
    Fattura f;
    f.causale = "NA";
    f.tipoDocumento = "TD04";
    scriviFattura(a, f);
    a.esegui("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, ModalitaPagamento, DataScadenzaPagamento, "
             "ImportoPagamento) VALUES (2017, 1, 1, 1, 'MP05', '2017-01-18', 122)");
    const Esito e = contabilizzaConCassa();
    ASSERT_EQ(e.errori, QString());
    EXPECT_EQ(registrazioni(a), s("1 NA D40010001:122 A60010001:100 A02010001:22 | 2 PA A40010001:122 D01010001:122"));
    // Debit less credit, so cash received shows as positive. The supplier ends at 122 - 122 = 0.
    const auto saldo = [&](const char* gruppo) {
        return a.valore(s("Select coalesce(ProgrDare, 0) - coalesce(ProgrAvere, 0) as v from PdcProg where CoPartGruppo "
                          "= '%1'")
                            .arg(s(gruppo)))
            .toCurrency();
    };
    EXPECT_EQ(saldo("40"), vb::Currency());
    EXPECT_EQ(saldo("01"), vb::Currency(122));
}

TEST(PagamentiAutomatici, AFailingPaymentRollsThePostingBack)
{
    AmbientePosting ambiente;
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
    auto& a = ambiente.azienda;
    preparaFattura(a);
    // Registration 3 is the payment of the residue, so the failure comes when the main
    // registration and the first payment already have their numbers.
    for (const QString& sql :
         testkit::SqlTrigger(s("rifiuta"), s("INSERT"), s("MovPnDettFatt"), s("NEW.NumReg = 3"), {}, s("no")))
        a.esegui(sql);
    const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
    const Esito e = contabilizzaConCassa();
    EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
    EXPECT_EQ(e.errori.count(s("\r\n")), 1);
    EXPECT_TRUE(e.errori.endsWith(s(") nella preparazione dei pagamenti automatici"))) << e.errori.toStdString();
    EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
}

} // namespace
