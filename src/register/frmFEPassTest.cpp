#include "register/frmFEPassTest.h"

#include "common/BloccoFattura.h"
#include "common/CodiciConto.h"
#include "common/ConnessioneDitta.h"
#include "common/DecodificaCampi.h"
#include "common/EsercizioContabile.h"
#include "common/FormAttivataDaAltri.h"
#include "common/FunVarie.h"
#include "common/GestioneForm.h"
#include "common/Intercetta.h"
#include "common/PagineSchede.h"
#include "common/RicercheAiuto.h"
#include "common/SeparatoreCausale.h"
#include "common/Transazioni.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/engines/ImmaginiMotori.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/engines/Messaggi.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/TestiValori.h"
#include "register/AvvisiContabilizzata.h"
#include "register/CampiTestata.h"
#include "register/EntrateRegistro.h"
#include "register/ImpaginazioneScheda.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

#include <QScopeGuard>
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
const QString MarcaErrore = QStringLiteral("~\u00E7\u00A7@*+");  // entry value of a box in error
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

// A flag column (posted, printed) set: "S" in any case.
bool contrassegnata(const vb::Variant& v)
{
    return !v.IsNull() && !v.IsEmpty() && uguale(v.toString().trimmed(), QStringLiteral("S"));
}

// A command that would save first, on a read-only card holding changes.
const QString ModificheNonSalvabili =
    QStringLiteral("La maschera è in sola lettura: le modifiche sullo schermo non si possono salvare.\r\n"
                   "«Annulla» mostra di nuovo la fattura com'è salvata, poi si può ripetere il comando.");

// The hidden stored date-times and their date and time boxes (+2, +4).
constexpr int DateOre[] = {60, 1670, 1690};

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
    motore_->Porta().ImpostaControlloScrittura([this] { return controlloScrittura(); },
                                                [this] { abilitaPulsanti(statoMotore()); });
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
    PicEvid.Crea(0, {0, 0, 100, 50, QString(), -1, PicDett});
    PicEvid(0).setBorderStyle(0);
    PicEvid(0).setBackColor(Rosso);
    PicEvid(0).setVisible(false);

    dbgDett = Aggiungi<DataGrid>(QStringLiteral("dbgDett"), {60, TopGriglie, 7000, AltezzaGriglie, QString(), -1, PicDett});
    DatDett = Aggiungi<DataControl>(QStringLiteral("DatDett"), {60, TopGriglie, 1500, 300, QString(), -1, PicDett});
    dbgPagam = Aggiungi<DataGrid>(QStringLiteral("dbgPagam"),
                                  {7120, TopGriglie, LarghezzaDati - 7240, AltezzaGriglie, QString(), -1, PicDett});
    DatPag = Aggiungi<DataControl>(QStringLiteral("DatPag"), {7120, TopGriglie, 1500, 300, QString(), -1, PicDett});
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
    txt.Crea(1290, {0, 0, 600, 285, QString(), -1, &PicPagine(3)});
    txt.Crea(1670, {0, 0, 600, 285, QString(), -1, &PicPagine(5)});
    txt.Crea(1690, {0, 0, 600, 285, QString(), -1, &PicPagine(5)});
    for (const Elemento& e : Impagina()) {
        Control* pagina = &PicPagine(e.pagina);
        Control* contenitore = pagina;
        if (e.gruppo) {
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
    for (int i : DateOre)
        txt(i).setMaxLength(19);
    txt(1295).setMultiLine(true);
    txt(1295).setScrollBars(vbVertical);
    ComAltreRit->setVisible(false);
}

void frmFEPassTest::creaRiga(const ImpaginazioneScheda::Riga& r, Control* contenitore)
{
    const int primo = r.caselle.constFirst().indice;
    lblCampo.Crea(primo, {r.left, r.top + 30, r.larghezzaDidascalia - 60, 255, r.didascalia, -1, contenitore});
    for (const ImpaginazioneScheda::Casella& c : r.caselle)
        txt.Crea(c.indice, {c.left, r.top, c.width, r.height, QString(), -1, contenitore})->setToolTipText(r.suggerimento);
    if (!r.aiuto)
        return;
    ComHlp.Crea(primo, {r.aiutoLeft, r.top, 285, r.height, QStringLiteral(".."), -1, contenitore})->setTabStop(false);
    Label* descrizione = Lab.Crea(primo, {r.labLeft, r.labTop, r.labWidth, r.height, QString(), -1, contenitore});
    descrizione->setBorderStyle(1);
    descrizione->setForeColor(ColoreDescrizione);
}

void frmFEPassTest::PassaA()
{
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
        oiLoadOk = -1;
        GestioneForm::PreparaForm(*this, {.motori = {.scheda = true}, .controlloSolaLettura = true, .adattaRisoluzione = true});
        miChiudiMotore = 0;
        miIndCtrlAttivo = -1;
        mlPosDett = -1;
        mlPosPag = -1;
        oiInDett = -1;
        mbInChiusura = false;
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
        definisciStati();
        // The date and time parts and the causale's lines write their hidden boxes when left.
        for (int i : DateOre) {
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
        m.Inizializza(*this, ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), lista);
        m.ImpostaToolbar(impostazioni().gsTipoImmagini, *tolTirsel, *ImagePiccole, *ImagePiccole);
        SistemaPagina(0);
        GestioneForm::CompletaForm(*this, {.motori = {.scheda = true}, .adattaRisoluzione = true});
        immaginiProprie();
        for (const QString& chiave : PulsantiNascosti())
            tolTirsel->Buttons(chiave).setVisible(false);
        m.ImpostaModalitaC(0);
        oiLoadOk = 1;
    } catch (const vb::ErroreVb& e) {
        fallimentoCaricamento(e);
    } catch (const std::exception& e) {
        fallimentoCaricamento(vb::ErroreDaEccezione(e));
    }
}

void frmFEPassTest::fallimentoCaricamento(const vb::ErroreVb& errore)
{
    DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, msTitolo + CrLf, QString(), &errore);
    impostazioni().gbInChiusura = true;
    oiLoadOk = -1;
}

// One DefinisciCampo per row of the binding table, in its order.
void frmFEPassTest::definisciCampi(const vb::Variant& annoPredefinito)
{
    const vb::Variant assente;
    for (const CampiTestata::Campo& c : CampiTestata::Tabella()) {
        const vb::Variant v1 = c.descrizione.isEmpty() ? assente : vb::Variant(c.descrizione);
        const vb::Variant v2 = c.chiave ? intero(1) : assente;
        const vb::Variant v7 = c.annoDelCaricamento ? annoPredefinito : assente;
        const vb::Variant v8 = c.dimensione != 0 ? vb::Variant(c.dimensione) : assente;
        const vb::Variant v9 = c.progressivo ? intero(1) : assente;
        const vb::Variant v10 = c.formato.isEmpty() ? assente : vb::Variant(c.formato);
        motore_->DefinisciCampo(c.colonna, txt(c.casella), v1, v2, assente, assente, assente, assente, v7, v8, v9, v10,
                                assente, 0, QStringLiteral("="));
    }
}

// The flags that decide what may still be done with the invoice: a save is never made unseen over
// their change. The posted mark fixes the columns a posting reads (the posting declares them), so
// the program's own posting is taken under any other typing; without that list it fixes them all.
// A print shows the invoice whole. On an invoice already posted the header stays editable: a save
// that changes what the posting carried into the journal says that the registration keeps the old
// value.
void frmFEPassTest::definisciStati()
{
    QStringList lette;
    if (const auto& colonne = EntrateRegistro::Programma().ColonneContabilizzate)
        for (const ContFatPas::ColonnaContabilizzata& c : colonne())
            lette << c.colonna;
    const auto testo = [](const QString& colonna) {
        return [colonna](const vb::Variant&, const vb::Variant& ora) {
            return AvvisiContabilizzata::CambiatoNelFrattempo(colonna, contrassegnata(ora));
        };
    };
    const auto nome = [this](const QString& colonna) { return nomeDelCampo(colonna); };
    motore_->DefinisciColonnaStato(QStringLiteral("Contabilizzato"), lette, testo(QStringLiteral("Contabilizzato")),
                                   [nome](const vb::Variant& letto, const QStringList& cambiate) {
                                       return contrassegnata(letto) ? AvvisiContabilizzata::RegistrazioneInvariata(cambiate, nome)
                                                                    : QString();
                                   });
    motore_->DefinisciColonnaStato(QStringLiteral("Stampato"), {}, testo(QStringLiteral("Stampato")));
}

QString frmFEPassTest::RigheInvariate(const QString& tabella, const QList<std::pair<QString, QString>>& campi)
{
    const QString testo = AvvisiContabilizzata::RigheInvariate(tabella, campi);
    if (testo.isEmpty())
        return {};
    // As stored now: the invoice may have been posted, or its posting undone, since the card read it.
    bool contabilizzata = false;
    const QString sql = QStringLiteral("Select Contabilizzato from FatXmlTest Where XmlAnno = ")
                        + ug().FormattaSql(txt(20), 2) + QStringLiteral(" And XmlNumRif = ")
                        + ug().FormattaSql(txt(10), 3);
    db::AccessoDati accesso;
    const QString h = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), sql,
                                            false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{accesso, h};
    if (!accesso.NessunRecord(h))
        contabilizzata = contrassegnata(accesso.ValoreCampo(h, QStringLiteral("Contabilizzato")));
    return contabilizzata ? testo : QString();
}

// A field as the card names it to the user: its description, else the tooltip of the box it is
// typed in (a hidden box is typed through the one that shows it).
QString frmFEPassTest::nomeDelCampo(const QString& colonna)
{
    for (const CampiTestata::Campo& c : CampiTestata::Tabella()) {
        if (c.colonna.compare(colonna, Qt::CaseInsensitive) != 0
            && !c.colonna.split(u'|').contains(colonna, Qt::CaseInsensitive))
            continue;
        if (!c.descrizione.isEmpty())
            return c.descrizione;
        const int casella = c.casella == 60 ? 62 : c.casella == 1290 ? 1295 : c.casella;
        return txt(casella).ToolTipText();
    }
    return colonna;
}

// The pictures of the card's own buttons follow the engine's.
void frmFEPassTest::immaginiProprie()
{
    for (const PulsanteProprio& p : PulsantiPropri) {
        const QString chiave = QString::fromLatin1(p.chiave);
        ImagePiccole->Add(motori::ImmaginiMotori::Immagine(chiave), chiave);
        tolTirsel->Buttons(chiave).setImage(p.immagine);
    }
}

void frmFEPassTest::Form_QueryUnload(int& Cancel, int)
{
    // A posting ends by itself; closing under it (its question waiting) would lose its report.
    if (mbInContabilizzazione)
        Cancel = 1;
}

void frmFEPassTest::Form_Unload(int& Cancel)
{
    try {
        if (oiLoadOk == 1) {
            if (miChiudiMotore == 0) {
                Control* attivo = ActiveControl();
                msCtrlAttivo = attivo ? attivo->Name() : QString();
                if (attivo && uguale(msCtrlAttivo, QStringLiteral("txt")))
                    txt_LostFocus(attivo->Index());
                else
                    miIndCtrlAttivo = -1;
            }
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
            Control* attivo = ActiveControl();
            if (attivo && uguale(msCtrlAttivo, QStringLiteral("txt")) && uguale(attivo->Name(), QStringLiteral("txt")))
                txt_GotFocus(attivo->Index());
        }
    } catch (const std::exception& e) {
        MostraEccezione(e);
    }
    miChiudiMotore = 0;
}

// ---- commands and keys

void frmFEPassTest::tolTirsel_ButtonClick(PulsanteToolbar& Button)
{
    ButtonComando(Button.Key());
}

QString frmFEPassTest::ButtonComando(const QString& chiave, const QString&)
{
    QPointer<frmFEPassTest> io(this);
    Intercetta([&] {
        Control* attivo = ActiveControl();
        msCtrlAttivo = attivo ? attivo->Name() : QString();
        if (attivo && uguale(msCtrlAttivo, QStringLiteral("txt"))) {
            txt_LostFocus(attivo->Index());
            miIndCtrlAttivo = attivo->Index();
        } else {
            miIndCtrlAttivo = -1;
        }
        if (!motore_ || !Caricata())
            return;  // no command of a card already unloaded (its handler may still be running)
        const std::int16_t prima = motore_->LeggiStato();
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
        if (miIndCtrlAttivo >= 0) {
            Control* attivo = ActiveControl();
            if (attivo && uguale(attivo->Name(), msCtrlAttivo) && uguale(msCtrlAttivo, QStringLiteral("txt"))
                && Screen::ActiveForm() == this && attivo->Index() == miIndCtrlAttivo)
                txt_GotFocus(miIndCtrlAttivo);
        }
    });
    msCtrlAttivo.clear();
    miIndCtrlAttivo = -1;
}

void frmFEPassTest::ComAnno_Click(int Index)
{
    Intercetta([&] {
        if (ug().EVuoto(txt(20), 8) || inErrore(txt(20))) {
            if (txt(20).PuoRicevereFuoco())
                txt(20).SetFocus();
            return;
        }
        QPointer<motori::MotoreScheda> m = motore_;
        m->LeggiCampi(QStringLiteral("XmlAnno")).oiKeyFisso = 2;
        try {
            ButtonComando(Index == 0 ? QStringLiteral("Inizio") : QStringLiteral("Fine"));
        } catch (...) {
            if (m)
                m->LeggiCampi(QStringLiteral("XmlAnno")).oiKeyFisso = 0;
            throw;
        }
        msValEntrata[40] = txt(40).Text();
        if (m)
            m->LeggiCampi(QStringLiteral("XmlAnno")).oiKeyFisso = 0;
    });
}

void frmFEPassTest::ComHlp_Click(int Index)
{
    Intercetta([&] { FunVarie::VaiACampo(*this, Index, vbKeyF2, 0); });
}

void frmFEPassTest::ComAltreRit_Click()
{
    Intercetta([&] { GestAltriDati(true); });
}

void frmFEPassTest::dbgdett_DblClick()
{
    Intercetta([&] {
        if (db::RecordsetModel* rs = DatDett->Recordset(); rs && !rs->Bof() && !rs->Eof())
            mlPosDett = rs->AbsolutePosition();
        ButtonComando(QStringLiteral("Dettaglio"));
    });
}

void frmFEPassTest::dbgPagam_DblClick()
{
    Intercetta([&] {
        if (db::RecordsetModel* rs = DatPag->Recordset(); rs && !rs->Bof() && !rs->Eof())
            mlPosPag = rs->AbsolutePosition();
        ButtonComando(QStringLiteral("DettPagam"));
    });
}

void frmFEPassTest::Form_KeyDown(int& KeyCode, int Shift)
{
    Intercetta([&] {
        Control* dati = motore_ ? motore_->LeggiContenitoreDati() : nullptr;
        if (Shift == vbAltMask && dati && dati->Enabled() && KeyCode >= '1' && KeyCode <= '6') {
            TasPagine->Tabs(KeyCode - '0').setSelected(true);
            KeyCode = 0;
        }
        if (GestioneForm::GestisciTasti(KeyCode, Shift, *this) > 0)
            return;
        QString comando;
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
        if (p < 0 || p > 5 || p == miPagCorr)
            return;
        scelta = &Schede[p];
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
        if (paginaSenzaControllo_ || miPagCorr < 0 || miPagCorr > 5)
            return;
        const auto mostra = [](const QString& testo) {
            frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600,
                              std::nullopt, 1);
        };
        Cancel = !PagineSchede::Lascia(*this, PicPagine(miPagCorr), [this](TextBox& c) { return rifiuto(c); }, mostra);
    });
}

QString frmFEPassTest::rifiuto(TextBox& casella) const
{
    if (!inErrore(casella))
        return {};
    QString nome = casella.ToolTipText().trimmed();
    if (nome.isEmpty() && casella.Name() == txt.Name() && lblCampo.Esiste(casella.Index()))
        nome = FunVarie::NomeDaEtichetta(lblCampo(casella.Index()).Caption());
    QString motivo;
    try {
        if (motore_)
            motore_->LeggiCampi(motore_->NomeCampo(casella)).Leggi(casella.Text(), &motivo);
    } catch (const vb::ErroreVb&) {
        // 35601: a box the card checks itself; why is what its check said.
    }
    if (motivo.isEmpty())
        motivo = rifiuti_.Motivo(casella);
    if (motivo.isEmpty() && casella.Name() == txt.Name())
        if (const QString tipo = tipoCodice(casella.Index()); !tipo.isEmpty())
            motivo = DecodificaCampi::MotivoCodiceRifiutato(tipo, Lab(casella.Index()));
    return motivo.isEmpty() ? vb::testi::ValoreNonValido(nome) : vb::testi::ValoreNonValido(nome, motivo);
}

// The kind of code a decoded box holds, "" for any other box.
QString frmFEPassTest::tipoCodice(int indice)
{
    switch (indice) {
    case 120:
    case 1370: return QStringLiteral("Conto");
    case 1220: return QStringLiteral("Moneta");
    case 1230: return QStringLiteral("Causale");
    case 1360: return QStringLiteral("Banca");
    default: return {};
    }
}

void frmFEPassTest::mostraPaginaDi(const Control& casella)
{
    for (const Control* sopra = casella.Container(); sopra; sopra = sopra->Container())
        for (int p = 0; p <= 5; ++p)
            if (sopra == &PicPagine(p)) {
                if (p != miPagCorr) {
                    const QScopedValueRollback<bool> senzaControllo(paginaSenzaControllo_, true);
                    TasPagine->Tabs(p + 1).setSelected(true);
                }
                return;
            }
}

void frmFEPassTest::SistemaPagina(int piCorrente)
{
    for (int p = 0; p <= 5; ++p)
        if (p != piCorrente)
            PicPagine(p).setEnabled(false);
    // The client area from the strip's own rectangle and its tab row, which the toolkit knows
    // before the form is first laid out.
    PictureBox& pagina = PicPagine(piCorrente);
    const auto& primaScheda = TasPagine->Tabs(1);
    const int schede = std::max(primaScheda.Top() - TasPagine->Top() + primaScheda.Height(), 300);
    pagina.Move(TasPagine->Left() + 30, TasPagine->Top() + schede + 30, TasPagine->Width() - 60,
                std::max(TasPagine->Height() - schede - 60, 0));
    pagina.ZOrder(0);
    pagina.setEnabled(true);
    const auto& scheda = TasPagine->Tabs(piCorrente + 1);
    PicEvid(0).Move(scheda.Left(), scheda.Top() + scheda.Height() - 25, scheda.Width(), 50);
    PicEvid(0).ZOrder(0);
}

void frmFEPassTest::visDecodPagina(int piPag)
{
    if (piPag < 0 || piPag > 6 || mvPagDecod[std::size_t(piPag)])
        return;
    mvPagDecod[std::size_t(piPag)] = true;
    if (piPag == 0 || piPag == 3)
        visDecodPagPri(piPag);
}

// ---- fields

bool frmFEPassTest::inErrore(const Control& c) const
{
    return rifiuti_.Rifiutata(c);
}

std::int16_t frmFEPassTest::statoMotore() const
{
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
        msValEntrata[std::size_t(Index)] = inErrore(campo) ? MarcaErrore : campo.Text();
        campo.setTag(campo.Text());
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
        if (Shift != 0 || KeyCode < vbKeyF2 || KeyCode > vbKeyF2 + 3)
            return;
        const QString tipo = tipoCodice(Index);
        if (tipo.isEmpty())
            return;
        const bool opzione = Index == 120;
        help::OpzioneAiuto selettore;
        if (Index == 120)
            selettore = QStringLiteral("2");
        else if (Index == 1370)
            selettore = QStringLiteral("g0");
        int scelto = 0;
        RicercheAiuto::PreparaAiuto(tipo, txt(Index), Lab(Index), KeyCode, selettore, scelto, QString(), opzione ? -1 : 0,
                                    QString());
    });
}

// The date check of the field exits; a message goes to the status bar, the focus stays where
// it went.
bool frmFEPassTest::controllaData(int casella)
{
    vb::Variant testo;
    const long esito = FunVarie::ControllaData(txt(casella), -2, FunVarie::MARCA_COLORE, std::nullopt, &testo, false);
    messaggio(testo);
    return rifiuti_.Esito(txt(casella), FunVarie::DataPresa(esito), testo.toString());
}

void frmFEPassTest::txt_LostFocus(int Index)
{
    if (miIndCtrlAttivo >= 0)
        return;
    Intercetta([&] {
        TextBox& campo = txt(Index);
        GestioneForm::ColorePerdiFuoco(campo, false);
        const bool cambiato = campo.Text() != msValEntrata[std::size_t(Index)];
        switch (Index) {
        case 50:
        case 280:
        case 1380:
        case 1680:
            controllaData(Index);
            break;
        case 62:
        case 1672:
        case 1692:
            if (cambiato && controllaData(Index))
                txt(Index - 2).setText((campo.Text() + QLatin1Char(' ') + txt(Index + 2).Text()).trimmed());
            break;
        case 64:
        case 1674:
        case 1694:
            if (cambiato) {
                vb::Variant testo;
                const vb::Variant ora = FunVarie::ControllaOra(campo, QStringLiteral("hh:mm:ss"), 0, FunVarie::MARCA_COLORE,
                                                               2, 0, std::nullopt, &testo, 0, 0);
                messaggio(testo);
                if (rifiuti_.Esito(campo, FunVarie::OraPresa(ora), testo.toString()))
                    txt(Index - 4).setText((txt(Index - 2).Text() + QLatin1Char(' ') + campo.Text()).trimmed());
            }
            break;
        case 120:
        case 1370:
            // The cassa account is any ledger account, as its lookup and decoding take it. The
            // decoding answers last: a code typed with its dashes (the display form) that it finds
            // is taken, as the dash check's colour is cleared.
            CodiciConto::ControllaContoDett(campo, Lab(Index), Index == 120 ? 2 : 0, 0, 0, nullptr, 1);
            rifiuti_.Esito(campo, VerificaCambiati(Index));
            break;
        case 1220:
        case 1230:
        case 1360:
            rifiuti_.Esito(campo, VerificaCambiati(Index));
            break;
        case 1295:
            txt(1290).setText(ug().SostituisciTesto(campo.Text(), CrLf, SeparatoreCausale));
            break;
        default:
            if (motore_)
                rifiuti_.Esito(campo, motore_->CampoLostFocus(motore_->NomeCampo(campo)));
            break;
        }
    });
}

void frmFEPassTest::MostraDataOra(int piIndex)
{
    const QString testo = txt(piIndex).Text();
    if (ug().EVuoto(testo, 8)) {
        txt(piIndex + 2).setText(QString());
        txt(piIndex + 4).setText(QString());
        return;
    }
    const int spazio = testo.indexOf(QLatin1Char(' '));
    if (spazio >= 0) {
        txt(piIndex + 2).setText(testo.left(spazio).trimmed());
        txt(piIndex + 4).setText(testo.mid(spazio + 1).trimmed());
    } else {
        txt(piIndex + 2).setText(testo);
        txt(piIndex + 4).setText(QString());
    }
}

void frmFEPassTest::AggNonText()
{
    Lab(70).setVisible(uguale(txt(70).Text(), QStringLiteral("S")));
    Lab(80).setVisible(uguale(txt(80).Text(), QStringLiteral("S")));
    txt(1295).setText(ug().SostituisciTesto(txt(1290).Text(), SeparatoreCausale, CrLf));
    for (int i : DateOre)
        MostraDataOra(i);
    FraRitenute->setCaption(QStringLiteral("Dati Ritenuta"));
    ComAltreRit->setVisible(false);
    if (statoMotore() == 1)
        VerifAltreRit();
}

void frmFEPassTest::VerifAltreRit()
{
    Intercetta([&] {
        const QString sql = QStringLiteral("Select DGD_DR_TipoRitenuta from FatXmlDatiGen Where XmlAnno = ")
                            + ug().FormattaSql(txt(20), 2) + QStringLiteral(" And XmlNumRif = ")
                            + ug().FormattaSql(txt(10), 3) + QStringLiteral(" And XMLIdent = ")
                            + ug().FormattaSql(TabelleAvvio::TipoDatiGen(13), 8);
        db::AccessoDati accesso;
        const QString h = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                                sql, false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{accesso, h};
        if (!accesso.NessunRecord(h)) {
            ComAltreRit->setVisible(true);
            FraRitenute->setCaption(FraRitenute->Caption() + QStringLiteral(" Principale"));
        }
    });
}

bool frmFEPassTest::InVar()
{
    if (statoMotore() != 1)
        return true;
    return !motore_->VarDati(-1).toString().isEmpty();
}

// ---- decodings

bool frmFEPassTest::decodifica(const QString& tipo, int casella, const QString& selettore, bool pbModif)
{
    const help::OpzioneAiuto opzione = selettore.isEmpty() ? help::OpzioneAiuto() : help::OpzioneAiuto(selettore);
    const vb::Variant esito = DecodificaCampi::DecodificaCampo(tipo, txt(casella), Lab(casella), opzione, 0, 0, QString(),
                                                               nullptr, QString(), pbModif ? 0 : 1, 0);
    return DecodificaCampi::CodicePreso(esito, txt(casella));
}

bool frmFEPassTest::MostraMoneta(bool pbModif)
{
    return decodifica(QStringLiteral("Moneta"), 1220, {}, pbModif);
}

bool frmFEPassTest::MostraCausale(bool pbModif)
{
    return decodifica(QStringLiteral("Causale"), 1230, {}, pbModif);
}

bool frmFEPassTest::MostraBanca(bool pbModif)
{
    return decodifica(QStringLiteral("Banca"), 1360, {}, pbModif);
}

bool frmFEPassTest::MostraFornitore(bool pbModif)
{
    const bool preso = decodifica(QStringLiteral("Conto"), 120, QStringLiteral("2"), pbModif);
    Lab(30).setCaption(txt(120).Text());
    Lab(35).setCaption(Lab(120).Caption());
    return preso;
}

bool frmFEPassTest::MostraCassaPrev(bool pbModif)
{
    return decodifica(QStringLiteral("Conto"), 1370, QStringLiteral("g0"), pbModif);
}

bool frmFEPassTest::VerificaCambiati(int piIndex)
{
    const bool modificato = txt(piIndex).Text() != msValEntrata[std::size_t(piIndex)] || inErrore(txt(piIndex));
    switch (piIndex) {
    case 120: return MostraFornitore(modificato);
    case 1220: return MostraMoneta(modificato);
    case 1230: return MostraCausale(modificato);
    case 1360: return MostraBanca(modificato);
    case 1370: return MostraCassaPrev(modificato);
    default: return true;
    }
}

// ---- engine hooks

// A box in the error colour: its refusal shown, the focus on it; true when the save is refused.
bool frmFEPassTest::campoErratoRifiutato()
{
    QPointer<TextBox> casella = rifiuti_.Prima(*this);
    if (!casella)
        return false;
    // Named, over its own page.
    mostraPaginaDi(*casella);
    frmMsgCom::msgCom(rifiuto(*casella), QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false,
                      600, std::nullopt, 1);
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
    bool avanti = false;
    Intercetta([&] {
        if (piOper == 4)
            avanti = !campoErratoRifiutato() && prendiPerScrivere();
        else if (piOper == 16)
            avanti = cancellazione_.Prepara(txt(10).Text(), txt(20).Text(), uguale(txt(80).Text(), QStringLiteral("S")));
        else
            avanti = true;
    });
    return avanti;
}

vb::Variant frmFEPassTest::PersPagPri(std::int16_t piOper, vb::Variant& pvRit, vb::Variant&)
{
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
    if (piOper == 4)
        presaScrittura_.reset();
    else if (piOper == 16)
        cancellazione_.Rilascia();
}

// An invoice shown is not written while another station holds it (its editor, its posting): the
// write is refused, naming that station, and the engine turns the card read only with what was
// typed left on screen, until a record is shown again (the door asks anew then). Inside a write's
// transaction the card holds the invoice itself (PrimaDellaTransazione, prendiPerScrivere).
motori::RifiutoScrittura frmFEPassTest::controlloScrittura()
{
    if (statoMotore() != 1)
        return {};
    const auto [anno, numero] = fatturaMostrata();
    return BloccoFattura::RifiutoScrittura(anno, numero, BloccoFattura::Detenuto(anno, numero));
}

// The card's level as its engine keeps it: the menu's "/RO", or a refusal of the write door.
std::int16_t frmFEPassTest::livelloScrittura() const
{
    return motore_ ? motore_->oiAbilRW() : oiAbilRW;
}

std::pair<std::int16_t, std::int32_t> frmFEPassTest::fatturaMostrata() const
{
    return {std::int16_t(ug().ValoreIntero(txt(20).Text())), std::int32_t(ug().ValoreLungo(txt(10).Text()))};
}

// Only the holder writes an invoice: the card takes its lock for the save of a stored invoice, and
// lets it go once the save's level has ended (DopoLaTransazione). False, told, when it cannot: an
// invoice another station took since the door's first ask is refused as the door refuses it, and
// the card turns read only.
bool frmFEPassTest::prendiPerScrivere()
{
    if (statoMotore() != 1)
        return true;
    const auto [anno, numero] = fatturaMostrata();
    auto presa = std::make_unique<BloccoFattura::Guardia>(anno, numero);
    if (presa->esito() == BloccoFattura::Esito::Preso) {
        presaScrittura_ = std::move(presa);
        return true;
    }
    motori::Messaggio(motore_->Porta().Rifiuta(BloccoFattura::RifiutoPresa(anno, numero, presa->risultato())));
    return false;
}

vb::Variant frmFEPassTest::PersPagDop(std::int16_t piOper, vb::Variant& pvRit, vb::Variant& pvArray)
{
    Intercetta([&] {
        switch (piOper) {
        case 1: {
            const vb::Variant stato = pvArray.IsArray() && !pvArray.toArray().isEmpty() ? pvArray.toArray().constFirst()
                                                                                      : vb::Variant(intero(0));
            abilitaPulsanti(std::int16_t(stato.toLong()));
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
    const bool mostrato = stato == 1 || stato == 7;
    const bool nuovo = stato == 2;
    const bool stampato = uguale(txt(70).Text(), QStringLiteral("S"));
    const bool contabilizzato = uguale(txt(80).Text(), QStringLiteral("S"));
    // A read-only card never writes the invoice or the journal.
    const bool scrive = livelloScrittura() != 0;
    auto abilita = [&](const char* chiave, bool si) { tolTirsel->Buttons(QString::fromLatin1(chiave)).setEnabled(si); };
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
    mvPagDecod.fill(false);
    rifiuti_.Azzera();
    messaggio(QString());  // the status bar's refusal went with it
    MostraFornitore(false);
    MostraCausale(false);
    MostraBanca(false);
    MostraCassaPrev(false);
    MostraMoneta(false);
    AggNonText();
    visDecodPagina(miPagCorr);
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
    txt(1295).setText(QString());
    rifiuti_.Azzera();
    messaggio(QString());  // the status bar's refusal went with it
    for (int i : {62, 64, 1672, 1674, 1692, 1694})
        txt(i).setText(QString());
    AggNonText();
    griglie_.Svuota();
}

// ---- detail editors

// Saves pending changes first; false when the opener must stop (a new invoice, whose save
// opens the lines editor by itself, or a save that left changes). A read-only card saves nothing:
// without changes its openers open read only; with changes it cannot store (typed before another
// station took the invoice) they open nothing, and say that "Annulla" gives the invoice back.
bool frmFEPassTest::salvaPrima()
{
    if (!InVar())
        return true;
    if (livelloScrittura() == 0) {
        if (statoMotore() == 1)
            frmMsgCom::msgCom(ModificheNonSalvabili, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80,
                              false, 600);
        return false;
    }
    const std::int16_t prima = statoMotore();
    ButtonComando(QStringLiteral("Salva"));
    return prima != 2 && !InVar();
}

void frmFEPassTest::apriEditore(TipoEditore tipo, bool altreRit)
{
    if (!salvaPrima() || oiInDett > 0)
        return;
    DatiEditore valori;
    valori.osParam = osParam;
    valori.osXmlNumRif = txt(10).Text();
    valori.osXmlAnno = txt(20).Text();
    valori.osFornCodice = Lab(30).Caption();
    valori.osFornDescr = Lab(35).Caption();
    valori.osFattNum = txt(40).Text();
    valori.osFattData = txt(50).Text();
    if (tipo == TipoEditore::AltriDati) {
        valori.osFileXml = txt(910).Text();
        valori.obAltreRit = altreRit;
    }
    valori.osKeySec = osKeySec();
    valori.avvisoDopoSalvataggio = [carta = QPointer<frmFEPassTest>(this)](const QString& tabella,
                                                                           const QList<std::pair<QString, QString>>& campi) {
        return carta ? carta->RigheInvariate(tabella, campi) : QString();
    };
    const std::int16_t livello =
        tipo == TipoEditore::RiepilogoIva && uguale(txt(80).Text(), QStringLiteral("S")) ? std::int16_t(0) : livelloScrittura();
    oiInDett = 1;
    if (!ApriEditore(tipo, *this, valori, livello))
        oiInDett = -1;
}

void frmFEPassTest::GestDettaglio()
{
    apriEditore(TipoEditore::Righe, false);
}

void frmFEPassTest::GestDettPag()
{
    apriEditore(TipoEditore::Pagamenti, false);
}

void frmFEPassTest::GestDettIva()
{
    apriEditore(TipoEditore::RiepilogoIva, false);
}

void frmFEPassTest::GestAltriDati(bool pbAltreRit)
{
    apriEditore(TipoEditore::AltriDati, pbAltreRit);
}

// The steps every return routine shares once its own reset and reload ran.
void frmFEPassTest::dopoEditore()
{
    if (TasPagine->SelectedItem())
        visDecodPagina(TasPagine->SelectedItem()->Index() - 1);
    FunVarie::Clessidra(false);
    if (!mbInChiusura)
        timTirsel->setEnabled(true);
}

void frmFEPassTest::DopoGestDettaglio()
{
    if (mbInChiusura)
        return;
    setEnabled(true);
    // A reload that fails (told by the box) leaves the grid to be read again; the card goes on.
    Intercetta([&] {
        setVisible(true);
        mlPosDett = -1;
        MostraDett();
    });
    Intercetta([&] { dopoEditore(); });
    oiInDett = -1;
}

void frmFEPassTest::DopoGestDettPag()
{
    if (mbInChiusura)
        return;
    setEnabled(true);
    Intercetta([&] {
        setVisible(true);
        mlPosPag = -1;
        MostraPag();
    });
    Intercetta([&] { dopoEditore(); });
    oiInDett = -1;
}

void frmFEPassTest::DopoGestDettIva()
{
    DopoGestDettaglio();
}

void frmFEPassTest::DopoGestDatiGen()
{
    DopoGestDettaglio();
}

// ---- posting, marks and their undoing

int frmFEPassTest::domanda(const QString& testo, int predefinito)
{
    return frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), QStringLiteral("&Annulla"), std::nullopt, std::nullopt, 80,
                             false, 600, std::nullopt, predefinito);
}

QString frmFEPassTest::parametro(const QString& chiave)
{
    return Parametri::LeggiParametro(chiave).toString();
}

void frmFEPassTest::Contabil()
{
    // A read-only card never writes the journal, even when called by code.
    if (livelloScrittura() == 0 || !salvaPrima())
        return;
    const QString tipo = txt(1200).Text().mid(2);
    const std::int16_t genere = tipo.trimmed().isEmpty() ? 0 : ug().ValoreIntero(tipo, true, true);
    const QString testo = genere >= 16 && genere <= 20
                              ? QStringLiteral("Confermi contabilizzazione di una fattura con TD di autofattura?")
                              : QStringLiteral("Confermi contabilizzazione della fattura corrente");
    if (domanda(testo, 2) == 2)
        return;
    QString causale, contoCassa, tipoConto;
    if (mbDatiPagamAutom) {
        causale = parametro(QStringLiteral("CauCon.SaldaCauPagamenti"));
        const QString gruppo = parametro(QStringLiteral("CauCon.GruppoCassaCont"));
        const QString mastro = parametro(QStringLiteral("CauCon.MastroCassaCont"));
        const QString conto = parametro(QStringLiteral("CauCon.ContoCassaCont"));
        contoCassa = ug().CodiceVisualizzato(gruppo + mastro + conto, QStringLiteral("Conto"));
        db::AccessoDati accesso;
        const QString h = accesso.ApriRecordset(
            ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
            QStringLiteral("Select Tipo from PianoConti Where Gruppo = ") + ug().FormattaSql(gruppo, 8)
                + QStringLiteral(" And Mastro = ") + ug().FormattaSql(mastro, 8) + QStringLiteral(" And Conto = ")
                + ug().FormattaSql(conto, 8),
            false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{accesso, h};
        if (!accesso.NessunRecord(h))
            tipoConto = accesso.LeggiCampo(h, QStringLiteral("Tipo")).toString();
    }
    const auto& contabilizza = EntrateRegistro::Programma().ContabilizzaFattura;
    if (!contabilizza) {
        frmMsgCom::msgCom(QStringLiteral("Impossibile aprire il programma richiesto"), QStringLiteral("&Ok"));
        return;
    }
    // The posting, its report and the refresh are one operation: the menu's commands wait for its
    // end, and the card stays.
    const menu::MenuClient::ComandiTrattenuti comandi;
    mbInContabilizzazione = true;
    const auto fine = qScopeGuard([this] { mbInContabilizzazione = false; });
    QString errori, avvisi, riferimento;
    contabilizza(ug().ValoreIntero(txt(20).Text(), true, true), ug().ValoreLungo(txt(10).Text(), true), errori, avvisi,
                 causale, contoCassa, tipoConto, riferimento, 0);
    // The posting has ended by itself (committed or rolled back); a card closed while it waited
    // is neither refreshed nor reported on.
    if (!Caricata())
        return;
    // The outcome is judged by the texts alone. After warnings the invoice may well be posted:
    // the card is refreshed all the same, so no stale flag is saved back later.
    if (!ug().EVuoto(errori, 8) || !ug().EVuoto(avvisi, 8))
        frmMsgCom::msgCom(riferimento + errori + avvisi, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt,
                          80, false, 600);
    AggConAnnulla();
}

void frmFEPassTest::RipriCont()
{
    if (livelloScrittura() == 0 || !salvaPrima())
        return;
    const QString sql =
        QStringLiteral("Select count(*) as RigheBloccate FROM MovPnTes INNER JOIN Scadenze ON MovPnTes.NumReg = "
                       "Scadenze.NumReg AND MovPnTes.Anno = Scadenze.AnnoReg Where MovPnTes.XmlAnno = ")
        + ug().FormattaSql(txt(20), 2) + QStringLiteral(" and MovPnTes.XmlNumRif = ") + ug().FormattaSql(txt(10), 3)
        + QStringLiteral(" and (Scadenze.NumRegPag > 0 or Scadenze.NumDist > 0 or Scadenze.Utente IS NOT NULL)");
    long bloccate = 0;
    {
        db::AccessoDati accesso;
        const QString h = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                                sql, false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{accesso, h};
        bloccate = accesso.LeggiCampo(h, QStringLiteral("RigheBloccate")).toLong();
    }
    if (bloccate > 0) {
        frmMsgCom::msgCom(QStringLiteral("Ci sono delle scadenze che non si possono eliminare") + CrLf
                              + QStringLiteral("Impossibile decontabilizzare la fattura"),
                          QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600);
        return;
    }
    if (domanda(QStringLiteral("Confermi ripristino della fattura da stato contabilizzato"), 1) == 2)
        return;
    const auto& decontabilizza = EntrateRegistro::Programma().DecontabilizzaFattura;
    if (!decontabilizza) {
        frmMsgCom::msgCom(QStringLiteral("Impossibile aprire il programma richiesto"), QStringLiteral("&Ok"));
        return;
    }
    decontabilizza(ug().ValoreIntero(txt(20).Text(), false, true), ug().ValoreLungo(txt(10).Text(), false));
    AggConAnnulla();
}

void frmFEPassTest::SegnaRec(const QString& psCosa, const QString& psVal)
{
    // Only the two flag columns: a column name is never taken from outside.
    if (psCosa.compare(QStringLiteral("Contabilizzato"), Qt::CaseInsensitive) != 0
        && psCosa.compare(QStringLiteral("Stampato"), Qt::CaseInsensitive) != 0)
        vb::SollevaErrore(5, QStringLiteral("SegnaRec"));
    // A mark is a write of the invoice: under the card's lock, through its door, as its save. The
    // callers asked the door before their question.
    if (!prendiPerScrivere())
        return;
    QString rifiuto;
    try {
        rifiuto = motore_->Porta().Scrivi(
            [&] {
                ConnessioneDitta::ggConnessioneDb().EseguiSql(
                    ConnessioneDitta::IdDb(), QStringLiteral("UPDATE FatXmlTest SET ") + psCosa + QStringLiteral(" = ")
                                                  + ug().FormattaSql(psVal, 8) + QStringLiteral(" WHERE XmlAnno = ")
                                                  + ug().FormattaSql(txt(20), 2) + QStringLiteral(" AND XmlNumRif = ")
                                                  + ug().FormattaSql(txt(10), 3));
            },
            Transazioni::Operazioni());
    } catch (const std::exception& e) {
        presaScrittura_.reset();
        MostraEccezione(e);
        return;
    }
    presaScrittura_.reset();
    if (!rifiuto.isEmpty()) {
        motori::Messaggio(rifiuto);
        return;
    }
    AggConAnnulla();
}

void frmFEPassTest::RipriStampa()
{
    if (livelloScrittura() == 0 || !salvaPrima() || !portaAperta())
        return;
    if (domanda(QStringLiteral("Vuoi togliere la spunta di stampato da questa fattura"), 2) == 1)
        SegnaRec(QStringLiteral("Stampato"), QStringLiteral("N"));
}

// The door asked before a mark's question: a card that may not write the invoice now (another
// station holds it) asks nothing, tells why and turns read only.
bool frmFEPassTest::portaAperta()
{
    const QString rifiuto = motore_->Porta().Chiedi();
    if (!rifiuto.isEmpty())
        motori::Messaggio(rifiuto);
    return rifiuto.isEmpty();
}

// The silent refresh: the engine's "Annulla" without its question shows the stored invoice.
void frmFEPassTest::AggConAnnulla()
{
    if (!motore_)
        return;
    QPointer<motori::MotoreScheda> m = motore_;
    const vb::Variant prima = m->ovLeggiPar(QStringLiteral("MsgAnn"));
    m->ovLeggiPar(QStringLiteral("MsgAnn"), QStringLiteral("N"));
    ButtonComando(QStringLiteral("Annulla"));
    if (m)
        m->ovLeggiPar(QStringLiteral("MsgAnn"), prima.toString());
    try {
        Control* attivo = ActiveControl();
        if (attivo && attivo->Index() >= 0 && uguale(attivo->Name(), QStringLiteral("txt")))
            txt_GotFocus(attivo->Index());
    } catch (const std::exception&) {
        // Any error: the focus state is only cosmetic here.
    }
}

void frmFEPassTest::tolTirsel_MouseUp(int Button, int, double X, double Y)
{
    Intercetta([&] {
        if (Button != vbRightButton)
            return;
        const PulsanteToolbar& b = tolTirsel->Buttons(QStringLiteral("Contabil"));
        if (X < b.Left() || X > b.Left() + b.Width() || Y < b.Top() || Y > b.Top() + b.Height())
            return;
        // Only a writable card showing a stored invoice, with its changes saved first.
        const std::int16_t stato = statoMotore();
        if (livelloScrittura() == 0 || (stato != 1 && stato != 7) || !salvaPrima() || !portaAperta())
            return;
        if (domanda(QStringLiteral("Vuoi segnare questa fattura come contabilizzata senza creare movimento in prima nota"),
                    2)
            == 1)
            SegnaRec(QStringLiteral("Contabilizzato"), QStringLiteral("S"));
    });
}

// Opens the print form on the invoice shown; the card goes back to its search state first.
void frmFEPassTest::StampaFat()
{
    if (!salvaPrima())
        return;
    QString partitaIva = txt(100).Text();
    QString numDoc = txt(40).Text();
    std::int16_t anno = ug().ValoreIntero(txt(20).Text(), true, true);
    std::int32_t numRif = ug().ValoreLungo(txt(10).Text(), true);
    ButtonComando(QStringLiteral("Ricerca"));
    forms::DoEvents();
    if (!Caricata())
        return;  // closed meanwhile: no print form for a card that is gone
    QPointer<forms::Form> stampa = DispatcherForm::IstanzaForm(QStringLiteral("frmFEStFtPass"));
    if (!DispatcherForm::AttivaForm(stampa, QStringLiteral("frmFEStFtPass"), -1, QString(), QString(), QString(),
                                    QString()))
        return;
    if (auto* passaggio = dynamic_cast<FormAttivataDaAltri*>(stampa.data()))
        passaggio->AttivatoDaAltri(partitaIva, numDoc, anno, numRif);
}
