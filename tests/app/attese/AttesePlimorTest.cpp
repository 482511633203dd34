// While a form's handler waits (a Hub call, the question of a posting, a batch run), the user
// closes the form with its close box or its own exit command, or the menu sends its close
// command. One table: a kind of wait, a way of unloading, the outcome. Whatever the row, nothing
// crashes, the operation ends as it would have, and nothing is half-written.
#include "posting/supporto/FatturaProva.h"

#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "hub/frmFEInfo.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/help/AiutoDecod.h"
#include "posting_followups/EntratePosting.h"
#include "posting_followups/frmFEContab.h"
#include "register/EntrateRegistro.h"
#include "register/frmFEPassTest.h"
#include "shell/AvvioProgramma.h"
#include "shell/AzioniProgramma.h"
#include "shell/ComandiMenu.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"
#include "support/AiutoDitta.h"
#include "support/FormeDelProgramma.h"
#include "support/FormsKit.h"
#include "support/HubDelProgramma.h"
#include "support/HubLocale.h"
#include "support/RispostaMessaggio.h"
#include "support/SchedaFattura.h"
#include "support/TestKit.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <deque>

using namespace provaposting;
using testkit::rispondi;

namespace {

enum class Modo {
    BoxDiChiusura,      // the window's close box (Alt+F4 takes the same road)
    ComandoProprio,     // the form's own "Chiudi"/"Esci"
    ChiusuraDalMenu,    // the menu's close command ("fine"), as its link delivers it
    ScaricoDaCodice,    // Unload from the program's code (a timer, another form)
};

enum class Esito {
    Rifiutato,  // the form stays loaded; the menu hears "No Chiudi"
    // The operation holds the menu's commands: the form stays loaded, the menu hears at once
    // why, and nothing closes once the operation has ended.
    RifiutatoDallOperazione,
    Nascosta,  // the form goes at once; the operation ends without writing into it
};

struct Prova;

// A kind of wait: the form driven to it by a fixture.
struct Genere {
    const char* nome;
    // Opens the form and prepares what its operation meets; answers the form.
    std::function<forms::Form*(Prova&)> apri;
    // True once the operation waits: the moment the user acts.
    std::function<bool(Prova&, forms::Form&)> inAttesa;
    // The form's own exit command as the user (or, with its button off, the program) gives it.
    std::function<void(forms::Form&)> esci;
    // What the user does next to end the wait, if anything (the answer to a question).
    std::function<void(Prova&, forms::Form*)> fineAttesa;
    // Starts the operation as the user does and answers its dialogs; returns once the handler has.
    std::function<void(Prova&, forms::Form&)> avvia;
    // True once the operation has ended (the form may be gone).
    std::function<bool(Prova&, forms::Form*)> finita;
    // The operation ended as it would have without the unload; the database holds what it should.
    std::function<void(Prova&)> verifica;
};

struct Riga {
    const Genere* genere;
    Modo modo;
    Esito esito;
};

// The company's connection, on which the purchase register can be held by another station: the
// posting then asks whether to try again.
class ConnessioneRegistro : public db::ConnessioneDb {
public:
    bool registroOccupato = false;
    void BloccaRisorsa(const QString& idDb, const QString& risorsa) override
    {
        if (registroOccupato && risorsa.startsWith(QStringLiteral("LIBRIIVA|")))
            throw vb::ErroreVb(3260, QStringLiteral("bloccata"), QStringLiteral("prova"));
        db::ConnessioneDb::BloccaRisorsa(idDb, risorsa);
    }
};

// The program's shell and menu stand-in over a demo company that can post, the stand-in Hub on
// loopback, and the dispatcher with the forms of the table.
struct Prova : public ::testing::TestWithParam<Riga> {
    void SetUp() override
    {
        InterfacciaShell::Imposta(std::make_unique<InterfacciaProva>());
        OggettiProgramma::CreaCollegamento(&a.menu, false);
        ggMenuClient = &a.menu;
        ComandiMenu::ImpostaAzioni(&azioni);
        DispatcherForm::ImpostaForm({{s("frmFEInfo"), [] { return new frmFEInfo; }},
                                     {s("frmFEPassTest"), [] { return new frmFEPassTest; }},
                                     {s("frmFEContab"), [] { return new frmFEContab; }}});
        Chiusura::ImpostaFineEsecuzione([this] { ++fineEsecuzione; });
        Chiusura::FormPrincipale();
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2017, 5, 2);
        testkit::ImpostaAiutoDitta(aiuto, &a.menu, ConnessioneDitta::IdDb());
        motori::ImpostaMessaggi([](const QString&, int stile) { return (stile & 7) == forms::vbOKOnly ? forms::vbOK : forms::vbNo; });
        TabelleAvvio::CaricaStatiFE();
        TabelleAvvio::InitTipiDatiGen();
        ContFatPas::CollegaEntrateRegistro();

        fileIniPrima = gsFileIni;
        gsFileIni = cartella.file(s("zubarno.ini"));
        QFile ini(gsFileIni);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write((s("[Base]\r\nDriveDb=") + cartella.percorso() + s("\r\nDirFeScar=scarico\r\n")).toLatin1());
        ini.close();

        a.menu.ImpostaParametro(s("Ditta.PartIva"), s("09876543210"));
        a.menu.ImpostaParametro(s("FeHubIdCedente"), testkit::HubLocale::IdAzienda);
        testkit::UsaHubLocale(hub, true);
    }

    void TearDown() override
    {
        testkit::ChiudiForme();
        testkit::LasciaHub();
        gsFileIni = fileIniPrima;
        EntrateRegistro::Programma() = EntrateRegistro();
        motori::ImpostaMessaggi({});
        RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        Avvio::Azzera();
    }

    template <class F>
    F* apri(const QString& nome)
    {
        return testkit::ApriForm<F>(nome);
    }

    // The slow call has reached the stand-in (its fault taken).
    bool chiamataInCorso() { return hub.modello().guasti().isEmpty(); }

    struct Azzeramento {
        Azzeramento() { Avvio::Azzera(); }
        ~Azzeramento() { Avvio::Azzera(); }
    } azzeramento;
    ConnessioneRegistro* registro = new ConnessioneRegistro;
    AmbientePosting ambiente{std::unique_ptr<db::ConnessioneDb>(registro)};
    provacont::AziendaDemo& a = ambiente.azienda;
    help::AiutoDecod aiuto;
    AzioniProgramma azioni;  // what the menu's commands do to the program
    testkit::HubLocale hub{true};
    testkit::CartellaTemp cartella;
    QString fileIniPrima;
    bool rispondiAllaDomanda = false;  // the user has done what the row says: the question may be answered
    int fineEsecuzione = 0;
    QStringList messaggi;  // the texts of the message windows, in order
};

// ---- the kinds

// A Hub call: "Leggi informazioni" of the account form, against a Hub that answers after 1.5 s.
const Genere InfoHub{
    "InfoHub",
    [](Prova& p) -> forms::Form* {
        p.hub.rallenta(s("LeggiAccount"), 1500);
        return p.apri<frmFEInfo>(s("frmFEInfo"));
    },
    [](Prova& p, forms::Form&) { return p.chiamataInCorso(); },
    // "Chiudi" is off during the call: its handler, reached by code.
    [](forms::Form& f) { static_cast<frmFEInfo&>(f).ComEsci_Click(); },
    {},
    // Every close during the call asks, as the received list does; "&annulla" lets the call go on.
    [](Prova& p, forms::Form& f) {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&p.messaggi, 1));
        testkit::clic(*static_cast<frmFEInfo&>(f).ComEstrai);
    },
    [](Prova&, forms::Form* f) { return f && !static_cast<frmFEInfo*>(f)->txt(10).Text().isEmpty(); },
    [](Prova& p) {
        EXPECT_EQ(p.messaggi, QStringList{s("Ci sono elaborazioni in corso: chiudere ugualmente")});
        auto* f = testkit::formVisibile<frmFEInfo>();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->txt(10).Text().startsWith(s("Ragione sociale: "))) << f->txt(10).Text().toStdString();
        EXPECT_TRUE(f->txt(20).Text().startsWith(s("ID: ") + testkit::HubLocale::IdAzienda)) << f->txt(20).Text().toStdString();
        EXPECT_TRUE(f->ComEsci->Enabled());
        EXPECT_EQ(WebService::giHubSessioni(), 0);
    },
};

// The posting's question: the record card posts an invoice whose VAT register another station
// holds; the posting asks whether to try again, the user acts on the card meanwhile, then answers
// "&No".
const Genere SchedaContabilizza{
    "SchedaContabilizza",
    [](Prova& p) -> forms::Form* {
        scriviFattura(p.a, Fattura{});
        p.registro->registroOccupato = true;
        auto* f = p.apri<frmFEPassTest>(s("frmFEPassTest"));
        if (f)
            testkit::MostraFattura(*f, 2017, 1);
        return f;
    },
    [](Prova&, forms::Form&) {
        auto* domanda = testkit::formVisibile<frmMsgCom>();
        return domanda && domanda->LabMessaggio->Caption() == s("Tabella numeratore in uso: riprovo?");
    },
    [](forms::Form& f) { testkit::clic(*static_cast<frmFEPassTest&>(f).tolTirsel, s("Chiudi")); },
    [](Prova& p, forms::Form*) { p.rispondiAllaDomanda = true; },
    [](Prova& p, forms::Form& f) {
        QPointer<forms::Form> scheda(&f);
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&p.messaggi, 0));  // "Confermi contabilizzazione ...": "&Ok"
        risposte.form([&](forms::Form& domanda) {
            // "&No" once the user has acted. The card reports the posting's errors only while loaded.
            EXPECT_TRUE(testkit::attendiFinche([&] { return p.rispondiAllaDomanda; }));
            if (scheda && scheda->Caricata())
                risposte.form(rispondi(&p.messaggi));
            rispondi(&p.messaggi, 1)(domanda);
        });
        testkit::clic(*static_cast<frmFEPassTest&>(f).tolTirsel, s("Contabil"));
    },
    // The posting's question answered and, on a card still loaded, its report too.
    [](Prova& p, forms::Form* f) { return p.messaggi.size() >= (f && f->Caricata() ? 3 : 2); },
    [](Prova& p) {
        EXPECT_EQ(p.messaggi.value(1), s("Tabella numeratore in uso: riprovo?"));
        EXPECT_EQ(p.a.conta(s("MovPnTes")) + p.a.conta(s("MovPnTesFatt")), 0);
        EXPECT_EQ(p.a.conta(s("LockGest")), 0);
        EXPECT_EQ(p.a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("N"));
        EXPECT_FALSE(menu::MenuClient::ComandiTrattenuti::Attivi());
    },
};

// The batch run: two invoices posted one after the other; the user acts between the two.
const Genere LottoContab{
    "LottoContab",
    [](Prova& p) -> forms::Form* {
        scriviFattura(p.a, Fattura{});
        Fattura seconda;
        seconda.numero = 2;
        scriviFattura(p.a, seconda);
        return p.apri<frmFEContab>(s("frmFEContab"));
    },
    [](Prova&, forms::Form& f) { return static_cast<frmFEContab&>(f).picElab->Visible(); },
    // "Esci" is off during the run: its handler, reached by code.
    [](forms::Form& f) {
        auto& contab = static_cast<frmFEContab&>(f);
        EXPECT_FALSE(contab.ComChiudi->Enabled()) << "\"Esci\" looks usable during the run";
        contab.ComChiudi_Click();
    },
    {},
    [](Prova& p, forms::Form& f) {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&p.messaggi));
        testkit::clic(*static_cast<frmFEContab&>(f).ComOk);
    },
    [](Prova& p, forms::Form*) { return p.messaggi.size() == 1; },  // the final message shown
    [](Prova& p) {
        EXPECT_EQ(p.messaggi, QStringList{s("Elaborazione terminata")});
        auto* f = testkit::formVisibile<frmFEContab>();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->ComChiudi->Enabled());
        EXPECT_EQ(p.a.conta(s("FatXmlTest"), s("Contabilizzato = 'S'")), 2);
        EXPECT_EQ(p.a.conta(s("MovPnTes")), 2);
        EXPECT_FALSE(menu::MenuClient::ComandiTrattenuti::Attivi());
    },
};

const Riga Righe[] = {
    {&InfoHub, Modo::BoxDiChiusura, Esito::Rifiutato},
    {&InfoHub, Modo::ComandoProprio, Esito::Rifiutato},
    {&InfoHub, Modo::ChiusuraDalMenu, Esito::Rifiutato},
    {&InfoHub, Modo::ScaricoDaCodice, Esito::Rifiutato},
    // Behind the question the card takes no close box and no click; the menu's commands wait for
    // the posting's end, but its close is answered at once.
    {&SchedaContabilizza, Modo::BoxDiChiusura, Esito::Rifiutato},
    {&SchedaContabilizza, Modo::ComandoProprio, Esito::Rifiutato},
    {&SchedaContabilizza, Modo::ChiusuraDalMenu, Esito::RifiutatoDallOperazione},
    // The card stays until its posting has reported, as the batch form stays for its run.
    {&SchedaContabilizza, Modo::ScaricoDaCodice, Esito::Rifiutato},
    {&LottoContab, Modo::BoxDiChiusura, Esito::Rifiutato},
    {&LottoContab, Modo::ComandoProprio, Esito::Rifiutato},
    {&LottoContab, Modo::ChiusuraDalMenu, Esito::RifiutatoDallOperazione},
    {&LottoContab, Modo::ScaricoDaCodice, Esito::Rifiutato},
};

std::string nomeRiga(const ::testing::TestParamInfo<Riga>& info)
{
    static const char* const modi[] = {"BoxDiChiusura", "ComandoProprio", "ChiusuraDalMenu", "ScaricoDaCodice"};
    return std::string(info.param.genere->nome) + "_" + modi[int(info.param.modo)];
}

TEST_P(Prova, UnloadDuringTheWait)
{
    const Riga& riga = GetParam();
    const Genere& g = *riga.genere;
    QPointer<forms::Form> form(g.apri(*this));
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Caricata());

    bool caricataDopo = false, menuEseguito = false, menuDurante = false;
    vb::Variant rispostaMenu;
    testkit::Quando utente([&] { return form && g.inAttesa(*this, *form); }, [&] {
        switch (riga.modo) {
        case Modo::BoxDiChiusura: testkit::boxDiChiusura(*form); break;
        case Modo::ComandoProprio: g.esci(*form); break;
        case Modo::ScaricoDaCodice: form->Unload(); break;
        case Modo::ChiusuraDalMenu:
            a.menu.InviaComando(s("fine"), QString(), [&](const vb::Variant& r) {
                rispostaMenu = r;
                menuEseguito = true;
                menuDurante = !g.finita(*this, form);
            });
            break;
        }
        caricataDopo = form && form->Caricata();
    });
    // The menu's command is delivered from the event loop: the user goes on once it has had its turn.
    testkit::Quando poi([&] { return utente.eseguita() && (riga.modo != Modo::ChiusuraDalMenu || menuEseguito || menu::MenuClient::ComandiTrattenuti::Attivi()); },
                        [&] {
                            if (g.fineAttesa)
                                g.fineAttesa(*this, form);
                        });
    g.avvia(*this, *form);
    ASSERT_TRUE(utente.eseguita()) << "the operation never waited";
    if (riga.modo == Modo::ChiusuraDalMenu) {
        EXPECT_TRUE(testkit::attendiFinche([&] { return menuEseguito; }));
    }
    testkit::eseguiEventi();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A program left without forms ends and closes the company: it is opened again to look in.
    if (fineEsecuzione > 0)
        ConnessioneDitta::IdDb() = ConnessioneDitta::ggConnessioneDb().ApriDatabase(a.percorso);

    switch (riga.esito) {
    case Esito::Rifiutato:
    case Esito::RifiutatoDallOperazione:
        EXPECT_TRUE(caricataDopo) << "unloaded during the wait";
        EXPECT_TRUE(form && form->Caricata() && form->Visible());
        EXPECT_EQ(fineEsecuzione, 0) << "the program ended after the operation";
        if (riga.modo == Modo::ChiusuraDalMenu) {
            EXPECT_TRUE(menuDurante) << "the menu's close was answered only after the operation";
            EXPECT_EQ(rispostaMenu.toString(),
                      riga.esito == Esito::Rifiutato ? s("No Chiudi") : s("Ci sono elaborazioni in corso"));
        }
        break;
    case Esito::Nascosta:
        EXPECT_FALSE(caricataDopo);
        EXPECT_FALSE(form) << "released once its handler returned";
        break;
    }
    g.verifica(*this);
}

INSTANTIATE_TEST_SUITE_P(Tabella, Prova, ::testing::ValuesIn(Righe), nomeRiga);

} // namespace
