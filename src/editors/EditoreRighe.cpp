/*
 * Runs a detail editor form: a grid of an invoice's rows above tabbed pages of bound text boxes,
 * with a toolbar whose commands go to a MotoreRighe engine. Form_Load builds the engine, hands it
 * controls and fields, and starts a timer; its first tick takes the invoice's lock, rereads the
 * rows and moves to the caller's row. Form_Unload gives the lock back and calls the caller's
 * return routine once. It also sets motore_ to null while the engine object lives on, so code that
 * can run after a wait tests the pointer again.
 */
#include "editors/EditoreRighe.h"

#include "common/FormatiGriglia.h"

#include "common/BloccoFattura.h"
#include "common/ConnessioneDitta.h"
#include "common/FunVarie.h"
#include "common/GestioneForm.h"
#include "common/Intercetta.h"
#include "common/PagineSchede.h"
#include "common/frmMsgCom.h"
#include "editors/ChiamanteEditori.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Field.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/OggettiProgramma.h"

#include <algorithm>

using namespace forms;

// Remembered in place of the text when a box in error gets the focus. What the box then holds
// differs from this marker, so esciCampo counts the field as changed and checks it again even if
// nothing was typed.
const QString EditoreRighe::MarcaErrore = QStringLiteral("~\u00E7\u00A7@*+");

namespace {

const QString CrLf = QStringLiteral("\r\n");
// An editor that could not take the invoice's lock stays read only: it never takes it later.
const QString ApertaInSolaLettura = QStringLiteral("Aperta in sola lettura: per modificare, chiuderla e riaprirla più tardi.");

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

ImpostazioniAvvio& impostazioni()
{
    return ImpostazioniAvvio::Programma();
}

// Control names and command keys are compared without regard to case: "dbgriga" in Form_KeyPress
// matches the grid named dbgRiga.
bool uguale(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The toolbar: key and tooltip; an empty key is a separator.
const QList<QPair<QString, QString>>& PulsantiBarra()
{
    // The order here is the order on screen. The keys go unchanged to ButtonComando and the
    // engine, and "VaiA" and "Chiudi" are also looked up by key below, so a renamed key must be
    // changed there too.
    static const QList<QPair<QString, QString>> p{
        {QStringLiteral("Nuovo"), QStringLiteral("(N) Nuovo")},
        {QStringLiteral("Salva"), QStringLiteral("(S) Salva")},
        {QStringLiteral("Cancella"), QStringLiteral("(C) Cancella")},
        {QStringLiteral("Annulla"), QStringLiteral("(A) Annulla")},
        {QStringLiteral("Duplica"), QStringLiteral("(D) Duplica")},
        {QStringLiteral("VarKey"), QStringLiteral("(R) Varia campi chiave")},
        {QString(), QString()},
        {QStringLiteral("Punta"), QStringLiteral("(P) Puntatore")},
        {QStringLiteral("VaiA"), QStringLiteral("(V) Vai a")},
        {QString(), QString()},
        {QStringLiteral("Inizio"), QStringLiteral("(I) Inizio Archivio")},
        {QStringLiteral("Posiz"), QString()},
        {QStringLiteral("Fine"), QStringLiteral("(F) Fine Archivio")},
        {QString(), QString()},
        {QStringLiteral("Aggiorna"), QStringLiteral("(G) Aggiorna")},
        {QStringLiteral("Trova"), QStringLiteral("(T) Trova")},
        {QString(), QString()},
        {QStringLiteral("Chiudi"), QStringLiteral("(H) Chiudi")},
        {QStringLiteral("Menu"), QStringLiteral("(M) Menu")},
    };
    return p;
}

constexpr int LarghezzaForm = 12000;
constexpr int AltezzaForm = 8700;

} // namespace

EditoreRighe::EditoreRighe(const QString& nome, const QString& caption, Impostazioni imp)
    : EditoreFattura(nome), impostazioni_(std::move(imp))
{
    // The controls must exist before the handlers are attached. The handlers of txt and ComHlp sit
    // on the whole array, and the index they receive is the field number used by Campo and
    // Definisci.
    creaControlli(caption);
    tolVorten->ButtonClick = [this](PulsanteToolbar& b) { tolVorten_ButtonClick(b); };
    timVorten->eventi().Timer = [this](int) { timVorten_Timer(); };
    txt.eventi().GotFocus = [this](int i) { txt_GotFocus(i); };
    txt.eventi().LostFocus = [this](int i) { txt_LostFocus(i); };
    txt.eventi().KeyUp = [this](int i, int& k, int s) { txt_KeyUp(i, k, s); };
    ComHlp.eventi().Click = [this](int i) { ComHlp_Click(i); };
    TasPagine->eventi().Click = [this](int) { TasPagine_Click(); };
    TasPagine->BeforeClick = [this](bool& Cancel) { TasPagine_BeforeClick(Cancel); };
    txtRiga->eventi().GotFocus = [](int) { Intercetta([] { FunVarie::FuocoSuccessivo(1); }); };
    dbgRiga->RowColChange = [this](const QVariant& r, int c) { dbgRiga_RowColChange(r, c); };
    dbgRiga->SelChange = [this](bool& c) { dbgRiga_SelChange(c); };
}

EditoreRighe::~EditoreRighe()
{
    // The data control lets go of its record set first, so that it is not still bound to the rows
    // while the engines are destroyed.
    DatRiga->setRecordset(nullptr);
    // Form_Unload moves the engine from the first pointer to the second. A form destroyed without
    // that step still has it in the first; deleting a null pointer does nothing.
    delete motore_.data();
    delete motoreRilasciato_.data();
    // Covers a form destroyed without a completed unload. After a normal one the flag is already
    // false and the lock is not released twice.
    if (bloccata_)
        rilasciaBlocco();
}

void EditoreRighe::creaControlli(const QString& caption)
{
    setCaption(caption);
    setBorderStyle(vbSizable);
    Move(0, 0, LarghezzaForm, AltezzaForm);
    tolVorten = Aggiungi<Toolbar>(QStringLiteral("tolVorten"));
    tolVorten->setAlign(vbAlignTop);
    for (const auto& [chiave, suggerimento] : PulsantiBarra()) {
        if (chiave.isEmpty()) {
            tolVorten->AddButton(QString(), QString(), 3);
            continue;
        }
        PulsanteToolbar& b = tolVorten->AddButton(chiave, QString(), chiave == QStringLiteral("Posiz") ? 4 : 0);
        if (chiave == QStringLiteral("Posiz"))
            b.setWidth(1200);
        else
            b.setToolTipText(suggerimento);
    }
    ImagePiccole = Aggiungi<ImageList>(QStringLiteral("ImagePiccole"));

    picFisso = Aggiungi<PictureBox>(QStringLiteral("picFisso"), {60, 480, 9900, 720});
    // The header shows which invoice is open and cannot be edited. SelezioneRighe takes its year
    // and number from these boxes, so they must keep what Form_Load put there.
    picFisso->setEnabled(false);
    // The box starts where the label's width ends: the registration number's label at 60, 2300
    // wide, puts the box at 2360; 900 wide, it ends at 3260, before the year's label at 3400.
    auto testata = [&](int campo, const QString& didascalia, int left, int top, int lc, int w) {
        lblCampo.Crea(campo, {left, top + 30, lc, 255, didascalia, -1, picFisso});
        txt.Crea(campo, {left + lc, top, w, 285, QString(), -1, picFisso});
    };
    testata(800, QStringLiteral("Numero Registrazione:"), 60, 45, 2300, 900);
    testata(810, QStringLiteral("Anno:"), 3400, 45, 700, 700);
    testata(840, QStringLiteral("Fattura num.:"), 4950, 45, 1500, 1500);
    testata(850, QStringLiteral("del:"), 8050, 45, 500, 1300);
    lblCampo.Crea(820, {60, 405, 1000, 255, QStringLiteral("Fornitore:"), -1, picFisso});
    for (int campo : {820, 830}) {
        Label& l = *lab.Crea(campo, {campo == 820 ? 1100 : 2500, 375, campo == 820 ? 1350 : 6900, 285, QString(), -1, picFisso});
        l.setForeColor(0xFF0000);
        l.setBorderStyle(1);
    }
    txtRiga = Aggiungi<TextBox>(QStringLiteral("txtRiga"), {9900, 600, 1200, 315, QStringLiteral("99999 / 99999")});
    txtRiga->setAlignment(vbCenter);

    DatRiga = Aggiungi<DataControl>(QStringLiteral("DatRiga"));
    // Never seen: it only carries the record set that the grid, the engine and
    // posizionaSuChiamante work on.
    DatRiga->setVisible(false);
    dbgRiga = Aggiungi<DataGrid>(QStringLiteral("dbgRiga"), {60, 1260, LarghezzaForm - 240, 2500});

    // Holds the strip, the tabs and the pages, so Form_Resize moves the whole detail area by
    // setting one top.
    PictureBox& dett = *PicDett.Crea(0, {60, 3820, LarghezzaForm - 240, 4100});
    dett.setBorderStyle(0);
    // Index 0 is the strip above the tabs, not a page. The loops over the pages start from 1 and
    // leave it enabled.
    PictureBox& striscia = *PicDati.Crea(0, {0, 0, LarghezzaForm - 240, 420, QString(), -1, &dett});
    striscia.setBorderStyle(0);
    TasPagine = Aggiungi<TabStrip>(QStringLiteral("TasPagine"), {0, 450, LarghezzaForm - 240, 3600, QString(), -1, &dett});
    for (std::size_t i = 0; i < impostazioni_.pagine.size(); ++i) {
        const Pagina& p = impostazioni_.pagine[i];
        TasPagine->AddTab(p.chiave, p.caption).setToolTipText(p.suggerimento);
        // Page i of the settings becomes PicDati(i + 1), because tabs count from 1: the index of
        // the selected tab is then also the index of its page, which SistemaPagina relies on.
        PictureBox& pagina = *PicDati.Crea(int(i) + 1, {60, 840, LarghezzaForm - 360, 3100, QString(), -1, &dett});
        pagina.setBorderStyle(0);
    }

    staMessaggi = Aggiungi<StatusBar>(QStringLiteral("staMessaggi"));
    staMessaggi->AddPanel(QStringLiteral("TipOpe")).setWidth(1300);
    staMessaggi->AddPanel(QStringLiteral("Messaggio")).setWidth(7000);
    staMessaggi->AddPanel(QStringLiteral("Time")).setWidth(1200);
    staMessaggi->AddPanel(QStringLiteral("Date")).setWidth(1300);
    timVorten = Aggiungi<Timer>(QStringLiteral("timVorten"));
    // Stays off until the end of Form_Load, which starts it for the first display.
    timVorten->setEnabled(false);
    timVorten->setInterval(1);
}

// Lays out one field from left to right, all parts under the same index: caption, box, search
// button, description. With left 60, lc 1000, w 900 and a search button, the box is at 1060, the
// button at 1960 and the description at 2290. An empty caption creates no label but still leaves
// its lc of room.
TextBox& EditoreRighe::Campo(int campo, const QString& caption, Control* pagina, int left, int top, int lc, int w,
                             bool ricerca, int larghezzaDescr)
{
    if (!caption.isEmpty())
        lblCampo.Crea(campo, {left, top + 30, lc, 255, caption, -1, pagina});
    TextBox& t = *txt.Crea(campo, {left + lc, top, w, 285, QString(), -1, pagina});
    int x = left + lc + w;
    if (ricerca) {
        ComHlp.Crea(campo, {x, top, 300, 285, QStringLiteral(".."), -1, pagina});
        x += 330;
    }
    if (larghezzaDescr > 0) {
        Label& l = *lab.Crea(campo, {x, top, larghezzaDescr, 285, QString(), -1, pagina});
        l.setForeColor(0xFF0000);
    }
    return t;
}

// The number of decimals must be a single digit: 10 would give "-14.10", which as a double is
// -14.1 and reads as one decimal.
vb::Variant EditoreRighe::Picture(const QString& intera, int decimali)
{
    // "-14" with the decimals as decimal digit: -14.2 admits negatives, 14 digits, 2 decimals.
    return vb::Variant((intera + QLatin1Char('.') + QString::number(decimali)).toDouble());
}

// Binds a box to a column, both in colonne_ for Colonna and in the engine. The box, and the label
// whose caption may serve as description, must already have been created with the same number, so
// Campo comes first.
void EditoreRighe::Definisci(int campo, const QString& colonna, const vb::Variant& testo1, const vb::Variant& testo2,
                             const vb::Variant& testo3, int chiave, int genere, int parteChiave, const vb::Variant& picture,
                             const vb::Variant& obbligatorio, const QString& maschera, const vb::Variant& formatoGriglia)
{
    colonne_[campo] = colonna;
    // Messages name a field as the user sees it: its caption, without the closing colon.
    QString descrizione = testo3.IsEmpty() ? QString() : testo3.toString();
    if (descrizione.isEmpty() && lblCampo.Esiste(campo))
        descrizione = FunVarie::NomeDaEtichetta(lblCampo(campo).Caption());
    // The key argument goes in twice, as the number itself and, at the end, as a plain yes or no.
    motore_->DefinisciCampo(colonna, txt(campo), testo1.IsEmpty() ? QString() : testo1.toString(), testo2,
                            descrizione, vb::Variant(std::int16_t(chiave)),
                            vb::Variant(std::int16_t(genere)), vb::Variant(std::int16_t(parteChiave)),
                            vb::Variant(std::int16_t(-1)), vb::Variant(std::int16_t(0)), QString(), picture, obbligatorio,
                            maschera, formatoGriglia.IsEmpty() ? QString() : FormatoGriglia(formatoGriglia.toString()),
                            vb::Variant(std::int16_t(2)), vb::Variant(chiave != 0));
}

QString EditoreRighe::FormatoGriglia(QString maschera)
{
    return FormatiGriglia::DaMaschera(std::move(maschera));
}

// The caller's word after a save that changed `colonne`, each named as the form shows its field:
// its caption without the closing colon, else the name the engine's messages use.
QString EditoreRighe::avvisoDopoSalvataggio(const QStringList& colonne)
{
    // An opener that wants no notice leaves the function empty, and the save then has nothing to
    // add.
    if (!ofAvvisoDopoSalvataggio)
        return {};
    QList<std::pair<QString, QString>> campi;
    for (const QString& colonna : colonne) {
        QString nome;
        for (const auto& [campo, legata] : colonne_) {
            // A field can be bound to several columns joined by "|": one bound to "A|B" is found
            // for "B" as well as for its whole name.
            if (legata.compare(colonna, Qt::CaseInsensitive) != 0
                && !legata.split(u'|').contains(colonna, Qt::CaseInsensitive))
                continue;
            if (lblCampo.Esiste(campo))
                nome = FunVarie::NomeDaEtichetta(lblCampo(campo).Caption());
            // The engine is asked by the full bound name, the one Definisci registered the field
            // under, not by the single column that was saved.
            if (nome.isEmpty())
                nome = motore_->LeggiCampi(legata).Descrizione();
            // The first field that matches settles the name. If it has neither caption nor
            // description, the column's own name is used below.
            break;
        }
        campi.append({colonna, nome.isEmpty() ? colonna : nome});
    }
    return ofAvvisoDopoSalvataggio(impostazioni_.tabella, campi);
}

QString EditoreRighe::Colonna(int campo) const
{
    // A number that was never bound gives an empty string, which the check on leaving a page takes
    // as "nothing to refuse".
    const auto it = colonne_.find(campo);
    return it == colonne_.end() ? QString() : it->second;
}

void EditoreRighe::Messaggio(const QString& testo)
{
    staMessaggi->Panels(QStringLiteral("Messaggio")).setText(testo);
}

QString EditoreRighe::Messaggio() const
{
    return staMessaggi->Panels(QStringLiteral("Messaggio")).Text();
}

bool EditoreRighe::InErrore(const Control& c) const
{
    // The background colour is what tells a field in error here; no separate flag is read. Code
    // that repaints a box therefore also changes the answer.
    return c.BackColor() == impostazioni().ColoreErrore;
}

// ---- load and close

void EditoreRighe::Form_Load()
{
    setHelpContextID(impostazioni_.contestoAiuto);
    motore_ = new motori::MotoreRighe;
    // Set before the engine has a connection or a table, so that no write can go through without
    // the check. Both functions use this form, which outlives the engine because its destructor
    // deletes it.
    motore_->Porta().ImpostaControlloScrittura([this] { return controlloScrittura(); }, [this] { dopoSolaLettura(); });
    GestioneForm::PreparaForm(*this, {.motori = {.righe = true}, .controlloSolaLettura = true, .adattaRisoluzione = true});
    // No page has this number, so the first click on a tab is not mistaken for a repeat of the
    // page already shown.
    paginaCorrente_ = -1;
    statoTimer_ = 0;
    inChiusura_ = false;
    chiusuraMotore_ = false;

    // The keys must be in their boxes before PrepSql is called: a statement built with
    // SelezioneRighe reads the year and the number from them.
    txt(800).setText(osXmlNumRif);
    txt(810).setText(osXmlAnno);
    lab(820).setCaption(osFornCodice);
    lab(830).setCaption(osFornDescr);
    txt(840).setText(osFattNum);
    txt(850).setText(osFattData);

    motori::MotoreRighe& m = *motore_;
    m.ImpostaForm(*this);
    m.ImpostaToolbar(*tolVorten);
    m.ImpostaConnessione(ConnessioneDitta::ggConnessioneDb());
    m.ImpostaDatabase(ConnessioneDitta::IdDb());
    m.ImpostaTestoPosizione(*txtRiga);
    m.ImpostaGriglia(*dbgRiga);
    m.ImpostaDataControl(*DatRiga);
    m.ImpostaTabella(impostazioni_.tabella);
    sql_ = PrepSql();
    m.ImpostaFormatoData(impostazioni().gsFormatoData);
    // The fields are defined before AvviaGriglia, so the engine knows the columns when it starts
    // the grid.
    DefinisciCampi();
    m.DefinisciAvvisoDopoSalvataggio([this](const QStringList& colonne) { return avvisoDopoSalvataggio(colonne); });
    m.ImpostaAiuto(&OggettiProgramma::OggettoAusiliario());
    m.ImpostaCampoNuovo(txt(impostazioni_.campoNuovo));
    m.ImpostaCampoVaria(txt(impostazioni_.campoNuovo));
    m.ImpostaColoreTesto(impostazioni().ColoreTesto);
    m.ImpostaColoreTestoDisab(impostazioni().ColoreTestoDisab);
    m.ImpostaColoreErrore(impostazioni().ColoreErrore);
    m.ImpostaColoreSfondo(impostazioni().ColoreSfondo);
    for (std::int16_t codice : {16, 4, 10, 7, 17, 8})
        m.AbilitaOperazione(codice, true);
    m.ImpostaModalita(0);
    m.ImpostaImmagini(impostazioni().gsTipoImmagini, *ImagePiccole, *ImagePiccole);
    DopoImmagini();
    // The rows are read here without the invoice's lock, which is why primaVisualizzazione reads
    // them again once it holds it.
    m.AvviaGriglia(sql_, {}, true, 3);
    GestioneForm::CompletaForm(*this, {.motori = {.righe = true}, .adattaRisoluzione = true});
    // Asks the first tick to run primaVisualizzazione. Waiting for it lets the opener set the
    // level after the load; prendiBlocco needs that level to know whether to take the lock.
    statoTimer_ = 3;
    timVorten->setEnabled(true);
}

void EditoreRighe::Form_Unload(int& Cancel)
{
    QString nome;
    try {
        // When the close came through ChiudiFrm, ButtonComando has already run the exit of the
        // active field and kept its name. Any other close, such as the window's own, has to run
        // that exit here, or the last text typed would skip its checks.
        if (!chiusuraMotore_) {
            Control* attivo = nullptr;
            try {
                attivo = ActiveControl();
            } catch (...) {
            }
            nome = attivo ? attivo->Name() : QString();
            if (attivo && uguale(nome, QStringLiteral("txt")))
                esciCampo(attivo->Index());
        } else {
            nome = ctrlAttivo_;
        }
        // The engine decides whether the form may close; without an engine nothing holds it back.
        Cancel = motore_ && !motore_->PuoChiudere() ? 1 : 0;
        if (Cancel != 0) {
            Control* attivo = ActiveControl();
            // The close was refused and the focus never moved, so no focus event will come. The
            // field left above is entered again by hand, to get back its focus colour and the text
            // it will be compared with.
            if (uguale(nome, QStringLiteral("txt")) && attivo && uguale(attivo->Name(), QStringLiteral("txt")))
                entraCampo(attivo->Index());
        } else {
            // Released now, deleted with the form: a command of the engine that waits (a message,
            // DoEvents) may be what unloaded the form, and resumes in it.
            motoreRilasciato_ = motore_;
            motore_ = nullptr;
            // From here on esciCampo returns at once, so the focus events of a form that is going
            // away start no checks.
            inChiusura_ = true;
            Chiusura::RichiediChiusura(0);
            // The lock goes before the caller is called, so its return routine already finds the
            // invoice released by this editor.
            rilasciaBlocco();
            richiamaChiamante();
            try {
                AllaChiusura();
            } catch (...) {
                // the sub-grid's row set may already be gone
            }
        }
    } catch (const std::exception& e) {
        MostraEccezione(e);
        // With Cancel at 0 the form closes despite the error, so the lock and the caller are still
        // seen to. Both calls do nothing if they were already made above.
        if (Cancel == 0) {
            inChiusura_ = true;
            rilasciaBlocco();
            richiamaChiamante();
        }
    }
    // Cleared after a refused close as well: the next attempt may come from the window and must
    // then run the active field's exit.
    chiusuraMotore_ = false;
}

void EditoreRighe::richiamaChiamante()
{
    if (richiamato_)
        return;
    // Set before the call, so that an unload coming in while the caller's routine runs cannot call
    // it a second time.
    richiamato_ = true;
    // The cast gives null both for a caller that is gone and for a form that is not a
    // ChiamanteEditori; either way there is no one to call.
    auto* c = dynamic_cast<ChiamanteEditori*>(ofrmChiamante.data());
    if (!c)
        return;
    switch (impostazioni_.tipo) {
    case TipoEditore::Righe: c->DopoGestDettaglio(); break;
    case TipoEditore::Pagamenti: c->DopoGestDettPag(); break;
    case TipoEditore::RiepilogoIva: c->DopoGestDettIva(); break;
    case TipoEditore::AltriDati: c->DopoGestDatiGen(); break;
    }
}

void EditoreRighe::prendiBlocco()
{
    // An editor opened read only takes no lock, so bloccata_ stays false and the unload has
    // nothing to give back.
    if (oiAbilRW == 0)
        return;
    const auto r = BloccoFattura::Prendi(std::int16_t(osXmlAnno.toInt()), osXmlNumRif.toInt());
    if (r.esito == BloccoFattura::Esito::Preso) {
        bloccata_ = true;
        return;
    }
    // Without the lock the level drops to 0 for the form and the engine before the message
    // appears: the message waits for the user, and nothing may be saved meanwhile.
    ImpostaAbilRW(0);
    segnaSolaLettura();
    if (r.esito == BloccoFattura::Esito::Errore)
        frmMsgCom::MsgErrfrm(vb::ErroreVb(r.errore, r.descrizione), {}, CrLf + ApertaInSolaLettura);
    else
        frmMsgCom::msgCom(BloccoFattura::TestoInUso(osXmlNumRif, osXmlAnno, r) + CrLf + ApertaInSolaLettura,
                          QStringLiteral("&Ok"));
}

// The engine turned read only at its door: the editor's own level and caption follow.
void EditoreRighe::dopoSolaLettura()
{
    // The lock flag is left as it is, so the unload still calls Rilascia.
    oiAbilRW = 0;
    segnaSolaLettura();
    mostraLivello();
}

void EditoreRighe::rilasciaBlocco()
{
    if (!bloccata_)
        return;
    // Cleared before the call, so that a failure or a second call on the way out does not release
    // the lock again.
    bloccata_ = false;
    BloccoFattura::Rilascia(std::int16_t(osXmlAnno.toInt()), osXmlNumRif.toInt());
}

// ---- first display

void EditoreRighe::timVorten_Timer()
{
    Intercetta([&] {
        // Stopped first: the first display can wait on a message, and a timer with interval 1
        // would fire again meanwhile.
        timVorten->setEnabled(false);
        if (statoTimer_ == 3) {
            statoTimer_ = 0;
            primaVisualizzazione();
        }
        statoTimer_ = 0;
    });
}

void EditoreRighe::primaVisualizzazione()
{
    for (const QString& chiave : impostazioni_.nascostiAlPrimoTic)
        tolVorten->Buttons(chiave).setVisible(false);
    prendiBlocco();
    // The message in prendiBlocco waits, and the form may have been closed in that time; the
    // engine is then gone.
    if (!motore_)
        return;
    // Read when the form loaded, before the take: a take that waited for another station's write
    // (a load replacing the invoice), or came after it, shows what is stored now.
    if (bloccata_)
        motore_->Rileggi();
    // Comes after the reread, and the move to the caller's row comes last, so that neither of
    // these steps undoes it.
    motore_->MostraIniziale();
    posizionaSuChiamante();
}

void EditoreRighe::posizionaSuChiamante()
{
    auto* c = dynamic_cast<ChiamanteEditori*>(ofrmChiamante.data());
    if (!c)
        return;
    // Payments have a position of their own; the other three types share olPosDett. A negative
    // value means that the caller asks for no row.
    const long pos = impostazioni_.tipo == TipoEditore::Pagamenti ? c->olPosPag() : c->olPosDett();
    if (pos < 0)
        return;
    db::RecordsetModel* rs = DatRiga->Recordset();
    if (!rs)
        return;
    try {
        // Positions count from 0: with 5 rows n is 4, position 4 is the last row and 5 or more
        // goes to the last one too.
        const long n = ug().NumeroRecord(rs) - 1;
        if (pos > n)
            rs->MoveLast();
        else
            rs->SetAbsolutePosition(pos);
    } catch (...) {
        // A position that cannot be set falls back to the last row. If that fails as well, for
        // instance with no rows, the record set stays where it is.
        try {
            rs->MoveLast();
        } catch (...) {
        }
    }
}

// ---- commands

void EditoreRighe::tolVorten_ButtonClick(PulsanteToolbar& Button)
{
    ButtonComando(Button.Key());
}

QString EditoreRighe::ButtonComando(const QString& chiave, const QString&)
{
    QString risposta;
    // Cleared at every command, so a request to insert at a position cannot carry over from an
    // earlier one into CompletaInserisci.
    inserisciInPosizione_ = false;
    Control* attivo = nullptr;
    try {
        attivo = ActiveControl();
    } catch (...) {
    }
    // Kept for Form_Unload: when this command closes the form, it tells whether a text box was
    // active.
    ctrlAttivo_ = attivo ? attivo->Name() : QString();
    try {
        // For a new row the focus moves to the grid, and DoEvents lets the field's own LostFocus
        // run before the engine starts. The other commands leave the focus in the field, so its
        // exit is run directly and the engine sees the finished text.
        if (uguale(chiave, QStringLiteral("Nuovo"))) {
            if (dbgRiga->PuoRicevereFuoco())
                dbgRiga->SetFocus();
            DoEvents();
        } else if (attivo && uguale(ctrlAttivo_, QStringLiteral("txt"))) {
            esciCampo(attivo->Index());
        }
        // Tested only now, because the exit or DoEvents above may have closed the form.
        if (motore_)
            risposta = motore_->EseguiComando(chiave);
    } catch (const std::exception& e) {
        MostraEccezione(e);
        // The error is shown to the user and also returned as the reply, so a caller that reads
        // the reply can tell that the command failed.
        risposta = vb::ErroreDaEccezione(e).descrizione();
    }
    return risposta;
}

void EditoreRighe::ChiudiFrm()
{
    // Must be set before Unload, which reads it to know that the active field's exit has already
    // been run.
    chiusuraMotore_ = true;
    Unload();
}

void EditoreRighe::MenuFrm()
{
    DispatcherForm::TornaAlMenu();
}

void EditoreRighe::DatRefresh()
{
    if (!motore_)
        return;
    bool si = true;
    motore_->FormattaGriglia(si, QStringLiteral("M"), 0, QStringLiteral("dd/mm/yyyy"));
    // Runs after the general format, so that what the form sets on single columns is not
    // overwritten by it.
    PersColonne();
}

vb::Variant EditoreRighe::ovField(std::int16_t& col, const QString& attributo)
{
    const QString a = attributo.toLower();
    // Both the list of attributes accepted and the answer when the record set is missing or the
    // read fails. Each default has the type of the real answer, so a caller can convert the result
    // without checking. A name not listed gives an empty variant.
    static const QMap<QString, vb::Variant> predefiniti{
        {QStringLiteral("type"), vb::Variant(std::int16_t(10))},   {QStringLiteral("name"), vb::Variant(QString())},
        {QStringLiteral("sourcefield"), vb::Variant(QString())},   {QStringLiteral("sourcetable"), vb::Variant(QString())},
        {QStringLiteral("dataupdatable"), vb::Variant(false)},      {QStringLiteral("size"), vb::Variant(std::int32_t(0))},
        {QStringLiteral("fieldsize"), vb::Variant(std::int32_t(0))},
    };
    if (!predefiniti.contains(a))
        return {};
    try {
        db::RecordsetModel* rs = DatRiga->Recordset();
        if (!rs)
            return predefiniti.value(a);
        const QString nome = dbgRiga->Columns(col).DataField();
        const db::Field f = rs->Fields(nome);
        if (a == QStringLiteral("type"))
            return vb::Variant(std::int16_t(f.Type()));
        if (a == QStringLiteral("name"))
            return vb::Variant(f.Name());
        if (a == QStringLiteral("sourcefield"))
            return vb::Variant(f.SourceField());
        if (a == QStringLiteral("sourcetable"))
            return vb::Variant(f.SourceTable());
        if (a == QStringLiteral("dataupdatable"))
            return vb::Variant(f.DataUpdatable());
        if (a == QStringLiteral("size"))
            return vb::Variant(std::int32_t(f.Size()));
        // Only "fieldsize" gets this far: the value comes from the current row, not from the
        // column's definition as "size" does.
        return vb::Variant(std::int32_t(ug().ValoreCampoRs(rs, nome)));
    } catch (...) {
        return predefiniti.value(a);
    }
}

void EditoreRighe::ovfrmBookmark(const vb::Variant& valore)
{
    segnalibro_ = valore;
    // "Go to" needs a stored bookmark, so its button follows whether there is one.
    tolVorten->Buttons(QStringLiteral("VaiA")).setEnabled(!valore.toString().isEmpty());
}

std::int16_t EditoreRighe::PersVorPri(std::int16_t op, vb::Variant& pvRit, vb::Variant&)
{
    // If Prima throws and Intercetta absorbs it, the answer stays 0.
    std::int16_t esito = 0;
    Intercetta([&] { esito = Prima(op, pvRit); });
    return esito;
}

std::int16_t EditoreRighe::PersVorDop(std::int16_t op, vb::Variant& pvRit, vb::Variant&)
{
    Intercetta([&] { Dopo(op, pvRit); });
    // The answer is fixed: what Dopo has to say can only go through pvRit.
    return 0;
}

// Turns an insert into the command "Nuovo", first telling the engine where the row goes if a
// position was asked for. Without that request it is a plain new row.
void EditoreRighe::CompletaInserisci(QString& chiave)
{
    if (inserisciInPosizione_ && motore_) {
        try {
            // One past the current row: from position 3 the engine gets 4. When there is no
            // current position to read, it gets -1.
            motore_->ImpostaPosInserimento(DatRiga->Recordset()->AbsolutePosition() + 1);
        } catch (...) {
            motore_->ImpostaPosInserimento(-1);
        }
        try {
            // Kept within the visible rows: with 10 of them the highest value passed is 9, even if
            // the grid reports a row further down.
            motore_->ImpostaRigaGriglia(std::min(dbgRiga->Row(), dbgRiga->VisibleRows() - 1));
        } catch (...) {
            motore_->ImpostaRigaGriglia(-1);
        }
        motore_->ImpostaModoInserimento(1);
    }
    chiave = QStringLiteral("Nuovo");
}

void EditoreRighe::AnnullaIns()
{
    // Goes on only while the field named in the settings is still empty: a new row where it has
    // been filled in is not thrown away by Esc.
    if (!motore_ || !ug().EVuoto(txt(impostazioni_.campoAnnullaIns), 8, 1, false))
        return;
    // The engine's setting is changed for this one command and then put back, if the command has
    // not closed the form.
    const vb::Variant prima = motore_->ovLeggiPar(QStringLiteral("MsgAnn"));
    motore_->ovLeggiPar(QStringLiteral("MsgAnn"), vb::Variant(QStringLiteral("N")));
    ButtonComando(QStringLiteral("Annulla"));
    if (motore_)
        motore_->ovLeggiPar(QStringLiteral("MsgAnn"), prima);
}

void EditoreRighe::ImpostaAbilRW(std::int16_t livello)
{
    oiAbilRW = livello;
    try {
        if (motore_)
            motore_->oiAbilRW(livello);
    } catch (...) {
        // the level is stored all the same
    }
    mostraLivello();
}

void EditoreRighe::mostraLivello()
{
    try {
        if (!motore_)
            return;
        long corrente = 0, totale = 0;
        motore_->RecCorrSuTot(corrente, totale);
        txtRiga->setText(QString::number(corrente) + QStringLiteral(" / ") + QString::number(totale));
    } catch (...) {
        // the counter is only shown: the next move writes it again
    }
}

// ---- fields

void EditoreRighe::txt_GotFocus(int Index)
{
    Intercetta([&] { entraCampo(Index); });
}

void EditoreRighe::entraCampo(int Index)
{
    TextBox& campo = txt(Index);
    const bool errore = InErrore(campo);
    // Taken before the text is prepared for editing; esciCampo compares against it to tell whether
    // the user changed anything.
    campo.setTag(errore ? MarcaErrore : campo.Text());
    if (Numerico(Index) && motore_)
        motore_->InizioModificaCampo(Colonna(Index), 0);
    else
        FormaModifica(Index);
    // Unlike the tag, this copy is taken after the preparation above, so a mere change of format
    // on entry does not count as a change on exit.
    if (impostazioni_.testiRicordati)
        ricordati_[Index] = errore ? MarcaErrore : campo.Text();
    // Selects last, since the steps above may have rewritten the text.
    FunVarie::SelezionaTesto();
    GestioneForm::ColoreFuoco(campo, false);
}

void EditoreRighe::txt_LostFocus(int Index)
{
    Intercetta([&] { esciCampo(Index); });
}

void EditoreRighe::esciCampo(int Index)
{
    // Programmed calls can come with the form closing or with an index that has no text box;
    // neither has anything to check.
    if (inChiusura_ || !txt.Esiste(Index))
        return;
    TextBox& campo = txt(Index);
    GestioneForm::ColorePerdiFuoco(campo, false);
    Messaggio(QString());
    const QString entrata = impostazioni_.testiRicordati ? ricordati_[Index] : campo.Tag();
    // Case is ignored: turning "abc" into "ABC" counts as unchanged. The comparison comes before
    // the number is written back below, which may alter the text.
    const bool cambiato = campo.Text().compare(entrata, Qt::CaseInsensitive) != 0;
    if (Numerico(Index) && motore_) {
        const QString col = Colonna(Index);
        // Reading the value and writing it back lets the engine show the number in its own format
        // again, after the editing form set on entry.
        motore_->ImpostaValoreCampo(col, motore_->LeggiValoreCampo(col));
    }
    if (!cambiato)
        UscitaInvariata(Index);
    // With uscitaSempre an unchanged field goes through both routines, and the flag passed to
    // Uscita tells it which case it is.
    if (cambiato || impostazioni_.uscitaSempre)
        Uscita(Index, cambiato);
}

void EditoreRighe::txt_KeyUp(int Index, int& KeyCode, int Shift)
{
    Intercetta([&] {
        // Only F2, F3 and F4, pressed without Shift, Ctrl or Alt, start a search; Ricerca receives
        // the key and can tell them apart.
        if (Shift != 0 || KeyCode < vbKeyF2 || KeyCode > vbKeyF4)
            return;
        Ricerca(Index, KeyCode);
    });
}

void EditoreRighe::ComHlp_Click(int Index)
{
    // The search button shares its field's index, so a click acts as F2 in that field.
    Intercetta([&] { FunVarie::VaiACampo(*this, Index, vbKeyF2, 0); });
}

// ---- pages

void EditoreRighe::TasPagine_Click()
{
    Intercetta([&] {
        const int p = TasPagine->SelectedItem() ? TasPagine->SelectedItem()->Index() : -1;
        // A click on the page already shown does nothing, so its focus and contents are not
        // disturbed.
        if (p < 1 || p == paginaCorrente_)
            return;
        paginaCorrente_ = p;
        if (impostazioni_.schedaSpostaFuoco)
            SetFocus();
        SistemaPagina(p, impostazioni_.schedaSpostaFuoco);
    });
}

// The page being left, still shown: a cell of its grids, or a box bound to a column, holding a
// text the row cannot take ("Data non valida", "Valore non valido: Quantità" and why) is told
// over it, and the page stays with what was typed, instead of hiding under the next page until
// the save refuses it.
void EditoreRighe::TasPagine_BeforeClick(bool& Cancel)
{
    Intercetta([&] {
        // The tab still selected is the page shown: the first is, before any tab was chosen.
        const int pagina = TasPagine->SelectedItem() ? TasPagine->SelectedItem()->Index() : -1;
        if (pagina < 1 || !PicDati.Esiste(pagina) || !motore_)
            return;
        // Only a box of the txt array bound to a column can refuse. The name is checked first
        // because another array may use the same index for something else.
        const auto rifiuto = [this](TextBox& casella) {
            const QString colonna = casella.Name() == txt.Name() ? Colonna(casella.Index()) : QString();
            return colonna.isEmpty() || !motore_ ? QString() : motore_->LeggiCampi(colonna).Rifiuto();
        };
        // Lascia answers whether the page may be left, so its answer is turned round for Cancel.
        Cancel = !PagineSchede::Lascia(*this, PicDati(pagina), rifiuto,
                                       [](const QString& testo) { motori::Messaggio(testo); });
    });
}

void EditoreRighe::SistemaPagina(int piCorrente, bool pbSetFocus)
{
    if (piCorrente < 1 || !PicDati.Esiste(piCorrente))
        return;
    PictureBox& pagina = PicDati(piCorrente);
    // Enabled before the focus is given: a control on a disabled page could not take it.
    pagina.setEnabled(true);
    pagina.Move(TasPagine->ClientLeft(), TasPagine->ClientTop(), TasPagine->ClientWidth(), TasPagine->ClientHeight());
    pagina.ZOrder(0);
    if (pbSetFocus) {
        Control* primo = PrimoControllo(piCorrente);
        if (primo)
            ug().DaiFuoco(*primo, true);
    }
    PaginaMostrata(piCorrente);
    // Done after the new page has the focus. The pages behind are disabled so that the Tab key
    // cannot lead into fields the user does not see.
    for (int p = 1; p <= int(impostazioni_.pagine.size()); ++p)
        if (p != piCorrente)
            PicDati(p).setEnabled(false);
}

Control* EditoreRighe::PrimoControllo(int pagina)
{
    // Pages count from 1 and the settings from 0: page 3 reads entry 2. A negative field number
    // means that the page has no first field, and the focus is then left alone.
    const int campo = impostazioni_.pagine[std::size_t(pagina - 1)].primoCampo;
    return campo >= 0 && txt.Esiste(campo) ? &txt(campo) : nullptr;
}

void EditoreRighe::Form_Resize()
{
    Intercetta([&] {
        // A minimised window has no useful size, and laying out by it would squeeze the controls.
        if (WindowState() == vbMinimized)
            return;
        if (motore_)
            motore_->Ridimensiona();
        const int larghezza = std::max(ScaleWidth() - 120, 3000);
        dbgRiga->setWidth(larghezza);
        PicDett(0).setWidth(larghezza);
        PicDati(0).setWidth(larghezza);
        TasPagine->setWidth(larghezza);
        // The grid gets what the other parts leave. With a height of 8700, a status bar of 300, a
        // detail area of 4100 and the grid's top at 1260, that is 2980; the detail area then
        // starts at 4300 and ends at 8400, just above the status bar. At 900 or less, both keep
        // their place and height.
        const int altezza = ScaleHeight() - staMessaggi->Height() - PicDett(0).Height() - dbgRiga->Top() - 60;
        if (altezza > 900) {
            dbgRiga->setHeight(altezza);
            PicDett(0).setTop(dbgRiga->Top() + altezza + 60);
        }
        // The hidden pages are resized too, since the tabs' inner area has just changed with the
        // width.
        for (int p = 1; p <= int(impostazioni_.pagine.size()); ++p)
            PicDati(p).Move(TasPagine->ClientLeft(), TasPagine->ClientTop(), TasPagine->ClientWidth(),
                            TasPagine->ClientHeight());
        // Before any tab is chosen the first page is the one laid out. The false keeps a resize
        // from moving the focus.
        const int selezionata = TasPagine->SelectedItem() ? TasPagine->SelectedItem()->Index() : 1;
        SistemaPagina(selezionata, false);
    });
}

// ---- keys and grid

void EditoreRighe::Form_KeyDown(int& KeyCode, int Shift)
{
    Intercetta([&] {
        if (Shift == 0 && KeyCode == vbKeyEscape && motore_) {
            // State 2 is the one where Esc tries to drop the new row instead of closing; the key
            // then goes on to the common handling below.
            if (motore_->LeggiStato() == 2) {
                AnnullaIns();
            } else {
                // Esc leaves the editor as the other forms do, through the toolbar's close.
                KeyCode = 0;
                // Esc obeys the button: if closing is hidden or disabled there, the key does
                // nothing.
                const PulsanteToolbar& chiudi = tolVorten->Buttons(QStringLiteral("Chiudi"));
                if (chiudi.Visible() && chiudi.Enabled())
                    ButtonComando(QStringLiteral("Chiudi"));
                return;
            }
        }
        if (GestioneForm::GestisciTasti(KeyCode, Shift, *this) > 0)
            return;
        const int schede = int(impostazioni_.pagine.size());
        // Alt with a digit picks the tab of that number: with 4 pages '1' to '4' are accepted, and
        // '3' - '0' gives tab 3. The digits are ignored while the detail area is disabled.
        if (Shift == vbAltMask && PicDett(0).Enabled() && KeyCode >= '1' && KeyCode < '1' + schede) {
            TasPagine->Tabs(KeyCode - '0').setSelected(true);
            KeyCode = 0;
            return;
        }
        try {
            QString primo, secondo;
            GestioneForm::TastiNavigazione(KeyCode, Shift, *this, {.righe = true}, primo, secondo);
        } catch (...) {
            // navigation keys never fail the form
        }
    });
}

void EditoreRighe::Form_KeyPress(int& KeyAscii)
{
    Intercetta([&] {
        // Unless the settings ask for the filter there too, keys typed in the grid pass as they
        // are.
        if (!impostazioni_.filtraTastiGriglia) {
            Control* attivo = ActiveControl();
            if (attivo && uguale(attivo->Name(), QStringLiteral("dbgriga")))
                return;
        }
        KeyAscii = GestioneForm::FiltraTasto(KeyAscii);
    });
}

void EditoreRighe::dbgRiga_RowColChange(const QVariant& LastRow, int LastCol)
{
    Intercetta([&] {
        if (!motore_)
            return;
        long corrente = 0, totale = 0;
        motore_->CambioRiga(LastRow, LastCol, flagRiga_, corrente, totale);
        txtRiga->setText(QString::number(corrente) + QStringLiteral(" / ") + QString::number(totale));
        // The flag counts for one row change only: whoever sets it affects the next call of
        // CambioRiga and no later one.
        flagRiga_ = 0;
    });
}

void EditoreRighe::dbgRiga_SelChange(bool& Cancel)
{
    Intercetta([&] {
        if (motore_)
            motore_->CambioSelezione(Cancel);
    });
}

QString EditoreRighe::SelezioneRighe(const QString& tabella, const QStringList& colonne, const QStringList& ordine)
{
    // Only the order columns get the table's name in front: for table T, A and B become "T.A,
    // T.B". The selected columns are used as given. `ordine` must hold at least one name, or the
    // statement would end in a bare "Order BY".
    QStringList ordinate;
    for (const QString& o : ordine)
        ordinate << tabella + QLatin1Char('.') + o;
    return QStringLiteral("Select ") + colonne.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tabella
           + QStringLiteral(" where ") + tabella + QStringLiteral(".XmlAnno = ") + ug().FormattaSql(txt(810), 2)
           + QStringLiteral(" And ") + tabella + QStringLiteral(".XmlNumRif = ") + ug().FormattaSql(txt(800), 3)
           + QStringLiteral(" Order BY ") + ordinate.join(QStringLiteral(", "));
}
