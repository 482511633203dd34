#include "FormProgramma.h"

#include "common/frmMsgCom.h"
#include "editors/ApriEditore.h"
#include "hub/frmFELisBase.h"
#include "import/CaricaXml.h"
#include "import/frmSelezEle.h"
#include "invoice_print/frmFEStFtPass.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/help/FinestraRicerca.h"
#include "platform/menu/MenuClientIpc.h"
#include "printing/FrmParselStampa.h"
#include "printing/FrmSceltaStam.h"
#include "printing/FrmVStampa.h"
#include "printing/frmStampaInCorso.h"
#include "printing/frmVStaPar.h"
#include "register/frmFEPassTest.h"
#include "register/frmFEPassTestLis.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/InterfacciaShell.h"
#include "support/FormsKit.h"
#include "support/HubDelProgramma.h"
#include "support/MenuDemo.h"
#include "support/SchedaFattura.h"
#include "support/TestKit.h"
#include "support/TestiInteri.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {

// The program started as the menu starts it on the demo company (the real menu program,
// headless), with the record card open; every other form is opened from there.
class TestiInteri : public ::testing::Test, protected testkit::MenuDemo {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(avvia(QStringLiteral(OSTRELOLE_PROGRAMMA), QStringLiteral("menu-schermate"),
                                      QStringLiteral("frmFEPassTest")));

        CollegaProgramma();
        Chiusura::ImpostaFineEsecuzione([] {});
        client = std::make_unique<menu::MenuClientIpc>(cartellaSocket);
        Avvio::Main(switchLancio.join(QLatin1Char(' ')), client.get());
        ASSERT_FALSE(Avvio::AvvioFallito());
        testkit::UsaHubLocale(hub, true);  // after the start, which points the program at its own Hub
    }

    void TearDown() override
    {
        for (forms::Form* f : QList<forms::Form*>(forms::Forms()))
            if (f->Caricata() && f->Visible())
                f->Unload();
        testkit::eseguiEventi();
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        Avvio::Azzera();
        client.reset();
        testkit::LasciaHub();
    }

    template <class F = forms::Form>
    F* aperta(const QString& nome)
    {
        for (forms::Form* f : forms::Forms())
            if (f->Name().compare(nome, Qt::CaseInsensitive) == 0 && f->Caricata())
                return dynamic_cast<F*>(f);
        return nullptr;
    }

    // What the user sees of the form now: the cut texts, and a picture for `make screens`.
    void guarda(forms::Form& f, const QString& foto)
    {
        testkit::eseguiEventi();
        for (const QString& t : testkit::testiTagliati(f))
            tagliati << foto + QStringLiteral(": ") + t;
        testkit::fotografa(f, foto + QStringLiteral(".png"));
    }

    // The preview of the demo invoice's print (one page: it shows at once, the print over).
    void guardaAnteprima(frmFEStFtPass& stampa, std::int32_t numero)
    {
        stampa.txt(30).setText(QStringLiteral("2024"));
        stampa.txt(40).setText(QStringLiteral("2024"));
        stampa.txt(50).setText(QString::number(numero));
        stampa.txt(60).setText(QString::number(numero));
        testkit::clic(*stampa.cmdStaVid);
        FrmVStampa* v = FrmVStampa::Esistente();
        ASSERT_TRUE(v) << "no preview";
        EXPECT_TRUE(testkit::attendiFinche([v] { return v->LabMsg().Caption() == QLatin1String("Stampa Terminata"); }));
        guarda(*v, QStringLiteral("FrmVStampa"));
        v->Unload();
        testkit::eseguiEventi();
    }

    testkit::HubLocale hub;
    std::unique_ptr<menu::MenuClientIpc> client;
    QStringList tagliati;
};

TEST_F(TestiInteri, OgniTestoDiOgniFormSiVedeIntero)
{
    // The demo's received invoice, loaded as the loading form loads it.
    QString messaggio, partitaIva;
    std::int32_t numero = 0;
    ASSERT_TRUE(CaricaXml::CaricaFileXml(cartella.file(QStringLiteral("demo/fe-scaricate/IT01234567890_FPR90.xml")), messaggio,
                                         false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false, QStringLiteral("40"),
                                         QStringLiteral("01"), true, partitaIva, numero))
        << messaggio.toStdString();

    // Any window the walk does not expect fails the test instead of waiting for a user.
    auto inattese = std::make_unique<testkit::RisposteModali>();
    QPointer<frmFEPassTest> scheda = aperta<frmFEPassTest>(QStringLiteral("frmFEPassTest"));
    ASSERT_TRUE(scheda);
    testkit::mostra(*scheda);
    testkit::MostraFattura(*scheda, 2024, numero);  // the year of the demo invoice's date
    ASSERT_FALSE(scheda->txt(40).Text().isEmpty()) << "the demo's invoice is not shown";

    // The card on each of its pages.
    for (int p = 1; p <= 6; ++p) {
        testkit::premi(*scheda, '0' + p, forms::vbAltMask);
        guarda(*scheda, QStringLiteral("frmFEPassTest-pagina%1").arg(p));
    }
    // A line and an instalment chosen in the card's grids, as a user clicks them.
    testkit::selezionaRiga(*scheda->dbgDett, 0);
    testkit::selezionaRiga(*scheda->dbgPagam, 0);
    guarda(*scheda, QStringLiteral("frmFEPassTest-righe-scelte"));

    // The card's list of the demo's invoices, once its count is shown.
    scheda->ButtonComando(QStringLiteral("Lista"));
    testkit::eseguiEventi();
    if (frmFEPassTestLis* lista = aperta<frmFEPassTestLis>(QStringLiteral("frmFEPassTestLis")); lista) {
        lista->txt(10).setText({});  // every year: the demo's invoices are not all of this one
        lista->txt(20).setText({});
        lista->ButtonComando(QStringLiteral("Ricerca"));
        testkit::eseguiEventi();
        EXPECT_TRUE(testkit::attendiFinche([lista] { return !lista->txtRiga->Text().endsWith(QChar(0x2026)); }));
        guarda(*lista, QStringLiteral("frmFEPassTestLis"));
        lista->Unload();
        testkit::eseguiEventi();
    } else {
        ADD_FAILURE() << "the card's list does not open";
    }

    // The four detail editors on that invoice.
    DatiEditore dati;
    dati.osXmlNumRif = scheda->txt(10).Text();
    dati.osXmlAnno = scheda->txt(20).Text();
    dati.osFornCodice = scheda->txt(120).Text();
    dati.osFattNum = scheda->txt(40).Text();
    dati.osFattData = scheda->txt(50).Text();
    dati.osKeySec = QStringLiteral("W901");
    struct Editore {
        const char* nome;
        TipoEditore tipo;
    };
    const Editore editori[] = {{"frmFEPassDett", TipoEditore::Righe},
                               {"frmFEPassPagam", TipoEditore::Pagamenti},
                               {"frmFEPassIva", TipoEditore::RiepilogoIva},
                               {"frmFEPassDatiGen", TipoEditore::AltriDati}};
    for (const Editore& e : editori) {
        ASSERT_TRUE(ApriEditore(e.tipo, *scheda, dati, 1)) << e.nome;
        forms::Form* editore = aperta(QString::fromLatin1(e.nome));
        EXPECT_NE(editore, nullptr) << e.nome;
        if (!editore)
            continue;
        testkit::mostra(*editore);
        guarda(*editore, QString::fromLatin1(e.nome));
        editore->Unload();
        testkit::eseguiEventi();
    }

    // The other forms of the menu.
    for (const DispatcherForm::VoceForm& voce : FormProgramma()) {
        if (voce.nome == QLatin1String("frmFEPassTest") || voce.nome == QLatin1String("frmFEAppo"))
            continue;  // the card is above; the Hub sender shows no window of its own
        DispatcherForm::ApriForm(voce.nome, -1, QStringLiteral("W900"), QString(), QString(), QString());
        forms::Form* f = aperta(voce.nome);
        EXPECT_NE(f, nullptr) << voce.nome.toStdString();
        if (!f)
            continue;
        testkit::mostra(*f);
        guarda(*f, voce.nome);
        if (auto* stampa = dynamic_cast<frmFEStFtPass*>(f))
            guardaAnteprima(*stampa, numero);
        if (auto* lista = dynamic_cast<frmFELisBase*>(f)) {
            // The Hub's demo documents in the list: its cells as the user reads them.
            testkit::clic(*lista->ComLista);
            EXPECT_TRUE(testkit::attendiFinche([lista] { return !lista->InElaborazione(); })) << voce.nome.toStdString();
            guarda(*f, voce.nome + QStringLiteral("-documenti"));
        }
        f->Unload();
        testkit::eseguiEventi();
    }

    inattese.reset();

    // The lookup window, as F2 on the card's supplier opens it.
    testkit::premi(*scheda, '1', forms::vbAltMask);
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& ricerca) {
            guarda(ricerca, QStringLiteral("FinestraRicerca"));
            if (auto* r = dynamic_cast<help::FinestraRicerca*>(&ricerca))
                r->Annulla();
            else
                ricerca.Unload();
        });
        testkit::premi(scheda->txt(120), forms::vbKeyF2);
        testkit::eseguiEventi();
        EXPECT_EQ(risposte.inAttesa(), 0) << "F2 opened no lookup";
    }

    // The supplier choice, filled as the supplier match fills it.
    {
        QPointer<frmSelezEle> selezione = new frmSelezEle;
        selezione->Load();
        selezione->osDescriz(0, QStringLiteral("Più conti fornitore hanno la partita iva 01234567890"));
        selezione->osDescriz(1, QStringLiteral("Fattura FPR 90/24 del 18/12/2024"));
        selezione->osDescriz(2, QStringLiteral("Scegliere il conto del fornitore"));
        selezione->AddElementiSel(QStringLiteral("40-01-0001  ALPHA SRL - Via Roma 1, Milano"), true);
        selezione->AddElementiSel(QStringLiteral("40-01-0007  ALPHA SRL (sede secondaria) - Torino"), false);
        testkit::mostra(*selezione);
        guarda(*selezione, QStringLiteral("frmSelezEle"));
        selezione->Unload();
        testkit::eseguiEventi();
    }

    // The print destination dialog on each destination's page, and its zoom dialog.
    stampa::OpzioniStampa opzioni;
    QPointer<FrmSceltaStam> scelta = new FrmSceltaStam;
    scelta->Load();
    scelta->ogOpzSta(&opzioni);
    ASSERT_TRUE(scelta->VisDecodOk());
    testkit::mostra(*scelta);
    QImage paginaPrima;
    for (int d = 0; d < 4; ++d) {
        if (!scelta->OptStampaSu(d).Enabled())
            continue;
        testkit::clic(scelta->OptStampaSu(d));
        guarda(*scelta, QStringLiteral("FrmSceltaStam-pagina%1").arg(d));
        // Each destination shows its own page of options.
        EXPECT_TRUE(scelta->FraOpz(d).Visible()) << "destination " << d;
        const QImage pagina = testkit::immagine(*scelta);
        EXPECT_NE(pagina, paginaPrima) << "destination " << d << " shows the page before";
        paginaPrima = pagina;
    }
    testkit::clic(scelta->OptStampaSu(1));
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& zoom) {
            guarda(zoom, QStringLiteral("frmVStaPar"));
            zoom.Hide();
        });
        testkit::clic(scelta->ComOpz(1));
    }
    testkit::clic(scelta->OptStampaSu(0));
    // Its save and delete views, and its PDF and e-mail page with each sending configuration.
    for (forms::CommandButton* vista : {scelta->ComSalOpz, scelta->ComCancOpz}) {
        testkit::clic(*vista);
        guarda(*scelta, QStringLiteral("FrmSceltaStam-") + vista->Name());
        testkit::clic(*scelta->ComAnnulla);
    }
    scelta->ComParIniPE_Click();
    for (int c = 0; c < scelta->CboEmailTipoNum->ListCount(); ++c) {
        scelta->CboEmailTipoNum->setListIndex(c);
        guarda(*scelta, QStringLiteral("FrmSceltaStam-PdfEmail%1").arg(c + 1));
    }
    {
        testkit::RisposteModali risposte;
        risposte.form([](forms::Form& m) { testkit::clic(static_cast<frmMsgCom&>(m).ComEsegui(0)); });
        testkit::clic(*scelta->ComPEAnnulla);
    }
    opzioni.oiStaVid = 0;
    scelta->Unload();

    // The list print dialog.
    {
        FrmParselStampa& elenco = FrmParselStampa::Programma();
        testkit::mostra(elenco);
        guarda(elenco, QStringLiteral("FrmParselStampa"));
        elenco.Unload();
        testkit::eseguiEventi();
    }

    // The progress window, as the invoice print and the list print show it.
    for (const bool fattura : {true, false}) {
        frmStampaInCorso& avanzamento = frmStampaInCorso::Programma();
        avanzamento.Load();
        const QString titolo = fattura ? QStringLiteral("Stampa Fattura Passiva") : QStringLiteral("Stampa dati della lista");
        avanzamento.setCaption(titolo);
        avanzamento.lblStamp->setCaption(titolo);
        avanzamento.LblPrePag->setVisible(fattura);
        avanzamento.LblPag->setVisible(fattura);
        avanzamento.LblPag->setCaption(QStringLiteral("000"));
        testkit::mostra(avanzamento);
        guarda(avanzamento, fattura ? QStringLiteral("frmStampaInCorso") : QStringLiteral("frmStampaInCorso-lista"));
        avanzamento.Unload();
        testkit::eseguiEventi();
    }

    // The message dialog.
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& m) {
            guarda(m, QStringLiteral("frmMsgCom"));
            testkit::clic(static_cast<frmMsgCom&>(m).ComEsegui(0));
        });
        frmMsgCom::msgCom(QStringLiteral("Ci sono elaborazioni in corso: chiudere ugualmente"), QStringLiteral("&Ok"),
                          QStringLiteral("&annulla"));
    }

    EXPECT_TRUE(tagliati.isEmpty()) << tagliati.size() << " texts cut:\n" << tagliati.join(QLatin1Char('\n')).toStdString();
}

} // namespace
