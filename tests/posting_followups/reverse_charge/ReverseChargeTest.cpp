/*
 * Posts reverse-charge purchases (causale "FR") and checks the two registrations that follow: the
 * self-invoice "AR" in the sales register and the giro "GR" that closes the customer against the
 * supplier. The ReverseCharge fixture installs the follow-ups, and its tests vary the contra
 * account, the VAT code and the causali, including set-ups that make the posting refuse and roll
 * back. The remaining tests cover a sales register that is already locked, first with a connection
 * that refuses the lock, then with a child process of this same program that holds it.
 */
#include "posting/supporto/FatturaProva.h"

#include "posting_followups/SeguitiFatturePassive.h"
#include "posting_followups/StornoContabilizzazione.h"

#include "common/Transazioni.h"
#include "support/FormsKit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <string_view>

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;

namespace {

// A reverse-charge purchase ("FR") of one line.
void scriviFatturaReverseCharge(provacont::AziendaDemo& a, const char* iva = "N6", const char* imposta = "0")
{
    Fattura f;
    f.causale = "FR";
    f.linee = {Linea{"1000", iva}};
    // The rate goes with the code: 0 for N6, 22 otherwise. The string_view makes this a comparison
    // of text, since == on two char pointers would compare addresses. A caller passing "22" must
    // also pass the matching tax, 220 on 1000.
    f.riepilogo = {{iva == std::string_view("N6") ? "0" : "22", imposta}};
    scriviFattura(a, f);
}

// The connected customer's contra account: the per-code variant of the sales-side rows.
void contropartitaDelCliente(provacont::AziendaDemo& a)
{
    a.esegui("UPDATE PianoConti SET GruppoContr = '60', MastroContr = '02', ContoContr = '0001' WHERE Gruppo = '30' "
             "AND Mastro = '01' AND Conto = '0001'");
}

class ReverseCharge : public ::testing::Test {
protected:
    ReverseCharge() { AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>()); }

    QString causale(int numReg)
    {
        return a.valore(s("Select Causale as v from MovPnTes where NumReg = %1").arg(numReg)).toString();
    }

    AmbientePosting ambiente;
    provacont::AziendaDemo& a = ambiente.azienda;
};

TEST_F(ReverseCharge, PerCodeRegistrationsInTheSalesRegisterAndTheGiro)
{
    contropartitaDelCliente(a);
    scriviFatturaReverseCharge(a);
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    ASSERT_EQ(e.avvisi, QString());
    ASSERT_EQ(a.conta(s("MovPnTes")), 3);
    EXPECT_EQ(causale(2), s("AR"));
    EXPECT_EQ(causale(3), s("GR"));
    // The self-invoice debits customer 30-01-0001 and credits its contra account 60-02-0001. The
    // giro then closes the customer with a credit of 1000, debiting the supplier for the tax
    // alone, here 0, and the contra account for the taxable amount.
    EXPECT_EQ(righe(a, 2), s("1 D 30-01-0001 1000 - 0 0 - - | 2 A 60-02-0001 1000 N6 0 0 N 30-01-0001"));
    EXPECT_EQ(righeIva(a, 2), s("1 N6 1000 0 0 0 0"));
    // Two rows on the debit side: the credit row's counter-party is cleared.
    EXPECT_EQ(righe(a, 3), s("1 D 40-01-0001 0 - 0 0 - 30-01-0001 | 2 D 60-02-0001 1000 - 0 0 - 30-01-0001 | "
                             "3 A 30-01-0001 1000 - 0 0 - --"));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(sbilancio(a, n), vb::Currency()) << n;
    EXPECT_EQ(a.valore("Select PreProt || '/' || NumProt as v from MovPnTes where NumReg = 2").toString(), s("R/1"));
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'V' and Pref = 'R'").toLong(), 1);

    // The reversal takes all three back, and both protocol counters.
    EXPECT_EQ(ContFatPas::StornaContabilizzazione(2017, 1).esito, ContFatPas::EsitoStorno::Stornata);
    EXPECT_EQ(a.conta(s("MovPnTes")), 0);
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'V' and Pref = 'R'").toLong(), 0);
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toLong(), 0);
}

// A reverse-charge purchase whose code carries VAT: the self-invoice charges it in the sales
// register, the giro takes it off the supplier, who is left owed the taxable amount only.
TEST_F(ReverseCharge, AVatBearingCodeIsChargedInTheSalesRegister)
{
    contropartitaDelCliente(a);
    scriviFatturaReverseCharge(a, "22", "220");
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    ASSERT_EQ(a.conta(s("MovPnTes")), 3);
    EXPECT_EQ(righeIva(a, 1), s("1 22 1000 220 0 0 0"));
    EXPECT_EQ(righeIva(a, 2), s("1 22 1000 220 0 0 0"));
    // The supplier's row of the giro carries only the tax. The purchase had credited 1000 + 220 =
    // 1220, so taking off 220 leaves the 1000 checked below.
    EXPECT_EQ(a.elenco("Select DareAvere, Importo from MovPnDett where NumReg = 3 and RigReg = 1", " ", ":"), s("D:220"));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(sbilancio(a, n), vb::Currency()) << n;
    EXPECT_EQ(a.valore("Select coalesce(ProgrAvere, 0) - coalesce(ProgrDare, 0) as v from PdcProg where CoPartGruppo = "
                       "'40' and CoPartMastro = '01' and CoPartConto = '0001'")
                  .toCurrency(),
              vb::Currency(1000));
}

TEST_F(ReverseCharge, CopiedRowsWithoutAContraAccount)
{
    scriviFatturaReverseCharge(a);
    // With contropartitaDelCliente not called either, neither the causale nor the customer gives a
    // contra account. The sales row then stays on 60-01-0001, and the giro needs only two rows,
    // supplier against customer for the whole 1000.
    a.esegui("UPDATE Causali SET CoPartGruppo = NULL, CoPartMastro = NULL, CoPartConto = NULL WHERE Causale = 'AR'");
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    EXPECT_EQ(righe(a, 2), s("1 D 30-01-0001 1000 - 0 0 - - | 2 A 60-01-0001 1000 N6 0 0 N 30-01-0001"));
    EXPECT_EQ(righe(a, 3), s("1 D 40-01-0001 1000 - 0 0 - 30-01-0001 | 2 A 30-01-0001 1000 - 0 0 - 40-01-0001"));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(sbilancio(a, n), vb::Currency()) << n;
}

TEST_F(ReverseCharge, PartlyReverseChargeCausaleTakesOnlyTheFlaggedCodes)
{
    a.esegui("UPDATE Causali SET RevCharge = 'M' WHERE Causale = 'FR'");
    a.esegui("UPDATE PianoConti SET GruppoContr = '60', MastroContr = '02', ContoContr = '0001' WHERE Gruppo = '30' "
             "AND Mastro = '01' AND Conto = '0001'");
    Fattura f;
    f.causale = "FR";
    // The invoice totals 1000 + 100 + 22 = 1122, but under "M" the self-invoice is for 1000: the
    // line at 22 and its tax stay out of it.
    f.linee = {Linea{"1000", "N6"}, Linea{"100", "22"}};
    f.riepilogo = {{"0", "0"}, {"22", "22"}};
    scriviFattura(a, f);
    const auto e = ambiente.contabilizza();
    ASSERT_EQ(e.errori, QString());
    // The customer's row is numbered 1 although written last; only N6 is carried.
    EXPECT_EQ(righe(a, 2), s("1 D 30-01-0001 1000 - 0 0 - - | 2 A 60-02-0001 1000 N6 0 0 N 30-01-0001"));
    EXPECT_EQ(righeIva(a, 2), s("1 N6 1000 0 0 0 0"));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(sbilancio(a, n), vb::Currency()) << n;
}

TEST_F(ReverseCharge, RefusalsRollThePostingBack)
{
    struct Caso {
        const char* nome;
        const char* prepara;
        const char* errori;
        const char* avvisi;
    };
    // Each case breaks one link of the FR, AR, GR chain. The first two give the reason in avvisi,
    // with a general message in errori; the third gives the reason in errori and leaves avvisi
    // empty.
    const Caso casi[] = {
        {"no concatenated causale", "UPDATE Causali SET CausConcatenata = 'XX' WHERE Causale = 'FR'",
         "\r\nFattura non contabilizzata",
         "\r\nCausale concatenata per creare movimenti Reverse-Charge non valida - impossibile creare i movimenti in "
         "automatico"},
        {"no connected customer", "UPDATE Causali SET PartGruppo = NULL, PartMastro = NULL, PartConto = NULL WHERE "
                                  "Causale = 'AR'",
         "\r\nFattura non contabilizzata", "\r\nManca Conto cliente collegato per creare movimento Reverse-Charge - impossibile creare i movimenti in "
             "automatico"},
        {"no giro causale", "UPDATE Causali SET CausConcatenata = NULL WHERE Causale = 'AR'",
         "\r\nCausale concatenata per creare movimenti Reverse-Charge non valida - Impossibile creare i movimenti in "
         "automatico",
         ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting altro;
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
        auto& b = altro.azienda;
        scriviFatturaReverseCharge(b);
        // Runs before the snapshot, so the altered causali belong to the state that must be found
        // again. The change is also why each case gets a new environment instead of the fixture's.
        b.esegui(c.prepara);
        const QString prima = b.istantanea() + b.righe(s("FatXmlTest"));
        const auto e = altro.contabilizza();
        EXPECT_EQ(e.errori, s(c.errori));
        EXPECT_EQ(e.avvisi, s(c.avvisi));
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
        EXPECT_EQ(b.istantanea() + b.righe(s("FatXmlTest")), prima);
    }
}

// The variable does two jobs: its presence tells the child process from an ordinary run, and its
// value is the path of the database the child must open.
const char* const VarRegistroTenuto = "PLIMOR_PROVA_REGISTRO_TENUTO";
// Names the year, type and prefix of the LibriIva row that numbers the self-invoice.
// RifiutaRegistroVendite compares the whole string, so it must equal what the posting asks for, or
// the lock would not be refused.
const QString RisorsaVendite = QStringLiteral("LIBRIIVA|2017|V|R");

// Another station: holds the sales register's lock until the test closes its input.
TEST(RegistroTenutoFiglio, TieneIlRegistroVendite)
{
    const QString percorso = qEnvironmentVariable(VarRegistroTenuto);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    provacont::AziendaDemo azienda({}, percorso);
    Transazioni::IniziaTransazione();
    azienda.conn().BloccaRisorsa(azienda.id(), RisorsaVendite);
    std::printf("BLOCCATO\n");
    // The parent reads this through a pipe, where stdout is normally buffered: without the flush
    // the line could stay here while the parent waits for it.
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    Transazioni::AnnullaTransazione();
}

// The posting holds the purchase register while it numbers the self-invoice: it never asks a
// question then, it gives up with the reason and leaves everything as it was.
class RifiutaRegistroVendite : public db::ConnessioneDb {
public:
    void BloccaRisorsa(const QString& idDb, const QString& risorsa) override
    {
        // Only the sales register is refused. Other locks go to the base class, so the posting
        // gets past the purchase register and fails where the self-invoice is numbered.
        if (risorsa == RisorsaVendite)
            throw vb::ErroreVb(3260, s("bloccata"), s("prova"));
        db::ConnessioneDb::BloccaRisorsa(idDb, risorsa);
    }
};

void contabilizzaConRegistroVenditeTenuto(AmbientePosting& ambiente)
{
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
    auto& a = ambiente.azienda;
    const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
    testkit::RisposteModali nessunaDomanda;  // a question here fails the test
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
    EXPECT_TRUE(e.errori.startsWith(s("\r\nTabella numeratore in uso\r\n"))) << e.errori.toStdString();
    EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
}

TEST(RegistroVenditeTenuto, TheReverseChargeNumberingGivesUpWithoutAsking)
{
    if (!qEnvironmentVariable(VarRegistroTenuto).isEmpty())
        GTEST_SKIP();
    AmbientePosting ambiente(std::make_unique<RifiutaRegistroVendite>());
    scriviFatturaReverseCharge(ambiente.azienda);
    contabilizzaConRegistroVenditeTenuto(ambiente);
}

// The same with a real second session on the server. On SQLite the lock is the whole file's
// write lock, which the posting itself takes first: there the case cannot arise.
TEST(RegistroVenditeTenuto, ASecondSessionHoldingTheSalesRegister)
{
    if (!qEnvironmentVariable(VarRegistroTenuto).isEmpty())
        GTEST_SKIP();
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "solo su PostgreSQL";
    db::ConnessioneDb::ImpostaAttesaBlocco(100);
    // Puts the wait back to 5000 on an early return too, such as a failed ASSERT or the end of a
    // skipped wait for the child. Later tests would otherwise run with 100.
    struct Ripristino {
        ~Ripristino() { db::ConnessioneDb::ImpostaAttesaBlocco(5000); }
    } ripristino;
    AmbientePosting ambiente;
    scriviFatturaReverseCharge(ambiente.azienda);
    // Declared after ambiente and so destroyed before it: on an early return the QProcess
    // destructor kills the child before the environment goes.
    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(VarRegistroTenuto), ambiente.azienda.percorso);
    figlio.setProcessEnvironment(env);
    figlio.start(QCoreApplication::applicationFilePath(), {s("--gtest_filter=RegistroTenutoFiglio.*")});
    QByteArray uscita;
    // The child's gtest output comes first and may arrive in pieces, so it is accumulated until
    // the word appears. waitForReadyRead returns false on a timeout or when the child ends, which
    // stops the loop and lets the assertion show what was read.
    while (!uscita.contains("BLOCCATO") && figlio.waitForReadyRead(120000))
        uscita += figlio.readAllStandardOutput();
    ASSERT_TRUE(uscita.contains("BLOCCATO")) << uscita.toStdString() << figlio.readAllStandardError().toStdString();
    contabilizzaConRegistroVenditeTenuto(ambiente);
    // End of input makes the child leave its loop and roll back. Closing it before the posting
    // would free the register too early for the two sessions to collide.
    figlio.closeWriteChannel();
    ASSERT_TRUE(figlio.waitForFinished(120000));
    EXPECT_EQ(figlio.exitCode(), 0) << figlio.readAll().toStdString();
}

} // namespace
