/*
 * Drives the document lists of the Hub, issued or received: it builds the controls, loads dates
 * and saved settings, shows the rows and locks the commands during a run. The grid has only the
 * rows that fit; row r uses control indexes r * 100 + column, and the vertical bar's value minus
 * one is the list position shown in row 0. Rielabora adds or drops rows, VScr_Change fills them
 * from elenco, and the marks are kept in elenco, so they outlast scrolling. creaControlliComuni
 * has to run before Form_Load, which already uses its controls.
 */
#include "hub/frmFELisBase.h"

#include "common/Intercetta.h"
#include "common/CampoCodice.h"
#include "common/CodiciConto.h"
#include "common/DecodificaCampi.h"
#include "common/FunVarie.h"
#include "common/GestioneForm.h"
#include "common/RicercheAiuto.h"
#include "common/Windll.h"
#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <cmath>
#include <exception>
#include <new>

using namespace forms;

namespace ListeHub {

namespace {
Orologio& orologio()
{
    // Built at the first call, so the clock can be set or read at any time without depending on
    // the order in which globals are constructed.
    static Orologio o;
    return o;
}
} // namespace

// Setting an empty clock brings back the system date, because Oggi tests it before calling it.
void ImpostaOrologio(Orologio o)
{
    orologio() = std::move(o);
}

QDate Oggi()
{
    return orologio() ? orologio()() : QDate::currentDate();
}

} // namespace ListeHub

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr int NumCol = ElencoDocumentiHub::NumeroColonne;
constexpr int AltezzaCella = 285;
constexpr int AltezzaTitolo = 255;
constexpr int LatoCasella = 195;
constexpr int Spazio = 60;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// Only the value passes through FormattaSql. The column is joined as it stands, so it has to be a
// plain column name.
QString sqlTesto(const QString& colonna, const QString& valore)
{
    return colonna + QStringLiteral(" = ") + ug().FormattaSql(valore, 8);
}

} // namespace

frmFELisBase::frmFELisBase(const QString& nome, ElencoDocumentiHub::Tipo tipo)
    : Form(nome),
      lab(*this, tipo == ElencoDocumentiHub::Tipo::Emessi ? QStringLiteral("Lab") : QStringLiteral("lab")),
      elenco(tipo),
      tipo_(tipo)
{
    setStartUpPosition(vbStartUpScreen);
    // With key preview the form sees a key before the focused control does, which is what lets
    // Escape stop a run from any field.
    setKeyPreview(true);
    Move(0, 0, 15360, 9000);

    // The handlers sit on the control arrays, not on single controls, so they get the index of the
    // element and use it to find the field or row.
    txt.eventi().GotFocus = [this](int i) { txt_GotFocus(i); };
    txt.eventi().LostFocus = [this](int i) { txt_LostFocus(i); };
    txt.eventi().KeyUp = [this](int i, int& k, int s) { txt_KeyUp(i, k, s); };
    ComHlp.eventi().Click = [this](int i) { ComHlp_Click(i); };
    ComSeleziona.eventi().Click = [this](int i) { ComSeleziona_Click(i); };
    ComInterrompi.eventi().Click = [this](int i) { ComInterrompi_Click(i); };
    Che.eventi().Click = [this](int i) { Che_Click(i); };
    LabCampi.eventi().DblClick = [this](int i) { LabCampi_DblClick(i); };
    LabCampi.eventi().MouseDown = [this](int i, int b, int s, double, double) { LabCampi_MouseDown(i, b, s); };
    LabTitCampi.eventi().MouseDown = [this](int i, int b, int s, double, double) { LabTitCampi_MouseDown(i, b, s); };
}

// The fields, the list button, the reading panel, the command bar and the grid.
void frmFELisBase::creaControlliComuni(const QString& nomeDescrizioni, const QStringList& didascalieDate,
                                       const QString& didascaliaConto, const QStringList& selezioni)
{
    Q_UNUSED(nomeDescrizioni);
    // value() gives an empty caption when the list is too short, so a caller may leave out texts.
    labDid.Crea(10, {120, 150, 1860, 255, didascalieDate.value(0)});
    txt.Crea(10, {1980, 120, 1215, 315});
    labDid.Crea(20, {3300, 150, 300, 255, didascalieDate.value(1)});
    txt.Crea(20, {3600, 120, 1215, 315});
    rigaCampoConto(30, didascaliaConto, 120, 510, 1860, 1215, 3900);
    ComLista = Aggiungi<CommandButton>(QStringLiteral("ComLista"), {13320, 120, 1800, 495, QStringLiteral("Lista Documenti")});
    labNonDisp = Aggiungi<Label>(QStringLiteral("labNonDisp"), {13320, 240, 1800, 255, QStringLiteral("Non Disponibile")});
    labNonDisp->setVisible(false);
    labNonDisp->setForeColor(255);

    PicContenitore = Aggiungi<PictureBox>(QStringLiteral("PicContenitore"), {0, 1020, 15000, 6400});
    PicCampi = Aggiungi<PictureBox>(QStringLiteral("PicCampi"), {0, 0, 14000, 600, QString(), -1, PicContenitore});
    PicCampi->setBorderStyle(0);
    const auto& colonne = ElencoDocumentiHub::Colonne(tipo_);
    LabTitCampi.Crea(0, {LatoCasella, 0, colonne[0].larghezza, AltezzaTitolo, QString(), -1, PicCampi});
    LabTitCampi(0).setAlignment(vbCenter);
    Che.Crea(0, {0, AltezzaTitolo + (AltezzaCella - LatoCasella) / 2, LatoCasella, LatoCasella, QString(), -1, PicCampi});
    // Columns run left to right from the check box's width: with a first column 1000 wide, the
    // second starts at 195 + 1000 + 60 = 1255. These cells, indexes 0 to NumCol - 1, are row 0 and
    // also the model from which Rielabora copies the other rows.
    int x = LatoCasella;
    for (int j = 0; j < NumCol; ++j) {
        Label* cella = LabCampi.Crea(j, {x, AltezzaTitolo, colonne[j].larghezza, AltezzaCella, colonne[j].titolo, -1, PicCampi});
        cella->setBorderStyle(1);
        cella->setBackColor(vbWindowBackground);
        cella->setAlignment(colonne[j].destra ? vbRightJustify : vbLeftJustify);
        x += colonne[j].larghezza + Spazio;
    }
    VScr = Aggiungi<VScrollBar>(QStringLiteral("VScr"), {15000, 1020, 255, 6400});
    HScr = Aggiungi<HScrollBar>(QStringLiteral("HScr"), {0, 7420, 15000, 255});
    // The bar's value is a position in the list, and a long list can pass the 32767 at which a VB
    // scroll bar stops.
    VScr->setValori32(true);
    VScr->setMin(1);
    VScr->setMax(1);
    HScr->setMin(0);
    HScr->setMax(0);
    HScr->setLargeChange(3);
    TimRielab = Aggiungi<Timer>(QStringLiteral("TimRielab"));
    TimRielab->setInterval(1);
    TimRielab->setEnabled(false);

    PicLettura = Aggiungi<PictureBox>(QStringLiteral("PicLettura"), {5280, 3600, 4800, 1200});
    labLettura = Aggiungi<Label>(QStringLiteral("labLettura"), {120, 180, 4500, 255, QString(), -1, PicLettura});
    labLettura->setAlignment(vbCenter);
    // Stop button 0 belongs to the reading panel and button 1, made below, to the download panel.
    // InizioElaborazione picks between them by this index.
    ComInterrompi.Crea(0, {1680, 600, 1440, 435, QStringLiteral("&Interrompi"), -1, PicLettura});
    PicLettura->setVisible(false);

    picComandi = Aggiungi<PictureBox>(QStringLiteral("picComandi"), {0, 7680, 13200, 1200});
    picComandi->setBorderStyle(0);
    ComSeleziona.Crea(0, {60, 60, 1335, 375, selezioni.value(0), -1, picComandi});
    ComSeleziona.Crea(1, {1440, 60, 1335, 375, selezioni.value(1), -1, picComandi});
    labLetti = Aggiungi<Label>(QStringLiteral("labLetti"), {60, 540, 2700, 255, QString(), -1, picComandi});
    LabTotale = Aggiungi<Label>(QStringLiteral("LabTotale"), {60, 840, 2700, 255, QString(), -1, picComandi});
    PicInScar = Aggiungi<PictureBox>(QStringLiteral("PicInScar"), {8400, 480, 4680, 660, QString(), -1, picComandi});
    Aggiungi<Label>(QStringLiteral("labInScar"), {60, 30, 2200, 255, QStringLiteral("Scaricamento in corso"), -1, PicInScar});
    labfatti = Aggiungi<Label>(QStringLiteral("labfatti"), {60, 330, 900, 255, QString(), -1, PicInScar});
    labfatti->setAlignment(vbRightJustify);
    labDi = Aggiungi<Label>(QStringLiteral("labDi"), {1020, 330, 300, 255, QStringLiteral("di"), -1, PicInScar});
    labDaFare = Aggiungi<Label>(QStringLiteral("labDaFare"), {1380, 330, 900, 255, QString(), -1, PicInScar});
    ComInterrompi.Crea(1, {2880, 120, 1440, 435, QStringLiteral("&Interrompi"), -1, PicInScar});
    PicInScar->setVisible(false);
    ComInterrompi(0).setVisible(false);
    ComInterrompi(1).setVisible(false);

    // ComLista_Click is virtual, so the button reaches the query of the derived form.
    ComLista->eventi().Click = [this](int) { ComLista_Click(); };
    VScr->eventi().Change = [this](int) { VScr_Change(); };
    HScr->eventi().Change = [this](int) { HScr_Change(); };
    TimRielab->eventi().Timer = [this](int) { TimRielab_Timer(); };
}

// The field, its help button and its description share one index: the key and focus handlers rely
// on txt(30), ComHlp(30) and lab(30) belonging together.
void frmFELisBase::rigaCampoConto(int campo, const QString& didascalia, int left, int top, int larghezzaDidascalia,
                                  int larghezzaCampo, int larghezzaDescr, Control* contenitore)
{
    CampoCodice::CreaCodice({labDid, txt, ComHlp, lab}, campo, didascalia,
                            {left, top, larghezzaDidascalia, larghezzaCampo, larghezzaDescr, contenitore});
}

void frmFELisBase::PassaA()
{
    // Without a menu client there is nothing to add the window to, so the call fails with VB's
    // error 91, object not set.
    if (!ggMenuClient)
        vb::SollevaErrore(91, Name() + QStringLiteral(".PassaA"));
    ggMenuClient->AggiungiFinestra(Caption(), Name(), osKeySec());
}

// ---- load and unload

void frmFELisBase::Form_Load()
{
    setHelpContextID(ContestoAiuto());
    // Stays at -1 until the last step has succeeded. Form_Unload returns at once on any value but
    // 1, so a half-loaded form does not go through the normal closing.
    oiLoadOk = -1;
    miUltRiga = 0;
    try {
        GestioneForm::PreparaForm(*this, {.controlloSolaLettura = true, .adattaRisoluzione = true});
        const QDate oggi = ListeHub::Oggi();
        // The default period is the last month up to today. addMonths stops at the end of a
        // shorter month, so on 31 March the start is the last day of February.
        txt(10).setText(oggi.addMonths(-1).toString(QStringLiteral("dd/MM/yyyy")));
        txt(20).setText(oggi.toString(QStringLiteral("dd/MM/yyyy")));
        Parametri::LeggiIni(QStringLiteral("Base"), QStringLiteral("DriveDb"), QString(), msDriveDb);
        CaricaPropri();
        // Taken from a cell before any row is marked, so that CambiaSfondoCol can give an unmarked
        // row its plain colour back.
        mlColSfondo = LabCampi(0).BackColor();
        elenco.mbOrdAttivo = false;
        PicContenitore->setVisible(false);
        picComandi->setVisible(false);
        VScr->setVisible(false);
        HScr->setVisible(false);
        PosizCampi(true);
        mbSessioneHub = false;
        GestioneForm::CompletaForm(*this, {.adattaRisoluzione = true});
        // Comes after CompletaForm, so the saved size is applied to a form that is already laid
        // out.
        LeggiDimSort();
        oiLoadOk = 1;
    } catch (const std::exception& e) {
        const vb::ErroreVb errore = ComeErroreVb(e);
        DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, Caption() + CrLf, QString(), &errore);
        ImpostazioniAvvio::Programma().gbInChiusura = true;
        oiLoadOk = -1;
    }
}

void frmFELisBase::Form_QueryUnload(int& Cancel, int)
{
    // Cancel goes by reference, so the run can hold the close back. FineElaborazione later asks
    // whether a close was requested.
    elaborazione_.ChiusuraRichiesta(Cancel);
}

void frmFELisBase::Form_Unload(int&)
{
    if (oiLoadOk != 1)
        return;
    // FineElaborazione clears this flag when it has already closed the session, so the logout is
    // not repeated here.
    if (mbSessioneHub) {
        WebService::ChiudiSessioneHub();
        mbSessioneHub = false;
    }
    DispatcherForm::ChiusuraForm(*this, -1);
}

// ---- keys

void frmFELisBase::Form_KeyDown(int& KeyCode, int Shift)
{
    Intercetta([&] {
        // During a run Escape does the same as the stop button. The key code is zeroed so that
        // nothing after this handler acts on the key again; outside a run Escape goes on to the
        // common key handling.
        if (KeyCode == vbKeyEscape && elaborazione_.InCorso()) {
            ComInterrompi_Click(0);
            KeyCode = 0;
            return;
        }
        GestioneForm::GestisciTasti(KeyCode, Shift, *this, false, true);
    });
}

void frmFELisBase::Form_KeyPress(int& KeyAscii)
{
    KeyAscii = GestioneForm::FiltraTasto(KeyAscii);
}

// ---- fields

void frmFELisBase::txt_GotFocus(int Index)
{
    Intercetta([&] {
        FunVarie::SelezionaTesto();
        if (Index == 10 || Index == 20)
            ug().PreparaCampoData(txt(Index), 7, {}, {}, vbWindowBackground);
        if (Index == 30) {
            CodiciConto::ContoInModifica(txt(30));
            txt(30).setBackColor(ImpostazioniAvvio::Programma().ColoreSfondo);
        }
        GestioneForm::ColoreFuoco(txt(Index));
        if (tipo_ == ElencoDocumentiHub::Tipo::Ricevuti)
            txt(Index).setTag(txt(Index).Text());
    });
}

// An empty result means the field has no help search, and txt_KeyUp stops there. For the account
// field the argument tells the two lists apart: 3 for issued documents, 2 for received ones.
QString frmFELisBase::TipoAiuto(int Index, QString&, QString&, QString& argomento) const
{
    if (Index != 30)
        return QString();
    argomento = tipo_ == ElencoDocumentiHub::Tipo::Emessi ? QStringLiteral("3") : QStringLiteral("2");
    return QStringLiteral("Conto");
}

void frmFELisBase::txt_KeyUp(int Index, int& KeyCode, int Shift)
{
    Intercetta([&] {
        // Codes 113 to 116 are F2 to F5, accepted only without Shift, Ctrl or Alt. The code is
        // passed on to the search, so the four keys can act differently.
        if (Shift != 0 || KeyCode < 113 || KeyCode > 116)
            return;
        QString condizione, colonna, argomento;
        const QString tipo = TipoAiuto(Index, condizione, colonna, argomento);
        if (tipo.isEmpty())
            return;
        int scelto = 0;
        help::OpzioneAiuto opzione;
        if (tipo == QLatin1String("Conto"))
            opzione = help::OpzioneAiuto(vb::Variant(argomento));
        else if (tipo == QLatin1String("Mastro"))
            opzione = help::OpzioneAiuto(&txt(60));
        // The condition arrives as column=value and is cut at the first equals sign only: TIPO=A=B
        // gives column TIPO and value A=B. The value is then formatted for SQL.
        if (!condizione.isEmpty())
            condizione = sqlTesto(condizione.section(QLatin1Char('='), 0, 0).trimmed(), condizione.section(QLatin1Char('='), 1).trimmed());
        RicercheAiuto::PreparaAiuto(tipo, txt(Index), lab(Index), KeyCode, opzione, scelto, colonna, 0, condizione);
    });
}

void frmFELisBase::txt_LostFocus(int Index)
{
    Intercetta([&] {
        GestioneForm::ColorePerdiFuoco(txt(Index));
        if (Index == 10 || Index == 20)
            FunVarie::ControllaData(txt(Index), -4, 1);
        else if (Index == 30)
            AggiornaDescrizioneConto();
        else
            LasciaCampoProprio(Index);
    });
}

// Called when focus leaves a field other than 10, 20 and 30. The common fields need nothing more,
// so the body is empty.
void frmFELisBase::LasciaCampoProprio(int) {}

void frmFELisBase::ComHlp_Click(int Index)
{
    // 113 is F2, so the button asks for the same key that opens the search in txt_KeyUp.
    Intercetta([&] {
        FunVarie::VaiACampo(*this, Index, 113, 0);
    });
}

void frmFELisBase::ComAnnulla_Click()
{
    Unload();
}

// ---- grid: layout

void frmFELisBase::PosizCampi(bool pbPrimo)
{
    // The columns are laid out only when the Hub is active. Otherwise the list button gives way to
    // the label saying that it is not available.
    if (ImpostazioniAvvio::Programma().gbHubAttivo) {
        Che(0).Move(0, LabTitCampi(0).Height() + (LabCampi(0).Height() - Che(0).Height()) / 2);
        LabCampi(0).Move(Che(0).Width(), LabTitCampi(0).Height());
        LabTitCampi(0).Move(Che(0).Width(), 0, LabCampi(0).Width());
        if (pbPrimo)
            LabTitCampi(0).setCaption(LabCampi(0).Caption());
        // Holds the last visible column, from which the next one is placed, so a hidden column
        // leaves no hole: with column 2 hidden, column 3 follows column 1.
        int precedente = 0;
        for (int j = 1; j < NumCol; ++j) {
            const int destra = LabCampi(precedente).Left() + LabCampi(precedente).Width();
            LabCampi(j).Move(destra + Spazio, LabTitCampi(0).Height());
            // Titles are created once, on the first call; later calls only move them and match
            // their visibility to the columns.
            if (pbPrimo && !LabTitCampi.Esiste(j)) {
                LabTitCampi.Load(j);
                LabTitCampi(j).setCaption(LabCampi(j).Caption());
            }
            LabTitCampi(j).Move(destra, 0, LabCampi(j).Width());
            LabTitCampi(j).setVisible(LabCampi(j).Visible());
            if (LabCampi(j).Visible())
                precedente = j;
        }
        PicCampi->Move(0, 0, LabCampi(NumCol - 1).Left() + LabCampi(NumCol - 1).Width());
    } else {
        ComLista->setVisible(false);
        labNonDisp->setVisible(true);
    }
    HScr->setValue(0);
}

void frmFELisBase::Form_Resize()
{
    // When the window is too low for the title, one row, the bar and the commands, the old layout
    // stays as it is.
    if (LabCampi(0).Height() + PicContenitore->Top() + LabTitCampi(0).Height() + HScr->Height() + picComandi->Height()
        > ScaleHeight())
        return;
    // The layout goes from the bottom up: corner control, command bar, horizontal bar, and then
    // the container takes the height that is left. Each step uses the position set by the one
    // before, so the order matters. The max calls keep sizes from going negative in a narrow
    // window.
    Control* angolo = BloccoAngolo();
    angolo->Move(ScaleWidth() - angolo->Width(), ScaleHeight() - angolo->Height());
    picComandi->Move(0, ScaleHeight() - picComandi->Height(), std::max(0, ScaleWidth() - angolo->Width() - 60));
    HScr->Move(0, picComandi->Top() - HScr->Height(), std::max(0, ScaleWidth() - VScr->Width()));
    PicContenitore->Move(0, PicContenitore->Top(), std::max(0, ScaleWidth() - VScr->Width()),
                         std::max(0, HScr->Top() - PicContenitore->Top()));
    PicCampi->Move(0, 0, LabCampi(NumCol - 1).Left() + LabCampi(NumCol - 1).Width());
    // Finds the first column from which the rest fits in the container; scrolling further would
    // only show empty space. With a panel 14000 wide and a container of 9000, it is the first
    // column whose left is above 5000. If column 0 already fits, the limit is 0 and the bar is
    // hidden.
    int massimo = NumCol - 1;
    for (int j = 0; j < NumCol; ++j)
        if (PicCampi->Width() - LabCampi(j).Left() < PicContenitore->ScaleWidth()) {
            massimo = j;
            break;
        }
    HScr->setMin(0);
    HScr->setMax(massimo);
    HScr->setVisible(massimo > 0);
    // The panel was just moved back to left 0, so the offset of the current column has to be
    // applied again.
    HScr_Change();
    VScr->Move(PicContenitore->Left() + PicContenitore->Width(), PicContenitore->Top(), VScr->Width(), PicContenitore->Height());
    const int basso = bassoRiga(miUltRiga);
    // Rows are rebuilt only if the last one is cut off or more than one row height is free. The
    // timer puts the work off until the resize has ended, so a series of resizes does not rebuild
    // at each step.
    if (miUltRiga >= 1 && (basso > PicContenitore->ScaleHeight() || PicContenitore->ScaleHeight() - basso > LabCampi(0).Height()))
        TimRielab->setEnabled(true);
}

void frmFELisBase::TimRielab_Timer()
{
    // Switched off first, so each request gives one rebuild instead of one at every interval.
    TimRielab->setEnabled(false);
    Intercetta([&] {
        Rielabora(true);
    });
}

// Row r must already exist. It is measured on its first cell, so row 2 is read from index 200.
int frmFELisBase::bassoRiga(int r) const
{
    const Label& cella = LabCampi(r * 100);
    return int(std::lround(double(cella.Top()) + cella.Height()));
}

// ---- grid: rows

// The rows that still fit keep what they show. A row added is a copy of the first (as VB's Load
// makes it: its texts, its mark, its colour), so it stays hidden until VScr_Change has filled it;
// VScr_Change shows every row, each cell as its column shows.
void frmFELisBase::Rielabora(bool pbMostra)
{
    const int altezza = LabCampi(0).Height();
    int righe = 0;
    // Adds rows while a whole one fits and documents remain. With a container 2000 high, a title
    // of 255 and cells of 285, row 0 ends at 540 and row 5 at 1965, where the loop stops: six
    // rows. An empty list keeps row 0, which is never unloaded because it is the model.
    while (bassoRiga(righe) <= PicContenitore->ScaleHeight() - altezza && righe < elenco.mlNumDoc - 1) {
        const int sopra = bassoRiga(righe);
        const int r = ++righe;
        const bool nuova = !Che.Esiste(r * 100);
        CheckBox* casella = nuova ? Che.Load(r * 100) : Che.elemento(r * 100);
        casella->Move(0, sopra + (altezza - Che(0).Height()) / 2);
        for (int j = 0; j < NumCol; ++j) {
            Label* cella = nuova ? LabCampi.Load(r * 100 + j) : LabCampi.elemento(r * 100 + j);
            const Label& modello = LabCampi(j);
            cella->Move(modello.Left(), sopra, modello.Width(), modello.Height());
            cella->setAlignment(LabCampi((r - 1) * 100 + j).Alignment());
        }
    }
    // Rows left over from a taller window or a longer list are removed, working back from the
    // last.
    for (int r = miUltRiga; r > righe; --r) {
        if (Che.Esiste(r * 100))
            Che.Unload(r * 100);
        for (int j = 0; j < NumCol; ++j)
            if (LabCampi.Esiste(r * 100 + j))
                LabCampi.Unload(r * 100 + j);
    }
    miUltRiga = righe;
    PicCampi->setHeight(bassoRiga(miUltRiga));
    HScr->setTop(PicContenitore->Top() + PicContenitore->Height());
    if (miUltRiga < elenco.mlNumDoc - 1) {
        VScr->setHeight(PicContenitore->Height());
        // The top value puts the last document on the last row: with 100 documents and miUltRiga 5
        // it is 95, so the six rows show positions 94 to 99. A page moves by miUltRiga, one less
        // than the rows shown, so one row stays in view as a link.
        VScr->setMax(elenco.mlNumDoc - miUltRiga);
        VScr->setLargeChange(std::max(miUltRiga, 1));
        VScr->setVisible(true);
    } else {
        VScr->setVisible(false);
        if (VScr->Value() != 1) {
            // The bar goes back to the start with its signals held, so the rows are filled only
            // below, and only if pbMostra asks for it.
            const QSignalBlocker blocco(VScr);
            VScr->setValue(1);
        }
    }
    if (pbMostra)
        VScr_Change();
}

void frmFELisBase::VScr_Change()
{
    if (elenco.mlNumDoc <= 0)
        return;
    const long primo = VScr->Value() - 1;
    // Every text is read first (a transfer state reads the database, which may wait on the
    // server), then all are shown at once: meanwhile each row shows the document it showed, or
    // nothing when it is new, never a row half of one document and half of another.
    QList<QStringList> testi;
    for (int r = 0; r <= miUltRiga; ++r) {
        const long p = primo + r;
        const bool esiste = p < elenco.mlNumDoc;
        // Documento turns a position in the shown order into the document number that TestoCella
        // takes. The marks go by position instead, so p and d must not be swapped.
        const long d = esiste ? elenco.Documento(p) : -1;
        QStringList riga;
        for (int j = 0; j < NumCol; ++j)
            riga.append(esiste ? elenco.TestoCella(d, j) : QString());
        testi.append(riga);
    }
    if (!Caricata() || testi.size() != miUltRiga + 1)
        return;  // unloaded, or laid out again, while a text was read: the rows are another's now
    for (int r = 0; r <= miUltRiga; ++r)
        for (int j = 0; j < NumCol; ++j) {
            Label& cella = LabCampi(r * 100 + j);
            cella.setCaption(testi[r][j]);
            cella.setToolTipText(testi[r][j]);
        }
    for (int r = 0; r <= miUltRiga; ++r) {
        const long p = primo + r;
        const bool selezionata = p < elenco.mlNumDoc && elenco.msSelez(p) == QLatin1String("S");
        CheckBox& casella = Che(r * 100);
        // An unchanged value raises no Click, so in that case the row has to be coloured directly.
        if (casella.Value() != (selezionata ? 1 : 0))
            casella.setValue(selezionata ? 1 : 0);  // its Click writes the mark and colours the row
        else
            CambiaSfondoCol(r, selezionata);
        if (r > 0) {
            casella.setVisible(true);
            for (int j = 0; j < NumCol; ++j)
                LabCampi(r * 100 + j).setVisible(LabCampi(j).Visible());
        }
    }
}

void frmFELisBase::HScr_Change()
{
    const int k = HScr->Value();
    // At 0 the panel sits at its origin and the check boxes are in view. At any other value column
    // k is brought to the left edge: if it starts at 4000, the panel goes to -4000.
    PicCampi->setLeft(k == 0 ? 0 : -LabCampi(k).Left());
}

void frmFELisBase::RidipingiDallInizio()
{
    // Setting a new value fires VScr_Change by itself. If the bar is already at 1 there is no
    // change to fire, so the refill is called directly.
    if (VScr->Value() == 1)
        VScr_Change();
    else
        VScr->setValue(1);
}

// ---- selection

void frmFELisBase::Che_Click(int Index)
{
    const int r = Index / 100;
    // Turns the row into a list position: row 3 with the bar at 11 is position 13. A row past the
    // end of the list has no mark to write.
    const long p = r + VScr->Value() - 1;
    const bool selezionata = Che(Index).Value() == 1;
    if (p < elenco.mlNumDoc)
        elenco.ImpostaSelez(p, selezionata);
    CambiaSfondoCol(r, selezionata);
}

void frmFELisBase::LabCampi_DblClick(int Index)
{
    const int r = Index / 100;
    if (!Che.Esiste(r * 100) || r + VScr->Value() - 1 >= elenco.mlNumDoc)
        return;
    CheckBox& casella = Che(r * 100);
    // Only the check box is changed; its Click then writes the mark and colours the row, as if the
    // box itself had been clicked.
    casella.setValue(casella.Value() == 1 ? 0 : 1);
}

void frmFELisBase::ComSeleziona_Click(int Index)
{
    // Button 0 marks and button 1 clears. The whole list is handled first, then the visible boxes
    // are brought into line, leaving rows past the end of the list unmarked.
    elenco.SelezionaTutto(Index == 0);
    for (int r = 0; r <= miUltRiga; ++r) {
        CheckBox& casella = Che(r * 100);
        const int valore = Index == 0 && r + VScr->Value() - 1 < elenco.mlNumDoc ? 1 : 0;
        if (casella.Value() != valore)
            casella.setValue(valore);
    }
}

void frmFELisBase::CambiaSfondoCol(int piRiga, bool pbSel)
{
    for (int j = 0; j < NumCol; ++j)
        if (LabCampi.Esiste(piRiga * 100 + j))
            LabCampi(piRiga * 100 + j).setBackColor(pbSel ? mlColSfondoSel : mlColSfondo);
}

// ---- sort and size

void frmFELisBase::LabTitCampi_MouseDown(int Index, int Button, int Shift)
{
    if (Button != vbRightButton)
        return;
    Intercetta([&] {
        // In VB's mask 2 is Ctrl and 4 is Alt. Ctrl+Alt with the right button switches the sort
        // off, or back on with the earlier keys; Ctrl adds a column as a further key; any other
        // combination sorts by that column alone. Right-clicking column 2 and then column 5 with
        // Ctrl gives the keys 2, 5.
        if (Shift == 6) {
            if (elenco.mbOrdAttivo) {
                elenco.mbOrdAttivo = false;
                RidipingiDallInizio();
                return;
            }
            if (!elenco.miColOrdin.isEmpty()) {
                // The keys of the list shown, not of the list the columns were chosen for.
                elenco.ImpostaOrdin();
                elenco.mbOrdAttivo = true;
                RidipingiDallInizio();
                return;
            }
            elenco.miColOrdin = {Index};
        } else if (Shift == 2) {
            elenco.miColOrdin.append(Index);
        } else {
            elenco.miColOrdin = {Index};
        }
        elenco.ImpostaOrdin();
        elenco.mbOrdAttivo = true;
        RidipingiDallInizio();
    });
}

void frmFELisBase::LabCampi_MouseDown(int, int Button, int Shift)
{
    // Ctrl+Alt with the right button on a cell saves the window's size, position and sort.
    if (Button != vbRightButton || Shift != 6)
        return;
    Intercetta([&] {
        long larghezza = 0, altezza = 0, sinistra = 0, alto = 0;
        Windll::LeggiDimForm(*this, larghezza, altezza, sinistra, alto);
        // Writes 9000;120 for a size with a position and just 9000 when the position is 0, which
        // LeggiDimSort reads back as 0.
        const auto misura = [](long valore, long posizione) {
            return QString::number(valore) + (posizione != 0 ? QStringLiteral(";") + QString::number(posizione) : QString());
        };
        const QString sezione = QStringLiteral("Configurazioni");
        Parametri::ScriviIni(sezione, PrefissoIni() + QStringLiteral("Larg"), misura(larghezza, sinistra));
        Parametri::ScriviIni(sezione, PrefissoIni() + QStringLiteral("Alt"), misura(altezza, alto));
        QStringList colonne;
        for (int c : elenco.miColOrdin)
            colonne.append(QString::number(c));
        // The sort is saved as column numbers, such as 2;5, or as NO when it is off, so that a
        // sort switched off can be told from a missing key.
        Parametri::ScriviIni(sezione, PrefissoIni() + QStringLiteral("Sort"),
                             elenco.mbOrdAttivo ? colonne.join(QLatin1Char(';')) : QStringLiteral("NO"));
        frmMsgCom::msgCom(QStringLiteral("Dimensioni maschera salvate"), QStringLiteral("&Ok"), std::nullopt, std::nullopt,
                          std::nullopt, 80, false, 600);
    });
}

void frmFELisBase::LeggiDimSort()
{
    Intercetta([&] {
        const QString sezione = QStringLiteral("Configurazioni");
        const auto leggi = [&](const QString& chiave, long& misura, long& posizione) {
            QString valore;
            Parametri::LeggiIni(sezione, PrefissoIni() + chiave, QStringLiteral("0"), valore);
            const int at = valore.indexOf(QLatin1Char(';'));
            if (at >= 0) {
                posizione = ug().ValoreLungo(valore.mid(at + 1).trimmed(), true);
                misura = ug().ValoreLungo(valore.left(at).trimmed(), true);
            } else {
                posizione = 0;
                misura = ug().ValoreLungo(valore, true);
            }
        };
        long larghezza = 0, altezza = 0, sinistra = 0, alto = 0;
        leggi(QStringLiteral("Larg"), larghezza, sinistra);
        leggi(QStringLiteral("Alt"), altezza, alto);
        QString ordine;
        Parametri::LeggiIni(sezione, PrefissoIni() + QStringLiteral("Sort"), QStringLiteral("0"), ordine);
        // An empty saved value reads as absent: sort by column 0.
        if (ordine.trimmed().isEmpty())
            ordine = QStringLiteral("0");
        elenco.mbOrdSalvato = ordine.compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0;
        // The saved keys are only stored here; mbOrdAttivo is left alone, so reading the settings
        // does not itself turn the sort on.
        elenco.msColOrdinSalvate = elenco.mbOrdSalvato ? ordine.split(QLatin1Char(';')) : QStringList();
        Windll::ImpostaDimForm(*this, larghezza, altezza, sinistra, alto);
    });
}

// ---- runs

QList<Control*> frmFELisBase::ComandiDaBloccare() const
{
    QList<Control*> comandi{ComLista, ComSeleziona.elemento(0), ComSeleziona.elemento(1)};
    // Which download buttons exist depends on the form, so each index is checked before use.
    for (int i = 0; i < 6; ++i)
        if (comDownDoc.Esiste(i))
            comandi.append(comDownDoc.elemento(i));
    comandi.append(BloccoAngolo());
    return comandi;
}

void frmFELisBase::InizioElaborazione(int interrompi)
{
    elaborazione_.Inizia();
    bloccati_.clear();
    // Only commands that were enabled are disabled and remembered. One that was already off
    // therefore stays off when FineElaborazione restores the list, and a null entry is skipped.
    for (Control* c : ComandiDaBloccare())
        if (c && c->Enabled()) {
            c->setEnabled(false);
            bloccati_.append(c);
        }
    ComInterrompi(interrompi).setVisible(true);
    ComInterrompi(interrompi).setEnabled(true);
}

void frmFELisBase::FineElaborazione()
{
    // Closed during the run: the form's use of the session goes now, while the run still holds
    // the commands and a second close can stop the logout (the unload then has none to wait for).
    if (elaborazione_.ChiusuraChiesta() && mbSessioneHub) {
        mbSessioneHub = false;
        WebService::ChiudiSessioneHub();
    }
    for (Control* c : bloccati_)
        c->setEnabled(true);
    bloccati_.clear();
    ComInterrompi(0).setVisible(false);
    ComInterrompi(1).setVisible(false);
    elaborazione_.Finisci();
}

void frmFELisBase::ComInterrompi_Click(int)
{
    // Both stop buttons and Escape end up here. The index is ignored because they all stop the
    // same run.
    elaborazione_.Interrompi();
}
