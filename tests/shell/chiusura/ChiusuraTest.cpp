#include "shell/ShellProva.h"

#include "platform/forms/controls/Timer.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Modali.h"
#include "shell/InterfacciaForms.h"
#include "shell/StatoAvvio.h"
#include "shell/frmPrincipale.h"
#include "support/FormsKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <limits>
#include <optional>

namespace {

using ChiusuraTest = ShellProva;

TEST_F(ChiusuraTest, LUltimaFormChiudeIlProgramma)
{
    apri(QStringLiteral("frmUno"));
    apri(QStringLiteral("frmDue"));
    caricata(QStringLiteral("frmDue"))->Unload();

    // Another form is open: the close waits, polling every 100 ms.
    testkit::eseguiEventi();
    EXPECT_EQ(fineEsecuzione, 0);
    frmPrincipale* p = Chiusura::FormPrincipaleCaricata();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->timChiudi->Enabled());
    EXPECT_EQ(p->timChiudi->Interval(), 100);
    EXPECT_EQ(p->oiChiudi, 1);
    EXPECT_EQ(chiamate(QStringLiteral("Disconnetti")), 0);

    caricata(QStringLiteral("frmUno"))->Unload();
    attendiFine();
    EXPECT_EQ(fineEsecuzione, 1);
    EXPECT_TRUE(forms::Forms().isEmpty());
    EXPECT_EQ(chiamate(QStringLiteral("Disconnetti")), 1);
    EXPECT_EQ(OggettiProgramma::MenuComandiClie(), nullptr);
    EXPECT_EQ(chiamate(QStringLiteral("MostraMenu")), 2);  // each form handed control back
}

TEST_F(ChiusuraTest, FineConUnaFormModaleERifiuti)
{
    apri(QStringLiteral("frmUno"));
    apri(QStringLiteral("frmResta"));
    vb::Variant risposta;
    auto* modale = new forms::Form(QStringLiteral("frmModale"));
    QTimer::singleShot(0, [&] {
        risposta = menu.SollevaComando(QStringLiteral("fine"));
        modale->Hide();
    });
    modale->Show(forms::vbModal);
    modale->Unload();
    EXPECT_EQ(risposta.toString(), QStringLiteral("Maschera Modal"));
    EXPECT_NE(caricata(QStringLiteral("frmUno")), nullptr);
    EXPECT_NE(caricata(QStringLiteral("frmResta")), nullptr);

    // The modal form has gone: a close refused by a form answers "No Chiudi"; the pass stops
    // at the form that refuses, the forms loaded after it are closed already.
    apri(QStringLiteral("frmDue"));
    risposta = menu.SollevaComando(QStringLiteral("Fine"));
    EXPECT_EQ(risposta.toString(), QStringLiteral("No Chiudi"));
    EXPECT_EQ(caricata(QStringLiteral("frmDue")), nullptr);
    EXPECT_NE(caricata(QStringLiteral("frmResta")), nullptr);
    EXPECT_NE(caricata(QStringLiteral("frmUno")), nullptr);
    EXPECT_EQ(chiamate(QStringLiteral("MostraMenu")), 0);  // closing on the menu's command hands nothing back
    EXPECT_FALSE(ImpostazioniAvvio::Programma().gbInChiusura);
    ASSERT_NE(Chiusura::FormPrincipaleCaricata(), nullptr);
    EXPECT_FALSE(Chiusura::FormPrincipaleCaricata()->Visible());  // no "Chiusura in corso" left behind
    // Once the menu has its answer, the user reads which window keeps the program open.
    testkit::eseguiEventi();
    ASSERT_EQ(ui->DiTipo(QStringLiteral("MsgBox")).size(), 1);
    const QString caption = caricata(QStringLiteral("frmResta"))->Caption();
    EXPECT_EQ(ui->DiTipo(QStringLiteral("MsgBox"))[0].testo, AzioniProgramma::TestoChiusuraRifiutata(caption));
    EXPECT_EQ(ui->DiTipo(QStringLiteral("MsgBox"))[0].pulsanti, QStringList{caption});  // above the form that refused

    // Once nothing refuses, "fine" closes everything and answers "".
    delete caricata(QStringLiteral("frmResta"));
    risposta = menu.SollevaComando(QStringLiteral("fine"));
    EXPECT_EQ(risposta.toString(), QString());
    EXPECT_TRUE(forms::Forms().isEmpty());
    EXPECT_EQ(fineEsecuzione, 1);
}

// "fine" while an operation holds the menu's commands (a posting, a batch run): refused at once
// with the operation's reason, nothing closed; the reason holds only while the operation lasts.
TEST_F(ChiusuraTest, FineDuranteUnOperazione)
{
    apri(QStringLiteral("frmUno"));
    apri(QStringLiteral("frmResta"));
    {
        const menu::MenuClient::ComandiTrattenuti operazione;
        EXPECT_EQ(menu.SollevaComando(QStringLiteral("fine")).toString(), QStringLiteral("Ci sono elaborazioni in corso"));
        EXPECT_NE(caricata(QStringLiteral("frmUno")), nullptr);
        EXPECT_NE(caricata(QStringLiteral("frmResta")), nullptr);
        EXPECT_FALSE(ImpostazioniAvvio::Programma().gbInChiusura);
        testkit::eseguiEventi();
        EXPECT_TRUE(ui->DiTipo(QStringLiteral("MsgBox")).isEmpty());  // the menu says why
    }
    EXPECT_EQ(menu.SollevaComando(QStringLiteral("fine")).toString(), QStringLiteral("No Chiudi"));
    EXPECT_EQ(fineEsecuzione, 0);
}

// The same on screen: the box stands above the form that refused, and is the active window.
TEST_F(ChiusuraTest, IlRifiutoSiLeggeDavantiAllaFormCheResta)
{
    InterfacciaShell::Imposta(std::make_unique<InterfacciaForms>());
    apri(QStringLiteral("frmUno"));
    apri(QStringLiteral("frmResta"));
    forms::Form* resta = caricata(QStringLiteral("frmResta"));
    ASSERT_NE(resta, nullptr);
    const QString caption = resta->Caption();

    struct Visto {
        QString testo;
        QWidget* sopra = nullptr;
        bool attiva = false;
        bool chiusuraInVista = true;
        QString nonDipinta;  // on a real display, what the screen shows instead of the box
    };
    std::optional<Visto> visto;
    QMetaObject::Connection c = QObject::connect(&forms::Modali::istanza(), &forms::Modali::aperta, [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return;
        Visto v;
        v.testo = box->text();
        v.sopra = box->parentWidget();
        // However long a loaded machine takes: a box never activated ends at ctest's limit.
        v.attiva = testkit::attendiFinche([&] { return QApplication::activeWindow() == box; },
                                          std::numeric_limits<int>::max());
        const frmPrincipale* p = Chiusura::FormPrincipaleCaricata();
        v.chiusuraInVista = p && p->Visible();
        if (testkit::displayReale())
            testkit::dipintaSulloSchermo(*box, QStringLiteral("box"), &v.nonDipinta);
        visto = v;
        box->buttons().first()->click();
    });
    const vb::Variant risposta = menu.SollevaComando(QStringLiteral("fine"));
    EXPECT_EQ(risposta.toString(), QStringLiteral("No Chiudi"));
    EXPECT_FALSE(visto.has_value());  // the menu has its answer first
    EXPECT_TRUE(testkit::attendiFinche([&] { return visto.has_value(); }));
    QObject::disconnect(c);
    ASSERT_TRUE(visto.has_value());
    EXPECT_EQ(visto->testo, QStringLiteral("Il menu non può chiudersi: la finestra \"") + caption
                                + QStringLiteral("\" ha modifiche non salvate o un lavoro in corso.\nSalvare o annullare le "
                                                 "modifiche, o attendere la fine del lavoro, poi chiudere di nuovo il menu."));
    EXPECT_EQ(visto->sopra, resta->finestra());
    EXPECT_TRUE(visto->attiva);
    EXPECT_FALSE(visto->chiusuraInVista);
    EXPECT_EQ(visto->nonDipinta, QString());
    EXPECT_EQ(caricata(QStringLiteral("frmResta")), resta);
    EXPECT_EQ(fineEsecuzione, 0);
}

// A form with changes not saved, as the record forms are: its unload asks first.
class FormConModifiche : public FormSegnaposto {
public:
    FormConModifiche() : FormSegnaposto(QStringLiteral("frmModifiche"), QStringLiteral("Form con modifiche")) {}

protected:
    void Form_Unload(int& Cancel) override
    {
        if (forms::MsgBox(QStringLiteral("Salvare le modifiche?"), forms::vbYesNoCancel | forms::vbQuestion)
            == forms::vbCancel) {
            Cancel = 1;
            return;
        }
        FormSegnaposto::Form_Unload(Cancel);
    }
};

// The menu's close makes a form ask its user "Salvare le modifiche?": while the question shows,
// the menu hears that the close's answer waits for the user (so it does not give the program up),
// and once answered that it no longer does; the answer then goes back as ever: refused when the
// user stays, closed when the user lets the form go.
TEST_F(ChiusuraTest, LaDomandaDellaChiusuraSiDiceAlMenu)
{
    DispatcherForm::ImpostaForm({voce(QStringLiteral("frmUno")),
                                 {QStringLiteral("frmModifiche"), [] { return new FormConModifiche; }}});
    apri(QStringLiteral("frmUno"));
    apri(QStringLiteral("frmModifiche"));
    const struct {
        int pulsante;
        const char* risposta;
        int fine;
    } casi[] = {{forms::vbCancel, "No Chiudi", 0}, {forms::vbNo, "", 1}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.risposta);
        const qsizetype prima = menu.AtteseDellUtente().size();
        QStringList durante;
        testkit::RisposteModali risposte;
        risposte.msgBox(c.pulsante);
        const QMetaObject::Connection vista = QObject::connect(&forms::Modali::istanza(), &forms::Modali::aperta,
                                                               [&] { durante = menu.AtteseDellUtente().mid(prima); });
        const vb::Variant risposta = menu.SollevaComando(QStringLiteral("fine"));
        QObject::disconnect(vista);
        EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Salvare le modifiche?")});
        EXPECT_EQ(durante, QStringList{QStringLiteral("fine: attende")});
        EXPECT_EQ(menu.AtteseDellUtente().mid(prima),
                  (QStringList{QStringLiteral("fine: attende"), QStringLiteral("fine: non attende")}));
        EXPECT_EQ(risposta.toString(), QString::fromUtf8(c.risposta));
        EXPECT_EQ(fineEsecuzione, c.fine);
        testkit::eseguiEventi();
        // The user who chose to stay has been asked: no box of the program follows the answer.
        EXPECT_TRUE(ui->DiTipo(QStringLiteral("MsgBox")).isEmpty());
        EXPECT_TRUE(ui->DiTipo(QStringLiteral("MsgCom")).isEmpty());
    }
}

// A form whose unload waits for the database server, as a save does when the server is slow:
// the wait window shows, asking nothing.
class FormCheAttendeIlServer : public FormSegnaposto {
public:
    explicit FormCheAttendeIlServer(const menu::MenuClientFinto& menu)
        : FormSegnaposto(QStringLiteral("frmAttesa"), QStringLiteral("Form che attende")), menu_(menu)
    {
    }

protected:
    void Form_Unload(int& Cancel) override
    {
        QWidget attesa;
        attesa.show();
        forms::Modali::istanza().entra(&attesa, nullptr, forms::GenereModale::AttesaServer);
        // The wait lasts until the menu has heard of it.
        EXPECT_TRUE(testkit::attendiFinche([&] { return !menu_.AtteseDellUtente().isEmpty(); }));
        forms::Modali::istanza().esce(&attesa);
        FormSegnaposto::Form_Unload(Cancel);
    }

private:
    const menu::MenuClientFinto& menu_;
};

// The menu's close meets the server's wait: the menu hears that the answer waits for the server,
// never for the user, and once it is over that it no longer does.
TEST_F(ChiusuraTest, LAttesaDelServerSiDiceAlMenuComeTale)
{
    DispatcherForm::ImpostaForm({voce(QStringLiteral("frmUno")),
                                 {QStringLiteral("frmAttesa"), [this] { return new FormCheAttendeIlServer(menu); }}});
    apri(QStringLiteral("frmUno"));
    apri(QStringLiteral("frmAttesa"));
    const vb::Variant risposta = menu.SollevaComando(QStringLiteral("fine"));
    EXPECT_EQ(risposta.toString(), QString());
    EXPECT_EQ(menu.AtteseDellUtente(),
              (QStringList{QStringLiteral("fine: attende il server"), QStringLiteral("fine: non attende")}));
}

TEST_F(ChiusuraTest, AvviaChiusuraFaUnSoloTentativo)
{
    auto* modale = new forms::Form(QStringLiteral("frmModale"));
    QTimer::singleShot(0, [&] {
        Chiusura::AvviaChiusura();
        testkit::eseguiEventi();
        modale->Hide();
    });
    modale->Show(forms::vbModal);
    modale->Unload();
    testkit::eseguiEventi();
    EXPECT_EQ(fineEsecuzione, 0);
    frmPrincipale* p = Chiusura::FormPrincipaleCaricata();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->timChiudi->Enabled());
    EXPECT_EQ(StatoAvvio::Programma().gsMotivoNoChiusura, QStringLiteral("Maschera Modal"));
    EXPECT_EQ(Chiusura::MotivoNoChiusura(), QString());  // the modal form has gone

    // Whatever is open, the next attempt closes.
    apri(QStringLiteral("frmUno"));
    Chiusura::AvviaChiusura();
    attendiFine();
    EXPECT_EQ(fineEsecuzione, 1);
    EXPECT_TRUE(forms::Forms().isEmpty());
}

TEST_F(ChiusuraTest, RichiestaCheRicaricaLaFormPrincipale)
{
    apri(QStringLiteral("frmUno"));
    Chiusura::FormPrincipaleCaricata()->Unload();
    testkit::eseguiEventi();
    ASSERT_EQ(Chiusura::FormPrincipaleCaricata(), nullptr);
    Chiusura::RichiediChiusura(0);
    frmPrincipale* p = Chiusura::FormPrincipaleCaricata();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->oiTmpAttesa, 3000);
    // One try at 1 ms, one more after 3000 ms, then the timer stays off.
    testkit::eseguiEventi();
    EXPECT_TRUE(p->timChiudi->Enabled());
    EXPECT_EQ(p->timChiudi->Interval(), 3000);
    EXPECT_TRUE(testkit::attendiFinche([&] { return !p->timChiudi->Enabled(); }));
    EXPECT_EQ(p->timChiudi->Interval(), 1);
    EXPECT_EQ(fineEsecuzione, 0);
}

} // namespace
