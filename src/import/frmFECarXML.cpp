/*
 * Lets the user pick received-invoice XML files and the options for loading them, then loads them
 * one by one through CaricaXml::CaricaFileXml and shows a report. The constructor builds the
 * controls and binds their events, Form_Load fills the defaults, and ComEstrai_Click runs
 * controlliImporta and then importa. The text fields form one array whose index identifies the
 * field, and the captions, lookup buttons and descriptions of the code fields use the same index.
 * While importa runs, its DoEvents calls let other handlers in: mbInCaricamento makes Form_Unload
 * refuse to close, and mbInterrompi carries the user's request to stop back to the loop.
 */
#include "import/frmFECarXML.h"

#include "common/CampoCodice.h"
#include "common/CartelleFe.h"
#include "common/DecodificaCampi.h"
#include "common/FunVarie.h"
#include "common/GestioneForm.h"
#include "common/Intercetta.h"
#include "common/RicercheAiuto.h"
#include "common/frmMsgCom.h"
#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <new>

using namespace forms;

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr long ContestoAiuto = 31510;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool vuoto(const QString& testo)
{
    return ug().EVuoto(testo, 8);
}

bool trovato(const vb::Variant& esito)
{
    // Empty and Null are ruled out before the value is read as a number. Found means exactly -1,
    // the Visual Basic True, so 0, 1 or a text counts as not found.
    return !esito.IsEmpty() && !esito.IsNull() && esito.IsNumeric() && esito.toLong() == -1;
}

QString filtroTesto(const QString& colonna, const QString& valore)
{
    // The value passes through FormattaSql instead of being joined raw, so the result can be used
    // as a condition in a lookup's query.
    return colonna + QStringLiteral(" = ") + ug().FormattaSql(valore, 8);
}

} // namespace

frmFECarXML::frmFECarXML() : Form(QStringLiteral("frmFECarXML"))
{
    setCaption(QStringLiteral("Caricamento XML fatture passive"));
    setBorderStyle(vbFixedSingle);
    setMaxButton(false);
    setStartUpPosition(vbStartUpScreen);
    Move(0, 0, 10680, 8490);
    // Must come before the bindings below: the button pointers they dereference are set in there.
    creaControlli();

    // One handler serves the whole array and tells the fields apart by Index. The single buttons
    // further down ignore the index they receive.
    txt.eventi().GotFocus = [this](int Index) { txt_GotFocus(Index); };
    txt.eventi().LostFocus = [this](int Index) { txt_LostFocus(Index); };
    txt.eventi().KeyUp = [this](int Index, int& KeyCode, int Shift) { txt_KeyUp(Index, KeyCode, Shift); };
    ComHlp.eventi().Click = [this](int Index) { ComHlp_Click(Index); };
    comSfoglia->eventi().Click = [this](int) { comSfoglia_Click(); };
    ComEstrai->eventi().Click = [this](int) { ComEstrai_Click(); };
    ComInterrompi->eventi().Click = [this](int) { ComInterrompi_Click(); };
    ComEsci->eventi().Click = [this](int) { ComEsci_Click(); };
}

// One line per control, top to bottom, in tab order.
void frmFECarXML::creaControlli()
{
    LabOper = Aggiungi<Label>(QStringLiteral("LabOper"), {120, 120, 10200, 375, QStringLiteral("Caricamento XML fatture passive")});
    labCampo.Crea(10, {120, 600, 4000, 255, QStringLiteral("Selezionare i file da caricare:")});
    txt.Crea(10, {120, 870, 8895, 1755});
    comSfoglia = Aggiungi<CommandButton>(QStringLiteral("comSfoglia"), {9135, 870, 1215, 375, QStringLiteral("&Sfoglia")});
    CheSovrascrivi = Aggiungi<CheckBox>(QStringLiteral("CheSovrascrivi"),
                                        {120, 2730, 4800, 285, QStringLiteral("Sovrascrivi fatture già esistenti")});
    cheEstraAll = Aggiungi<CheckBox>(QStringLiteral("cheEstraAll"), {6000, 2730, 3000, 285, QStringLiteral("Estrai allegati")});

    rigaCodice(40, QStringLiteral("Causale:"), 120, 3120, 1260, 855, 5000, QStringLiteral(".."));
    // Each VAT row takes two neighbouring indexes, the code at 30, 34 or 38 and its natura one
    // higher. txt_LostFocus counts on that distance of one when it fills the natura from the code.
    const int righeIva[] = {30, 34, 38};
    for (int i = 0; i < 3; ++i) {
        // The rows come at 3510, 3900 and 4290, a step of 390; the field of the HUB id at 4680
        // continues it, so a fourth row would need everything below moved down.
        const int top = 3510 + i * 390;
        rigaCodice(righeIva[i], QStringLiteral("Cod. IVA:"), 120, top, 1260, 855, 2600, QStringLiteral(".."));
        rigaCodice(righeIva[i] + 1, QStringLiteral("Natura:"), 5400, top, 780, 855, 2985, QStringLiteral("..."));
    }

    labCampo.Crea(50, {120, 4710, 1800, 255, QStringLiteral("Identificativo HUB:")});
    txt.Crea(50, {1980, 4680, 3600, 315});
    labCampo.Crea(60, {120, 5100, 1800, 255, QStringLiteral("Data ricezione SDI:")});
    txt.Crea(60, {1980, 5070, 1215, 315});
    labCampo.Crea(70, {3600, 5100, 1740, 255, QStringLiteral("Identificativo SDI:")});
    txt.Crea(70, {5400, 5070, 3600, 315});

    FraFornitore = Aggiungi<Frame>(QStringLiteral("FraFornitore"), {120, 5490, 10230, 1260, QStringLiteral("Fornitore")});
    // Positions here count from the corner of the frame, not of the form, because the frame is
    // passed as the container.
    rigaCodice(80, QStringLiteral("Gruppo:"), 120, 300, 840, 495, 3000, QStringLiteral("..."), FraFornitore);
    rigaCodice(90, QStringLiteral("Mastro:"), 5040, 300, 840, 495, 3300, QStringLiteral("..."), FraFornitore);
    cheCreaForn = Aggiungi<CheckBox>(QStringLiteral("cheCreaForn"),
                                     {120, 780, 6500, 285, QStringLiteral("Crea fornitore se partita iva inesistente in archivio"),
                                      -1, FraFornitore});

    // This strip stays hidden until a load starts; importa writes the path of the file in progress
    // into txt(20) inside it.
    picCaric = Aggiungi<PictureBox>(QStringLiteral("picCaric"), {120, 6840, 10230, 495});
    labCaric = Aggiungi<Label>(QStringLiteral("labCaric"), {60, 120, 1700, 255, QStringLiteral("File in caricamento:"), -1, picCaric});
    txt.Crea(20, {1800, 90, 8300, 315, QString(), -1, picCaric});

    // Importa and Interrompi occupy the same rectangle, so only one of them may be visible at a
    // time. importa swaps them at its start and swaps them back at its end.
    ComEstrai = Aggiungi<CommandButton>(QStringLiteral("ComEstrai"), {2880, 7440, 1500, 495, QStringLiteral("&Importa")});
    ComInterrompi = Aggiungi<CommandButton>(QStringLiteral("ComInterrompi"), {2880, 7440, 1500, 495, QStringLiteral("&Interrompi")});
    ComEsci = Aggiungi<CommandButton>(QStringLiteral("ComEsci"), {6240, 7440, 1500, 495, QStringLiteral("&Chiudi")});
    codFile = Aggiungi<CommonDialog>(QStringLiteral("codFile"));

    LabOper->setAlignment(vbCenter);
    QFont titolo(QStringLiteral("MS Sans Serif"));
    titolo.setPointSizeF(13.5);
    LabOper->setFont(titolo);
    // The list of files is kept as plain text with one path per line, so the field must accept
    // line breaks.
    txt(10).setMultiLine(true);
    txt(10).setScrollBars(vbBoth);
    txt(40).setText(QStringLiteral(" "));
    txt(60).setText(QStringLiteral(" "));
    // The program alone writes this field, so it is locked and left out of the tab order.
    txt(20).setLocked(true);
    txt(20).setTabStop(false);
    picCaric->setBorderStyle(0);
    picCaric->setVisible(false);
    ComInterrompi->setVisible(false);
}

// A code field with its caption, lookup button and description label, left to right.
void frmFECarXML::rigaCodice(int campo, const QString& didascalia, int left, int top, int larghezzaDidascalia,
                             int larghezzaCampo, int larghezzaDescr, const QString& puntiniHlp, Control* contenitore)
{
    // The field number becomes the index in all four control arrays. That is what lets
    // ComHlp_Click and the decoding handlers go from one index to the matching text and
    // description.
    CampoCodice::CreaCodice({labCampo, txt, ComHlp, lab}, campo, didascalia,
                            {left, top, larghezzaDidascalia, larghezzaCampo, larghezzaDescr, contenitore}, puntiniHlp);
}

void frmFECarXML::PassaA()
{
    // Without the menu client there is nowhere to register the window, so the call raises 91, the
    // Visual Basic error for an object that is not set.
    if (!ggMenuClient)
        vb::SollevaErrore(91, Name() + QStringLiteral(".PassaA"));
    ggMenuClient->AggiungiFinestra(Caption(), QStringLiteral("frmFECarXML"), osKeySec());
}

// ---- load and unload

void frmFECarXML::Form_Load()
{
    setHelpContextID(ContestoAiuto);
    // Starts as failed and turns to 1 only after the last step of the load has succeeded.
    // Form_Unload reads it to decide whether the form has to be signed off.
    oiLoadOk = -1;
    mbInCaricamento = false;
    mbInterrompi = false;
    try {
        GestioneForm::PreparaForm(*this, {.controlloSolaLettura = true, .adattaRisoluzione = true});
        leggiCartellaCaricamento();
        // The configured supplier group and master account are only starting values: the user may
        // change them, and importa passes on what the fields hold.
        txt(80).setText(Parametri::LeggiParametro(QStringLiteral("CauCon.GruppoFornitori")).toString());
        txt(90).setText(Parametri::LeggiParametro(QStringLiteral("CauCon.MastroFornitori")).toString());
        // The matchers of the import show their failures in the standard error box.
        AmbienteImport& ambiente = AmbienteImport::Programma();
        // The environment is shared by the program, so a handler already installed is kept. The
        // one set here captures nothing from the form and stays valid after the form is gone.
        if (!ambiente.mostraErrore)
            ambiente.mostraErrore = [](const vb::ErroreVb& e) { frmMsgCom::MsgErrfrm(e); };
        GestioneForm::CompletaForm(*this, {.adattaRisoluzione = true});
        oiLoadOk = 1;
    } catch (const std::exception& e) {
        // An ErroreVb is copied as it is, which keeps its own number and text; other exceptions
        // are converted first, so the report below deals with one type.
        const vb::ErroreVb errore = [&] {
            if (const auto* v = dynamic_cast<const vb::ErroreVb*>(&e))
                return *v;
            return vb::ErroreDaEccezione(e);
        }();
        DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, Caption() + CrLf, QString(), &errore);
        ImpostazioniAvvio::Programma().gbInChiusura = true;
        oiLoadOk = -1;
    }
}

void frmFECarXML::leggiCartellaCaricamento()
{
    // Kept in a member because comSfoglia_Click opens the file dialog in this folder each time.
    msCartellaCaricamento = CartelleFe::CartellaRicevute();
}

void frmFECarXML::Form_Unload(int& Cancel)
{
    // The window can be asked to close in the middle of a load, since importa runs the message
    // loop. Setting Cancel refuses, which keeps the controls and members alive for the loop that
    // still uses them.
    if (mbInCaricamento) {
        messaggio(QStringLiteral("Caricamento in corso"));
        Cancel = 1;
        return;
    }
    // A form whose load failed skips this sign-off.
    if (oiLoadOk == 1)
        DispatcherForm::ChiusuraForm(*this, -1);
}

// ---- keys

void frmFECarXML::Form_KeyDown(int& KeyCode, int Shift)
{
    Intercetta([&] {
        // A positive result means the key has been dealt with, so it must not move the focus as
        // well.
        if (GestioneForm::GestisciTasti(KeyCode, Shift, *this, false, true) > 0)
            return;
        QString primo, secondo;
        GestioneForm::TastiNavigazione(KeyCode, Shift, *this, {}, primo, secondo);
    });
}

void frmFECarXML::Form_KeyPress(int& KeyAscii)
{
    // The parameter is a reference, so the filtered value replaces the key that was typed.
    KeyAscii = GestioneForm::FiltraTasto(KeyAscii);
}

// ---- fields

void frmFECarXML::txt_GotFocus(int Index)
{
    Intercetta([&] {
        FunVarie::SelezionaTesto();
        GestioneForm::ColoreFuoco(txt(Index));
        // Remembers the text as it was on entry. txt_LostFocus compares against it to tell a
        // changed VAT code from one merely passed through.
        txt(Index).setTag(txt(Index).Text());
    });
}

void frmFECarXML::txt_KeyUp(int Index, int& KeyCode, int)
{
    Intercetta([&] {
        int scelto = 0;
        switch (Index) {
        case 40:
            // The same TipoCausale condition is used when the field is left, so the lookup and the
            // decoding of a typed code accept the same set.
            RicercheAiuto::PreparaAiuto(QStringLiteral("Causale"), txt(40), lab(40), KeyCode, {}, scelto, QString(), 0,
                                        filtroTesto(QStringLiteral("TipoCausale"), QStringLiteral("A")));
            break;
        case 30:
        case 34:
        case 38:
            RicercheAiuto::PreparaAiuto(QStringLiteral("Iva"), txt(Index), lab(Index), KeyCode, {}, scelto,
                                        QStringLiteral("DescrizioneBreve"), 0, QString());
            break;
        case 31:
        case 35:
        case 39:
            RicercheAiuto::PreparaAiuto(QStringLiteral("Decodifiche"), txt(Index), lab(Index), KeyCode, {}, scelto,
                                        QString(), 0, filtroTesto(QStringLiteral("TipoTab"), QStringLiteral("FENatura")));
            break;
        case 80:
            RicercheAiuto::PreparaAiuto(QStringLiteral("Gruppo"), txt(80), lab(80), KeyCode, {}, scelto, QString(), 0,
                                        QString());
            break;
        case 90:
            // The group field goes along as an option because a master account is looked up within
            // its group.
            RicercheAiuto::PreparaAiuto(QStringLiteral("Mastro"), txt(90), lab(90), KeyCode, help::OpzioneAiuto(&txt(80)),
                                        scelto, QString(), 0, QString());
            break;
        default:
            break;
        }
    });
}

void frmFECarXML::txt_LostFocus(int Index)
{
    Intercetta([&] {
        TextBox& campo = txt(Index);
        GestioneForm::ColorePerdiFuoco(campo);
        switch (Index) {
        case 40:
            DecodificaCampi::DecodificaCampo(QStringLiteral("Causale"), campo, lab(40), {}, 0, 0, QString(), nullptr,
                                             filtroTesto(QStringLiteral("TipoCausale"), QStringLiteral("A")), 0, 0);
            break;
        case 30:
        case 34:
        case 38: {
            // Goes in holding the name of the wanted column, FENatura, and is read after the call
            // as the value found for the code.
            vb::Variant natura = QStringLiteral("FENatura");
            const vb::Variant esito = DecodificaCampi::DecodificaCampo(QStringLiteral("Iva"), campo, lab(Index), {}, 0, 0,
                                                                       QStringLiteral("DescrizioneBreve"), &natura,
                                                                       QString(), 0, 0);
            // A new code brings its natura; leaving the same code again keeps a natura changed by hand.
            if (trovato(esito) && !vuoto(campo.Text())
                && campo.Text().compare(campo.Tag(), Qt::CaseInsensitive) != 0) {
                // A code without a natura clears the field, so the one belonging to the previous
                // code does not remain.
                txt(Index + 1).setText(natura.IsEmpty() || natura.IsNull() ? QString() : natura.toString());
                // Setting the text does not move the focus, so the handler is called by hand to
                // refresh the natura's description. The recursion ends after one step, since the
                // cases 31, 35 and 39 do not call it again.
                txt_LostFocus(Index + 1);
            }
            break;
        }
        case 31:
        case 35:
        case 39:
            DecodificaCampi::DecodificaCampo(QStringLiteral("Decodifiche"), campo, lab(Index), {}, 0, 0, QString(),
                                             nullptr, filtroTesto(QStringLiteral("TipoTab"), QStringLiteral("FENatura")),
                                             -1, 0);
            break;
        case 60:
            FunVarie::ControllaData(campo, -2, FunVarie::MARCA_COLORE);
            break;
        case 80:
            // The normalised code is written back before decoding, so the description shown and
            // the value later passed to the import come from the same text.
            campo.setText(GestioneForm::NormalizzaCodice(campo.Text()));
            DecodificaCampi::DecodificaCampo(QStringLiteral("Gruppo"), campo, lab(80), {}, 0, 0, QString(), nullptr,
                                             QString(), 0, 0);
            break;
        case 90:
            campo.setText(GestioneForm::NormalizzaCodice2(campo.Text()));
            // With no master account there is nothing to decode, so the old description is simply
            // removed.
            if (vuoto(campo.Text()))
                lab(90).setCaption(QString());
            else
                DecodificaCampi::DecodificaCampo(QStringLiteral("Mastro"), campo, lab(90), help::OpzioneAiuto(&txt(80)), 0,
                                                 0, QString(), nullptr, QString(), -1, 0);
            break;
        default:
            break;
        }
    });
}

void frmFECarXML::ComHlp_Click(int Index)
{
    // The button stands for pressing F2 in its field, so the lookup itself stays in one place,
    // txt_KeyUp.
    Intercetta([&] { FunVarie::VaiACampo(*this, Index, vbKeyF2, 0); });
}

// ---- files

// Appends the files chosen to the list, one full path per line.
void frmFECarXML::comSfoglia_Click()
{
    // Has its own handlers instead of Intercetta because one error, the cancelled dialog, must
    // pass in silence.
    try {
        codFile->setDialogTitle(QStringLiteral("File da Caricare"));
        codFile->setFilter(QStringLiteral("Xml (*.xml)|*.xml"));
        codFile->setFilterIndex(1);
        codFile->setInitDir(msCartellaCaricamento);
        codFile->setFlags(0x281A04);
        codFile->setMaxFileSize(32767);
        codFile->setFileName(QString());
        // Makes a cancelled dialog raise cdlCancel, which the handler below leaves out of the
        // error box.
        codFile->setCancelError(true);
        codFile->ShowOpen();

        const QString scelto = codFile->FileName();
        if (scelto.isEmpty())
            return;
        // New files join those already listed. The separator is added only where the text lacks
        // one, so the first addition does not begin with a blank line.
        QString elenco = txt(10).Text();
        if (!elenco.isEmpty() && !elenco.endsWith(CrLf))
            elenco += CrLf;
        // A choice of several files comes back as the folder and then the bare names, separated by
        // null characters; a single file comes as one full path. For example /in, a.xml and b.xml
        // become the two lines /in/a.xml and /in/b.xml.
        const QString nomi = ug().SostituisciTesto(scelto, QString(QChar(0)), CrLf);
        if (nomi.contains(CrLf)) {
            const QStringList parti = nomi.split(CrLf);
            const QString cartella = parti.first();
            // A folder that already ends in a slash, such as the root, gets no second one.
            const QString separatore = cartella.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
            for (int i = 1; i < parti.size(); ++i) {
                elenco += cartella + separatore + parti.at(i);
                if (i < parti.size() - 1)
                    elenco += CrLf;
            }
        } else {
            elenco += nomi;
        }
        txt(10).setText(elenco);
    } catch (const vb::ErroreVb& e) {
        if (e.numero() != forms::cdlCancel)
            frmMsgCom::MsgErrfrm(e);
    } catch (const std::exception& e) {
        MostraEccezione(e);
    }
}

// ---- import

void frmFECarXML::ComEstrai_Click()
{
    Intercetta([&] {
        if (!controlliImporta())
            return;
        importa();
    });
}

// The checks before an import, in order; the first that fails is shown and stops it.
bool frmFECarXML::controlliImporta()
{
    QString nome;
    int indice = -1;
    bool errato = false;
    // Searches the form for a field in the error colour, which is how a check made on leaving a
    // field can still stop the import here.
    ug().CercaCampoErrato(*this, ImpostazioniAvvio::Programma().ColoreErrore, nome, indice, errato);
    if (errato) {
        messaggio(QStringLiteral("ci sono dei dati non validi"));
        // The search may name a control that is not a text field, so the focus moves only when the
        // name and the index belong to the txt array.
        if (nome.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 && txt.Esiste(indice))
            ug().DaiFuoco(txt(indice));
        return false;
    }
    if (vuoto(txt(10).Text())) {
        messaggio(QStringLiteral("Selezionare i file da caricare"));
        ug().DaiFuoco(txt(10));
        return false;
    }
    // An account needs both levels, so a ticked box with either field blank stops the import
    // before a file is opened.
    if (cheCreaForn->Value() == vbChecked && (vuoto(txt(80).Text()) || vuoto(txt(90).Text()))) {
        messaggio(QStringLiteral("Per creare i fornitori compilare sia il gruppo che il mastro"));
        ug().DaiFuoco(txt(80));
        return false;
    }
    // A Hub id names one document: on several files every file after the first would be taken
    // for a document loaded before.
    if (!vuoto(txt(50).Text())) {
        int file = 0;
        // Blank lines do not count: two paths with an empty line between them make 2, and a line
        // break at the end adds nothing.
        for (const QString& riga : txt(10).Text().split(CrLf))
            file += vuoto(riga) ? 0 : 1;
        if (file > 1) {
            messaggio(QStringLiteral("L'identificativo HUB vale per un solo file: indicare un solo file da caricare "
                                     "o lasciare vuoto l'identificativo"));
            ug().DaiFuoco(txt(50));
            return false;
        }
    }
    return true;
}

// The files of the list one after the other; the message loop runs once per line so that the
// file in progress shows and "Interrompi" can be pressed.
void frmFECarXML::importa()
{
    // Turns null if the form is destroyed while the message loop runs, which a plain this could
    // not show.
    QPointer<frmFECarXML> io(this);
    QString caricate, errori;
    // The lines left behind when a load fails, so that the user knows what to load again.
    QString nonElaborati;
    QStringList righe;
    int numero = 0;
    int corrente = 0;
    auto restanti = [&] {
        for (int j = corrente + 1; j <= numero; ++j)
            if (!vuoto(righe.at(j)))
                nonElaborati += CrLf + righe.at(j);
    };
    // Set before the first DoEvents, so that there is no moment in which the form could be closed
    // under the loop.
    mbInCaricamento = true;
    mbInterrompi = false;
    picCaric->setVisible(true);
    ComInterrompi->setVisible(true);
    ComEstrai->setVisible(false);

    try {
        // The parts are read from index 1 up to the returned count, so the loop bounds and
        // restanti both count from 1.
        numero = ug().Dividi(txt(10).Text(), CrLf, righe);
        for (corrente = 1; corrente <= numero; ++corrente) {
            const QString riga = righe.at(corrente);
            if (vuoto(riga))
                continue;
            txt(20).setText(riga);
            // A folder fails this test too. The path is noted as an error and the loop goes on to
            // the next line.
            if (!QFileInfo(riga).isFile()) {
                errori += CrLf + riga + QStringLiteral(" - inesistente");
                DoEvents();
                continue;
            }
            // The request to stop is read here, between files: mbInterrompi is not passed to the
            // load, so a file already started is finished first.
            DoEvents();
            if (!io || mbInterrompi)
                break;

            // Declared inside the loop so that a message, a note or a number from one file cannot
            // show up against the next.
            QString messaggioFile, partitaIva, nota;
            std::int32_t numRif = 0;
            // The options are read from the controls again for each file. A message alone does not
            // end the run; a false result does, and the remaining lines are then listed as not
            // processed.
            const bool esito = CaricaXml::CaricaFileXml(
                riga, messaggioFile, CheSovrascrivi->Value() == vbChecked, txt(50).Text(), txt(60).Text(),
                txt(70).Text(), txt(40).Text(), txt(30).Text(), txt(31).Text(), txt(34).Text(), txt(35).Text(),
                txt(38).Text(), txt(39).Text(), cheEstraAll->Value() == vbChecked, txt(80).Text(), txt(90).Text(),
                cheCreaForn->Value() == vbChecked, partitaIva, numRif, &nota);
            // A document stored is listed among the loaded, with its number and its note (loaded
            // without a supplier, or found stored after its answer was lost on the way).
            if (!vuoto(messaggioFile))
                errori += voceErrore(riga, messaggioFile);
            if (!nota.isEmpty() || vuoto(messaggioFile))
                caricate += CaricaXml::VoceCaricata(partitaIva, riga, numRif, nota);
            if (!esito) {
                restanti();
                break;
            }
        }
    } catch (const std::exception& e) {
        // An exception ends the run, but the report below still appears with what had been loaded
        // until then.
        MostraEccezione(e);
        restanti();
    }

    // After the form is gone its members must not be touched, so the report is dropped as well.
    if (!io)
        return;
    // The flag is cleared only after the report has been answered, so the form also refuses to
    // close while the report is on screen.
    messaggio(rapporto(caricate, errori, nonElaborati));
    mbInCaricamento = false;
    picCaric->setVisible(false);
    ComInterrompi->setVisible(false);
    ComEstrai->setVisible(true);
}

// A file's line of the report: its path, then what the load said. A load that refused the file
// opens its text with "File: " and the path, which the line already names.
QString frmFECarXML::voceErrore(const QString& riga, const QString& messaggio)
{
    // With the path /in/a.xml, a message opening with a line break and "File: /in/a.xml" loses
    // that opening, and only what follows is put after the path. Other messages are added whole.
    const QString ripetuto = CrLf + QStringLiteral("File: ") + riga;
    return CrLf + riga + (messaggio.startsWith(ripetuto) ? messaggio.mid(ripetuto.size()) : messaggio);
}

QString frmFECarXML::rapporto(const QString& caricate, const QString& errori, const QString& nonElaborati) const
{
    QString testo;
    if (!caricate.isEmpty())
        testo = QStringLiteral("Fatture caricate (P.iva - File - Num. riferimento)") + caricate + CrLf;
    // The closing phrase appears only when both lists are empty; otherwise the lists themselves
    // end the text.
    if (errori.isEmpty() && nonElaborati.isEmpty())
        return testo + QStringLiteral("Caricamento completato");
    // Each entry brings its own leading line break, so one more is needed only when the list of
    // files not processed follows.
    if (!errori.isEmpty())
        testo += QStringLiteral("Segnalazione di errori") + errori + (nonElaborati.isEmpty() ? QString() : CrLf);
    if (!nonElaborati.isEmpty())
        testo += QStringLiteral("File non elaborati:") + nonElaborati;
    return testo;
}

void frmFECarXML::ComInterrompi_Click()
{
    // Can run during a load only because importa lets messages through. It sets the flag and
    // nothing else, and the loop decides when to stop.
    Intercetta([&] {
        const int risposta = frmMsgCom::msgCom(QStringLiteral("Confermi interruzione"), QStringLiteral("&Sì"),
                                               QStringLiteral("No"), std::nullopt, std::nullopt, 80, false, 600,
                                               std::nullopt, 2, std::nullopt, false);
        // 1 is the first button, the "Sì"; another answer leaves the load running.
        if (risposta == 1)
            mbInterrompi = true;
    });
}

void frmFECarXML::ComEsci_Click()
{
    Unload();
}

int frmFECarXML::messaggio(const QString& testo)
{
    // One call for the messages that need only an Ok, so the form's notices share the same layout.
    return frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600,
                             std::nullopt, 1, std::nullopt, false);
}
