/*
 * Window that collects the filters and options for printing passive invoices and starts the run.
 * The constructor builds the controls and wires their events, Form_Load fills opzioni_ from saved
 * settings, and ComStampa_Click copies the fields into the StFatPas object before starting it.
 * That object is created on first use, kept between runs and given a bare pointer to opzioni_, so
 * the options must outlive it. The same form also serves a single invoice chosen elsewhere or a
 * selection prepared in a table, and in both cases the filter panel is hidden. Closing is refused
 * while a print is active.
 */
#include "invoice_print/frmFEStFtPass.h"

#include "common/CampoCodice.h"
#include "common/ConnessioneDitta.h"
#include "common/DecodificaCampi.h"
#include "common/FunVarie.h"
#include "common/GestioneForm.h"
#include "common/PannelloFatture.h"
#include "common/RicercheAiuto.h"
#include "common/StampaAttiva.h"
#include "common/frmMsgCom.h"
#include "invoice_print/StFatPas.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClient.h"
#include "platform/print/Stampanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "printing/FrmVStampa.h"
#include "printing/SceltaStampa.h"
#include "printing/UtilStampe.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <exception>

using namespace forms;

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr long ContestoAiuto = 31516;
const QString Sezione = QStringLiteral("StFatPas");

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

// Runs an event handler and turns its exceptions into a message, so that they do not escape into
// the event loop. The ErroreVb branch comes first to report that error as it is; in the other
// order the general branch would catch it and convert it.
template <class F>
void intercetta(F&& f)
{
    try {
        f();
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
    } catch (const std::exception& e) {
        frmMsgCom::MsgErrfrm(vb::ErroreDaEccezione(e));
    }
}

// A parameter as text: Null and Empty read as "".
QString testo(const vb::Variant& v) { return v.IsNull() || v.IsEmpty() ? QString() : v.toString(); }

QString parametro(const char* chiave, const QString& predefinito = {})
{
    return testo(Parametri::LeggiParPers(Sezione, QString::fromLatin1(chiave), predefinito));
}

// Only "S", in either case, counts as yes; a missing or empty parameter is a no.
bool parametroPdfSi(const char* chiave)
{
    return testo(UtilStampe::LeggiParPdfEmail(QString::fromLatin1(chiave))).compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

} // namespace

frmFEStFtPass::frmFEStFtPass() : Form(QStringLiteral("frmFEStFtPass"))
{
    setCaption(QStringLiteral("Stampa Fatture Passive"));
    setBorderStyle(vbFixedSingle);
    setMaxButton(false);
    setStartUpPosition(vbStartUpScreen);
    Move(0, 0, 10080, 6780);
    // The controls must exist before the lines below, which reach into them to attach the
    // handlers. Handlers of control arrays receive the index of the control, while single controls
    // ignore it.
    creaControlli();

    txt.eventi().GotFocus = [this](int Index) { txt_GotFocus(Index); };
    txt.eventi().LostFocus = [this](int Index) { txt_LostFocus(Index); };
    txt.eventi().KeyUp = [this](int Index, int& KeyCode, int Shift) { txt_KeyUp(Index, KeyCode, Shift); };
    ComHlp.eventi().Click = [this](int Index) { ComHlp_Click(Index); };
    ChePdfAutom->eventi().Click = [this](int) { ChePdfAutom_Click(); };
    comSceStam->eventi().Click = [this](int) { comSceStam_Click(); };
    ComStampa->eventi().Click = [this](int) { ComStampa_Click(); };
    cmdStaVid->eventi().Click = [this](int) { cmdStaVid_Click(); };
    ComChiudi->eventi().Click = [this](int) { ComChiudi_Click(); };
}

// Defined here, where the classes held by the unique_ptr members are complete types, as their
// deletion requires.
frmFEStFtPass::~frmFEStFtPass() = default;

// One line per control, top to bottom, in tab order.
void frmFEStFtPass::creaControlli()
{
    // Panel 1 holds the filters and panel 2 the commands. The numbers given to the fields are
    // their identity throughout the form: caption, text box, lookup button and description label
    // are created under the same index.
    Pic.Crea(1, {60, 60, 9900, 3060});
    campo(10, QStringLiteral("Tipo Doc. Fatt. Elettronica:"), 120, 120, 2700, 855, true, 5640);
    campo(30, QStringLiteral("Riferimento:  Anno da:"), 120, 540, 2700, 735);
    campo(40, QStringLiteral("al:"), 3660, 540, 420, 735);
    campo(50, QStringLiteral("Numero dal:"), 4980, 540, 1200, 1095);
    campo(60, QStringLiteral("al:"), 7380, 540, 420, 1095);
    campo(70, QStringLiteral("Documento:  data dal:"), 120, 960, 2700, 1215);
    campo(80, QStringLiteral("al:"), 4140, 960, 420, 1215);
    campo(100, QStringLiteral("Numero:"), 5940, 960, 900, 2400);
    campo(110, QStringLiteral("Data ricezione  dal:"), 120, 1380, 2700, 1215);
    campo(120, QStringLiteral("al:"), 4140, 1380, 420, 1215);
    campo(140, QStringLiteral("Partita Iva:"), 120, 1800, 2700, 1695, true, 4800);
    campo(150, QStringLiteral("Codice fiscale:"), 120, 2220, 2700, 2295);
    CheNonStamp = Aggiungi<CheckBox>(QStringLiteral("CheNonStamp"),
                                     {120, 2700, 4000, 285, QStringLiteral("Solo fatture non stampate"), -1, &Pic(1)});

    Pic.Crea(2, {60, 3180, 9900, 2940});
    FraFatSta = Aggiungi<Frame>(QStringLiteral("FraFatSta"), {120, 60, 6000, 1620, QStringLiteral("Fattura da stampare"), -1, &Pic(2)});
    const QStringList titoli{QStringLiteral("Partita Iva:"), QStringLiteral("Numero documento:"), QStringLiteral("Riferimento:  Anno:"),
                             QStringLiteral("Numero:")};
    // Creates the labels 210, 220, 230 and 240, set 315 apart. They are more than display:
    // ComStampa_Click reads the reference year back from 230 and the reference number from 240.
    for (int i = 0; i < 4; ++i) {
        const int indice = 210 + i * 10;
        labCampo.Crea(indice, {120, 300 + i * 315, 1900, 255, titoli[i], -1, FraFatSta});
        lab.Crea(indice, {2040, 270 + i * 315, 3000, 285, QString(), -1, FraFatSta});
        lab(indice).setBorderStyle(1);
    }
    // Occupies the same corner as FraFatSta; the two are alternatives, and AttivatoDaAltri swaps
    // them.
    FraOrdine = Aggiungi<Frame>(QStringLiteral("FraOrdine"), {120, 60, 6000, 705, QStringLiteral("Ordinamento:"), -1, &Pic(2)});
    OptOrdine.Crea(0, {120, 300, 1800, 285, QStringLiteral("N.ro Riferim."), -1, FraOrdine});
    OptOrdine.Crea(1, {2040, 300, 1800, 285, QStringLiteral("Partita Iva"), -1, FraOrdine});
    OptOrdine.Crea(2, {3960, 300, 1900, 285, QStringLiteral("Rag.Soc.Fornitore"), -1, FraOrdine});
    ChePdfAutom = Aggiungi<CheckBox>(QStringLiteral("ChePdfAutom"),
                                     {6300, 180, 3500, 285, QStringLiteral("Nome file automatico per Pdf"), -1, &Pic(2)});
    ChePdfUno = Aggiungi<CheckBox>(QStringLiteral("ChePdfUno"),
                                   {6300, 540, 3500, 285, QStringLiteral("Unico file pdf per tutte le fatture"), -1, &Pic(2)});
    ComStampa = Aggiungi<CommandButton>(QStringLiteral("ComStampa"), {120, 1800, 2295, 495, QStringLiteral("&Stampa"), -1, &Pic(2)});
    // Its own access key: "&Stampa" has the S.
    cmdStaVid = Aggiungi<CommandButton>(QStringLiteral("cmdStaVid"), {2535, 1800, 2295, 495, QStringLiteral("Stampa a &Video"), -1, &Pic(2)});
    comSceStam = Aggiungi<CommandButton>(QStringLiteral("comSceStam"),
                                         {4950, 1800, 2895, 495, QStringLiteral("Seleziona Destinazione Stampa"), -1, &Pic(2)});
    ComChiudi = Aggiungi<CommandButton>(QStringLiteral("ComChiudi"), {7965, 1800, 1815, 495, QStringLiteral("&Chiudi"), -1, &Pic(2)});
    // The description names the printer after "Stampante attuale:".
    labStaAttuale = Aggiungi<Label>(QStringLiteral("labStaAttuale"), {120, 2460, 9660, 285, QStringLiteral("Stampante attuale:"), -1, &Pic(2)});

    for (int i : {1, 2})
        Pic(i).setBorderStyle(0);
    for (int i : {10, 140}) {
        QFont grassetto = lab(i).Font();
        grassetto.setBold(true);
        lab(i).setFont(grassetto);
    }
    labStaAttuale->setBorderStyle(1);
    FraFatSta->setVisible(false);
    // Hidden, yet still in use: Form_Load sets its value from the settings and ComStampa_Click
    // passes it to the print.
    ChePdfUno->setVisible(false);
    OptOrdine(2).setVisible(false);
    OptOrdine(0).setValue(true);
    // By default a run covers only the invoices not yet printed; the user has to untick this to
    // print one again.
    CheNonStamp->setValue(vbChecked);
}

// A field with its caption and, for a code, its lookup button and description label.
void frmFEStFtPass::campo(int indice, const QString& didascalia, int left, int top, int larghezzaDidascalia, int larghezza,
                          bool lookup, int larghezzaDescr)
{
    const CampoCodice::Posto posto{left, top, larghezzaDidascalia, larghezza, larghezzaDescr, &Pic(1)};
    if (lookup)
        CampoCodice::CreaCodice({labCampo, txt, ComHlp, lab}, indice, didascalia, posto);
    else
        CampoCodice::CreaCampo({labCampo, txt, ComHlp, lab}, indice, didascalia, posto);
}

void frmFEStFtPass::PassaA()
{
    // Without a menu client there is nowhere to add the window, so the call fails with error 91
    // instead of doing nothing.
    if (!ggMenuClient)
        vb::SollevaErrore(91, Name() + QStringLiteral(".PassaA"));
    ggMenuClient->AggiungiFinestra(QStringLiteral("Stampa Fattura Passiva"), QStringLiteral("frmFEStFtPass"), osKeySec());
}

void frmFEStFtPass::MenuFrm() { DispatcherForm::TornaAlMenu(); }

int frmFEStFtPass::messaggio(const QString& testo)
{
    return frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600);
}

StFatPas& frmFEStFtPass::oggettoStampa()
{
    // Created at first need and then reused, so flags set earlier, such as obSelLocale or
    // obSelDaFile, are still there when the print starts.
    if (!stampa_)
        stampa_ = std::make_unique<StFatPas>();
    return *stampa_;
}

// Where the print goes: the destination the run takes, and a PDF printer's folder.
void frmFEStFtPass::mostraStampante()
{
    // The options do not exist before Form_Load creates them nor after Form_Unload releases them;
    // the label is then left blank.
    if (!opzioni_) {
        labStaAttuale->setCaption(QString());
        return;
    }
    const bool pdfAutom = ChePdfAutom->Value() == vbChecked;
    labStaAttuale->setCaption(opzioni_->DescrizioneStampante(stampa::Printer(), StFatPas::CartellaDeiPdf(*opzioni_, pdfAutom)));
}

// The selection panel goes; the command panel takes its place and the form shrinks to it.
void frmFEStFtPass::soloComandi()
{
    Pic(1).setVisible(false);
    // Must precede the height calculation, which starts from the panel's new top. The difference
    // between Height and ScaleHeight is what the title bar and borders take up. At design size the
    // panel gives 60 + 2940 = 3000 plus that difference.
    Pic(2).setTop(Pic(1).Top());
    setHeight(Pic(2).Top() + Pic(2).Height() + (Height() - ScaleHeight()));
}

// ---- load and unload

void frmFEStFtPass::Form_Load()
{
    setHelpContextID(ContestoAiuto);
    msCaption = Caption();
    // Stays at -1 until the load reaches its end. Form_Unload does its work only when it finds 1,
    // so a failed or interrupted load skips the cleanup there.
    oiLoadOk = -1;
    try {
        GestioneForm::PreparaForm(*this, {.adattaRisoluzione = true});
        mbStaVideo = false;
        const QString pdfNomeAutom = parametro("PdfNomeAutom");
        // The options must be filled before mostraStampante, which describes the destination they
        // contain.
        opzioni_ = std::make_unique<stampa::OpzioniStampa>();
        UtilStampe::IniOpzSta(*opzioni_, osKeySec(), QString(), QString(), QString(), pdfNomeAutom);
        mostraStampante();

        QString pdfUno;
        // The setting is looked up from the most specific place to the most general: the INI
        // section of this print, then the common print section, then the stored parameters. The
        // first non-empty value wins.
        Parametri::LeggiIni(opzioni_->CodSta, QStringLiteral("PdfUno"), QString(), pdfUno);
        if (pdfUno.isEmpty())
            Parametri::LeggiIni(QStringLiteral("Opzioni Stampa"), QStringLiteral("PdfUno"), QString(), pdfUno);
        if (pdfUno.isEmpty())
            pdfUno = parametro("PdfUno");
        // While this is set, ChePdfAutom_Click returns at once, so giving the boxes their saved
        // values does not change the printer or the options. DoEvents lets pending events run
        // before the flag drops.
        mbCaricamento = true;
        ChePdfUno->setValue(pdfUno.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0 ? vbChecked : vbUnchecked);
        const vb::Variant abil = opzioni_->LeggiOpzione(QStringLiteral("PdfAutomAbil"));
        const bool pdfAutom = !abil.IsNull() && !abil.IsEmpty() && abil.toBool();
        ChePdfAutom->setValue(pdfAutom ? vbChecked : vbUnchecked);
        forms::DoEvents();
        mbCaricamento = false;
        if (!Caricata())
            return;  // closed while it loaded: the dispatcher finds it unloaded
        // The click ignored during the load is now made once, on purpose, to select the PDF
        // printer and set its options.
        if (pdfAutom)
            ChePdfAutom_Click();

        msPdfNomeIni = parametro("PdfNomeIni");
        msPdfNomeData = parametro("PdfNomeData", QStringLiteral("S"));
        msPdfNomeFin = parametro("PdfNomeFin");
        msPdfNomeRiep = parametro("PdfNomeRiep");
        msPdfNomeDoc = parametro("PdfNomeDoc");
        msPdfRiepData = parametro("PdfRiepData");
        msPdfNomeMostra = parametro("PdfNomeMostra", QStringLiteral("N"));

        // Both ends of the year range start at the year of the working date, so an untouched form
        // covers that year alone.
        const QString anno = QString::number(ImpostazioniAvvio::Programma().gtDataLavoro.year());
        txt(30).setText(anno);
        txt(40).setText(anno);

        // Started with this parameter, the form prints a selection prepared beforehand. It gives
        // the print object the program name under which that selection is stored and hides the
        // filters; Form_Unload uses the same name to delete the rows.
        if (!osKeyLancia.isEmpty() && osParamLancia.compare(QLatin1String("SelezioneDaFile"), Qt::CaseInsensitive) == 0) {
            mbSelDaFile = true;
            StFatPas& st = oggettoStampa();
            st.osProgramma = ggMenuClient ? testo(ggMenuClient->LeggiValoreTipizzato(QStringLiteral("FatPasProgramma"), 12, true))
                                          : QString();
            st.obSelDaFile = true;
            soloComandi();
        }
        GestioneForm::CompletaForm(*this, {.adattaRisoluzione = true});
        oiLoadOk = 1;
    } catch (const std::exception& e) {
        mbCaricamento = false;
        // An ErroreVb is copied as it is to keep its own details; any other exception is converted
        // first.
        const vb::ErroreVb errore = [&] {
            if (const auto* v = dynamic_cast<const vb::ErroreVb*>(&e))
                return *v;
            return vb::ErroreDaEccezione(e);
        }();
        DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, msCaption + CrLf, QString(), &errore);
        // A failed load is not confined to this window: it also raises the program-wide closing
        // flag.
        ImpostazioniAvvio::Programma().gbInChiusura = true;
        oiLoadOk = -1;
    }
}

void frmFEStFtPass::Form_Unload(int& Cancel)
{
    if (oiLoadOk != 1)
        return;
    // A running print still uses stampa_ and opzioni_, which are destroyed further down, so the
    // close is cancelled instead.
    if (stampa_ && stampa_->obStaAtt) {
        // Only a close of the program is told that the program cannot end.
        messaggio(Chiusura::ChiusuraInCorso() ? QStringLiteral("Stampa ancora attiva, non è possibile uscire dal programma")
                                              : QStringLiteral("Stampa ancora attiva"));
        Cancel = 1;
        return;
    }
    // An error here is reported but does not stop the close: the objects are still released
    // afterwards.
    intercetta([&] {
        if (mbStaVideo)
            if (FrmVStampa* anteprima = FrmVStampa::Esistente())
                anteprima->Unload();
        // Removes only the rows of this user and this program. It has to run before stampa_ is
        // reset, because the program name is read from that object.
        if (mbSelDaFile)
            ConnessioneDitta::ggConnessioneDb().EseguiSql(
                ConnessioneDitta::IdDb(),
                QStringLiteral("DELETE FROM DocDaElab Where Utente = ") +
                    ug().FormattaSql(ggMenuClient ? ggMenuClient->CodiceUtente() : QString(), 8) + QStringLiteral(" AND Programma = ") +
                    ug().FormattaSql(stampa_ ? stampa_->osProgramma : QString(), 8));
    });
    // The print object goes first because it holds a bare pointer to the options.
    stampa_.reset();
    opzioni_.reset();
    DispatcherForm::ChiusuraForm(*this, -1);
    // Returns the focus to the invoice list form when one is visible. This is a courtesy, so any
    // failure is ignored rather than disturbing a close that is already done.
    try {
        for (Form* f : forms::Forms())
            if (f->Name() == QLatin1String("frmFEPassTest") && f->Visible())
                f->SetFocus();
    } catch (...) {
    }
}

void frmFEStFtPass::Form_KeyDown(int& KeyCode, int Shift)
{
    intercetta([&] {
        // A positive result means that the key has been dealt with, and it must not be treated as
        // navigation as well.
        if (GestioneForm::GestisciTasti(KeyCode, Shift, *this, false, true) > 0)
            return;
        QString primo, secondo;
        GestioneForm::TastiNavigazione(KeyCode, Shift, *this, {}, primo, secondo);
    });
}

void frmFEStFtPass::Form_KeyPress(int& KeyAscii) { KeyAscii = GestioneForm::FiltraTasto(KeyAscii); }

// ---- print options

void frmFEStFtPass::ChePdfAutom_Click()
{
    if (mbCaricamento || !opzioni_)
        return;
    intercetta([&] {
        const bool spuntata = ChePdfAutom->Value() == vbChecked;
        QString stampante;
        // PDFCreator is preferred when both are enabled. With neither, the current printer stays
        // and only the automatic naming changes.
        if (parametroPdfSi("UsaPdfCreator"))
            stampante = QStringLiteral("PDFCreator");
        else if (parametroPdfSi("UsaPdf995"))
            stampante = QStringLiteral("PDF995");
        if (!stampante.isEmpty())
            UtilStampe::ImpostaStampanteSalvata(stampante, *opzioni_, !spuntata);
        if (spuntata) {
            opzioni_->ImpostaOpzione(QStringLiteral("PdfAutomImpPar"), 12,
                                     vb::Variant::Array{gsFileIni, gsFileIniDBase, UtilStampe::LeggiParPdfEmail(QStringLiteral("UsaPdfCreator")),
                                                        UtilStampe::LeggiParPdfEmail(QStringLiteral("CreatorAutosaveStart")),
                                                        UtilStampe::LeggiParPdfEmail(QStringLiteral("UsaPdf995"))});
            // Ticked by the user the box must name the files too, not only when the INI said so.
            opzioni_->ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
        } else {
            opzioni_->ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, false);
        }
        // The automatic names have a folder of their own.
        mostraStampante();
    });
}

void frmFEStFtPass::comSceStam_Click()
{
    intercetta([&] {
        SceltaStampa* dialogo = RegistroFormStampa::NuovaSceltaStampa();
        if (!dialogo)
            return;
        dialogo->ogOpzSta(opzioni_.get());
        // The dialog works on the same options object, so the name has to be copied before it
        // opens; otherwise there would be nothing to compare with afterwards.
        const QString prima = opzioni_->osNomeStampante;
        // The dialog may be destroyed while it is open. The guarded pointer then becomes null, and
        // the Unload below is skipped instead of using a dead object.
        QPointer<forms::Form> finestra(&dialogo->Finestra());
        if (dialogo->VisDecodOk()) {
            forms::Form* f = finestra.data();
            ug().MostraForm(f, -1, 1, 0);
        }
        if (finestra)
            finestra->Unload();
        mostraStampante();
        // Automatic PDF names were set up for the previous printer, so choosing a different one
        // unticks the box. The names are compared without regard to case, and confirming the same
        // printer leaves it ticked.
        if (ChePdfAutom->Value() == vbChecked && prima.compare(opzioni_->osNomeStampante, Qt::CaseInsensitive) != 0)
            ChePdfAutom->setValue(vbUnchecked);
    });
}

// ---- print

void frmFEStFtPass::ComStampa_Click()
{
    intercetta([&] {
        // One print at a time, both across the program and for this form's own object, whose
        // fields would otherwise be overwritten in the middle of a run.
        if (StampaAttiva == 1 || (stampa_ && stampa_->obStaAtt)) {
            messaggio(QStringLiteral("Non è possibile lanciare più di una stampa alla volta"));
            return;
        }
        const struct {
            int da, a, tipo;
            const char* testo;
        } intervalli[] = {
            {30, 40, 7, "Si prega di inserire le date riferimento in ordine crescente"},
            {50, 60, 3, "Si prega di inserire i numeri riferimento in ordine crescente"},
            {70, 80, 7, "Si prega di inserire le date di Fattura in ordine crescente"},
            {110, 120, 7, "Si prega di inserire le date di Ricezione in ordine crescente"},
        };
        // Stops at the first range that is out of order, before anything is copied, so a refused
        // run leaves the print object as it was.
        for (const auto& i : intervalli)
            if (ug().VerificaDaA(txt(i.da), txt(i.a), i.tipo) == 1) {
                forms::MsgBox(QString::fromUtf8(i.testo));
                return;
            }
        StFatPas& st = oggettoStampa();
        auto& u = ug();
        st.osFETipoDoc = txt(10).Text();
        st.osAnnoRifDa = txt(30).Text();
        st.osAnnoRifA = txt(40).Text();
        st.olNumRifDa = u.ValoreLungo(txt(50).Text());
        st.olNumRifA = u.ValoreLungo(txt(60).Text());
        st.otDataDocDa = u.ValoreData(txt(70).Text());
        st.otDataDocA = u.ValoreData(txt(80).Text());
        st.osNumDoc = txt(100).Text();
        st.otDataRiceDa = u.ValoreData(txt(110).Text());
        st.otDataRiceA = u.ValoreData(txt(120).Text());
        st.osPartIva = txt(140).Text();
        st.osCodFisc = txt(150).Text();
        st.obNonStamp = CheNonStamp->Value() == vbChecked;
        // These labels are empty unless AttivatoDaAltri filled them, so in a normal run the
        // selection rests on the filters above.
        st.oiXMLAnno = u.ValoreIntero(lab(230).Caption());
        st.olXMLNumRif = u.ValoreLungo(lab(240).Caption());
        st.oiNumCopie = 1;
        // A bare pointer: the form remains the owner, and later changes to the options are visible
        // to the print object.
        st.ogOpzSta = opzioni_.get();
        // Zero is the order by reference number and needs no test; the loop changes it only when
        // button 1 or 2 is selected.
        st.oiOrdine = 0;
        for (int i : {1, 2})
            if (OptOrdine(i).Value())
                st.oiOrdine = std::int16_t(i);
        st.obPdfAutom = ChePdfAutom->Value() == vbChecked;
        st.obPdfUno = ChePdfUno->Value() == vbChecked;
        st.osPdfNomeIni = msPdfNomeIni;
        st.osPdfNomeData = msPdfNomeData;
        st.osPdfNomeFin = msPdfNomeFin;
        st.osPdfNomeRiep = msPdfNomeRiep;
        st.osPdfNomeDoc = msPdfNomeDoc;
        st.osPdfRiepData = msPdfRiepData;
        st.osPdfNomeMostra = msPdfNomeMostra;
        // Remembered for Form_Unload, which then closes the preview window too. It stays set even
        // if later runs go to a printer.
        if (opzioni_->oiStaVid == 1)
            mbStaVideo = true;
        // Comes last because the run takes its filters and options from the fields set above.
        st.AvviaStampa();
    });
}

void frmFEStFtPass::cmdStaVid_Click()
{
    // The preview is a normal print with the destination switched for its duration. The previous
    // value is saved here and put back afterwards, so "Stampa" still goes to the printer the user
    // had chosen.
    const std::int16_t destinazione = opzioni_->oiStaVid;
    opzioni_->VideoScelto = true;
    opzioni_->oiStaVid = 1;
    mostraStampante();
    ComStampa_Click();
    // The form may have been unloaded during the run, and Form_Unload releases the options.
    // ComStampa_Click reports its own errors, so the destination is restored after a failed print
    // too.
    if (opzioni_) {
        opzioni_->oiStaVid = destinazione;
        mostraStampante();
    }
}

// Goes through Form_Unload, which can still refuse while a print is active.
void frmFEStFtPass::ComChiudi_Click() { Unload(); }

// ---- single invoice

void frmFEStFtPass::AttivatoDaAltri(QString& psPiva, QString& psNumDoc, std::int16_t& piXmlAnno, std::int32_t& plXmlNumRif)
{
    intercetta([&] {
        oggettoStampa().obSelLocale = true;
        soloComandi();
        FraOrdine->setVisible(false);
        FraFatSta->setLeft(0);
        FraFatSta->setVisible(true);
        lab(210).setCaption(psPiva);
        lab(220).setCaption(psNumDoc);
        lab(230).setCaption(QString::number(piXmlAnno));
        lab(240).setCaption(QString::number(plXmlNumRif));
    });
}

// ---- fields

void frmFEStFtPass::txt_GotFocus(int Index)
{
    intercetta([&] {
        FunVarie::SelezionaTesto();
        GestioneForm::ColoreFuoco(txt(Index));
    });
}

void frmFEStFtPass::txt_LostFocus(int Index)
{
    intercetta([&] {
        TextBox& c = txt(Index);
        GestioneForm::ColorePerdiFuoco(c);
        // VAT number and tax code identify the supplier together, so leaving either one refreshes
        // the same description. The other fields share the common handling, which receives the
        // document type label.
        switch (Index) {
        case 140:
        case 150:
            DecodPartiva();
            break;
        default:
            PannelloFatture::CampoPerso(c, Index, lab(10));
            break;
        }
    });
}

void frmFEStFtPass::txt_KeyUp(int Index, int& KeyCode, int Shift)
{
    intercetta([&] {
        // Only F2 to F5 without modifiers open a lookup; all other keys are left to normal typing.
        if (KeyCode < vbKeyF2 || KeyCode > vbKeyF5 || Shift != 0)
            return;
        int scelto = 0;
        switch (Index) {
        case 10:
            RicercheAiuto::PreparaAiuto(QStringLiteral("Decodifiche"), txt(10), lab(10), KeyCode, {}, scelto, QString(), 0,
                                        PannelloFatture::FiltroTipoDocumento());
            break;
        case 140:
        case 150:
            // Either field can start the search, and both are passed so that the choice can fill
            // the pair. The description is worked out again only when a supplier was actually
            // chosen.
            if (PannelloFatture::ScegliFornitore(txt(Index), txt(140), txt(150), lab(140), KeyCode))
                DecodPartiva();
            break;
        default:
            break;
        }
    });
}

void frmFEStFtPass::ComHlp_Click(int Index)
{
    // The button passes F2 to the field with its own index, so mouse and keyboard share the lookup
    // in txt_KeyUp.
    intercetta([&] { FunVarie::VaiACampo(*this, Index, vbKeyF2, 0); });
}

// The supplier of the VAT number and tax code: the highest account, "DUPLICATO - " when several.
void frmFEStFtPass::DecodPartiva()
{
    try {
        lab(140).setCaption(PannelloFatture::DecodPartiva(txt(140).Text(), txt(150).Text()));
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
    }
}
