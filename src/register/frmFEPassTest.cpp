/*
 * Runs the invoice card: it builds the controls, binds them to a record engine and answers the
 * engine's hooks. A toolbar button or shortcut ends in ButtonComando, which settles the active
 * box, lets the engine execute the key and then opens the card's own editor or action. The engine
 * calls back before, inside and after its transaction, where boxes are checked, rights are taken
 * and child rows deleted. After a load or a clear, hooks refresh labels, pages, grids and buttons.
 * The focus handlers and a one-shot timer share miIndCtrlAttivo, which suspends field exits while
 * a command runs.
 */
#include "register/frmFEPassTest.h"

#include "common/ConnessioneDitta.h"
#include "common/EsercizioContabile.h"
#include "common/FunVarie.h"
#include "common/GestioneForm.h"
#include "common/Intercetta.h"
#include "common/PagineSchede.h"
#include "common/RicercheAiuto.h"
#include "common/frmMsgCom.h"
#include "import/TabelleFatXml.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/engines/ImmaginiMotori.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "register/CampiTestata.h"
#include "register/ImpaginazioneScheda.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <exception>
#include <utility>

using namespace forms;
using ImpaginazioneScheda::PulsanteProprio;
using ImpaginazioneScheda::PulsantiNascosti;
using ImpaginazioneScheda::PulsantiPropri;
using ImpaginazioneScheda::SchedaPagina;
using ImpaginazioneScheda::Schede;

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr long ContestoAiuto = 31508;
constexpr long ColoreDescrizione = 0xFF0000;  // blue
constexpr long Rosso = 255;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

ImpostazioniAvvio& impostazioni()
{
    return ImpostazioniAvvio::Programma();
}

bool uguale(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

vb::Variant intero(int n)
{
    return vb::Variant(std::int16_t(n));
}

} // namespace

// ---- construction

frmFEPassTest::frmFEPassTest() : Form(QStringLiteral("frmFEPassTest"))
{
    setCaption(QStringLiteral("Gestione archivio trasferimento fatture elettroniche passive"));
    setBorderStyle(vbFixedSingle);
    setMaxButton(false);
    setStartUpPosition(vbStartUpScreen);
    Move(0, 0, ImpaginazioneScheda::LarghezzaForm, ImpaginazioneScheda::AltezzaForm);
    motore_ = new motori::MotoreScheda;
    // The engine asks the first function about the right to write. The second recomputes the
    // buttons for the current state, since abilitaPulsanti also depends on that right.
    motore_->Porta().ImpostaControlloScrittura([this] { return diritto_.Controllo(); },
                                                [this] { abilitaPulsanti(statoMotore()); });
    // The controls must exist before the handlers below are attached to them, and the engine
    // before both, as txt_Change reports to it.
    creaControlli();

    tolTirsel->ButtonClick = [this](PulsanteToolbar& b) { tolTirsel_ButtonClick(b); };
    TasPagine->eventi().Click = [this](int) { TasPagine_Click(); };
    TasPagine->BeforeClick = [this](bool& Cancel) { TasPagine_BeforeClick(Cancel); };
    timTirsel->eventi().Timer = [this](int) { timTirsel_Timer(); };
    txt.eventi().GotFocus = [this](int Index) { txt_GotFocus(Index); };
    txt.eventi().Change = [this](int Index) { txt_Change(Index); };
    txt.eventi().KeyUp = [this](int Index, int& KeyCode, int Shift) { txt_KeyUp(Index, KeyCode, Shift); };
    txt.eventi().LostFocus = [this](int Index) { txt_LostFocus(Index); };
    ComAnno.eventi().Click = [this](int Index) { ComAnno_Click(Index); };
    ComHlp.eventi().Click = [this](int Index) { ComHlp_Click(Index); };
    ComAltreRit->eventi().Click = [this](int) { ComAltreRit_Click(); };
    dbgDett->eventi().DblClick = [this](int) { dbgdett_DblClick(); };
    dbgPagam->eventi().DblClick = [this](int) { dbgPagam_DblClick(); };
    tolTirsel->eventi().MouseUp = [this](int, int Button, int Shift, double X, double Y) {
        tolTirsel_MouseUp(Button, Shift, X, Y);
    };
}

frmFEPassTest::~frmFEPassTest()
{
    // The engine is released here and not in Form_Unload, because a handler still on the stack may
    // read it after the unload. Deleting a null pointer does nothing.
    delete motore_.data();
}

void frmFEPassTest::creaControlli()
{
    using namespace ImpaginazioneScheda;
    tolTirsel = Aggiungi<Toolbar>(QStringLiteral("tolTirsel"));
    tolTirsel->setAlign(vbAlignTop);
    ImagePiccole = Aggiungi<ImageList>(QStringLiteral("ImagePiccole"));
    for (const auto& [chiave, suggerimento] : PulsantiBarra())
        tolTirsel->AddButton(chiave).setToolTipText(suggerimento);

    lblTipOpe = Aggiungi<Label>(QStringLiteral("lblTipOpe"), {60, 480, 1300, 300, QStringLiteral("Ricerca")});
    lblTipOpe->setAlignment(vbCenter);
    lblTipOpe->setBackColor(0x000000);
    lblTipOpe->setForeColor(0x00FF00);
    picTest = Aggiungi<PictureBox>(QStringLiteral("picTest"), {1440, 435, 5200, 390});
    lblCampo.Crea(10, {60, 75, 2000, 255, QStringLiteral("Numero Registrazione:"), -1, picTest});
    txt.Crea(10, {2100, 45, 900, 285, QString(), -1, picTest});
    lblCampo.Crea(20, {3150, 75, 600, 255, QStringLiteral("Anno:"), -1, picTest});
    txt.Crea(20, {3800, 45, 700, 285, QString(), -1, picTest});
    ComAnno.Crea(0, {6780, 450, 420, 345, QStringLiteral("|<")});
    lblAnno = Aggiungi<Label>(QStringLiteral("lblAnno"), {7230, 495, 1500, 255, QStringLiteral("Inizio/Fine Anno")});
    lblAnno->setAlignment(vbCenter);
    ComAnno.Crea(1, {8760, 450, 420, 345, QStringLiteral(">|")});

    PicDett = Aggiungi<PictureBox>(QStringLiteral("PicDett"), {0, TopDati, LarghezzaDati, AltezzaDati});
    PicDett->setBorderStyle(0);
    PicMain = Aggiungi<PictureBox>(QStringLiteral("PicMain"), {60, 0, LarghezzaDati - 120, 720, QString(), -1, PicDett});
    PicMain->setBorderStyle(0);
    lblCampo.Crea(30, {0, 60, 900, 255, QStringLiteral("Fornitore:"), -1, PicMain});
    Lab.Crea(30, {960, 30, 1500, 285, QString(), -1, PicMain});
    Lab.Crea(35, {2520, 30, 5100, 285, QString(), -1, PicMain});
    Lab.Crea(70, {7800, 30, 1500, 285, QStringLiteral("Stampato"), -1, PicMain});
    Lab.Crea(80, {9400, 30, 2000, 285, QStringLiteral("Contabilizzato"), -1, PicMain});
    lblCampo.Crea(40, {0, 410, 1250, 255, QStringLiteral("Fattura num.:"), -1, PicMain});
    txt.Crea(40, {1260, 380, 1700, 285, QString(), -1, PicMain});
    lblCampo.Crea(50, {3060, 410, 400, 255, QStringLiteral("del:"), -1, PicMain});
    txt.Crea(50, {3480, 380, 1100, 285, QString(), -1, PicMain});
    lblCampo.Crea(62, {4740, 410, 1000, 255, QStringLiteral("Ricevuto il:"), -1, PicMain});
    txt.Crea(62, {5760, 380, 1100, 285, QString(), -1, PicMain});
    txt.Crea(64, {6900, 380, 900, 285, QString(), -1, PicMain});
    // Boxes the user never sees but the code reads: 60 is the stored date-time shown through 62
    // and 64, while 70 and 80 hold the printed and posted flags behind the labels of the same
    // index.
    for (int nascosta : {60, 70, 80})
        txt.Crea(nascosta, {0, 0, 600, 285, QString(), -1, PicMain})->setVisible(false);
    for (int i : {30, 35}) {
        Lab(i).setBorderStyle(1);
        Lab(i).setForeColor(ColoreDescrizione);
    }
    for (int i : {70, 80}) {
        Lab(i).setForeColor(Rosso);
        Lab(i).setFontBold(true);
        Lab(i).setVisible(false);
    }
    txt(10).setToolTipText(QStringLiteral("Numero Registrazione"));
    txt(20).setToolTipText(QStringLiteral("Anno"));
    txt(40).setToolTipText(QStringLiteral("Fattura num."));
    txt(50).setToolTipText(QStringLiteral("Fattura del"));
    txt(62).setToolTipText(QStringLiteral("Ricevuto il - Data"));
    txt(64).setToolTipText(QStringLiteral("Ricevuto il - Ora"));

    TasPagine = Aggiungi<TabStrip>(QStringLiteral("TasPagine"), {60, TopPagine, LarghezzaDati - 120, AltezzaPagine, QString(), -1, PicDett});
    for (const SchedaPagina& s : Schede)
        TasPagine->AddTab(QString::fromUtf8(s.chiave), QString::fromUtf8(s.didascalia))
            .setToolTipText(QString::fromUtf8(s.suggerimento));
    creaPagine();
    // The red marker under the selected tab. Its size here is provisional: SistemaPagina moves it
    // to the tab each time a page is chosen.
    PicEvid.Crea(0, {0, 0, 100, 50, QString(), -1, PicDett});
    PicEvid(0).setBorderStyle(0);
    PicEvid(0).setBackColor(Rosso);
    PicEvid(0).setVisible(false);

    dbgDett = Aggiungi<DataGrid>(QStringLiteral("dbgDett"), {60, TopGriglie, 7000, AltezzaGriglie, QString(), -1, PicDett});
    DatDett = Aggiungi<DataControl>(QStringLiteral("DatDett"), {60, TopGriglie, 1500, 300, QString(), -1, PicDett});
    dbgPagam = Aggiungi<DataGrid>(QStringLiteral("dbgPagam"),
                                  {7120, TopGriglie, LarghezzaDati - 7240, AltezzaGriglie, QString(), -1, PicDett});
    DatPag = Aggiungi<DataControl>(QStringLiteral("DatPag"), {7120, TopGriglie, 1500, 300, QString(), -1, PicDett});
    // The data controls only feed the grids. The grids themselves are read-only: rows are changed
    // in the editors that a double click opens.
    for (DataControl* d : {DatDett, DatPag})
        d->setVisible(false);
    for (DataGrid* g : {dbgDett, dbgPagam}) {
        g->setDataSource(g == dbgDett ? DatDett : DatPag);
        g->setAllowAddNew(false);
        g->setAllowDelete(false);
        g->setAllowUpdate(false);
    }

    staMessaggi = Aggiungi<StatusBar>(QStringLiteral("staMessaggi"));
    staMessaggi->setAlign(vbAlignBottom);
    staMessaggi->AddPanel(QStringLiteral("DescrCampo")).setWidth(4200);
    staMessaggi->AddPanel(QStringLiteral("Messaggio")).setWidth(4800);
    staMessaggi->AddPanel(QStringLiteral("Time"), QString(), 5).setWidth(1200);
    staMessaggi->AddPanel(QStringLiteral("Date"), QString(), 6).setWidth(1300);

    timTirsel = Aggiungi<Timer>(QStringLiteral("timTirsel"));
    // Fires almost at once, but only after the running handler has returned to the event loop.
    // ButtonComando enables it and timTirsel_Timer disables it again, so each command gets one
    // tick.
    timTirsel->setInterval(1);
    timTirsel->setEnabled(false);
}

// The six pages (and the empty seventh) with their boxes, captions and group frames, laid out
// from the binding table.
void frmFEPassTest::creaPagine()
{
    using namespace ImpaginazioneScheda;
    for (int p = 0; p <= 6; ++p) {
        PicPagine.Crea(p, {60, TopPagine + 360, LarghezzaDati - 240, AltezzaPagina, QString(), -1, PicDett});
        PicPagine(p).setBorderStyle(0);
    }
    // These hidden boxes are made apart from the layout loop. They must exist before the code
    // after it hides them and limits their length, and before definisciCampi looks up its boxes by
    // index.
    txt.Crea(1290, {0, 0, 600, 285, QString(), -1, &PicPagine(3)});
    txt.Crea(1670, {0, 0, 600, 285, QString(), -1, &PicPagine(5)});
    txt.Crea(1690, {0, 0, 600, 285, QString(), -1, &PicPagine(5)});
    for (const Elemento& e : Impagina()) {
        Control* pagina = &PicPagine(e.pagina);
        Control* contenitore = pagina;
        if (e.gruppo) {
            // The caption selects this frame and gives it its own member, since the withholding
            // check changes its title and shows its button. If the caption in the layout changes,
            // this test must change with it: ComAltreRit is made only in this branch and is used
            // after the loop.
            if (e.gruppo->didascalia == QLatin1String("Dati Ritenuta")) {
                FraRitenute = Aggiungi<Frame>(QStringLiteral("FraRitenute"),
                                              {e.left, e.top, e.width, e.height, e.gruppo->didascalia, -1, pagina});
                contenitore = FraRitenute;
            } else {
                contenitore = FraGruppo.Crea(e.gruppo->numero,
                                             {e.left, e.top, e.width, e.height, e.gruppo->didascalia, -1, pagina});
            }
            for (const Riga& r : e.gruppo->righe)
                creaRiga(r, contenitore);
            if (contenitore == FraRitenute)
                ComAltreRit = Aggiungi<CommandButton>(
                    QStringLiteral("ComAltreRit"),
                    {e.gruppo->bottoneLeft, e.gruppo->bottoneTop, 1500, 300, QStringLiteral("Altre ritenute"), -1, FraRitenute});
        } else {
            creaRiga(e.riga, contenitore);
        }
    }
    for (int nascosta : {1290, 1670, 1690})
        txt(nascosta).setVisible(false);
    // 19 characters is exactly "dd/mm/yyyy hh:mm:ss": 10 for the date, 1 space, 8 for the time.
    for (int i : ValoriMostrati::DateOre)
        txt(i).setMaxLength(19);
    txt(1295).setMultiLine(true);
    txt(1295).setScrollBars(vbVertical);
    ComAltreRit->setVisible(false);
}

void frmFEPassTest::creaRiga(const ImpaginazioneScheda::Riga& r, Control* contenitore)
{
    // The index of the row's first box is also given to its caption, help button and description
    // label. ComHlp_Click and txt_KeyUp rely on this to go from one to the other without a table,
    // so a row's first box cannot be changed alone.
    const int primo = r.caselle.constFirst().indice;
    lblCampo.Crea(primo, {r.left, r.top + 30, r.larghezzaDidascalia - 60, 255, r.didascalia, -1, contenitore});
    for (const ImpaginazioneScheda::Casella& c : r.caselle)
        txt.Crea(c.indice, {c.left, r.top, c.width, r.height, QString(), -1, contenitore})->setToolTipText(r.suggerimento);
    // Rows without help get no description label either, so Lab(index) exists only for boxes with
    // a lookup and for the labels made in creaControlli.
    if (!r.aiuto)
        return;
    ComHlp.Crea(primo, {r.aiutoLeft, r.top, 285, r.height, QStringLiteral(".."), -1, contenitore})->setTabStop(false);
    Label* descrizione = Lab.Crea(primo, {r.labLeft, r.labTop, r.labWidth, r.height, QString(), -1, contenitore});
    descrizione->setBorderStyle(1);
    descrizione->setForeColor(ColoreDescrizione);
}

void frmFEPassTest::PassaA()
{
    // Without a menu client there is nowhere to list the window; error 91 is the classic one for
    // an object that is not set.
    if (!ggMenuClient)
        vb::SollevaErrore(91, Name() + QStringLiteral(".PassaA"));
    ggMenuClient->AggiungiFinestra(QStringLiteral("Gestione fatture passive"), QStringLiteral("frmFEPassTest"), osKeySec());
}

void frmFEPassTest::MenuFrm()
{
    Intercetta([] { DispatcherForm::TornaAlMenu(); });
}

void frmFEPassTest::ChiudiFrm()
{
    // Set before Unload so that Form_Unload skips the exit checks of the active box. Form_Unload
    // puts it back to 0 at its end, even when the close is refused.
    miChiudiMotore = 1;
    Unload();
}

// ---- load and unload

void frmFEPassTest::Form_Load()
{
    setHelpContextID(ContestoAiuto);
    try {
        PicEvid(0).setVisible(true);
        msTitolo = Caption();
        // Stays at -1 until the last line of the load. A card whose load failed halfway is then
        // closed without asking an engine that may not be initialised.
        oiLoadOk = -1;
        GestioneForm::PreparaForm(*this, {.motori = {.scheda = true}, .controlloSolaLettura = true, .adattaRisoluzione = true});
        miChiudiMotore = 0;
        // Must be -1 before any box is left: with a value of 0 or more, txt_LostFocus returns
        // without doing its checks.
        miIndCtrlAttivo = -1;
        editori_.ImpostaPosizioneRighe(-1);
        editori_.ImpostaPosizionePagamenti(-1);
        oiInDett = -1;
        mbInChiusura = false;
        // "S" in either case turns it on, and so does a parameter that was never stored, since "S"
        // is the default passed.
        mbDatiPagamAutom = uguale(Parametri::LeggiParPers(QStringLiteral("Plimor"), QStringLiteral("DatiPagamAutom"),
                                                          vb::Variant(QStringLiteral("S")))
                                      .toString(),
                                  QStringLiteral("S"));

        motori::MotoreScheda& m = *motore_;
        m.ImpostaAiuto(&OggettiProgramma::OggettoAusiliario());
        m.ImpostaTabella(QStringLiteral("FatXmlTest"));
        m.ImpostaModalitaA(0);
        m.ImpostaModalitaD(1);
        for (std::int16_t codice : {16, 5, 3, 8, 1, 12, 10, 4})
            m.AbilitaOperazione(codice, true);

        // The default year: the accounting year of the work date while it is open, else the
        // company's current year as the store keeps it.
        std::int16_t anno = -1;
        const std::int16_t stato = EsercizioContabile::AnnoContabile(impostazioni().gtDataLavoro, anno);
        miAnnoLista = anno;
        const vb::Variant annoPredefinito =
            stato == 0 ? vb::Variant(anno) : Parametri::LeggiParametro(QStringLiteral("Coge.AnnoCorr"));
        definisciCampi(annoPredefinito);
        stati_.Definisci(m);
        m.DefinisciColonnaIstanza(TabelleFatXml::ColonnaIdCaricamento);
        // The date and time parts and the causale's lines write their hidden boxes when left.
        for (int i : ValoriMostrati::DateOre) {
            m.DefinisciSpecchio(txt(i + 2));
            m.DefinisciSpecchio(txt(i + 4));
        }
        m.DefinisciSpecchio(txt(1295));

        m.ImpostaCampoChiave(txt(10));
        m.ImpostaCampoVaria(txt(40));
        m.ImpostaContenitoreChiave(*picTest);
        m.ImpostaContenitoreDati(*PicDett);
        m.ImpostaColoreTesto(impostazioni().ColoreTesto);
        m.ImpostaColoreTestoDisab(impostazioni().ColoreTestoDisab);
        m.ImpostaColoreErrore(impostazioni().ColoreErrore);
        m.ImpostaColoreSfondo(impostazioni().ColoreSfondo);
        m.ImpostaModalitaB(1);
        // The list is made afresh by the engine whenever the previous one was unloaded.
        auto creaLista = [this]() -> forms::Form* {
            mLista = new frmFEPassTestLis;
            mLista->oiAnno = miAnnoLista;
            mLista->osKeySec = osKeySec();
            return mLista.data();
        };
        m.ImpostaCreaLista(creaLista);
        forms::Form* lista = creaLista();
        // Comes after the fields, key, containers and colours are defined, so the engine starts
        // with the complete description of the card.
        m.Inizializza(*this, ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), lista);
        m.ImpostaToolbar(impostazioni().gsTipoImmagini, *tolTirsel, *ImagePiccole, *ImagePiccole);
        SistemaPagina(0);
        GestioneForm::CompletaForm(*this, {.motori = {.scheda = true}, .adattaRisoluzione = true});
        // Runs after ImpostaToolbar, because the card's buttons refer to pictures by their
        // position in the image list and the engine's pictures come first.
        immaginiProprie();
        for (const QString& chiave : PulsantiNascosti())
            tolTirsel->Buttons(chiave).setVisible(false);
        m.ImpostaModalitaC(0);
        // Last step of the load: from here on, Form_Unload asks the engine whether the card may
        // close.
        oiLoadOk = 1;
    } catch (const vb::ErroreVb& e) {
        fallimentoCaricamento(e);
    } catch (const std::exception& e) {
        fallimentoCaricamento(vb::ErroreDaEccezione(e));
    }
}

// Reports the error under the card's title, then marks the whole program as closing, not just this
// card. oiLoadOk goes back to -1 in case the error came late.
void frmFEPassTest::fallimentoCaricamento(const vb::ErroreVb& errore)
{
    DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, msTitolo + CrLf, QString(), &errore);
    impostazioni().gbInChiusura = true;
    oiLoadOk = -1;
}

// One DefinisciCampo per row of the binding table, in its order.
void frmFEPassTest::definisciCampi(const vb::Variant& annoPredefinito)
{
    // An empty variant stands for an argument not given. It is kept distinct from 0 and from an
    // empty string, so a row without size or format passes nothing instead of a zero or blank
    // value.
    const vb::Variant assente;
    for (const CampiTestata::Campo& c : CampiTestata::Tabella()) {
        const vb::Variant v1 = c.descrizione.isEmpty() ? assente : vb::Variant(c.descrizione);
        const vb::Variant v2 = c.chiave ? intero(1) : assente;
        // Only the rows flagged for it receive the default year worked out in Form_Load; the
        // others start without a default.
        const vb::Variant v7 = c.annoDelCaricamento ? annoPredefinito : assente;
        const vb::Variant v8 = c.dimensione != 0 ? vb::Variant(c.dimensione) : assente;
        const vb::Variant v9 = c.progressivo ? intero(1) : assente;
        const vb::Variant v10 = c.formato.isEmpty() ? assente : vb::Variant(c.formato);
        motore_->DefinisciCampo(c.colonna, txt(c.casella), v1, v2, assente, assente, assente, assente, v7, v8, v9, v10,
                                assente, 0, QStringLiteral("="));
    }
}

// The pictures of the card's own buttons follow the engine's.
void frmFEPassTest::immaginiProprie()
{
    // The picture is added under the button's own key, but the button refers to it by number. The
    // numbers in PulsantiPropri therefore hold only while the engine adds the same count of
    // pictures before these.
    for (const PulsanteProprio& p : PulsantiPropri) {
        const QString chiave = QString::fromLatin1(p.chiave);
        ImagePiccole->Add(motori::ImmaginiMotori::Immagine(chiave), chiave);
        tolTirsel->Buttons(chiave).setImage(p.immagine);
    }
}

void frmFEPassTest::Form_QueryUnload(int& Cancel, int)
{
    // A posting ends by itself; closing under it (its question waiting) would lose its report.
    if (comandi_.InContabilizzazione())
        Cancel = 1;
}

void frmFEPassTest::Form_Unload(int& Cancel)
{
    try {
        if (oiLoadOk == 1) {
            // Closing the window does not by itself make the active box lose the focus, so its
            // exit is run by hand here. Otherwise the last typed value would reach the engine's
            // question unchecked. ChiudiFrm skips this.
            if (miChiudiMotore == 0) {
                Control* attivo = ActiveControl();
                msCtrlAttivo = attivo ? attivo->Name() : QString();
                if (attivo && uguale(msCtrlAttivo, QStringLiteral("txt")))
                    txt_LostFocus(attivo->Index());
                else
                    miIndCtrlAttivo = -1;
            }
            // The engine decides whether the card may go. A missing engine never holds the form
            // open.
            Cancel = motore_ && !motore_->PuoChiudere() ? 1 : 0;
        }
        if (Cancel == 0) {
            // A list made but never shown is released too: unloading it only deletes it.
            if (mLista)
                mLista->Unload();
            mLista.clear();
            // The engine goes with the form, once no handler runs: the key handling that gave
            // "Chiudi", or an engine command waiting in a message, may still read it on its way out.
            mbInChiusura = true;
            if (oiLoadOk == 1)
                DispatcherForm::ChiusuraForm(*this, -1);
        } else {
            // The close was refused and the box had already been treated as left, so it is entered
            // again. This is done only if a text box was active before and one is active now.
            Control* attivo = ActiveControl();
            if (attivo && uguale(msCtrlAttivo, QStringLiteral("txt")) && uguale(attivo->Name(), QStringLiteral("txt")))
                txt_GotFocus(attivo->Index());
        }
    } catch (const std::exception& e) {
        MostraEccezione(e);
    }
    // Outside the try, so one forced close never makes the next ordinary close skip the checks.
    miChiudiMotore = 0;
}

// ---- commands and keys

void frmFEPassTest::tolTirsel_ButtonClick(PulsanteToolbar& Button)
{
    ButtonComando(Button.Key());
}

// The right button on "Contabil": the invoice marked posted by hand.
void frmFEPassTest::tolTirsel_MouseUp(int Button, int, double X, double Y)
{
    Intercetta([&] {
        if (Button != vbRightButton)
            return;
        // The event belongs to the whole toolbar, so the pointer is compared with the button's
        // rectangle. A right click anywhere else on the bar does nothing.
        const PulsanteToolbar& b = tolTirsel->Buttons(QStringLiteral("Contabil"));
        if (X < b.Left() || X > b.Left() + b.Width() || Y < b.Top() || Y > b.Top() + b.Height())
            return;
        comandi_.SegnaContabilizzata();
    });
}

QString frmFEPassTest::ButtonComando(const QString& chiave, const QString&)
{
    // A command can close the card and destroy it while this method is still running. The guarded
    // pointer turns null in that case, and no member may be read after EseguiComando until it has
    // been tested.
    QPointer<frmFEPassTest> io(this);
    Intercetta([&] {
        Control* attivo = ActiveControl();
        msCtrlAttivo = attivo ? attivo->Name() : QString();
        if (attivo && uguale(msCtrlAttivo, QStringLiteral("txt"))) {
            // The exit must run before miIndCtrlAttivo is set on the next line, since
            // txt_LostFocus returns at once when it is 0 or more. From then until the timer fires,
            // focus changes caused by the command or its messages trigger no further checks.
            txt_LostFocus(attivo->Index());
            miIndCtrlAttivo = attivo->Index();
        } else {
            miIndCtrlAttivo = -1;
        }
        if (!motore_ || !Caricata())
            return;  // no command of a card already unloaded (its handler may still be running)
        // The state is taken on both sides of the command to recognise a new card (2) that has
        // become a shown one (1). In that case the row editor opens by itself, whatever key was
        // pressed.
        const std::int16_t prima = motore_->LeggiStato();
        // The engine receives every key, including those of the card's own buttons; the chain
        // below then acts on the ones that belong to the card.
        motore_->EseguiComando(chiave);
        if (!io || !motore_ || !Caricata())
            return;  // "Chiudi", or a close during the command, unloaded the card
        const std::int16_t dopo = motore_->LeggiStato();
        if ((prima == 2 && dopo == 1) || uguale(chiave, QStringLiteral("Dettaglio")))
            GestDettaglio();
        else if (uguale(chiave, QStringLiteral("AltriDati")))
            GestAltriDati(false);
        else if (uguale(chiave, QStringLiteral("DettPagam")))
            GestDettPag();
        else if (uguale(chiave, QStringLiteral("DettIva")))
            GestDettIva();
        else if (uguale(chiave, QStringLiteral("Contabil")))
            Contabil();
        else if (uguale(chiave, QStringLiteral("DeContab")))
            RipriCont();
        else if (uguale(chiave, QStringLiteral("DeStampa")))
            RipriStampa();
        else if (uguale(chiave, QStringLiteral("Stampa")))
            StampaFat();
        else
            FunVarie::Clessidra(false);
    });
    // Every command ends with the focus replay, so that the field exits it suspended resume.
    if (io && !mbInChiusura)
        timTirsel->setEnabled(true);
    return {};
}

void frmFEPassTest::timTirsel_Timer()
{
    Intercetta([&] {
        timTirsel->setEnabled(false);
        // The box is entered again only if it is still the active one on the active form. If the
        // command moved the focus or opened another window, the new place has had its own entry
        // and is left alone.
        if (miIndCtrlAttivo >= 0) {
            Control* attivo = ActiveControl();
            if (attivo && uguale(attivo->Name(), msCtrlAttivo) && uguale(msCtrlAttivo, QStringLiteral("txt"))
                && Screen::ActiveForm() == this && attivo->Index() == miIndCtrlAttivo)
                txt_GotFocus(miIndCtrlAttivo);
        }
    });
    // Cleared on every tick, even when no box was entered again. Until miIndCtrlAttivo is back at
    // -1, txt_LostFocus ignores every exit, so the checks would stay off for good.
    msCtrlAttivo.clear();
    miIndCtrlAttivo = -1;
}

void frmFEPassTest::ComAnno_Click(int Index)
{
    Intercetta([&] {
        // The jump stays within a year, so it needs one: with the box empty or its value refused,
        // the focus goes there and no command runs.
        if (ug().EVuoto(txt(20), 8) || controlli_.Rifiutata(txt(20))) {
            if (txt(20).PuoRicevereFuoco())
                txt(20).SetFocus();
            return;
        }
        // A guarded copy of the pointer, because the command may unload the card and take the
        // engine with it.
        QPointer<motori::MotoreScheda> m = motore_;
        // The year is held fixed only while this one jump runs, so that "Inizio" and "Fine" reach
        // the first and last invoice of the year. Both the normal path and the exception path put
        // 0 back; otherwise later moves would stay confined to that year.
        m->LeggiCampi(QStringLiteral("XmlAnno")).oiKeyFisso = 2;
        try {
            ButtonComando(Index == 0 ? QStringLiteral("Inizio") : QStringLiteral("Fine"));
        } catch (...) {
            if (m)
                m->LeggiCampi(QStringLiteral("XmlAnno")).oiKeyFisso = 0;
            throw;
        }
        // The jump has changed box 40 without the user typing, so the text now in it is recorded
        // as its entry value.
        controlli_.ImpostaEntrata(40, txt(40).Text());
        if (m)
            m->LeggiCampi(QStringLiteral("XmlAnno")).oiKeyFisso = 0;
    });
}

void frmFEPassTest::ComHlp_Click(int Index)
{
    // The button has the index of the box it serves, so Index can be passed on as it is. F2 is the
    // first of the keys that txt_KeyUp answers.
    Intercetta([&] { FunVarie::VaiACampo(*this, Index, vbKeyF2, 0); });
}

void frmFEPassTest::ComAltreRit_Click()
{
    Intercetta([&] { GestAltriDati(true); });
}

void frmFEPassTest::dbgdett_DblClick()
{
    Intercetta([&] {
        // The position is stored before the command, so the editor can open on the row that was
        // double-clicked. On an empty grid or outside the rows, the earlier position is left as it
        // was.
        if (db::RecordsetModel* rs = DatDett->Recordset(); rs && !rs->Bof() && !rs->Eof())
            editori_.ImpostaPosizioneRighe(rs->AbsolutePosition());
        ButtonComando(QStringLiteral("Dettaglio"));
    });
}

void frmFEPassTest::dbgPagam_DblClick()
{
    Intercetta([&] {
        if (db::RecordsetModel* rs = DatPag->Recordset(); rs && !rs->Bof() && !rs->Eof())
            editori_.ImpostaPosizionePagamenti(rs->AbsolutePosition());
        ButtonComando(QStringLiteral("DettPagam"));
    });
}

void frmFEPassTest::Form_KeyDown(int& KeyCode, int Shift)
{
    Intercetta([&] {
        Control* dati = motore_ ? motore_->LeggiContenitoreDati() : nullptr;
        // Alt+1 to Alt+6 select the pages while the data area is enabled. Tabs count from 1, so
        // '3' - '0' gives Tabs(3), which TasPagine_Click turns into page 2. The key is then zeroed
        // so that nothing further acts on it.
        if (Shift == vbAltMask && dati && dati->Enabled() && KeyCode >= '1' && KeyCode <= '6') {
            TasPagine->Tabs(KeyCode - '0').setSelected(true);
            KeyCode = 0;
        }
        // A positive answer means the key has been dealt with, so the card's shortcuts are not
        // tried.
        if (GestioneForm::GestisciTasti(KeyCode, Shift, *this) > 0)
            return;
        QString comando;
        // The letters only choose a command name; it is handed to TastiNavigazione below instead
        // of being run here. A key with no entry leaves the name empty.
        if (Shift == vbAltMask) {
            switch (KeyCode) {
            case 'E': comando = QStringLiteral("Dettaglio"); break;
            case 'G': comando = QStringLiteral("DettPagam"); break;
            case 'J': comando = QStringLiteral("DettIva"); break;
            case 'O': comando = QStringLiteral("AltriDati"); break;
            case 'T': comando = QStringLiteral("Stampa"); break;
            case 'N': comando = QStringLiteral("DeStampa"); break;
            case 'K': comando = QStringLiteral("Contabil"); break;
            case 'B': comando = QStringLiteral("DeContab"); break;
            default: break;
            }
        } else if (Shift == 0 && KeyCode == vbKeyF10) {
            // F10 alone does the same as Alt+E.
            comando = QStringLiteral("Dettaglio");
            KeyCode = 0;
        }
        QString primo;
        GestioneForm::TastiNavigazione(KeyCode, Shift, *this, {.scheda = true}, primo, comando);
    });
}

void frmFEPassTest::Form_KeyPress(int& KeyAscii)
{
    KeyAscii = GestioneForm::FiltraTasto(KeyAscii);
}

// ---- pages

void frmFEPassTest::TasPagine_Click()
{
    Intercetta([&] {
        const SchedaPagina* scelta = nullptr;
        const int p = TasPagine->SelectedItem() ? TasPagine->SelectedItem()->Index() - 1 : -1;
        // Choosing the current page again does nothing. Neither does a tab beyond the sixth, for
        // which Schede is not consulted.
        if (p < 0 || p > 5 || p == miPagCorr)
            return;
        scelta = &Schede[p];
        // The current page is updated first. The form then takes the focus before SistemaPagina
        // disables the page being left, which may still hold the active box.
        miPagCorr = p;
        SetFocus();
        SistemaPagina(p);
        visDecodPagina(p);
        ug().DaiFuoco(txt(scelta->primoCampo), true);
    });
}

// The page being left, still shown: a box refused by its check on it (a date that does not exist,
// typed on the Albo page) is told, named, over its page, which stays with what was typed.
void frmFEPassTest::TasPagine_BeforeClick(bool& Cancel)
{
    Intercetta([&] {
        // The check is skipped when the program itself changes page to show a refused box; it
        // would otherwise stop the very move that leads the user to the error.
        if (paginaSenzaControllo_ || miPagCorr < 0 || miPagCorr > 5)
            return;
        const auto mostra = [](const QString& testo) {
            frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600,
                              std::nullopt, 1);
        };
        const auto rifiuto = [this](TextBox& c) { return controlli_.Rifiuto(c); };
        // Lascia answers whether the page may be left, while Cancel means the opposite, hence the
        // negation.
        Cancel = !PagineSchede::Lascia(*this, PicPagine(miPagCorr), rifiuto, mostra);
    });
}

void frmFEPassTest::mostraPaginaDi(const Control& casella)
{
    // Climbs from the box through its containers, since a box may sit in a frame inside the page.
    // A box of the header belongs to no page, so the loop ends without changing tab.
    for (const Control* sopra = casella.Container(); sopra; sopra = sopra->Container())
        for (int p = 0; p <= 5; ++p)
            if (sopra == &PicPagine(p)) {
                if (p != miPagCorr) {
                    // The flag lasts only for the tab change and regains its old value on leaving
                    // the block, even after an exception.
                    const QScopedValueRollback<bool> senzaControllo(paginaSenzaControllo_, true);
                    TasPagine->Tabs(p + 1).setSelected(true);
                }
                return;
            }
}

void frmFEPassTest::SistemaPagina(int piCorrente)
{
    // The other pages are not hidden, only covered by the current one, so they are disabled to
    // keep the Tab key and shortcuts from reaching boxes behind it.
    for (int p = 0; p <= 5; ++p)
        if (p != piCorrente)
            PicPagine(p).setEnabled(false);
    // The client area from the strip's own rectangle and its tab row, which the toolkit knows
    // before the form is first laid out.
    PictureBox& pagina = PicPagine(piCorrente);
    const auto& primaScheda = TasPagine->Tabs(1);
    // Height of the tab row, at least 300. With the strip at 720 and its first tab at 735, 330
    // high, it is 735 - 720 + 330 = 345, so the page starts at 720 + 345 + 30 = 1095. In a strip
    // 3000 high the page gets 3000 - 345 - 60 = 2595, never less than 0.
    const int schede = std::max(primaScheda.Top() - TasPagine->Top() + primaScheda.Height(), 300);
    pagina.Move(TasPagine->Left() + 30, TasPagine->Top() + schede + 30, TasPagine->Width() - 60,
                std::max(TasPagine->Height() - schede - 60, 0));
    pagina.ZOrder(0);
    pagina.setEnabled(true);
    const auto& scheda = TasPagine->Tabs(piCorrente + 1);
    // The marker is 50 high and starts 25 above the tab's lower edge, so it straddles the line
    // between tab and page. It is raised after the page, which would otherwise cover its lower
    // half.
    PicEvid(0).Move(scheda.Left(), scheda.Top() + scheda.Height() - 25, scheda.Width(), 50);
    PicEvid(0).ZOrder(0);
}

void frmFEPassTest::visDecodPagina(int piPag)
{
    // Each page is decoded once per record, when first shown. dopoMostra and dopoSvuota clear the
    // flags; without that, a page already seen would keep the descriptions of the previous
    // invoice.
    if (piPag < 0 || piPag > 6 || mvPagDecod[std::size_t(piPag)])
        return;
    mvPagDecod[std::size_t(piPag)] = true;
    // Only these two pages have descriptions to look up; for the others the flag is set and
    // nothing else happens.
    if (piPag == 0 || piPag == 3)
        visDecodPagPri(piPag);
}

// ---- fields

std::int16_t frmFEPassTest::statoMotore() const
{
    // 0 stands for no engine. It matches none of the states tested in this class, so the buttons
    // that depend on a state stay off.
    return motore_ ? motore_->LeggiStato() : std::int16_t(0);
}

void frmFEPassTest::messaggio(const vb::Variant& testo)
{
    staMessaggi->Panels(QStringLiteral("Messaggio")).setText(testo.toString());
}

void frmFEPassTest::txt_GotFocus(int Index)
{
    Intercetta([&] {
        TextBox& campo = txt(Index);
        staMessaggi->Panels(QStringLiteral("DescrCampo")).setText(campo.ToolTipText());
        // The entry is recorded, and the text copied to the tag, before the lines below may
        // rewrite the box in its editing form. Done later, both would hold the rewritten text
        // instead of what was there on arrival.
        controlli_.Entrata(Index);
        campo.setTag(campo.Text());
        // These two boxes hold account codes and are put in editing form here. They bypass the
        // engine's entry, so their background is set by hand too.
        if (Index == 120 || Index == 1370) {
            campo.setText(ug().CodiceInModifica(campo, QStringLiteral("Conto")));
            campo.setBackColor(impostazioni().ColoreSfondo);
        } else {
            try {
                motore_->CampoGotFocus(motore_->NomeCampo(campo));
            } catch (const vb::ErroreVb&) {
                // 35601: a display box the engine does not know; the card prepares it itself.
                ug().PreparaCampoData(campo, 10, {}, {}, 0x80000005L);
            }
        }
        // Comes after the text has been rewritten, so that the selection covers the final text.
        FunVarie::SelezionaTesto();
        GestioneForm::ColoreFuoco(campo, true);
    });
}

void frmFEPassTest::txt_Change(int)
{
    if (motore_)
        motore_->CampoModificato();
}

void frmFEPassTest::txt_KeyUp(int Index, int& KeyCode, int Shift)
{
    Intercetta([&] {
        // Only F2 to F5 without Shift, Ctrl or Alt start a lookup, and only in a box that has a
        // code type.
        if (Shift != 0 || KeyCode < vbKeyF2 || KeyCode > vbKeyF2 + 3)
            return;
        const QString tipo = ControlliCaselle::TipoCodice(Index);
        if (tipo.isEmpty())
            return;
        const bool opzione = Index == 120;
        help::OpzioneAiuto selettore;
        // Just these two boxes narrow the lookup; for the others the option stays unset.
        if (Index == 120)
            selettore = QStringLiteral("2");
        else if (Index == 1370)
            selettore = QStringLiteral("g0");
        int scelto = 0;
        RicercheAiuto::PreparaAiuto(tipo, txt(Index), Lab(Index), KeyCode, selettore, scelto, QString(), opzione ? -1 : 0,
                                    QString());
    });
}

void frmFEPassTest::txt_LostFocus(int Index)
{
    // A command is running and has already made this exit by hand; a second one would repeat the
    // check, perhaps over the command's own message.
    if (miIndCtrlAttivo >= 0)
        return;
    Intercetta([&] {
        GestioneForm::ColorePerdiFuoco(txt(Index), false);
        // Box 1295 is a many-line view of hidden box 1290, so leaving it writes the text back
        // instead of running a check.
        if (Index == 1295)
            valori_.ScriviCausale();
        else
            controlli_.Lasciata(Index);
    });
}

bool frmFEPassTest::InVar()
{
    // Any state other than 1 counts as being edited, even if nothing was typed. In state 1 the
    // engine is asked, and a non-empty answer means there are changes.
    if (statoMotore() != 1)
        return true;
    return !motore_->VarDati(-1).toString().isEmpty();
}

// ---- engine hooks

// A box in the error colour: its refusal shown, the focus on it; true when the save is refused.
bool frmFEPassTest::campoErratoRifiutato()
{
    // Guarded, because the message below lets events run and the box may be gone when it returns.
    // Only the first refused box is reported; the others come up at the next attempts.
    QPointer<TextBox> casella = controlli_.Prima(*this);
    if (!casella)
        return false;
    // Named, over its own page.
    mostraPaginaDi(*casella);
    frmMsgCom::msgCom(controlli_.Rifiuto(*casella), QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80,
                      false, 600, std::nullopt, 1);
    if (casella) {
        try {
            casella->SetFocus();
        } catch (const vb::ErroreVb&) {
            // 5: a box that cannot take the focus now; the save is refused all the same.
        }
    }
    return true;
}

bool frmFEPassTest::PrimaDellaTransazione(std::int16_t piOper)
{
    // Stays false unless the lambda gets as far as assigning it, so an operation whose preparation
    // fails is not started.
    bool avanti = false;
    Intercetta([&] {
        if (piOper == 4)
            avanti = !campoErratoRifiutato() && diritto_.Prendi();
        else if (piOper == 16)
            avanti = cancellazione_.Prepara(txt(10).Text(), txt(20).Text(), uguale(txt(80).Text(), QStringLiteral("S")));
        else
            avanti = true;
    });
    return avanti;
}

vb::Variant frmFEPassTest::PersPagPri(std::int16_t piOper, vb::Variant& pvRit, vb::Variant&)
{
    // 0 lets the engine go on. To stop it, the branches below set both the result and pvRit to 1.
    vb::Variant esito = intero(0);
    Intercetta([&] {
        switch (piOper) {
        case 4:
            // Checked before the level opens (PrimaDellaTransazione): found again only if changed since.
            if (campoErratoRifiutato()) {
                pvRit = intero(1);
                esito = intero(1);
            }
            break;
        case 10: {
            motori::MotoreScheda& m = *motore_;
            // The format follows the value of this record. "dd/mm/yyyy" has 10 characters, so a
            // longer text carries a time and gets the full format, while a date alone or an empty
            // value gets the short one. It is set again for each record, since the previous one
            // may have differed.
            for (const QString& colonna : {QStringLiteral("DataRicSdi"), QStringLiteral("DGD_DT_DataOraRitiro"),
                                          QStringLiteral("DGD_DT_DataOraConsegna")}) {
                const vb::Variant valore = m.LeggiGestoreRecordset().LeggiCampo(m.LeggiChiaveRecordset(), colonna);
                m.LeggiCampi(colonna).osFormato = valore.toString().trimmed().size() > 10
                                                      ? QStringLiteral("dd/mm/yyyy hh:mm:ss")
                                                      : QStringLiteral("dd/mm/yyyy");
            }
            break;
        }
        case 16:
            // Inside the engine's level: the invoice's child rows, with the header or not at all.
            if (!cancellazione_.CancellaRighe()) {
                pvRit = intero(1);
                esito = intero(1);
            }
            break;
        default:
            break;
        }
    });
    return esito;
}

void frmFEPassTest::DopoLaTransazione(std::int16_t piOper)
{
    // Counterpart of PrimaDellaTransazione: what was taken for a save (4) or a deletion (16) is
    // given back here. An operation added there with something to hold needs its release here.
    if (piOper == 4)
        diritto_.Rilascia();
    else if (piOper == 16)
        cancellazione_.Rilascia();
}

vb::Variant frmFEPassTest::PersPagDop(std::int16_t piOper, vb::Variant& pvRit, vb::Variant& pvArray)
{
    Intercetta([&] {
        switch (piOper) {
        case 1: {
            // The new state arrives as the first element of the array. If the array is missing or
            // empty, 0 is used and the buttons that need a record go off.
            const vb::Variant stato = pvArray.IsArray() && !pvArray.toArray().isEmpty() ? pvArray.toArray().constFirst()
                                                                                      : vb::Variant(intero(0));
            abilitaPulsanti(std::int16_t(stato.toLong()));
            // Hidden again at each change of state, not just once at load.
            tolTirsel->Buttons(QStringLiteral("Duplica")).setVisible(false);
            const bool griglie = statoMotore() == 1;
            dbgDett->setEnabled(griglie);
            dbgPagam->setEnabled(griglie);
            break;
        }
        case 5:
            dopoMostra();
            // The same record read again leaves the state at 1 and no state hook runs: the
            // commands follow the flags just read (posted, printed).
            abilitaPulsanti(statoMotore());
            break;
        case 8:
            dopoSvuota();
            break;
        case 16:
            // The deletion counts as done only when pvRit is present and equal to 0; an empty or
            // null result is passed on as a failure.
            cancellazione_.Concludi(!pvRit.IsEmpty() && !pvRit.IsNull() && pvRit.toLong() == 0);
            break;
        default:
            break;
        }
    });
    return intero(0);
}

void frmFEPassTest::abilitaPulsanti(std::int16_t stato)
{
    // The flags are read from the hidden boxes, so this must run after the record has filled them.
    // On a writable card in state 1, an invoice posted but not printed has "DeContab" and "Stampa"
    // on, "Contabil" and "DeStampa" off.
    const bool mostrato = stato == 1 || stato == 7;
    const bool nuovo = stato == 2;
    const bool stampato = uguale(txt(70).Text(), QStringLiteral("S"));
    const bool contabilizzato = uguale(txt(80).Text(), QStringLiteral("S"));
    // A read-only card never writes the invoice or the journal.
    const bool scrive = diritto_.Livello() != 0;
    auto abilita = [&](const char* chiave, bool si) { tolTirsel->Buttons(QString::fromLatin1(chiave)).setEnabled(si); };
    // The only one of these commands available on a new card (2); the others need a record on
    // view.
    abilita("Dettaglio", mostrato || nuovo);
    for (const char* chiave : {"DettPagam", "DettIva", "AltriDati", "Stampa"})
        abilita(chiave, mostrato);
    abilita("DeStampa", mostrato && stampato && scrive);
    abilita("Contabil", mostrato && !contabilizzato && scrive);
    abilita("DeContab", mostrato && contabilizzato && scrive);
}

// A record is on view: decodings, markers, displays and both grids.
void frmFEPassTest::dopoMostra()
{
    // Cleared before visDecodPagina is called below, which would otherwise take the current page
    // as already decoded.
    mvPagDecod.fill(false);
    // The refusals belonged to the values of the previous record, so they go before the new ones
    // are displayed.
    controlli_.Azzera();
    messaggio(QString());  // the status bar's refusal went with it
    MostraFornitore(false);
    MostraCausale(false);
    MostraBanca(false);
    MostraCassaPrev(false);
    MostraMoneta(false);
    AggNonText();
    // Only the page in front is decoded now; the others wait until they are chosen.
    visDecodPagina(miPagCorr);
    // The grids are filled only for a record on view, the same state in which the engine hook
    // enables them.
    if (statoMotore() == 1) {
        MostraDett();
        MostraPag();
    }
}

// The fields were cleared: labels, displays and grids emptied.
void frmFEPassTest::dopoSvuota()
{
    mvPagDecod.fill(false);
    for (int i : {30, 35, 1220, 1230, 1360, 1370, 120})
        Lab(i).setCaption(QString());
    Lab(70).setVisible(false);
    Lab(80).setVisible(false);
    // This box and the date and time boxes below are displays, not bound fields: the engine clears
    // its own boxes, these have to be emptied here.
    txt(1295).setText(QString());
    controlli_.Azzera();
    messaggio(QString());  // the status bar's refusal went with it
    // The date and time boxes of each stored date-time, at +2 and +4: 60 gives 62 and 64, 1670
    // gives 1672 and 1674, 1690 gives 1692 and 1694. A date-time added to DateOre needs its pair
    // here too.
    for (int i : {62, 64, 1672, 1674, 1692, 1694})
        txt(i).setText(QString());
    AggNonText();
    griglie_.Svuota();
}
