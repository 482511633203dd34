/*
 * Shows the rows of `FatXmlTest` that match a set of criterion boxes in a read-only grid, and lets
 * the user pick, sort, search or print them. Two engines share the work: `ogParsel_` drives the
 * grid and its row set, `ogLisPag_` holds the criteria, the print forms and the link to the record
 * card's engine. Form_Load creates and wires both. Toolbar commands pass through ButtonComando to
 * the first and then the second, while the form supplies the SQL, special clauses and column
 * layout. Picks, focus returns and layouts wait for one-shot timers. Form_Unload empties both
 * engine pointers, hence the null checks before most engine calls.
 */
#include "register/frmFEPassTestLis.h"

#include "common/CodiciConto.h"
#include "common/DecodificaCampi.h"
#include "common/FormatiGriglia.h"
#include "common/FunVarie.h"
#include "common/ConnessioneDitta.h"
#include "common/GestioneForm.h"
#include "common/StampaAttiva.h"
#include "common/Intercetta.h"
#include "common/RicercheAiuto.h"
#include "platform/db/public/AnalisiSql.h"
#include "platform/db/public/Database.h"
#include "platform/engines/CampoFiltro.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/util/UtilGenerali.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "common/frmMsgCom.h"

#include <QRegularExpression>
#include <utility>

namespace {

const QString Tabella = QStringLiteral("FatXmlTest");

// The statement's columns: the expression, its name in the row set, caption, width.
struct Colonna {
    // PrepSql copies this text straight into the select list, so it may be a plain column or a
    // whole SQL expression. OrdineAccettato takes a real column name from it only when it starts
    // with "FatXmlTest.".
    const char* espressione;
    // The name the grid's DataField carries. PrepSql adds "as" only when it differs from the
    // column itself: `FatXmlTest.XmlAnno` stays bare, while `FatXmlTest.DataRicSdi` becomes
    // "FatXmlTest.DataRicSdi as DataRicez".
    const char* nome;
    // Also the key by which PersColonne finds the column when it sets the width, so the spelling
    // must match its `Ordine` list exactly.
    const char* didascalia;
    int larghezza;
};
// The order here is the order of the select list, and PersColonne gives out the captions by that
// same position. A new entry also needs its caption in `Ordine` there, or its width is never
// applied.
constexpr Colonna Colonne[] = {
    {"FatXmlTest.XmlAnno", "XmlAnno", "Anno", 700},
    {"FatXmlTest.XmlNumRif", "XmlNumRif", "Numero", 700},
    {"FatXmlTest.DataRicSdi", "DataRicez", "DataRicez", 1000},
    {"FatXmlTest.DGD_Numero", "NumDoc", "NumDoc", 1400},
    {"FatXmlTest.DGD_Data", "DataDoc", "DataDoc", 1000},
    {"FatXmlTest.Causale", "Causale", "Causale", 600},
    {"FatXmlTest.CP_DA_IdFiscaleIVA_IdCodice", "PartitaIva", "PartitaIva", 1250},
    // Codes, sorted as codes are on both engines.
    {"(COALESCE(FatXmlTest.GruppoFor,'') || '-' || COALESCE(FatXmlTest.MastroFor,'') || '-' || "
     "COALESCE(FatXmlTest.ContoFor,'')) COLLATE PLIMOR_NOCASE",
     "Fornitore", "Fornitore", 1200},
    {"FatXmlTest.DGD_ImportoTotaleDocumento", "TotaleDoc", "TotaleDoc", 1400},
    // The two flags: a heading each, with room to read it beside the other.
    {"FatXmlTest.Stampato", "Stampato", "Stampato", 1100},
    {"FatXmlTest.Contabilizzato", "Contabilizzato", "Contabilizzato", 1500},
};

// The toolbar: key, tooltip, style (0 button, 3 separator, 4 placeholder), shown at load.
struct Pulsante {
    // The key doubles as the command name: a click hands it unchanged to ButtonComando. Separators
    // have an empty key.
    const char* chiave;
    const char* suggerimento;
    int stile;
    bool visibile;
};
constexpr Pulsante Pulsanti[] = {
    {"Ricerca", "(R) Ricerca Dati", 0, true},
    {"AzzSel", "(Z) Azzera Selezioni", 0, true},
    {"Torna", "(O) Torna alla maschera chiamante", 0, true},
    {"Seleziona", "(E) Seleziona il dato cercato", 0, true},
    {"", "", 3, true},
    {"Punta", "(P) Puntatore", 0, false},
    {"VaiA", "(V) Vai a", 0, false},
    {"", "", 3, false},
    {"Inizio", "(I) Inizio Archivio", 0, true},
    {"Posiz", "", 4, true},
    {"Fine", "(F) Fine Archivio", 0, true},
    {"", "", 3, true},
    {"Aggiorna", "(G) Aggiorna", 0, true},
    {"Trova", "(T) Trova", 0, false},
    {"Stampa", "(S) Stampa", 0, true},
    {"", "", 3, true},
    {"Chiudi", "(H) Chiudi", 0, true},
    {"Menu", "(M) Menu", 0, true},
};

// The criterion rows: caption and box (left, width) of each box, top.
struct Casella {
    // The index ties a box to its criterion and its handlers. The upper end of a range is always
    // the lower end plus 10 (10 and 20, 30 and 40, up to 70 and 80), and VerSelez relies on that
    // step. Boxes 90 and 100 have a help button and a decoding label under the same index.
    int indice;
    int top;
    const char* etichetta;
    int left;
    int larghezza;
};
constexpr Casella Caselle[] = {
    {10, 480, "Anno da:", 1800, 735},          {20, 480, "a:", 3720, 735},
    {30, 480, "Num. riferimento da:", 7740, 1095}, {40, 480, "a:", 9660, 1095},
    {50, 840, "Data ricezione da:", 1800, 1095}, {60, 840, "a:", 3720, 1095},
    {70, 840, "Data documento da:", 7740, 1095}, {80, 840, "a:", 9660, 1095},
    {90, 1200, "Fornitore:", 1800, 1155},      {100, 1200, "Causale:", 7740, 555},
};

// Kept inside a function so that it is built at first use, whatever the order in which the
// program's statics start. One factory serves every instance of the list, and it stays empty until
// RegistraFormStampa fills it.
frmFEPassTestLis::FabbricaForm& fabbricaDialogo()
{
    static frmFEPassTestLis::FabbricaForm f;
    return f;
}
frmFEPassTestLis::FabbricaForm& fabbricaAvanzamento()
{
    static frmFEPassTestLis::FabbricaForm f;
    return f;
}

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

} // namespace

frmFEPassTestLis::frmFEPassTestLis() : forms::Form(QStringLiteral("frmFEPassTestLis"))
{
    creaControlli();
}

// Deletes the engines that Form_Unload set aside. The panel goes first because it was given the
// list engine in Form_Load. If the form was never unloaded, both pointers hold nothing and the
// deletes have no effect.
frmFEPassTestLis::~frmFEPassTestLis()
{
    delete pannelloRilasciato_.data();
    delete parselRilasciato_.data();
}

void frmFEPassTestLis::creaControlli()
{
    setCaption(QStringLiteral("Lista Testate Fatture Passive"));
    Move(0, 0, 11550, 7605);
    tolParsel = Aggiungi<forms::Toolbar>(QStringLiteral("tolParsel"));
    for (const Pulsante& p : Pulsanti) {
        const QString k = QString::fromUtf8(p.chiave);
        forms::PulsanteToolbar& b = tolParsel->AddButton(k, {}, p.stile);
        b.setToolTipText(QString::fromUtf8(p.suggerimento));
        b.setVisible(p.visibile);
    }
    tolParsel->Buttons(QStringLiteral("Posiz")).setWidth(1200);
    tolParsel->ButtonClick = [this](forms::PulsanteToolbar& b) { ButtonComando(b.Key()); };
    tolParsel->Change = [this] { tolParsel_Change(); };
    ImagePiccole = Aggiungi<forms::ImageList>(QStringLiteral("ImagePiccole"));

    int tab = 0;
    for (const Casella& c : Caselle) {
        const QString testo = QString::fromUtf8(c.etichetta);
        // Each caption ends just before its box and stays clear of the box on its left.
        const int larghezza = testo == QLatin1String("a:") ? 420 : c.left < 4000 ? 1740 : 2700;
        // For box 20, left 3720, the caption is 420 wide and starts at 3240, past the end of box
        // 10 at 1800 + 735 = 2535. For box 30, left 7740, it is 2700 wide and starts at 4980, past
        // the end of box 20 at 4455.
        Aggiungi<forms::Label>(QStringLiteral("lblSel%1").arg(c.indice),
                               {.Left = c.left - 60 - larghezza, .Top = c.top + 30, .Width = larghezza, .Height = 255, .Caption = testo})
            ->setAlignment(1);
        txt.Crea(c.indice, {.Left = c.left, .Top = c.top, .Width = c.larghezza, .Height = 315, .TabIndex = tab++});
    }
    txt.eventi().GotFocus = [this](int i) { txt_GotFocus(i); };
    txt.eventi().LostFocus = [this](int i) { Intercetta([&] { txt_LostFocus(i); }); };
    txt.eventi().KeyUp = [this](int i, int& tasto, int shift) { txt_KeyUp(i, tasto, shift); };
    ComHlp.Crea(90, {.Left = 3060, .Top = 1200, .Width = 315, .Height = 315, .Caption = QStringLiteral("..")});
    lab.Crea(90, {.Left = 3420, .Top = 1200, .Width = 2715, .Height = 315});
    ComHlp.Crea(100, {.Left = 8400, .Top = 1200, .Width = 315, .Height = 315, .Caption = QStringLiteral("..")});
    lab.Crea(100, {.Left = 8760, .Top = 1200, .Width = 2655, .Height = 315});
    // The button stands for F2 pressed in the box of the same index: F2 without Shift is among the
    // keys that txt_KeyUp answers for boxes 90 and 100.
    ComHlp.eventi().Click = [this](int i) { Intercetta([&] { FunVarie::VaiACampo(*this, i, forms::vbKeyF2, 0); }); };
    for (int i : {90, 100}) {
        lab(i).setForeColor(0xFF0000);
        lab(i).setBorderStyle(1);
        lab(i).setAlignment(2);
    }
    Che.Crea(110, {.Left = 1800, .Top = 1560, .Width = 2000, .Height = 315, .Caption = QStringLiteral("Stampate")});
    Che.Crea(120, {.Left = 7740, .Top = 1560, .Width = 2000, .Height = 315, .Caption = QStringLiteral("Contabilizzate")});
    // The filter panel reads its criteria from text boxes, so each flag has a hidden one that
    // cheClick keeps in step with the check box. Value 2 is the third state, neither yes nor no,
    // and so the list opens with no condition on either flag. It is set before the Click handler
    // is attached.
    for (int i : {110, 120}) {
        txt.Crea(i, {.Left = 0, .Top = 1560, .Width = 300, .Height = 315});
        txt(i).setVisible(false);
        Che(i).setValue(2);
    }
    Che.eventi().Click = [this](int i) { cheClick(i); };
    Che.eventi().MouseDown = [this](int i, int pulsante, int, double, double) { cheMouseDown(i, pulsante); };
    Che.eventi().KeyUp = [this](int i, int& tasto, int) { cheKeyUp(i, tasto); };

    FraCerca = Aggiungi<forms::Frame>(QStringLiteral("FraCerca"), {.Left = 120, .Top = 1980, .Width = 11200, .Height = 700});
    txtCerca = Aggiungi<forms::TextBox>(QStringLiteral("txtCerca"), {.Left = 60, .Top = 200, .Width = 2000, .Height = 315, .Container = FraCerca});
    ComCerca = Aggiungi<forms::CommandButton>(QStringLiteral("ComCerca"), {.Left = 2120, .Top = 180, .Width = 900, .Height = 360, .Caption = QStringLiteral("Cerca in:"), .Container = FraCerca});
    CobCerca = Aggiungi<forms::ComboBox>(QStringLiteral("CobCerca"), {.Left = 3080, .Top = 200, .Width = 2000, .Height = 315, .Container = FraCerca});
    CobCerca->setStyle(2);
    fraCercaOpt = Aggiungi<forms::Frame>(QStringLiteral("fraCercaOpt"), {.Left = 5200, .Top = 60, .Width = 5900, .Height = 600, .Caption = QStringLiteral("Direzione Ricerca"), .Container = FraCerca});
    Aggiungi<forms::Label>(QStringLiteral("lblDirez"), {.Left = 60, .Top = 240, .Width = 1300, .Height = 255, .Caption = QStringLiteral("Direzione ricerca:"), .Container = fraCercaOpt});
    const char* versi[] = {"Primo", "Successivo", "Precedente", "Ultimo"};
    for (int i = 0; i < 4; ++i)
        optDirez.Crea(i, {.Left = 1400 + i * 1120, .Top = 220, .Width = 1100, .Height = 315, .Caption = QString::fromUtf8(versi[i]), .Container = fraCercaOpt});
    optDirez(0).setValue(true);
    ComCerca->eventi().Click = [this](int) { ButtonComando(QStringLiteral("Cerca")); };
    txtCerca->eventi().GotFocus = [this](int) {
        FunVarie::SelezionaTesto();
        GestioneForm::ColoreFuoco(*txtCerca, true);
    };
    txtCerca->eventi().LostFocus = [this](int) { GestioneForm::ColorePerdiFuoco(*txtCerca, false); };
    FraCerca->setVisible(false);

    DatRiga = Aggiungi<forms::DataControl>(QStringLiteral("DatRiga"));
    DatRiga->setVisible(false);
    dbgRiga = Aggiungi<forms::DataGrid>(QStringLiteral("dbgRiga"), {.Left = 120, .Top = 1980, .Width = 11200, .Height = 5000});
    dbgRiga->setAllowAddNew(false);
    dbgRiga->setAllowDelete(false);
    dbgRiga->setAllowUpdate(false);
    dbgRiga->setColumnHeaders(true);
    dbgRiga->setRecordSelectors(true);
    dbgRiga->setAllowRowResizing(true);
    txtRiga = Aggiungi<forms::TextBox>(QStringLiteral("txtRiga"), {.Left = 0, .Top = 0, .Width = 1200, .Height = 285});
    txtRiga->setAlignment(2);
    txtRiga->setText(QStringLiteral("99999 / 99999"));
    timVarie = Aggiungi<forms::Timer>(QStringLiteral("timVarie"));
    timResize = Aggiungi<forms::Timer>(QStringLiteral("timResize"));
    for (forms::Timer* t : {timVarie, timResize}) {
        t->setInterval(1);
        t->setEnabled(false);
    }
    timVarie->eventi().Timer = [this](int) { timVarie_Timer(); };
    timResize->eventi().Timer = [this](int) { timResize_Timer(); };

    // The engine fills in the position and the total. With the engine already released both texts
    // stay empty and only the slash is written, so a late grid event does no harm.
    dbgRiga->RowColChange = [this](const QVariant& r, int c) {
        std::int16_t flag = 0;
        QString p, t;
        if (ogParsel_)
            ogParsel_->CambioRiga(r, c, flag, p, t);
        txtRiga->setText(p + QStringLiteral(" / ") + t);
    };
    dbgRiga->Error = [this](int numero, int& risposta) {
        if (ogParsel_)
            ogParsel_->ErroreDati(numero, risposta, DatRiga->Recordset());
    };
    DatRiga->Error = [this](int numero, int& risposta) {
        if (ogParsel_)
            ogParsel_->ErroreDati(numero, risposta, DatRiga->Recordset());
    };
    // The engine is told only when its own count of divisions differs from the grid's, so an event
    // that changes nothing causes no further work.
    dbgRiga->SplitChange = [this] {
        if (ogParsel_ && dbgRiga->SplitsCount() != ogParsel_->NumeroDivisioni())
            ogParsel_->AggiornaDivisioni();
    };
    // Dragging a column edge can also count as a click on the grid. The flag makes timVarie_Timer
    // drop the pick that such a click would have asked for.
    dbgRiga->ColResize = [this](int, bool&) { mbSaltaScelta = true; };
    dbgRiga->HeadClick = [this](int c) { dbgRiga_HeadClick(c); };
    dbgRiga->eventi().Click = [this](int) { scegli(false); };
    dbgRiga->eventi().DblClick = [this](int) { scegli(true); };
    // Enter without modifiers is set to 0 so that nothing else handles it, then treated as a
    // single click. The setting `gbLisClickNoSel` therefore stops Enter from picking too. Any key
    // marks `mbTasto`, which makes dbgRiga_MouseMove ignore the next mouse movement.
    dbgRiga->eventi().KeyDown = [this](int, int& tasto, int shift) {
        mbTasto = true;
        if (tasto == forms::vbKeyReturn && shift == 0) {
            tasto = 0;
            scegli(false);
        }
    };
    dbgRiga->eventi().MouseMove = [this](int, int, int, double, double y) { dbgRiga_MouseMove(y); };
}

// The order matters: engines, then the form's preparation, then toolbar, print forms and criteria,
// then the grid and its database, and `Avvia` only when all of these are in place. `oiAnno` is
// read here, so a caller must set it before the load for it to have effect.
void frmFEPassTestLis::Form_Load()
{
    miIndCtrlAttivo = -1;
    mbInChiusura = false;
    // The engines exist before the preparation, which hands them the screen factor for the
    // column widths.
    if (!ogParsel_)
        ogParsel_ = new motori::MotoreElenco;
    // Created only when missing: a load after an unload finds both pointers empty and starts with
    // new engines.
    if (!ogLisPag_)
        ogLisPag_ = new motori::FiltriElenco;
    GestioneForm::PreparaForm(*this, {.motori = {.pannelloElenco = true}, .senzaFinestraCaricamento = true, .adattaRisoluzione = true});
    miAzione = 0;
    mbTasto = false;
    DatRiga->setDatabaseName({});
    DatRiga->setRecordSource({});
    dbgRiga->setTabAction(1);
    dbgRiga->setMarqueeStyle(3);
    motori::FiltriElenco& p = *ogLisPag_;
    motori::MotoreElenco& e = *ogParsel_;
    p.ImpostaToolbar(*tolParsel);
    p.ImpostaMotoreElenco(e);
    tolParsel->Buttons(QStringLiteral("Stampa")).setVisible(true);
    if (fabbricaDialogo() && fabbricaAvanzamento()) {
        p.LeggiStampa().ofrmParselStampa = fabbricaDialogo()();
        p.LeggiStampa().ofrmStampaInCorso = fabbricaAvanzamento()();
    }
    p.ImpostaForm(*this);
    const QString anno = QString::number(oiAnno);
    // A range is two criteria on the same column. The last argument "A" is added to the name of
    // the upper one, so that the two can be told apart: `XmlAnno` is box 10 and `XmlAnnoA` is box
    // 20. Both then receive `oiAnno`, and with 2024 the list opens on that single year.
    p.DefinisciSelezione(QStringLiteral("XmlAnno"), txt(10), QStringLiteral(">="), {}, 3);
    p.DefinisciSelezione(QStringLiteral("XmlAnno"), txt(20), QStringLiteral("<="), {}, 3, {}, QStringLiteral("A"));
    p.ImpostaValoreSelezione(QStringLiteral("XmlAnno"), anno);
    p.ImpostaValoreSelezione(QStringLiteral("XmlAnnoA"), anno);
    p.DefinisciSelezione(QStringLiteral("XmlNumRif"), txt(30), QStringLiteral(">="), {}, 4);
    p.DefinisciSelezione(QStringLiteral("XmlNumRif"), txt(40), QStringLiteral("<="), {}, 4, {}, QStringLiteral("A"));
    p.DefinisciSelezione(QStringLiteral("DataRicSdi"), txt(50), QStringLiteral(">="), {}, 8);
    p.DefinisciSelezione(QStringLiteral("DataRicSdi"), txt(60), QStringLiteral("<="), {}, 8, {}, QStringLiteral("A"));
    p.DefinisciSelezione(QStringLiteral("DGD_Data"), txt(70), QStringLiteral(">="), {}, 8);
    p.DefinisciSelezione(QStringLiteral("DGD_Data"), txt(80), QStringLiteral("<="), {}, 8, {}, QStringLiteral("A"));
    p.DefinisciSelezione(QStringLiteral("Causale"), txt(100), QStringLiteral("="));
    // The operator "pers" means that the panel has no ready comparison for the criterion and the
    // form writes the clause in PersListaVarie. The supplier needs this because one box covers
    // three columns.
    p.DefinisciSelezione(QStringLiteral("Fornitore"), txt(90), QStringLiteral("pers"));
    // A flag never written reads as "no": the two flags build their own clause (PersListaVarie).
    p.DefinisciSelezione(QStringLiteral("Stampato"), txt(110), QStringLiteral("pers"));
    p.DefinisciSelezione(QStringLiteral("Contabilizzato"), txt(120), QStringLiteral("pers"));
    consegnaFormStampa();
    e.ImpostaForm(*this);
    e.ImpostaToolbar(*tolParsel);
    e.ImpostaTestoPosizione(*txtRiga);
    e.ImpostaGriglia(*dbgRiga);
    e.ImpostaDataControl(*DatRiga);
    e.ImpostaDatabase(db::Database(ConnessioneDitta::IdDb()));
    const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    p.ImpostaColoreErrore(imp.ColoreErrore);
    p.ImpostaColoreSfondo(imp.ColoreSfondo);
    std::int16_t opzione = 0;
    // The option goes by reference, so it needs a variable of its own and is set again before the
    // second call.
    e.AttivaOpzione(opzione);
    opzione = 1;
    e.AttivaOpzione(opzione);
    bool indicatore = false;
    e.ImpostaIndicatore(indicatore);
    p.ImpostaImmagini(imp.gsTipoImmagini, ImagePiccole, ImagePiccole);
    mbSaltaScelta = false;
    p.Avvia();
    GestioneForm::CompletaForm(*this, {.motori = {.pannelloElenco = true}, .adattaRisoluzione = true});
    // Called directly so that the grid is laid out before the load ends, without waiting for a
    // tick. It also switches off a timer that an earlier resize may have started.
    timResize_Timer();
}

// A toolbar that changed may take another height: the form is laid out again.
void frmFEPassTestLis::tolParsel_Change()
{
    // The width ends where it began: 11550 becomes 11570 and then 11550 again.
    setWidth(Width() + 20);
    setWidth(Width() - 20);
    // A size set by code raises no Resize in the runtime: raise the one the nudge stands for.
    Form_Resize();
}

// Only starts the timer, so a burst of resize events ends in one layout in timResize_Timer. The
// check covers a resize that comes before the timer has been created.
void frmFEPassTestLis::Form_Resize()
{
    if (timResize)
        timResize->setEnabled(true);
}

void frmFEPassTestLis::timResize_Timer()
{
    timResize->setEnabled(false);
    if (ogParsel_ && ogLisPag_)
        ogParsel_->Ridimensiona(false, 0, ogLisPag_->DatiRidimensiona());
}

// `mbInChiusura` is raised first, because txt_LostFocus and ButtonComando test it to stay away
// from a form that is going. The timers stop next, so no delayed pick or layout runs afterwards.
// An error while telling the card's engine that the list is closed is swallowed, since the release
// below must happen in any case.
void frmFEPassTestLis::Form_Unload(int& Cancel)
{
    Cancel = 0;
    mbInChiusura = true;
    timVarie->setEnabled(false);
    timResize->setEnabled(false);
    try {
        if (ogLisPag_)
            if (motori::MotoreScheda* s = ogLisPag_->LeggiMotoreScheda())
                s->ImpostaListaAperta(0);
    } catch (...) {
    }
    // Released now, deleted with the form: a print of the list or a command of the panel may
    // still run under the handler that unloaded it.
    pannelloRilasciato_ = std::exchange(ogLisPag_, nullptr);
    parselRilasciato_ = std::exchange(ogParsel_, nullptr);
}

void frmFEPassTestLis::Form_KeyDown(int& KeyCode, int Shift)
{
    mbTasto = true;
    Intercetta([&] {
        if (GestioneForm::GestisciTasti(KeyCode, Shift, *this) > 0)
            return;
        QString primo, secondo;
        GestioneForm::TastiNavigazione(KeyCode, Shift, *this, {.pannelloElenco = true}, primo, secondo);
    });
}

void frmFEPassTestLis::Form_KeyPress(int& KeyAscii)
{
    KeyAscii = GestioneForm::FiltraTasto(KeyAscii);
}

// Runs one command on both engines, the grid's first. The answer is the list engine's, or the
// panel's when the first is empty. The form may be unloaded halfway through, so everything after
// the first engine call checks `mbInChiusura` again.
QString frmFEPassTestLis::ButtonComando(const QString& psKey, const QString&)
{
    QString esito;
    try {
        forms::Control* attivo = ActiveControl();
        msCtrlAttivo = attivo ? attivo->Name() : QString();
        miIndCtrlAttivo = -1;
        // A command can arrive while the cursor is still in a criterion box. Leaving the box is
        // therefore run by hand, so that its date or code is checked before the command uses it,
        // and the index is kept for the return of focus.
        if (attivo && msCtrlAttivo.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
            txt_LostFocus(attivo->Index());
            miIndCtrlAttivo = attivo->Index();
        }
        bool procedi = true;
        // Printing needs at least one row. With none the command ends silently, and no print form
        // is requested. With rows but no registered print dialog the user gets a message instead.
        if (psKey == QLatin1String("Stampa")) {
            db::RecordsetModel* rs = ogParsel_ ? ogParsel_->LeggiRecordset() : nullptr;
            procedi = rs && rs->RecordCount() > 0;
            if (procedi)
                consegnaFormStampa();
            if (procedi && (!ogLisPag_ || !ogLisPag_->LeggiStampa().ofrmParselStampa)) {
                frmMsgCom::msgCom(QStringLiteral("Impossibile aprire il programma richiesto"), QStringLiteral("&Ok"));
                procedi = false;
            }
        }
        if (procedi) {
            if (ogParsel_) {
                bool flag = false;
                vb::Variant risultato;
                ogParsel_->EseguiComando(psKey, {}, flag, risultato);
                esito = risultato.toString();
            }
            // "Chiudi" has unloaded the form by now, and the panel with it.
            if (ogLisPag_ && !mbInChiusura) {
                // An error raised by the panel is dropped here, so the result already obtained
                // from the list engine still reaches the caller.
                try {
                    const QString p = ogLisPag_->EseguiComando(psKey);
                    if (esito.isEmpty())
                        esito = p;
                } catch (...) {
                }
            }
        }
    } catch (const std::exception& e) {
        MostraEccezione(e);
    }
    // Action 2 asks timVarie_Timer to give the criterion box its focus look again, undoing the
    // leave that was run by hand above.
    if (!mbInChiusura) {
        miAzione = 2;
        timVarie->setEnabled(true);
    }
    return esito;
}

// The pick and the return into the criterion box run once the event that asked has returned.
void frmFEPassTestLis::timVarie_Timer()
{
    timVarie->setEnabled(false);
    const int azione = miAzione;
    // Cleared before the work starts, because the pick below calls ButtonComando, which sets a new
    // action and restarts the timer. Clearing it afterwards would lose that request.
    miAzione = 0;
    Intercetta([&] {
        if (azione == 1) {
            const bool salta = mbSaltaScelta;
            mbSaltaScelta = false;
            if (!salta)
                ButtonComando(QStringLiteral("Seleziona"));
        } else if (azione == 2) {
            // The box is entered again only if it still has the focus. If the command moved the
            // focus elsewhere, the remembered box is simply forgotten.
            const int indice = miIndCtrlAttivo;
            const bool casella = msCtrlAttivo.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
            msCtrlAttivo.clear();
            miIndCtrlAttivo = -1;
            forms::Control* attivo = ActiveControl();
            if (indice >= 0 && casella && attivo && attivo->Name().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0
                && attivo->Index() == indice)
                txt_GotFocus(indice);
        }
    });
}

// With the setting on, the current row follows the mouse. The first movement after a key press is
// ignored, so a mouse resting on the grid does not take back the row just reached with the arrows.
void frmFEPassTestLis::dbgRiga_MouseMove(double y)
{
    if (!ImpostazioniAvvio::Programma().gbLisSpostaCurs)
        return;
    if (mbTasto) {
        mbTasto = false;
        return;
    }
    const int alta = dbgRiga->RowHeight();
    for (int r = 0; r < dbgRiga->VisibleRows(); ++r) {
        const int cima = dbgRiga->RowTop(r);
        // The top edge belongs to the row and the bottom edge to the next one. With a height of
        // 285, a row whose top is 570 takes y from 570 up to but not including 855. Below the last
        // visible row nothing changes.
        if (cima <= y && cima + alta > y) {
            if (dbgRiga->Row() != r)
                dbgRiga->setRow(r);
            return;
        }
    }
}

// Sorts on the column by handing the engine the last statement kept in `msSql`. The answer 1 means
// that the sort was refused; an exception or a missing engine counts the same and gives the same
// message. The skip flag is set first, so that the click on the title does not also pick a row.
void frmFEPassTestLis::dbgRiga_HeadClick(int colonna)
{
    mbSaltaScelta = true;
    int esito = 1;
    try {
        if (ogParsel_)
            esito = ogParsel_->OrdinaColonna(colonna, msSql);
    } catch (...) {
        esito = 1;
    }
    if (esito == 1)
        forms::MsgBox(QStringLiteral("Impossibile ordinare su questo campo"));
}

void frmFEPassTestLis::aggiornaPosizione()
{
    if (!ogParsel_)
        return;
    QString posizione, totale;
    ogParsel_->LeggiPosizione(posizione, totale);
    txtRiga->setText(posizione + QStringLiteral(" / ") + totale);
}

void frmFEPassTestLis::txt_GotFocus(int indice)
{
    Intercetta([&] {
        forms::TextBox& casella = txt(indice);
        // The supplier code is put into its editing form before the text is selected, so that the
        // selection covers the new text and typing replaces it whole.
        if (indice == 90) {
            casella.setText(ug().CodiceInModifica(casella, QStringLiteral("Conto")));
            casella.setBackColor(ImpostazioniAvvio::Programma().ColoreSfondo);
        }
        FunVarie::SelezionaTesto();
        GestioneForm::ColoreFuoco(casella, false);
    });
}

void frmFEPassTestLis::txt_KeyUp(int Index, int& KeyCode, int Shift)
{
    Intercetta([&] {
        // F2 to F5 count only without modifiers. `vbKeyF12 - 1` is F11, which like F12 is accepted
        // with Shift, Ctrl or Alt held.
        const bool funzione = (Shift == 0 && KeyCode >= forms::vbKeyF2 && KeyCode <= forms::vbKeyF5)
                              || KeyCode == forms::vbKeyF12 - 1 || KeyCode == forms::vbKeyF12;  // F11, F12 with any modifier
        if (!funzione || (Index != 90 && Index != 100))
            return;
        int scelto = 0;
        const help::OpzioneAiuto tipoConto = Index == 90 ? help::OpzioneAiuto(QStringLiteral("2")) : help::OpzioneAiuto();
        RicercheAiuto::PreparaAiuto(Index == 90 ? QStringLiteral("Conto") : QStringLiteral("Causale"), txt(Index), lab(Index),
                                    KeyCode, tipoConto, scelto, QString(), 0, QString());
    });
}

// Leaving a criterion box: dates checked, supplier and causale decoded beside their box.
void frmFEPassTestLis::txt_LostFocus(int indice)
{
    // ButtonComando also calls this directly, so it can run for a box that has not really lost the
    // focus, and again when it does. The year and number boxes only get their colour back.
    if (mbInChiusura)
        return;
    GestioneForm::ColorePerdiFuoco(txt(indice), false);
    if (indice >= 50 && indice <= 80) {
        vb::Variant testo;
        FunVarie::ControllaData(txt(indice), -2, FunVarie::MARCA_COLORE, std::nullopt, &testo, false);
    } else if (indice == 90) {
        CodiciConto::ControllaConto(txt(90), lab(90), 0, 0, nullptr, 1);
    } else if (indice == 100) {
        const help::OpzioneAiuto nessuna;
        DecodificaCampi::DecodificaCampo(QStringLiteral("Causale"), txt(100), lab(100), nessuna, 0, 0, QString(), nullptr,
                                         QString(), 0, 0);
    }
}

// The dialog and the progress window go when they unload: each print command hands the
// panel the program's current ones.
void frmFEPassTestLis::consegnaFormStampa()
{
    // Both factories are needed. If either is missing the panel keeps what it had, and
    // ButtonComando checks the dialog before it prints.
    if (!ogLisPag_ || !fabbricaDialogo() || !fabbricaAvanzamento())
        return;
    ogLisPag_->LeggiStampa().ofrmParselStampa = fabbricaDialogo()();
    ogLisPag_->LeggiStampa().ofrmStampaInCorso = fabbricaAvanzamento()();
}

// Call this before a list has to print. The factories are shared, and each print command reads
// them anew, so a list already open picks up a later registration.
void frmFEPassTestLis::RegistraFormStampa(FabbricaForm dialogo, FabbricaForm avanzamento)
{
    fabbricaDialogo() = std::move(dialogo);
    fabbricaAvanzamento() = std::move(avanzamento);
}

// A single click picks unless the settings say otherwise; a double click always does. The pick
// waits for the timer, so that a column-title click or a resize just before can cancel it.
void frmFEPassTestLis::scegli(bool doppio)
{
    if (!doppio && ImpostazioniAvvio::Programma().gbLisClickNoSel)
        return;
    // Requests made before the tick merge into one, so a double click that also raised a single
    // click picks once.
    miAzione = 1;
    timVarie->setEnabled(true);
}

// Right button or Delete: no condition on that flag.
void frmFEPassTestLis::cheMouseDown(int indice, int pulsante)
{
    if (pulsante != forms::vbRightButton)
        return;
    // The text is emptied here as well, so the criterion disappears whether or not setting the
    // value raises a Click.
    Che(indice).setValue(2);
    txt(indice).setText({});
}

void frmFEPassTestLis::cheKeyUp(int indice, int& tasto)
{
    if (tasto != forms::vbKeyDelete)
        return;
    Che(indice).setValue(2);
    txt(indice).setText({});
}

void frmFEPassTestLis::cheClick(int indice)
{
    // Ticked gives "S", unticked "N" and the third state an empty text. These are the values that
    // CondizioneFlag receives through PersListaVarie.
    txt(indice).setText(Che(indice).Value() == 1 ? QStringLiteral("S") : Che(indice).Value() == 0 ? QStringLiteral("N") : QString());
}

// Links the list to the engine of the card that opened it; Form_Unload asks the panel for that
// same engine to report the closing. It works only between load and unload, as there is no panel
// outside that span. The list does not take ownership.
void frmFEPassTestLis::impOggBase(motori::MotoreScheda& motore)
{
    if (ogLisPag_)
        ogLisPag_->ImpostaMotoreScheda(&motore);
}

void frmFEPassTestLis::ListaAvanti()
{
    if (ogLisPag_)
        ogLisPag_->RigaSuccessiva();
}

void frmFEPassTestLis::ListaIndietro()
{
    if (ogLisPag_)
        ogLisPag_->RigaPrecedente();
}

// The order text is joined to the statement unquoted, so every term must name a known column, with
// an optional ASC or DESC. "XmlAnno desc, DGD_Data" passes: the first is a row-set name, the
// second a table column. "GruppoFor" fails, because it appears only inside an expression. One bad
// term, even the empty one after a trailing comma, rejects the whole text, and PrepSql then uses
// its default order.
QString frmFEPassTestLis::OrdineAccettato(const QString& ordine)
{
    static const QRegularExpression voce(QStringLiteral("^\\s*(?:FatXmlTest\\.)?(\\w+)(?:\\s+(ASC|DESC))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (ordine.trimmed().isEmpty())
        return {};
    for (const QString& parte : ordine.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = voce.match(parte);
        if (!m.hasMatch())
            return {};
        const QString nome = m.captured(1);
        bool nota = false;
        for (const Colonna& c : Colonne) {
            const QString e = QString::fromUtf8(c.espressione);
            // "FatXmlTest." is 11 characters long, so `mid(11)` leaves the bare column name.
            nota = nota || nome.compare(QString::fromUtf8(c.nome), Qt::CaseInsensitive) == 0
                   || (e.startsWith(QLatin1String("FatXmlTest.")) && nome.compare(e.mid(11), Qt::CaseInsensitive) == 0);
        }
        if (!nota)
            return {};
    }
    return ordine.trimmed();
}

// Builds the whole statement from the `Colonne` table. The condition must come without the word
// "where", and an empty one lists every row.
QString frmFEPassTestLis::PrepSql(const QString& psWhere)
{
    QStringList campi;
    for (const Colonna& c : Colonne) {
        const QString e = QString::fromUtf8(c.espressione), n = QString::fromUtf8(c.nome);
        campi << (e == Tabella + QLatin1Char('.') + n ? e : e + QStringLiteral(" as ") + n);
    }
    QString sql = QStringLiteral("Select ") + campi.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + Tabella;
    if (!psWhere.isEmpty())
        sql += QStringLiteral(" where ") + psWhere;
    const QString ordine = OrdineAccettato(msListaOrdin);
    // Invoices with no SdI reception (loaded from a file) first, on either engine.
    sql += QStringLiteral(" Order by ")
           + (ordine.isEmpty() ? db::TermineOrdinamento(Tabella + QStringLiteral(".DataRicSdi"), false, false)
                                     + QStringLiteral(", ") + Tabella + QStringLiteral(".XmlNumRif")
                               : ordine);
    // Kept because a click on a column title sorts starting from this text.
    msSql = sql;
    return sql;
}

// Answers whether the criteria can be used, stopping at the first refusal. The panel's own check
// comes first, then each range is compared: the entry {50, 7} sets box 50 against box 60.
bool frmFEPassTestLis::VerSelez()
{
    if (!ogLisPag_ || ogLisPag_->ControllaSelezioni())
        return false;
    constexpr std::pair<int, int> Intervalli[] = {{10, 2}, {30, 3}, {50, 7}, {70, 7}};
    for (const auto& [da, tipo] : Intervalli)
        if (ug().VerificaDaA(txt(da), txt(da + 10), tipo) != 0)
            return false;
    return true;
}

// `msSql` is stored before the engine receives the text, so a later sort starts from the statement
// as it was passed in. The position is read only once the rows are open. The list engine must
// exist, so this is valid only between load and unload.
void frmFEPassTestLis::SettaRecordset(QString& psSql, const vb::Variant& pvFaiSql)
{
    msSql = psSql;
    ogParsel_->ApriElenco(psSql, pvFaiSql);
    aggiornaPosizione();
}

// Captions are set first, by position, because the widths are then applied by caption. The total's
// number format is found by field name and so does not depend on where the column stands.
void frmFEPassTestLis::PersColonne()
{
    if (!ogParsel_)
        return;
    for (int i = 0; i < int(std::size(Colonne)) && i < dbgRiga->ColumnsCount(); ++i)
        ogParsel_->IntestaColonna(i, QString::fromUtf8(Colonne[i].didascalia));
    // The order of the formatting calls, which differs from the statement's: DataDoc comes before
    // NumDoc here, after it there.
    constexpr const char* Ordine[] = {"Anno",       "Numero",    "DataRicez", "DataDoc",  "NumDoc",        "Causale",
                                      "PartitaIva", "Fornitore", "TotaleDoc", "Stampato", "Contabilizzato"};
    for (const char* d : Ordine)
        for (const Colonna& c : Colonne)
            if (qstrcmp(c.didascalia, d) == 0 && dbgRiga->ColumnsCount() > 0)
                ogParsel_->FormattaColonna(QString::fromUtf8(d), c.larghezza);
    // The total reads as every figure of the program: the company's decimals and thousands.
    for (int i = 0; i < dbgRiga->ColumnsCount(); ++i)
        if (dbgRiga->Columns(i).DataField().compare(QLatin1String("TotaleDoc"), Qt::CaseInsensitive) == 0)
            dbgRiga->Columns(i).setNumberFormat(FormatiGriglia::Numero(ImpostazioniAvvio::Programma().giNumDec));
}

// The general formatting runs first and PersColonne after it, so that the list's own captions,
// widths and total format are the ones that remain.
void frmFEPassTestLis::DatRefresh()
{
    bool b = false;
    if (ogParsel_)
        ogParsel_->FormattaGriglia(b, QStringLiteral("M"), 0, QStringLiteral("dd/mm/yyyy"));
    PersColonne();
}

// Answers one property of the field behind a grid column, ignoring the case of the property name.
// An unknown property gives an empty value. A known one gives its default when there is no row
// set, the column is out of range or the reading fails, so the caller never sees an exception from
// the lookup.
vb::Variant frmFEPassTestLis::ovField(int col, const QString& proprieta)
{
    struct Attributo {
        const char* nome;
        vb::Variant predefinito;
    };
    const QString p = proprieta.toLower();
    // Each default has the type of the real answer, so a caller can convert the result without
    // knowing which of the two it got.
    const Attributo attributi[] = {{"type", vb::Variant(std::int16_t(10))}, {"name", vb::Variant(QString())},
                                   {"sourcefield", vb::Variant(QString())}, {"sourcetable", vb::Variant(QString())},
                                   {"dataupdatable", vb::Variant(false)},   {"size", vb::Variant(std::int32_t(0))},
                                   {"fieldsize", vb::Variant(std::int32_t(0))}};
    const Attributo* a = nullptr;
    for (const Attributo& x : attributi)
        if (p == QLatin1String(x.nome))
            a = &x;
    if (!a)
        return {};
    try {
        db::RecordsetModel* rs = DatRiga->Recordset();
        if (!rs || col < 0 || col >= dbgRiga->ColumnsCount())
            return a->predefinito;
        const QString campo = dbgRiga->Columns(col).DataField();
        if (p == QLatin1String("fieldsize"))
            return vb::Variant(std::int32_t(ug().ValoreCampoRs(rs, campo)));
        const db::Field f = rs->Fields(campo);
        if (p == QLatin1String("type"))
            return vb::Variant(std::int16_t(f.Type()));
        if (p == QLatin1String("name"))
            return f.Name();
        if (p == QLatin1String("sourcefield"))
            return f.SourceField();
        if (p == QLatin1String("sourcetable"))
            return f.SourceTable();
        if (p == QLatin1String("dataupdatable"))
            return f.DataUpdatable();
        return vb::Variant(std::int32_t(f.Size()));
    } catch (...) {
        return a->predefinito;
    }
}

// Gives the name in the row set, not the table's: for the reception date that is "DataRicez" and
// not "DataRicSdi". Out of range it gives an empty text.
QString frmFEPassTestLis::ColToSourceField(int col)
{
    return col >= 0 && col < dbgRiga->ColumnsCount() ? dbgRiga->Columns(col).DataField() : QString();
}

void frmFEPassTestLis::ChiudiFrm() { Unload(); }

void frmFEPassTestLis::MenuFrm() { DispatcherForm::TornaAlMenu(); }

void frmFEPassTestLis::ovfrmBookmark(const vb::Variant& valore)
{
    mvBookmark = valore;
    tolParsel->Buttons(QStringLiteral("VaiA")).setEnabled(!valore.toString().isEmpty());
}

std::int16_t frmFEPassTestLis::oiStaAtt() const { return StampaAttiva; }

void frmFEPassTestLis::oiStaAtt(std::int16_t valore) { StampaAttiva = valore; }

// Writes the clause for the criteria declared as "pers". `pvParam` holds the text to put in front
// of the condition and then the value of the box. Types other than 1 and other fields get an empty
// text.
QString frmFEPassTestLis::PersListaVarie(std::int16_t tipo, motori::CampoFiltro& campo, vb::Variant& pvParam)
{
    if (tipo != 1)
        return {};
    const QVector<vb::Variant> param = pvParam.toArray();
    if (campo.NomeCampo() == QLatin1String("Stampato") || campo.NomeCampo() == QLatin1String("Contabilizzato"))
        return param.value(0).toString() + CondizioneFlag(campo.NomeCampo(), param.value(1).toString());
    if (campo.NomeCampo() != QLatin1String("Fornitore"))
        return {};
    QString g, m, c;
    // The supplier is typed as one code but stored in three columns, so it is split and all three
    // parts must match. Parts 10, 2 and 345 are compared with GruppoFor, MastroFor and ContoFor in
    // that order.
    CodiciConto::DividiConto(param.value(1).toString(), g, m, c);
    const QString prefisso = param.value(0).toString();
    return prefisso + Tabella + QStringLiteral(".GruppoFor = ") + ug().FormattaSql(vb::Variant(g), 8) + QStringLiteral(" AND ")
           + Tabella + QStringLiteral(".MastroFor = ") + ug().FormattaSql(vb::Variant(m), 8) + QStringLiteral(" AND ")
           + Tabella + QStringLiteral(".ContoFor = ") + ug().FormattaSql(vb::Variant(c), 8);
}

// "S" the flagged rows; "N" every other row, a flag never written included.
QString frmFEPassTestLis::CondizioneFlag(const QString& colonna, const QString& valore)
{
    const QString c = Tabella + QLatin1Char('.') + colonna;
    if (valore.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("UPPER(") + c + QStringLiteral(") = 'S'");
    // In SQL a comparison with NULL is not true, so `<> 'S'` alone would drop the rows whose flag
    // was never written. The brackets keep the OR together when the clause is joined to others
    // with AND.
    if (valore.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("(UPPER(") + c + QStringLiteral(") <> 'S' OR ") + c + QStringLiteral(" IS NULL)");
    return c + QStringLiteral(" = ") + ug().FormattaSql(vb::Variant(valore), 8);
}

bool frmFEPassTestLis::PersListaKey(vb::Variant& rit)
{
    rit = QString();
    return true;
}

void frmFEPassTestLis::CompilaKey() {}

void frmFEPassTestLis::ListaKey()
{
    if (ogLisPag_)
        ogLisPag_->ChiaveLista();
}
