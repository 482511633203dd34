/*
 * Drives the passive invoice posting form through its real controls against a demo company: how it
 * opens, what it refuses, what a run posts or only marks, the supplier lookup, and which controls
 * are enabled. The fixture first puts a test shell, a form factory and a menu in place, then each
 * test opens the form through the dispatcher. Runs end in modal messages, so a test queues its
 * answers before the click that raises them. Results are read both from the controls and from the
 * company's database, which shows whether a message and the stored data agree.
 */
#include "posting/supporto/FatturaProva.h"

#include "common/RicercheAiuto.h"
#include "common/frmMsgCom.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/help/AiutoDecod.h"
#include "platform/help/FinestraRicerca.h"
#include "posting_followups/frmFEContab.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "support/AiutoDitta.h"
#include "support/FormsKit.h"
#include "support/RispostaMessaggio.h"

#include <QPointer>

using namespace provaposting;

using testkit::rispondi;

namespace {

// Resets the startup state on both sides of a test, so that nothing set by one test reaches the
// next.
struct Azzeramento {
    Azzeramento() { Avvio::Azzera(); }
    ~Azzeramento() { Avvio::Azzera(); }
};

class FormContab : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto u = std::make_unique<InterfacciaProva>();
        InterfacciaShell::Imposta(std::move(u));
        OggettiProgramma::CreaCollegamento(&a.menu, false);
        ggMenuClient = &a.menu;
        // The name registered here has to match the one apri() passes to ApriForm, since that is
        // how the dispatcher is asked for the form.
        DispatcherForm::ImpostaForm({{s("frmFEContab"), [] { return new frmFEContab; }}});
        Chiusura::ImpostaFineEsecuzione([] {});
        Chiusura::FormPrincipale();
        // A fixed work date, in the year the opening test expects in txt(30) and txt(40), so the
        // result doesn't depend on the day the tests run.
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2017, 5, 2);
        testkit::ImpostaAiutoDitta(aiuto, &a.menu, ConnessioneDitta::IdDb());
    }

    void TearDown() override
    {
        // Deleting goes in rounds, so a form that appears while others close is met by the next
        // one; the limit of five keeps a list that never empties from hanging the test.
        for (int giro = 0; giro < 5 && !forms::Forms().isEmpty(); ++giro)
            for (forms::Form* f : forms::Forms()) {
                if (auto* c = dynamic_cast<ContrattoLancio*>(f))
                    c->oiLoadOk = 0;
                delete f;
            }
        // Pending events run after the forms are gone but before the shell and dispatcher are
        // taken away below.
        testkit::eseguiEventi();
        RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
    }

    // Opens the form as the menu would: the launch parameters must be in the menu's data before
    // ApriForm runs. The form is then looked up by type among the open ones, and null means it
    // didn't open. The caller doesn't own it: TearDown deletes it.
    frmFEContab* apri(const QString& parametri = {})
    {
        menu::DatiLancio dati;
        dati.osParam = parametri;
        a.menu.ImpostaDatiLancio(dati);
        DispatcherForm::ApriForm(s("frmFEContab"), -1, s("W001"), QString(), QString(), QString());
        for (forms::Form* f : forms::Forms())
            if (auto* c = dynamic_cast<frmFEContab*>(f)) {
                testkit::mostra(*c);
                return c;
            }
        return nullptr;
    }

    // Declaration order matters: this member is built first and destroyed last, so its resets
    // enclose the whole life of the company, and the reference "a" can only be bound once ambiente
    // exists.
    Azzeramento azzeramento;
    AmbientePosting ambiente;
    provacont::AziendaDemo& a = ambiente.azienda;
    help::AiutoDecod aiuto;
};

TEST_F(FormContab, OpensWithThePaymentDataOfTheCompany)
{
    frmFEContab* form = apri();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->oiLoadOk, 1);
    EXPECT_EQ(form->HelpContextID(), 31520);
    EXPECT_EQ(form->txt(30).Text(), s("2017"));
    EXPECT_EQ(form->txt(40).Text(), s("2017"));
    EXPECT_EQ(form->txt(160).Text(), s("PA"));
    EXPECT_EQ(form->Lab(160).Caption(), s("Pagamento fornitore"));
    EXPECT_EQ(form->txt(170).Text(), s("01-01-0001"));
    EXPECT_EQ(form->Lab(170).Caption(), s("Cassa"));
    EXPECT_EQ(form->TipoConto(), s("1"));
    EXPECT_EQ(form->CheCreaForn->Value(), forms::vbChecked);
    EXPECT_FALSE(form->picElab->Visible());
    form->PassaA();
    ASSERT_EQ(a.menu.Finestre().size(), 1);
    EXPECT_EQ(a.menu.Finestre()[0].caption, s("Contabilizzazione Fattura Passiva"));
    testkit::fotografa(*form, s("frmFEContab.png"));
}

TEST_F(FormContab, RangesInTheWrongOrderRunNothing)
{
    frmFEContab* form = apri();
    ASSERT_NE(form, nullptr);
    // With an invoice ready to post, zero registrations at the end proves the run was refused, not
    // that it had nothing to do.
    scriviFattura(a, Fattura{});
    form->txt(50).setText(s("20"));
    form->txt(60).setText(s("10"));
    QStringList testi;
    {
        // The answers live only in this block and must be queued before the click, which returns
        // once the modal message has been answered.
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        testkit::clic(*form->ComOk);
    }
    EXPECT_EQ(testi, QStringList{s("Si prega di inserire i numeri riferimento in ordine crescente")});
    EXPECT_EQ(a.conta(s("MovPnTes")), 0);
    EXPECT_TRUE(form->ComOk->Enabled());
}

TEST_F(FormContab, ARunPostsTheSelectionAndListsTheSelfInvoice)
{
    frmFEContab* form = apri();
    ASSERT_NE(form, nullptr);
    scriviFattura(a, Fattura{});
    Fattura autofattura;
    autofattura.numero = 2;
    autofattura.tipoDocumento = "TD17";
    scriviFattura(a, autofattura);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        testkit::clic(*form->ComOk);
    }
    ASSERT_EQ(testi.size(), 1);
    EXPECT_EQ(testi[0], s("Nr. rif. 2 - P.Iva 01234567890 - File IT01234567890_00002.xml\r\n"
                          "Non contabilizzata perchè autofattura"));
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest where XmlNumRif = 1").toString(), s("S"));
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest where XmlNumRif = 2").toString(), s("N"));
    // The counter covers both selected invoices, the skipped self-invoice included, although only
    // invoice 1 was posted.
    EXPECT_EQ(form->txtDaFare->Text(), s("2"));
    EXPECT_FALSE(form->picElab->Visible());
    EXPECT_TRUE(form->ComOk->Enabled());
}

TEST_F(FormContab, MarkOnlyAsksFirst)
{
    frmFEContab* form = apri();
    ASSERT_NE(form, nullptr);
    scriviFattura(a, Fattura{});
    form->CheNoContab->setValue(forms::vbChecked);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        // A single answer is queued: cancelling the question must end the run with no further
        // message and the invoice still "N".
        risposte.form(rispondi(&testi, 1));  // "&Annulla"
        testkit::clic(*form->ComOk);
    }
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("N"));
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi, 0));  // "&Ok"
        // Answers are used in order: the first goes to the question, this one to the closing
        // message. The list still holds the text of the cancelled attempt, hence last() below.
        risposte.form(rispondi(&testi));
        testkit::clic(*form->ComOk);
    }
    EXPECT_EQ(testi.last(), s("Elaborazione terminata"));
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("S"));
    EXPECT_EQ(a.conta(s("MovPnTes")), 0);
}

// The supplier lookup fills both filters from the chosen account, whatever was typed before.
TEST_F(FormContab, TheSupplierLookupFillsVatNumberAndTaxCode)
{
    a.esegui("INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, CodFisc, Descrizione) VALUES "
             "('40', '01', '0901', '2', '11111111111', 'RSSMRA', 'Unico Srl')");
    frmFEContab* form = apri();
    ASSERT_NE(form, nullptr);
    // The lookup is started from either field, and both times it must fill the two of them and the
    // label.
    for (int campo : {140, 150}) {
        SCOPED_TRACE(campo);
        form->txt(140).setText(QString());
        form->txt(150).setText(s("VECCHIO"));
        testkit::RisposteModali risposte;
        risposte.form([](forms::Form& f) {
            auto* finestra = dynamic_cast<help::FinestraRicerca*>(&f);
            // A fatal assertion here leaves only this lambda, not the test; the checks after the
            // key press still run.
            ASSERT_NE(finestra, nullptr);
            testkit::digita(*finestra->txtCerca, s("Unico"));
            testkit::premi(*finestra->txtCerca, forms::vbKeyReturn);
        });
        testkit::fuoco(form->txt(campo));
        int tasto = forms::vbKeyF2;
        form->txt_KeyUp(campo, tasto, 0);
        EXPECT_EQ(form->txt(140).Text(), s("11111111111"));
        EXPECT_EQ(form->txt(150).Text(), s("RSSMRA"));
        EXPECT_EQ(form->Lab(140).Caption(), s("Unico Srl"));
    }
}

TEST_F(FormContab, AReadOnlyLaunchCannotPost)
{
    frmFEContab* form = apri(s("/RO"));
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->ComOk->Enabled());
    EXPECT_TRUE(form->ComChiudi->Enabled());
    testkit::fotografa(*form, s("frmFEContab-RO.png"));
}

// While the run goes on (its final message is still up) no filter or lookup can be used.
TEST_F(FormContab, TheFiltersAndLookupsAreOffDuringARun)
{
    frmFEContab* form = apri();
    ASSERT_NE(form, nullptr);
    scriviFattura(a, Fattura{});
    QStringList accesi;
    {
        testkit::RisposteModali risposte;
        // The controls are inspected from inside the answer, the one moment when the run is still
        // open. Names are gathered instead of asserted one by one, so a failure lists each control
        // left enabled.
        risposte.form([&](forms::Form& f) {
            for (int i : form->txt.Indici())
                if (form->txt(i).Enabled())
                    accesi << s("txt %1").arg(i);
            for (int i : form->ComHlp.Indici())
                if (form->ComHlp(i).Enabled())
                    accesi << s("ComHlp %1").arg(i);
            if (form->ComOk->Enabled())
                accesi << s("ComOk");
            // Closes the message; without this click the run would never return.
            testkit::clic(static_cast<frmMsgCom&>(f).ComEsegui(0));
        });
        testkit::clic(*form->ComOk);
    }
    EXPECT_EQ(accesi, QStringList());
    // Enabled again afterwards, which shows that the run itself had turned them off.
    EXPECT_TRUE(form->txt(140).Enabled());
    EXPECT_TRUE(form->ComHlp(140).Enabled());
    EXPECT_TRUE(form->ComOk->Enabled());
}

} // namespace
