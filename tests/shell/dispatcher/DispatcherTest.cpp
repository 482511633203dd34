/*
 * Launches forms by name through the dispatcher against a test menu and checks what ends up
 * loaded, which launch data it carries, who is told about errors and when the program ends. The
 * ShellProva tests set the launch data first, call apri, then read the loaded form, the recorded
 * menu calls and fineEsecuzione. Where a test reads that counter it first runs the pending events
 * or waits for the end. The last test stands apart and follows the connection window from hidden
 * to shown to unloaded.
 */
#include "shell/ShellProva.h"

#include "common/ImportiIvaMonete.h"
#include "platform/forms/controls/Image.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaForms.h"
#include "shell/frmConn.h"
#include "shell/frmPrincipale.h"
#include "support/FormsKit.h"

#include <QTimer>

namespace {

using DispatcherTest = ShellProva;

// The requested name carries outer spaces and other capitals, yet finds frmFECarXML, whose own
// spelling is what the lookup by name then uses.
TEST_F(DispatcherTest, NomiSenzaRiguardoAMaiuscoleESpazi)
{
    // The expected caption ends with this company name, so the shared settings are filled before
    // the form loads.
    ImportiIvaMonete::ImpostazioniCorrenti().gsDescAzie = QStringLiteral("Ditta Prova");
    menu.ImpostaDatiLancio(menu::DatiLancio{QStringLiteral("/FfrmFECarXML /Hguida.chm"), {}, {}, {}, {}});
    apri(QStringLiteral("  FRMfecarxml "), QStringLiteral("W001"));
    forms::Form* f = caricata(QStringLiteral("frmFECarXML"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->Caption(), QStringLiteral("Caricamento XML fatture passive - Ditta Prova"));
    ContrattoLancio* c = contratto(QStringLiteral("frmFECarXML"));
    EXPECT_EQ(c->osKeySec(), QStringLiteral("W001"));
    // The form receives the whole launch string, switches included, not just the part after its
    // name.
    EXPECT_EQ(c->osParam, QStringLiteral("/FfrmFECarXML /Hguida.chm"));
    EXPECT_EQ(c->oiLoadOk, 1);
    // Write access is 1 here because the launch string has no /RO; the next test covers the other
    // value.
    EXPECT_EQ(c->oiAbilRW, 1);
    EXPECT_TRUE(ui->Messaggi().isEmpty());

    // "preppassaa" registers the window with its caption.
    menu.SollevaComando(QStringLiteral("preppassaa"));
    // One entry only: the main form, which Forms() counts as well, is not registered with the
    // menu.
    ASSERT_EQ(menu.Finestre().size(), 1);
    EXPECT_EQ(menu.Finestre()[0].caption, f->Caption());
    EXPECT_EQ(menu.Finestre()[0].keySec, QStringLiteral("W001"));
}

TEST_F(DispatcherTest, SolaLetturaDalParametroDiLancio)
{
    // /RO in the launch string is what turns oiAbilRW from 1 to 0.
    menu.ImpostaDatiLancio(menu::DatiLancio{QStringLiteral("/FfrmUno /RO"), {}, {}, {}, {}});
    apri(QStringLiteral("frmUno"));
    ASSERT_NE(contratto(QStringLiteral("frmUno")), nullptr);
    EXPECT_EQ(contratto(QStringLiteral("frmUno"))->oiAbilRW, 0);
}

TEST_F(DispatcherTest, FormInesistenteChiudeSeNonCeNeSonoAltre)
{
    // Another form of the program keeps it open.
    apri(QStringLiteral("frmUno"));
    apri(QStringLiteral("frmFEPassTestLis"));
    EXPECT_EQ(ui->Messaggi(), QStringList{QStringLiteral("La form richiesta e' inesistente")});
    // Pending events run before the counter is read, so an end that was merely queued would show
    // up here.
    testkit::eseguiEventi();
    EXPECT_EQ(fineEsecuzione, 0);
    ASSERT_NE(caricata(QStringLiteral("frmUno")), nullptr);

    // Alone, the program ends.
    ui->voci.clear();
    // An empty name is answered like an unknown one. frmUno is still open, so the end comes only
    // after the Unload below.
    apri(QString());
    EXPECT_EQ(ui->Messaggi(), QStringList{QStringLiteral("La form richiesta e' inesistente")});
    caricata(QStringLiteral("frmUno"))->Unload();
    attendiFine();
    EXPECT_EQ(fineEsecuzione, 1);
    EXPECT_TRUE(forms::Forms().isEmpty());
    // Ending the program also disconnects from the menu, exactly once.
    EXPECT_EQ(chiamate(QStringLiteral("Disconnetti")), 1);
}

// A form that cannot load tells the menu the error's source only in words: a name of the program's
// code (here the database layer's, with a lost server) gives way to the description.
TEST_F(DispatcherTest, LaSorgenteSoloSeInParole)
{
    struct Caso {
        const char* sorgente;
        const char* testo;
    };
    // In the first case the message keeps the description, Connessione persa; in the second the
    // source, Archivio fornitori, takes its place.
    for (const Caso& c : {Caso{"AccessoDati", "Errore(3151): Connessione persa"},
                          Caso{"Archivio fornitori", "Errore(3151): Archivio fornitori"}}) {
        // Messages pile up across the loop, so each case compares only those added after this
        // count.
        const qsizetype prima = menu.MessaggiMostrati().size();
        const vb::ErroreVb e(3151, QStringLiteral("Connessione persa"), QString::fromLatin1(c.sorgente));
        DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, QString(), QString(), &e);
        EXPECT_EQ(menu.MessaggiMostrati().mid(prima), QStringList{QString::fromUtf8(c.testo)}) << c.sorgente;
    }
}

TEST_F(DispatcherTest, FormCheRifiutaDiAprirsi)
{
    apri(QStringLiteral("frmRifiuta"));
    // The refused form does not stay loaded, which leaves nothing to keep the program open.
    EXPECT_EQ(caricata(QStringLiteral("frmRifiuta")), nullptr);
    EXPECT_EQ(menu.MessaggiMostrati(),
              QStringList{QStringLiteral("Form frmRifiuta\r\nErrore(3024): File non trovato")});
    // The only form: the program closes at once.
    testkit::eseguiEventi();
    EXPECT_EQ(fineEsecuzione, 1);
    EXPECT_TRUE(forms::Forms().isEmpty());
}

TEST_F(DispatcherTest, FormGiaApertaRiceveIlLancioSoloConUnLanciatore)
{
    apri(QStringLiteral("frmUno"), QStringLiteral("K1"));
    auto* f = dynamic_cast<FormProva*>(caricata(QStringLiteral("frmUno")));
    ASSERT_NE(f, nullptr);
    // Hidden first, so that the Visible check after the second launch proves the dispatcher showed
    // it again.
    f->Hide();

    apri(QStringLiteral("frmuno"), QStringLiteral("K2"));
    EXPECT_TRUE(f->Visible());
    // Without a launcher the open form is only brought back: K2 is dropped and K1 stays.
    EXPECT_EQ(f->attivazioni, 0);
    EXPECT_EQ(f->osKeySec(), QStringLiteral("K1"));

    menu.ImpostaDatiLancio(menu::DatiLancio{QStringLiteral("/FfrmUno /Xaltro"), {}, {}, {}, {}});
    apri(QStringLiteral("frmUno"), QStringLiteral("K3"), QStringLiteral("PRG2"), QStringLiteral("S2"),
         QStringLiteral("FEAttesa"));
    // With PRG2 as launcher the same instance is activated once, and its key, launcher fields and
    // parameter string are all replaced.
    EXPECT_EQ(f->attivazioni, 1);
    EXPECT_EQ(f->osKeySec(), QStringLiteral("K3"));
    EXPECT_EQ(f->osKeyLancia, QStringLiteral("PRG2"));
    EXPECT_EQ(f->osKeySecLancia, QStringLiteral("S2"));
    EXPECT_EQ(f->osParamLancia, QStringLiteral("FEAttesa"));
    EXPECT_EQ(f->osParam, QStringLiteral("/FfrmUno /Xaltro"));
    EXPECT_EQ(forms::Forms().size(), 2);  // the main form and the one instance
}

TEST_F(DispatcherTest, ChiusuraDellaFormRestituisceIlControllo)
{
    apri(QStringLiteral("frmUno"), QStringLiteral("K1"));
    apri(QStringLiteral("frmDue"), QStringLiteral("K2"), QStringLiteral("PRG2"), QStringLiteral("S2"), QStringLiteral("P2"));
    caricata(QStringLiteral("frmDue"))->Unload();
    // frmDue was opened by PRG2, so closing it hands PRG2, S2 and P2 back in that order and
    // releases its own key, K2. The menu is not shown, because control went to the launcher.
    ASSERT_EQ(chiamate(QStringLiteral("RitornaAlLanciatore")), 1);
    EXPECT_EQ(menu.Chiamate(QStringLiteral("RitornaAlLanciatore"))[0].argomenti,
              (QList<vb::Variant>{QStringLiteral("PRG2"), QStringLiteral("S2"), QStringLiteral("P2")}));
    EXPECT_EQ(menu.Chiamate(QStringLiteral("RilasciaChiave"))[0].argomenti, QList<vb::Variant>{QStringLiteral("K2")});
    EXPECT_EQ(chiamate(QStringLiteral("MostraMenu")), 0);

    // A failed load of another form: the next form to close hands nothing back.
    apri(QStringLiteral("frmRifiuta"));
    // The failed load sets this flag. frmUno has no launcher, so its close would normally call
    // MostraMenu; the flag suppresses that once and is cleared, as the checks below show.
    EXPECT_TRUE(ImpostazioniAvvio::Programma().gbInChiusura);
    caricata(QStringLiteral("frmUno"))->Unload();
    EXPECT_EQ(chiamate(QStringLiteral("MostraMenu")), 0);
    EXPECT_FALSE(ImpostazioniAvvio::Programma().gbInChiusura);
    attendiFine();
    EXPECT_EQ(fineEsecuzione, 1);
}

TEST_F(DispatcherTest, SenzaLanciatoreTornaAlMenu)
{
    apri(QStringLiteral("frmUno"));
    // The menu call is made to fail with error 5; closing the form must survive it and tell the
    // user instead.
    menu.ImpostaErrore(QStringLiteral("MostraMenu"), 5);
    caricata(QStringLiteral("frmUno"))->Unload();
    EXPECT_EQ(chiamate(QStringLiteral("MostraMenu")), 1);
    EXPECT_EQ(ui->Messaggi(), QStringList{QStringLiteral("Il menu non è più disponibile")});
}

TEST_F(DispatcherTest, FormCheNonSiPuoMostrare)
{
    // A modal form is open: the show fails with 401, reported as -501 and number 401.
    auto* modale = new forms::Form(QStringLiteral("frmModale"));
    // Queued before the modal Show, which does not return until the window is hidden. The callback
    // runs inside that wait, tries the launch, then hides the window to let the test go on.
    QTimer::singleShot(0, [&] {
        apri(QStringLiteral("frmUno"));
        modale->Hide();
    });
    modale->Show(forms::vbModal);
    EXPECT_EQ(menu.MessaggiMostrati(), QStringList{QStringLiteral("Errore(401): Impossibile aprire il programma richiesto")});
    // A form that loaded but could not be shown is not left behind in memory.
    EXPECT_EQ(caricata(QStringLiteral("frmUno")), nullptr);
    modale->Unload();
}

TEST_F(DispatcherTest, FocusAllaFormDopoLAiuto)
{
    frmPrincipale& p = Chiusura::FormPrincipale();
    apri(QStringLiteral("frmUno"));
    forms::Form* f = caricata(QStringLiteral("frmUno"));
    ASSERT_NE(f, nullptr);
    p.oiFlagVarie = 1;
    // No form of this name is open; the timer must still reset its flag and switch itself off
    // rather than keep firing.
    p.osNomeForm = QStringLiteral("frmNessuna");
    p.TimVarie->setEnabled(true);
    testkit::eseguiEventi();
    EXPECT_EQ(p.oiFlagVarie, 0);
    EXPECT_FALSE(p.TimVarie->Enabled());
}

} // namespace

namespace {

TEST(FinestraDiConnessioneTest, VersioneDidascaliaEScarico)
{
    InterfacciaForms ui;
    // This creates the window and fills its labels but leaves it hidden; MostraConnessione below
    // shows that same window.
    ui.MostraVersione(true, false, QStringLiteral("Versione 1.0"), QStringLiteral("del 01/01/2026"));
    frmConn* f = frmConn::Aperta();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(f->labVersione->Caption(), QStringLiteral("Versione 1.0"));
    EXPECT_EQ(f->LabDataVer->Caption(), QStringLiteral("del 01/01/2026"));
    EXPECT_TRUE(f->labTitolo->Visible());
    EXPECT_FALSE(f->imgAccess->Visible());
    EXPECT_FALSE(f->imgOracle->Visible());

    ui.MostraConnessione(QStringLiteral("Connessione primaria al database"));
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->Caption(), QStringLiteral("Connessione primaria al database"));
    ui.ScaricaConnessione();
    // The window stops being the open one at once, before events run, so f must not be used from
    // here on.
    EXPECT_EQ(frmConn::Aperta(), nullptr);
    testkit::eseguiEventi();

    // A new use makes a new window with the designed values.
    ui.MostraConnessione(QStringLiteral("Connessione database Comune"));
    ASSERT_NE(frmConn::Aperta(), nullptr);
    EXPECT_FALSE(frmConn::Aperta()->labVersione->Visible());
    ui.ScaricaConnessione();
}

} // namespace
