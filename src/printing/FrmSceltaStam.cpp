/*
 * Builds and runs the dialog that edits the options of one print, held in the object ogOpzSta_
 * points to: destination, printer, tray, paper, page range and output files. The constructor
 * creates the controls and their handlers, Form_Load fills what depends on the installed printers
 * and settings, and VisDecodOk copies the options into the controls, so it has to run before the
 * user works on them. After that the handlers write each change straight into the options, and
 * closing only checks them. The flag riempimento_ tells handlers that a value is being set by code
 * and not by the user. Tray, paper and the caption of the current printer are derived from the
 * chosen printer and are rebuilt whenever it changes.
 */
#include "printing/FrmSceltaStam.h"

#include "common/AiutoContestuale.h"
#include "common/FunVarie.h"
#include "common/Intercetta.h"
#include "common/RisVid.h"
#include "common/StampaAttiva.h"
#include "common/frmMsgCom.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/ini/PercorsoLinux.h"
#include "platform/print/Stampanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "printing/UtilStampe.h"
#include "printing/frmVStaPar.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
const QString kCrLf = QStringLiteral("\r\n");

void blu(forms::Label* l)
{
    l->setBorderStyle(1);
    // The colour number has blue in its highest byte, so this is blue and not red.
    l->setForeColor(0xFF0000);
}

// The number stored for a tray or paper entry: the text before the first " - ".
std::int16_t numeroVoce(const QString& voce)
{
    // The entry "     3 - Nome" gives 3: the tray list pads its numbers with spaces, hence the
    // trim. "Nessuna impostazione - Default" has no number before the dash, so it gives 0, the
    // value stored for "no setting".
    const int p = voce.indexOf(QStringLiteral(" - "));
    bool ok = false;
    const int n = (p < 0 ? voce : voce.left(p)).trimmed().toInt(&ok);
    return ok ? std::int16_t(n) : 0;
}

} // namespace

// In each braces list come left, top, width, height, text, tab order and parent frame, with -1 for
// a control that takes no place in the tab order. A frame has to be created before the controls
// that name it as parent.
FrmSceltaStam::FrmSceltaStam()
    : Form(QStringLiteral("FrmSceltaStam"))
{
    setCaption(QStringLiteral("Scelta della modalità di stampa"));
    setBorderStyle(3);
    Move(0, 0, 10860, 5985);
    // The first Move sets the outer size; this one adds what borders and title take, so that the
    // inner area becomes 10860 by 5985. If the inner width came out as 10770, the outer width
    // becomes 10860 + 10860 - 10770 = 10950.
    Move(0, 0, Width() + 10860 - ScaleWidth(), Height() + 5985 - ScaleHeight());
    setStartUpPosition(2);
    setHelpContextID(88);
    QFont carattere(QStringLiteral("MS Sans Serif"));
    carattere.setPointSizeF(7.5);
    setFont(carattere);

    LabStaAttuale = Aggiungi<forms::Label>(QStringLiteral("LabStaAttuale"), {60, 60, 9795, 315});
    LabStaAttuale->setBorderStyle(1);
    Lab.Crea(9, {60, 480, 1635, 255, QStringLiteral("Stampanti disponibili")})->setAlignment(2);
    labTotStamp = Aggiungi<forms::Label>(QStringLiteral("labTotStamp"), {600, 780, 615, 315});
    blu(labTotStamp);
    CheNumPag = Aggiungi<forms::CheckBox>(QStringLiteral("CheNumPag"), {60, 1080, 2055, 255, QStringLiteral("Mess.Numero pagine"), 0});
    forms::Frame* fra0 = Fra.Crea(0, {180, 1800, 1695, 1635, QStringLiteral("Stampa su: ")});
    OptStampaSu.Crea(0, {195, 240, 1155, 255, QStringLiteral("&Stampante"), 1, fra0});
    OptStampaSu.Crea(1, {180, 540, 1155, 255, QStringLiteral("&Video"), 2, fra0});
    OptStampaSu.Crea(2, {180, 840, 1155, 255, QStringLiteral("&File"), 3, fra0});
    OptStampaSu.Crea(3, {180, 1140, 1155, 435, QStringLiteral("File/stam. a &lung. fissa"), 4, fra0});
    ComChiudi = Aggiungi<forms::CommandButton>(QStringLiteral("ComChiudi"), {180, 3660, 1695, 495, QStringLiteral("&Chiudi"), 5});
    ComSalOpz = Aggiungi<forms::CommandButton>(QStringLiteral("ComSalOpz"), {180, 4320, 1695, 495, QStringLiteral("Salva op&zioni stampa"), 6});
    ComCancOpz = Aggiungi<forms::CommandButton>(QStringLiteral("ComCancOpz"), {180, 4920, 1695, 495, QStringLiteral("Canc. op&zioni stampa"), 7});
    ComUsaDef = Aggiungi<forms::CommandButton>(QStringLiteral("ComUsaDef"), {60, 5520, 1875, 255, QStringLiteral("Stampante predefinita"), 8});

    const QStringList titoli{QStringLiteral("Scelta della stampante:"), QStringLiteral("Opzioni di Visualizzazione:"),
                             QStringLiteral("Opzioni del file:"), QStringLiteral("Opzioni per la stampa / file a lunghezza fissa:")};
    // The four pages lie on the same spot, and their index is the same as that of the destination
    // button in OptStampaSu. OptStampaSu_Click relies on this match to show the right page.
    for (int i = 0; i < 4; ++i)
        FraOpz.Crea(i, {1980, 480, 8835, 5475, titoli[i]});

    // printer page
    forms::Frame* p0 = &FraOpz(0);
    GriPri = Aggiungi<forms::FlexGrid>(QStringLiteral("GriPri"), {120, 240, 8655, 4095, {}, 9, p0});
    Label7.Crea(4, {240, 4440, 675, 255, QStringLiteral("Cassetto:"), -1, p0})->setAlignment(1);
    cboCassetti = Aggiungi<forms::ComboBox>(QStringLiteral("cboCassetti"), {960, 4380, 3435, 315, {}, 10, p0});
    cboCassetti->setStyle(2);
    Label7.Crea(18, {4515, 4440, 780, 255, QStringLiteral("Tipo carta:"), -1, p0})->setAlignment(1);
    cboTipoCarta = Aggiungi<forms::ComboBox>(QStringLiteral("cboTipoCarta"), {5340, 4380, 3435, 315, {}, 11, p0});
    cboTipoCarta->setStyle(2);
    CheForzaVert = Aggiungi<forms::CheckBox>(QStringLiteral("CheForzaVert"),
                                             {180, 4740, 7275, 195,
                                              QStringLiteral("Forza la stampa in verticale (Da utilizzarsi solo in caso di foglio più grande  dell' A4)"), 12, p0});
    ChePdfAutom = Aggiungi<forms::CheckBox>(QStringLiteral("ChePdfAutom"), {180, 5100, 1875, 255, QStringLiteral("Nome file Pdf autom."), 13, p0});
    CheInviaEmail = Aggiungi<forms::CheckBox>(QStringLiteral("CheInviaEmail"), {2160, 5100, 1515, 255, QStringLiteral("Invia per Email"), 14, p0});
    ComParIniPE = Aggiungi<forms::CommandButton>(QStringLiteral("ComParIniPE"), {3840, 4980, 1035, 435, QStringLiteral("Par ini Pdf/Email"), 15, p0});
    Label7.Crea(2, {4800, 5100, 1515, 255, QStringLiteral("Stampa Pagine da:"), -1, p0})->setAlignment(1);
    // Boxes 10 and 20 hold the first and last page here; 30 and 40 on the video page hold the same
    // two values. txt_LostFocus keeps each pair equal, so the index numbers can't be changed on
    // their own.
    txt.Crea(10, {6420, 5040, 555, 315, {}, 16, p0});
    Label7.Crea(3, {6840, 5100, 315, 255, QStringLiteral("a:"), -1, p0})->setAlignment(1);
    txt.Crea(20, {7260, 5040, 555, 315, {}, 17, p0});

    // video page
    forms::Frame* p1 = &FraOpz(1);
    Lab.Crea(0, {1335, 2340, 1800, 255, QStringLiteral("Fattore di visualizzazione:"), -1, p1})->setAlignment(1);
    labFatt = Aggiungi<forms::Label>(QStringLiteral("labFatt"), {3240, 2310, 615, 315, {}, -1, p1});
    blu(labFatt);
    Lab.Crea(1, {1755, 2760, 1380, 255, QStringLiteral("Memorizza pagine:"), -1, p1})->setAlignment(1);
    LabMemVid = Aggiungi<forms::Label>(QStringLiteral("LabMemVid"), {3240, 2700, 615, 315, {}, -1, p1});
    blu(LabMemVid);
    ComOpz.Crea(1, {4440, 2400, 1695, 495, QStringLiteral("Cambia"), 18, p1});
    Label7.Crea(0, {1785, 3300, 1380, 255, QStringLiteral("Stampa Pagine da:"), -1, p1})->setAlignment(1);
    txt.Crea(30, {3240, 3240, 555, 315, {}, 19, p1});
    Label7.Crea(1, {3960, 3300, 315, 255, QStringLiteral("a:"), -1, p1})->setAlignment(1);
    txt.Crea(40, {4380, 3240, 555, 315, {}, 20, p1});

    // file page
    forms::Frame* p2 = &FraOpz(2);
    Lab.Crea(2, {450, 1800, 1080, 255, QStringLiteral("File di stampa:"), -1, p2});
    LabFileName = Aggiungi<forms::Label>(QStringLiteral("LabFileName"), {1560, 1740, 4455, 315, {}, -1, p2});
    blu(LabFileName);
    Lab.Crea(3, {420, 2160, 1080, 255, QStringLiteral("Formato:"), -1, p2});
    LabFileForm = Aggiungi<forms::Label>(QStringLiteral("LabFileForm"), {1560, 2100, 4455, 315, {}, -1, p2});
    blu(LabFileForm);
    ComOpz.Crea(2, {6180, 1740, 915, 735, QStringLiteral("Cambia"), 21, p2});
    forms::Frame* fra1 = Fra.Crea(1, {480, 2520, 1695, 1455, QStringLiteral("Separatore campi :"), -1, p2});
    // The order of these captions is tied to the separator lists in the OptSepCampi handler and in
    // MostraOpzFile: button 1 is the semicolon in all three places. The same holds for the
    // qualifiers below and DelimStr.
    const QStringList sep{QStringLiteral("Ta&bulatore"), QStringLiteral("&Punto e virgola"), QStringLiteral("&Virgola"), QStringLiteral("&Spazio")};
    for (int i = 0; i < 4; ++i)
        OptSepCampi.Crea(i, {120, 240 + 300 * i, 1455, 255, sep[i], 22 + i, fra1});
    forms::Frame* fra2 = Fra.Crea(2, {2340, 2520, 1755, 1215, QStringLiteral("Qualificatore testo:"), -1, p2});
    const QStringList del{QStringLiteral("\" &Doppio apice"), QStringLiteral("' S&ingolo apice"), QStringLiteral("&Nessuno")};
    for (int i = 0; i < 3; ++i)
        OptDelimStr.Crea(i, {120, 240 + 300 * i, 1515, 255, del[i], 26 + i, fra2});
    CheNumNoForm = Aggiungi<forms::CheckBox>(QStringLiteral("CheNumNoForm"), {4320, 2640, 3195, 255, QStringLiteral("Tolgo il formato nei campi numerici"), 29, p2});

    // fixed-length page
    forms::Frame* p3 = &FraOpz(3);
    GriPorte = Aggiungi<forms::FlexGrid>(QStringLiteral("GriPorte"), {120, 240, 7635, 2655, {}, 30, p3});
    Lab.Crea(4, {450, 3180, 1080, 255, QStringLiteral("File di stampa:"), -1, p3});
    LabFileStampaFis = Aggiungi<forms::Label>(QStringLiteral("LabFileStampaFis"), {1560, 3120, 4455, 315, {}, -1, p3});
    blu(LabFileStampaFis);
    ComOpz.Crea(3, {6120, 3120, 1335, 315, QStringLiteral("&Nome File"), 31, p3});
    // One row describes a label and its text box: name, text and position of the label, then the
    // address of the member that receives the box, and the box's left, top and width.
    struct Riga { const char* nome; const char* testo; int l, t; forms::TextBox** box; int bl, bt, bw; };
    const Riga righe[] = {{"Label3", "Colonne:", 240, 3720, &TxtFisColonne, 1860, 3660, 555},
                          {"Label4", "Righe per pagina:", 120, 4140, &TxtFisRighe, 1860, 4080, 555},
                          {"Label1", "Righe vuote in alto:", 240, 4560, &TxtFisMrAlt, 1860, 4500, 555},
                          {"Label2", "Righe vuote in basso:", 120, 4980, &TxtFisMrBas, 1860, 4920, 555},
                          {"Label5", "Inizio compresso:", 2640, 3660, &TxtFisCodIniComp, 4260, 3600, 3195},
                          {"Label6", "Fine compresso:", 2640, 4080, &TxtFisCodFinComp, 4260, 4020, 3195}};
    // Read with the same index as righe, so both tables must keep the same order; otherwise a box
    // would get the name of another.
    const char* nomiBox[] = {"TxtFisColonne", "TxtFisRighe", "TxtFisMrAlt", "TxtFisMrBas", "TxtFisCodIniComp", "TxtFisCodFinComp"};
    // The six boxes take tab places 32 to 37, which leaves 38 for the check box created after the
    // loop.
    int tab = 32;
    for (int i = 0; i < 6; ++i) {
        const Riga& r = righe[i];
        Aggiungi<forms::Label>(QString::fromLatin1(r.nome), {r.l, r.t, 1620, 255, QString::fromUtf8(r.testo), -1, p3});
        *r.box = Aggiungi<forms::TextBox>(QString::fromLatin1(nomiBox[i]), {r.bl, r.bt, r.bw, 315, {}, tab++, p3});
    }
    CheFisUtilComp = Aggiungi<forms::CheckBox>(QStringLiteral("CheFisUtilComp"), {4260, 4740, 2355, 255, QStringLiteral("Stampo in compresso"), tab, p3});
    codFile = Aggiungi<forms::CommonDialog>(QStringLiteral("codFile"));
    creaPaginaSalvataggio();
    creaPaginaPdfEmail();

    // handlers
    OptStampaSu.eventi().Click = [this](int i) { OptStampaSu_Click(i); };
    ComChiudi->eventi().Click = [this](int) { ComChiudi_Click(); };
    ComUsaDef->eventi().Click = [this](int) { ComUsaDef_Click(); };
    ComSalOpz->eventi().Click = [this](int) { ComSalOpz_Click(); };
    ComCancOpz->eventi().Click = [this](int) { ComCancOpz_Click(); };
    // The argument false takes the printer from the current grid row; true, used for the default
    // printer, ignores the grid.
    GriPri->eventi().Click = [this](int) { ScegliStampante(false); };
    GriPri->eventi().KeyDown = [this](int, int& k, int) {
        if (k == forms::vbKeyReturn)
            ScegliStampante(false);
    };
    CheForzaVert->eventi().Click = [this](int) {
        // A value set while VisDecodOk fills the controls must not be taken for a choice of the
        // user, so nothing is stored while riempimento_ is up.
        if (!ogOpzSta_ || riempimento_)
            return;
        // On is stored as -1, and VisDecodOk ticks the box for exactly that value: writing 1 here
        // would show the box empty the next time.
        ogOpzSta_->ForzaVert = CheForzaVert->Value() == 1 ? -1 : 0;
        VisStaAttuale();
    };
    CheNumPag->eventi().Click = [this](int) {
        if (ogOpzSta_ && !riempimento_)
            ogOpzSta_->ImpostaOpzione(QStringLiteral("MostraNumPag"), 12, CheNumPag->Value() == 1);
    };
    // The array also holds the separator and qualifier frames; a double click counts only on frame
    // 0, the one around the destinations.
    Fra.eventi().DblClick = [this](int i) {
        if (i == 0 && ogOpzSta_)
            ogOpzSta_->IndicatoreStampaSu = true;
    };
    cboCassetti->eventi().Click = [this](int) {
        // A ListIndex below 0 means that no entry is selected. Unlike the check boxes, this
        // handler doesn't look at riempimento_, so a Click raised while the list is being rebuilt
        // stores the selected number too.
        if (!ogOpzSta_ || cboCassetti->ListIndex() < 0)
            return;
        ogOpzSta_->ImpostaOpzione(QStringLiteral("NumCassetto"), 2, numeroVoce(cboCassetti->List(cboCassetti->ListIndex())));
        VisStaAttuale();
    };
    cboTipoCarta->eventi().Click = [this](int) {
        if (!ogOpzSta_ || cboTipoCarta->ListIndex() < 0)
            return;
        ogOpzSta_->ImpostaOpzione(QStringLiteral("NumTipoCarta"), 2, numeroVoce(cboTipoCarta->List(cboTipoCarta->ListIndex())));
        VisStaAttuale();
    };
    txt.eventi().GotFocus = [this](int i) {
        FunVarie::SelezionaTesto();
        UtilStampe::ColoreFuocoTxt(txt(i));
        // The text at entry is kept for txt_LostFocus, which puts it back if the new number is
        // refused. One member is enough for all the boxes, since only one has the focus at a time.
        testoEntrato_ = txt(i).Text();
    };
    txt.eventi().LostFocus = [this](int i) { txt_LostFocus(i); };
    ComOpz.eventi().Click = [this](int i) { ComOpz_Click(i); };
    OptSepCampi.eventi().Click = [this](int i) {
        if (ogOpzSta_ && !riempimento_)
            ogOpzSta_->SepCampi = QStringList{QStringLiteral("\t"), QStringLiteral(";"), QStringLiteral(","), QStringLiteral(" ")}.at(i);
    };
    OptDelimStr.eventi().Click = [this](int i) {
        if (ogOpzSta_ && !riempimento_)
            ogOpzSta_->DelimStr = QStringList{QStringLiteral("\""), QStringLiteral("'"), QString()}.at(i);
    };
    CheNumNoForm->eventi().Click = [this](int) {
        if (ogOpzSta_ && !riempimento_)
            ogOpzSta_->NumNoForm = CheNumNoForm->Value() == 1;
    };
    CheFisUtilComp->eventi().Click = [this](int) {
        if (ogOpzSta_ && !riempimento_)
            ogOpzSta_->FisUtilComp = CheFisUtilComp->Value() == 1;
    };
    GriPorte->eventi().Click = [this](int) {
        // Row 0 is the heading, not a printer.
        if (!ogOpzSta_ || GriPorte->Row() < 1)
            return;
        // Column 2 is the port: the fixed-length print goes to the port of the chosen printer, in
        // the same field that otherwise holds a file name. FisStampante tells the two cases apart,
        // and choosing a file in ComOpz_Click sets it back to false.
        ogOpzSta_->FisFileName = GriPorte->TextMatrix(GriPorte->Row(), 2);
        ogOpzSta_->FisStampante = true;
        MostraOpzFissa();
    };
    // One handler serves the six boxes. It captures the pointer b by value because the loop
    // variable is gone by the time the event comes.
    for (forms::TextBox* b : {TxtFisColonne, TxtFisRighe, TxtFisMrAlt, TxtFisMrBas, TxtFisCodIniComp, TxtFisCodFinComp})
        b->eventi().LostFocus = [this, b](int) {
            if (!ogOpzSta_)
                return;
            stampa::OpzioniStampa& o = *ogOpzSta_;
            if (b == TxtFisCodIniComp)
                o.FisCodIniComp = b->Text();
            else if (b == TxtFisCodFinComp)
                o.FisCodFinComp = b->Text();
            else {
                // The reference picks the option that belongs to this box, so the check and the
                // store below are written once. A refused number leaves the option as it was, and
                // numeroBox has already put the old value back in the box.
                std::int16_t& membro = b == TxtFisColonne ? o.FisColonne : b == TxtFisRighe ? o.FisRighe : b == TxtFisMrAlt ? o.FisMrAlt : o.FisMrBas;
                const std::optional<std::int16_t> v = numeroBox(*b, QString::number(membro));
                if (!v)
                    return;
                membro = *v;
                // Writing the number back shows what was really stored, whatever way the user
                // typed it.
                b->setText(QString::number(*v));
            }
        };
}

// Fills a grid with a heading and one row per printer. The last two arguments are column widths,
// counted in letters M of the form's font. Numbers start from 0, so the printer in grid row 1
// shows number 0.
void FrmSceltaStam::riempiGriglia(forms::FlexGrid& g, const QStringList& nomi, const QStringList& porte, int nome, int porta)
{
    // Fixed rows go to 0 first because the grid is about to shrink to a single row, and a grid
    // needs at least one row that isn't fixed.
    g.setFixedRows(0);
    g.setAllowUserResizing(1);
    g.setCols(3);
    g.setRows(1);
    g.setTextMatrix(0, 0, QStringLiteral("N."));
    g.setTextMatrix(0, 1, QStringLiteral("Nome"));
    g.setTextMatrix(0, 2, QStringLiteral("Porta"));
    g.setColWidth(0, TextWidth(QStringLiteral("9999")));
    g.setColWidth(1, TextWidth(QString(nome, QLatin1Char('M'))));
    g.setColWidth(2, TextWidth(QString(porta, QLatin1Char('M'))));
    // The list of names decides how many rows there are; value(i) gives an empty port if the other
    // list is shorter, where plain indexing would go out of range.
    for (int i = 0; i < nomi.size(); ++i)
        g.AddItem(QString::number(i) + QLatin1Char('\t') + nomi[i] + QLatin1Char('\t') + porte.value(i));
    // The heading can be fixed only once a printer row stands below it; with no printers it
    // remains an ordinary row.
    if (g.Rows() > 1)
        g.setFixedRows(1);
}

// Runs before any option is copied into the controls, since VisDecodOk loads the window first.
// Only what comes from the printers and the stored settings belongs here.
void FrmSceltaStam::Form_Load()
{
    caricamento_ = false;
    setKeyPreview(true);
    setHelpContextID(88);
    stampantiNoCassetti_ = Parametri::LeggiParPers(QStringLiteral("Tutti"), QStringLiteral("StampantiNoCassetti"), QString()).toString();
    // Commas are put around the list so that a whole name can be searched for: "A1,A2" becomes
    // ",A1,A2,", where ",A1," is found but ",A," is not. The word "tutte" stays bare because
    // ImpostaCboCassetti compares it as a whole.
    if (!stampantiNoCassetti_.isEmpty() && stampantiNoCassetti_.compare(QLatin1String("tutte"), Qt::CaseInsensitive) != 0) {
        if (!stampantiNoCassetti_.startsWith(QLatin1Char(',')))
            stampantiNoCassetti_.prepend(QLatin1Char(','));
        if (!stampantiNoCassetti_.endsWith(QLatin1Char(',')))
            stampantiNoCassetti_.append(QLatin1Char(','));
    }
    QStringList nomi, porte;
    try {
        UtilStampe::ElencoStampanti(nomi, porte);
    } catch (const vb::ErroreVb&) {
        // The failed call may have left part of its entries, so both lists are emptied before they
        // are filled from stampa::Printers(); names and ports must stay paired by position.
        nomi.clear();
        porte.clear();
        for (const stampa::Stampante& p : stampa::Printers()) {
            nomi << p.DeviceName;
            porte << p.Port;
        }
    }
    labTotStamp->setCaption(QString::number(nomi.size()));
    riempiGriglia(*GriPri, nomi, porte, 45, 15);
    QStringList tutti, porteTutti;
    for (const stampa::Stampante& p : stampa::Printers()) {
        tutti << p.DeviceName;
        porteTutti << p.Port;
    }
    riempiGriglia(*GriPorte, tutti, porteTutti, 40, 10);
    maParConf = {6, 19, 17, 11, 10, 14, 15, 8, 12, 9, 18, 20, 21};
    ChePdfAutom->setValue(0);
    CheInviaEmail->setValue(0);
    const bool creator = UtilStampe::LeggiParPdfEmail(QStringLiteral("UsaPdfCreator")).toString().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
    const bool pdf995 = UtilStampe::LeggiParPdfEmail(QStringLiteral("UsaPdf995")).toString().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
    // With neither PDF setting at "S" both boxes are hidden; with one of them on, the e-mail box
    // still needs StampeEmail at "S". Form_Activate reads this visibility, so a hidden box also
    // counts as off there.
    if (!creator && !pdf995) {
        ChePdfAutom->setVisible(false);
        CheInviaEmail->setVisible(false);
    } else if (UtilStampe::LeggiParPdfEmail(QStringLiteral("StampeEmail")).toString().compare(QLatin1String("S"), Qt::CaseInsensitive) != 0) {
        CheInviaEmail->setVisible(false);
    }
    osRisVidKey = QStringLiteral("StaVid");
    double fattore = -2;
    RisVid::AdattaRisoluzione(*this, false, fattore);
}

// Prepares the window for the options in ogOpzSta_ and tells whether it can be used. It gives
// false while a print is running or when there are no options; the first check comes before Load,
// so a refusal doesn't load the window.
bool FrmSceltaStam::VisDecodOk()
{
    if (StampaAttiva == 1) {
        forms::MsgBox(QStringLiteral("C'è una stampa in esecuzione. Non è possibile variare i parametri di stampa"), forms::vbCritical);
        return false;
    }
    if (!Caricata())
        Load();
    if (!ogOpzSta_)
        return false;
    stampa::OpzioniStampa& o = *ogOpzSta_;
    // From here the handlers that check this flag ignore the values set by code. It must be down
    // again on the way out, or the user's own clicks would be ignored as well.
    riempimento_ = true;
    ImpostaCboCassetti();
    ImpostaCboTipoCarta();
    VisStaAttuale();
    for (int i = 0; i < 4; ++i)
        if (o.DestinazioneDisabilitata[size_t(i)])
            OptStampaSu(i).setEnabled(false);
    // A stored destination outside 0 to 3 goes to the nearest end, for example 7 becomes 3, so the
    // button and page indexes below stay valid.
    const int dest = std::clamp<int>(o.oiStaVid, 0, 3);
    OptStampaSu(dest).setValue(true);
    // OptStampaSu_Click does nothing while the flag is up, yet it is what shows the page of the
    // destination. The flag therefore goes down for this one call and up again for the rest.
    riempimento_ = false;
    OptStampaSu_Click(dest);
    riempimento_ = true;
    CheForzaVert->setValue(o.ForzaVert == -1 ? 1 : 0);
    // An option that was never stored counts as on: only a stored false leaves the box unticked.
    const vb::Variant num = o.LeggiOpzione(QStringLiteral("MostraNumPag"));
    CheNumPag->setValue(!num.IsEmpty() && !num.toBool() ? 0 : 1);
    // A missing page and page 0 both show as an empty box; 12 shows as "12".
    auto pagina = [&o](const char* nome) {
        const int v = o.LeggiOpzione(QString::fromLatin1(nome)).IsEmpty() ? 0 : o.LeggiOpzione(QString::fromLatin1(nome)).toInt();
        return v == 0 ? QString() : QString::number(v);
    };
    txt(10).setText(pagina("PaginaDa"));
    txt(30).setText(txt(10).Text());
    txt(20).setText(pagina("PaginaA"));
    txt(40).setText(txt(20).Text());
    MostraOpzVideo();
    MostraOpzFile();
    MostraOpzFissa();
    riempimento_ = false;
    return true;
}

void FrmSceltaStam::Form_Activate()
{
    if (!ogOpzSta_)
        return;
    caricamento_ = true;
    // The visibility is tested first, so an option left on from an earlier setup has no effect
    // when the box is hidden.
    const bool pdf = ChePdfAutom->Visible() && ogOpzSta_->LeggiOpzione(QStringLiteral("PdfAutomAbil")).toBool();
    ChePdfAutom->setValue(pdf ? 1 : 0);
    // Sending by e-mail depends on the automatic PDF, so its box can be used only while that one
    // is on.
    CheInviaEmail->setEnabled(pdf);
    if (CheInviaEmail->Visible() && ogOpzSta_->LeggiOpzione(QStringLiteral("EmailInvia")).toBool())
        CheInviaEmail->setValue(1);
    // The flag goes off once the pending window events have run. Running them here, inside the
    // window's own activation, re-entered the activation of a window already gone and crashed.
    forms::Posticipa(*this, [this] { caricamento_ = false; });
}

// The caption is a text made at the time of the call and doesn't follow the options by itself, so
// whoever changes printer, tray, paper, orientation or destination calls this afterwards.
void FrmSceltaStam::VisStaAttuale()
{
    if (ogOpzSta_)
        LabStaAttuale->setCaption(ogOpzSta_->DescrizioneStampante(stampa::Printer()));
}

void FrmSceltaStam::OptStampaSu_Click(int Index)
{
    if (!ogOpzSta_ || riempimento_)
        return;
    // The pages share one place; only the destination's own page shows.
    for (int i = 0; i < 4; ++i) {
        // The other pages are disabled as well as hidden, so their controls are out of use until
        // their destination is chosen.
        FraOpz(i).setEnabled(i == Index);
        FraOpz(i).setVisible(i == Index);
    }
    FraOpz(Index).ZOrder(0);
    if (Index == 1)
        ogOpzSta_->VideoScelto = true;
    ogOpzSta_->oiStaVid = std::int16_t(Index);
    VisStaAttuale();
}

// Moves the options to another printer, either the default one or the one in the current grid row,
// then rebuilds all that depends on it. An early return leaves the lists and the caption as they
// were.
void FrmSceltaStam::ScegliStampante(bool predefinita)
{
    if (!ogOpzSta_)
        return;
    stampa::OpzioniStampa& o = *ogOpzSta_;
    QString nome, mancante, porta;
    if (predefinita) {
        // If the default printer can't be read, the name and port stay as they are and the choice
        // goes on.
        try {
            UtilStampe::LeggiStampantePredefinita(nome, mancante, porta);
        } catch (const vb::ErroreVb&) {
        }
        // The default printer may belong to another session. This check comes before the options
        // are touched, so they remain unchanged when the choice is refused.
        if (UtilStampe::StampanteCambiata != 1 && UtilStampe::StampanteAltraSessione(nome, UtilStampe::glNumSessione)) {
            frmMsgCom::msgCom(QStringLiteral("La stampante (") + nome + QStringLiteral(") predefinita appartiene ad un'altra sessione") + kCrLf +
                              QStringLiteral("Scegliere una stampante o cambiare la stampante predefinita"));
            return;
        }
    }
    // Tray and paper are stored as positions in the lists of one printer, so number 3 could be
    // something else on the next one. Both go back to 0, no setting.
    o.ImpostaOpzione(QStringLiteral("NumCassetto"), 2, 0);
    o.ImpostaOpzione(QStringLiteral("NumTipoCarta"), 2, 0);
    if (predefinita) {
        if (!UtilStampe::ImpostaStampanteDaNome(QString(), -1, o.osNomeStampante))
            return;
        // The default printer is recorded as an empty name; ImpostaCboCassetti and
        // ImpostaCboTipoCarta then take the name from stampa::Printer().
        o.osNomeStampante.clear();
        o.NomePorta = porta;
    } else {
        // Row 0 is the heading, so the first valid row is 1; with an empty grid no row passes the
        // test.
        const int r = GriPri->Row();
        if (r < 1 || r >= GriPri->Rows())
            return;
        nome = GriPri->TextMatrix(r, 1);
        porta = GriPri->TextMatrix(r, 2);
        if (!UtilStampe::ImpostaStampanteDaNome(nome, -1, o.osNomeStampante))
            return;
        // The message appears only if all three hold: the name differs from the one in the
        // options, StampanteCambiata is 1 and TrovaStampante doesn't find the printer. The options
        // then take the name and port of stampa::Printer() instead of the clicked row, so that
        // they match the printer really set.
        if (nome.compare(o.osNomeStampante, Qt::CaseInsensitive) != 0 && UtilStampe::StampanteCambiata == 1 &&
            !stampa::TrovaStampante(nome)) {
            frmMsgCom::msgCom(QStringLiteral("Attenzione: la stampante richiesta non è settabile direttamente dopo che è stata fatta una "
                                             "stampa su altra stampante") +
                              kCrLf + QStringLiteral("Uscire e rientrare e scegliere direttamente questa stampante"));
            o.osNomeStampante = stampa::Printer().DeviceName;
            o.NomePorta = stampa::Printer().Port;
        } else {
            o.osNomeStampante = nome;
            o.NomePorta = porta;
        }
    }
    // Automatic PDF stays on only for the PDF printer itself.
    if (ChePdfAutom->Value() == 1) {
        const QString pdf = UtilStampe::LeggiParPdfEmail(QStringLiteral("UsaPdf995")).toString().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0
                                ? QStringLiteral("PDF995")
                                : QStringLiteral("PDFCreator");
        if (o.osNomeStampante.compare(pdf, Qt::CaseInsensitive) != 0) {
            // The flag marks the boxes as changed by code. It stays up through DoEvents, so that
            // events still waiting for these changes run while it is set, and goes down only
            // afterwards.
            caricamento_ = true;
            ChePdfAutom->setValue(0);
            o.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, false);
            // The e-mail goes off together with the automatic PDF it depends on, both in the box
            // and in the options.
            CheInviaEmail->setValue(0);
            CheInviaEmail->setEnabled(false);
            o.ImpostaOpzione(QStringLiteral("EmailInvia"), 12, false);
            forms::DoEvents();
            caricamento_ = false;
            // DoEvents can run a close of this very window; filling its lists after that would
            // work on controls of an unloaded form.
            if (!Caricata())
                return;  // closed meanwhile
        }
    }
    ImpostaCboCassetti();
    ImpostaCboTipoCarta();
    VisStaAttuale();
}

// A list is rebuilt under the hourglass; a failure removes it, then shows the standard error
// box, and the list keeps what it held.
void FrmSceltaStam::ricostruisciLista(const std::function<void()>& costruisci)
{
    FunVarie::Clessidra(true);
    try {
        costruisci();
    } catch (const vb::ErroreVb& e) {
        FunVarie::Clessidra(false);
        frmMsgCom::MsgErrfrm(e);
        return;
    }
    FunVarie::Clessidra(false);
}

// The first entry stands for "no setting", so tray number n sits at list position n and 0 selects
// the default.
void FrmSceltaStam::ImpostaCboCassetti()
{
    ricostruisciLista([this] {
        const QString nome = ogOpzSta_ && !ogOpzSta_->osNomeStampante.isEmpty() ? ogOpzSta_->osNomeStampante : stampa::Printer().DeviceName;
        // For the printers named in the setting, or for all of them with "tutte", the trays aren't
        // asked for at all and the list holds just its default entry.
        const bool senza = stampantiNoCassetti_.compare(QLatin1String("tutte"), Qt::CaseInsensitive) == 0 ||
                           stampantiNoCassetti_.contains(QLatin1Char(',') + nome + QLatin1Char(','), Qt::CaseInsensitive);
        const QStringList cassetti = senza ? QStringList() : stampa::CassettiStampante(nome);
        const int numero = ogOpzSta_ ? ogOpzSta_->LeggiOpzione(QStringLiteral("NumCassetto")).toInt() : 0;
        // Clearing comes after the calls that query the printer: if one of them fails,
        // ricostruisciLista reports the error and the old entries are still there.
        cboCassetti->Clear();
        cboCassetti->AddItem(QStringLiteral("Nessuna impostazione - Default"));
        // A stored number that this printer doesn't have, such as 7 with four trays, matches
        // nothing below and leaves the default entry selected.
        int scelta = 0;
        for (int i = 0; i < cassetti.size(); ++i) {
            cboCassetti->AddItem(QString::number(i + 1).rightJustified(6) + QStringLiteral(" - ") + cassetti[i].left(24));
            if (i + 1 == numero)
                scelta = i + 1;
        }
        cboCassetti->setListIndex(scelta);
    });
}

// Works like the tray list, with position equal to number, and also marks the paper in use by the
// printer.
void FrmSceltaStam::ImpostaCboTipoCarta()
{
    ricostruisciLista([this] {
        const QString nome = ogOpzSta_ && !ogOpzSta_->osNomeStampante.isEmpty() ? ogOpzSta_->osNomeStampante : stampa::Printer().DeviceName;
        stampa::Stampante p;
        stampa::TrovaStampante(nome, &p);
        const QStringList carte = stampa::CarteStampante(nome);
        const int numero = ogOpzSta_ ? ogOpzSta_->LeggiOpzione(QStringLiteral("NumTipoCarta")).toInt() : 0;
        cboTipoCarta->Clear();
        cboTipoCarta->AddItem(QStringLiteral("Nessuna impostazione - Default"));
        int scelta = 0;
        for (int i = 0; i < carte.size(); ++i) {
            // The mark goes after the name, so numeroVoce, which stops at the first " - ", still
            // reads the right number.
            cboTipoCarta->AddItem(QString::number(i + 1) + QStringLiteral(" - ") + carte[i].left(64) +
                                  (i + 1 == p.PaperSize ? QStringLiteral(" (ATTUALE)") : QString()));
            if (i + 1 == numero)
                scelta = i + 1;
        }
        cboTipoCarta->setListIndex(scelta);
    });
}

// Reads a box as a 16-bit number. An empty result means that the number was too large: the box
// then holds the text of ripristino again, the user has been told, and the caller must store
// nothing.
std::optional<std::int16_t> FrmSceltaStam::numeroBox(forms::TextBox& box, const QString& ripristino)
{
    try {
        return ug().ValoreIntero(box.Text(), true, true);
    } catch (const vb::ErroreVb& e) {
        // Error 6 is the overflow, for example with 40000; other errors aren't about the range and
        // go on to the caller.
        if (e.numero() != 6)
            throw;
    }
    // The options hold 16-bit numbers: a larger one is refused, the box gets its old text back.
    box.setText(ripristino);
    frmMsgCom::msgCom(QStringLiteral("Numero non ammesso: il valore deve essere compreso tra -32768 e 32767"));
    return std::nullopt;
}

void FrmSceltaStam::txt_LostFocus(int Index)
{
    // Text number and SMTP port of the e-mail configurations.
    if (Index >= 1000 && (Index % 100 == 17 || Index % 100 == 19)) {
        // Indexes such as 1017 or 1219 come here. The format is applied only if the text changed,
        // and the return keeps these boxes away from the page range below.
        if (txt(Index).Text() != testoEntrato_)
            ug().FormattaCampo(txt(Index), 3, QStringLiteral("0"));
        return;
    }
    if (!ogOpzSta_ || (Index != 10 && Index != 20 && Index != 30 && Index != 40))
        return;
    forms::TextBox& t = txt(Index);
    // The text kept by GotFocus is put back if the number doesn't fit; the options and the twin
    // box then stay as they were.
    const std::optional<std::int16_t> numero = numeroBox(t, testoEntrato_);
    if (!numero)
        return;
    const std::int16_t v = *numero;
    // Page 0 means none and shows as an empty box, as in VisDecodOk, while the option receives 0.
    t.setText(v == 0 ? QString() : QString::number(v));
    ogOpzSta_->ImpostaOpzione(Index == 10 || Index == 30 ? QStringLiteral("PaginaDa") : QStringLiteral("PaginaA"), 2, v);
    // The twins are 10 with 30 and 20 with 40. Typing 5 in box 10 stores PaginaDa as 5 and writes
    // "5" in box 30, so the printer and video pages show the same range.
    forms::TextBox& gemello = txt(Index == 10 ? 30 : Index == 30 ? 10 : Index == 20 ? 40 : 20);
    gemello.setText(t.Text());
    gemello.setBackColor(t.BackColor());
}

// Fatt is a factor and the label shows it as a percentage: 1.25 appears as 125.
void FrmSceltaStam::MostraOpzVideo()
{
    if (!ogOpzSta_)
        return;
    // The zoom as stored: the screen factor stays in, unlike the zoom dialog.
    labFatt->setCaption(ug().Arrotonda(double(ogOpzSta_->Fatt) * 100, QStringLiteral("A"), 1).toString());
    LabMemVid->setCaption(ogOpzSta_->MemVid != 0 ? QStringLiteral("Si") : QStringLiteral("No"));
}

void FrmSceltaStam::MostraOpzFile()
{
    if (!ogOpzSta_)
        return;
    stampa::OpzioniStampa& o = *ogOpzSta_;
    LabFileName->setCaption(o.FileName);
    LabFileForm->setCaption(stampa::OpzioniStampa::DescrizioneFormato(o.FileForm));
    // Format 1 is the one where the user picks separator and qualifier. For the others
    // SeparatoriFormato is called before the options are read below, so the buttons show the
    // values it leaves.
    const bool conSeparatori = o.FileForm == 1;
    Fra(1).setEnabled(conSeparatori);
    Fra(2).setEnabled(conSeparatori);
    if (!conSeparatori)
        o.SeparatoriFormato();
    CheNumNoForm->setEnabled(o.FileForm != 0);
    // A separator or qualifier that none of the buttons offers switches none on.
    const int s = QStringList{QStringLiteral("\t"), QStringLiteral(";"), QStringLiteral(","), QStringLiteral(" ")}.indexOf(o.SepCampi);
    // The position in the list is the index of the button: a semicolon is found at 1 and switches
    // on OptSepCampi(1). indexOf gives -1 for a text that isn't in the list.
    if (s >= 0)
        OptSepCampi(s).setValue(true);
    const int d = QStringList{QStringLiteral("\""), QStringLiteral("'"), QString()}.indexOf(o.DelimStr);
    if (d >= 0)
        OptDelimStr(d).setValue(true);
    CheNumNoForm->setValue(o.NumNoForm ? 1 : 0);
}

// Rewrites the whole page from the options, so it can be called after any change to them, as the
// port grid and the file chooser do.
void FrmSceltaStam::MostraOpzFissa()
{
    if (!ogOpzSta_)
        return;
    stampa::OpzioniStampa& o = *ogOpzSta_;
    LabFileStampaFis->setCaption(o.FisFileName);
    TxtFisColonne->setText(QString::number(o.FisColonne));
    TxtFisRighe->setText(QString::number(o.FisRighe));
    TxtFisMrAlt->setText(QString::number(o.FisMrAlt));
    TxtFisMrBas->setText(QString::number(o.FisMrBas));
    TxtFisCodIniComp->setText(o.FisCodIniComp);
    TxtFisCodFinComp->setText(o.FisCodFinComp);
    CheFisUtilComp->setValue(o.FisUtilComp ? 1 : 0);
}

// Index 1 opens the zoom dialog, 2 chooses the file of the ordinary file print and 3 the file of
// the fixed-length print.
void FrmSceltaStam::ComOpz_Click(int Index)
{
    if (!ogOpzSta_)
        return;
    stampa::OpzioniStampa& o = *ogOpzSta_;
    if (Index == 1) {
        frmVStaPar& zoom = frmVStaPar::Programma();
        zoom.Load();
        // A zoom never set is 0 and would give a meaningless percentage; it counts as 1, that is
        // 100.
        if (o.Fatt == 0)
            o.Fatt = 1;
        const double fattore = ImpostazioniAvvio::Programma().gdRisVidStaVid;
        // The stored zoom includes the screen factor; the dialog works without it. With Fatt 1.5
        // and a factor of 1.25 the bar shows 120, and on return 1.2 * 1.25 gives 1.5 again. A
        // factor of 0 or less is left out both ways, which also avoids the division by zero.
        const long percento = std::lround((fattore > 0 ? o.Fatt / fattore : o.Fatt) * 100);
        // The bar is given values from 50 to 180 only, so a zoom outside that range opens at the
        // nearest end.
        zoom.VsbProp->setValue(std::clamp<long>(percento, 50, 180));
        zoom.CheMemVid->setValue(o.MemVid != 0 ? 1 : 0);
        zoom.Show(forms::vbModal);
        // The values are read from the dialog's controls once the modal Show returns, so Unload
        // has to come after them.
        if (frmVStaPar* z = &frmVStaPar::Programma()) {
            const double valore = ug().Arrotonda(z->VsbProp->Value() / 100.0, QStringLiteral("A"), 0.0001).toDouble();
            o.Fatt = float(fattore > 0 ? valore * fattore : valore);
            o.MemVid = std::int16_t(z->CheMemVid->Value() != 0 ? 1 : 0);
            o.VideoScelto = true;
            z->Unload();
        }
        MostraOpzVideo();
        return;
    }
    o.VideoScelto = false;
    codFile->setDialogTitle(QStringLiteral("Nome del file di stampa"));
    codFile->setFlags(34822);
    codFile->setInitDir(cartellaFileStampa(Index == 2 ? o.FileName : o.FisFileName));
    // Makes a cancelled chooser raise an error instead of returning normally. The lines after
    // ShowSave are then skipped, so name, folder and format change only on a real choice.
    codFile->setCancelError(true);
    try {
        if (Index == 2) {
            codFile->setFilter(QStringLiteral("Compatibile Excel|*.csv;*.txt|Testo|*.txt"));
            codFile->setFileName(o.FileName);
            codFile->ShowSave();
            o.FileName = codFile->FileName();
            cartellaScelta_ = ug().CartellaDi(o.FileName);
            // FilterIndex counts from 1: the second filter, plain text, gives format 1 with free
            // separators, and the first gives format 0.
            o.FileForm = std::int16_t(codFile->FilterIndex() == 2 ? 1 : 0);
            MostraOpzFile();
        } else {
            codFile->setFilter(QStringLiteral("Testo|*.txt"));
            codFile->setFileName(o.FisFileName);
            codFile->ShowSave();
            o.FisFileName = codFile->FileName();
            cartellaScelta_ = ug().CartellaDi(o.FisFileName);
            // The name is now that of a file, no longer the port taken from the grid.
            o.FisStampante = false;
            MostraOpzFissa();
        }
    } catch (const vb::ErroreVb& e) {
        // 32755: a cancelled chooser keeps the file as it was; a chooser that cannot open says why.
        if (e.numero() != forms::cdlCancel)
            throw;
    }
}

// The options' default folder; else the folder of the file already named; else the folder the
// PDF printers write into, else the user's documents: never the program's working folder.
QString FrmSceltaStam::cartellaFileStampa(const QString& file) const
{
    if (ogOpzSta_ && !ogOpzSta_->PathDefault.trimmed().isEmpty())
        return ini::PercorsoLinux(ogOpzSta_->PathDefault.trimmed());
    const QFileInfo nominato(ini::PercorsoLinux(file.trimmed()));
    // A bare name such as "lista.txt" is relative and says nothing about a folder, so it falls
    // through to the choices below.
    if (!file.trimmed().isEmpty() && nominato.isAbsolute())
        return nominato.absolutePath();
    const QString pdf = UtilStampe::CartellaPdf();
    return pdf.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : pdf;
}

// Unload passes through Form_QueryUnload, which can keep the window open if the options aren't
// complete.
void FrmSceltaStam::ComChiudi_Click() { Unload(); }

void FrmSceltaStam::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    // While the e-mail data are asked, the window's close box is the page's "&Annulla".
    if (richiestaEmail() && UnloadMode == forms::vbFormControlMenu) {
        // The close is stopped first; ComPEAnnulla_Click then ends the request as the page's own
        // button would.
        Cancel = 1;
        Intercetta([this] { ComPEAnnulla_Click(); });
        return;
    }
    // The caller's unload after an e-mail request checks nothing of the print.
    if (!ogOpzSta_ || perRichiestaEmail_)
        return;
    const stampa::OpzioniStampa& o = *ogOpzSta_;
    // A page never stored counts as 0, the same as an empty box.
    auto pagina = [&o](const char* n) {
        const vb::Variant v = o.LeggiOpzione(QString::fromLatin1(n));
        return v.IsEmpty() ? 0 : v.toInt();
    };
    // One message at most is shown, the missing file name first. The page range is checked for
    // every destination: both empty passes as 0 and 0, but first page 5 with the last one empty is
    // refused because 5 is greater than 0.
    QString errore;
    if ((o.oiStaVid == 2 && o.FileName.isEmpty()) || (o.oiStaVid == 3 && o.FisFileName.isEmpty()))
        errore = QStringLiteral("In caso di stampa su file è obbligatorio specificare il nome file.");
    else if (pagina("PaginaDa") > pagina("PaginaA"))
        errore = QStringLiteral("Selezione Pagina Da maggiore di Pagina A");
    if (!errore.isEmpty()) {
        forms::MsgBox(errore, forms::vbOKOnly);
        // Keeps the window open so that the user can correct the value; the options already hold
        // what was typed.
        Cancel = 1;
    }
}

void FrmSceltaStam::Form_KeyDown(int& KeyCode, int Shift)
{
    // The help key is looked at first and its code set to 0, so that nothing else acts on it.
    if (AiutoContestuale::TastoHelp(KeyCode, Shift, *this, 88)) {
        KeyCode = 0;
        return;
    }
    // Enter moves to another control, and Shift is passed on to FuocoSuccessivo. The form sees the
    // key before its controls because Form_Load sets KeyPreview.
    if (KeyCode == forms::vbKeyReturn && (Shift == 0 || Shift == 1)) {
        try {
            FunVarie::FuocoSuccessivo(1, Shift);
        } catch (const vb::ErroreVb&) {
        }
        // The key is used up even if the focus couldn't be moved, an error that is ignored above.
        KeyCode = 0;
    }
}

void FrmSceltaStam::Form_KeyPress(int& KeyAscii)
{
    // The character arrives as an event of its own after the key, so the Enter handled in
    // Form_KeyDown has to be dropped here as well, together with Escape, before it reaches the
    // control with the focus.
    if (KeyAscii == 27 || KeyAscii == 13)
        KeyAscii = 0;
}
