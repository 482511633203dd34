/*
 * Lets the user choose orientation, columns, font and printer for a list, and starts its print.
 * The caller takes the single dialog from Programma and hands it an engine through ogParsel, which
 * enables the print button. CmdStampa_Click then prepares the engine's job with the shared windows
 * and the dialog's options, starts the print and lets go of the engine, so another one must be set
 * before the next print.
 */
#include "printing/FrmParselStampa.h"

#include "common/AiutoContestuale.h"
#include "common/StampaAttiva.h"
#include "common/frmMsgCom.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/print/Stampanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "printing/FrmVStampa.h"
#include "printing/SceltaStampa.h"
#include "printing/UtilStampe.h"
#include "printing/frmStampaInCorso.h"
#include "shell/Chiusura.h"

namespace {

// Holds the one dialog. The guarded pointer turns null by itself when the form is deleted, so
// Programma cannot return a dead one.
QPointer<FrmParselStampa>& istanza()
{
    static QPointer<FrmParselStampa> f;
    return f;
}

const QString kCrLf = QStringLiteral("\r\n");

QFont arial10()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(10);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

void messaggio(const QString& testo)
{
    frmMsgCom::msgCom(testo, QStringLiteral("&Ok"));
}

} // namespace

FrmParselStampa::FrmParselStampa()
    : Form(QStringLiteral("FrmParselStampa"))
{
    setCaption(QStringLiteral("Stampa dati della lista"));
    setBorderStyle(3);
    Move(0, 0, 7020, 3840);
    setStartUpPosition(2);
    fraOrientamento = Aggiungi<forms::Frame>(QStringLiteral("fraOrientamento"), {120, 120, 3300, 1095, QStringLiteral("Orientamento")});
    OptOrientamento.Crea(0, {180, 300, 2500, 315, QStringLiteral("Orizzontale"), 0, fraOrientamento});
    OptOrientamento.Crea(1, {180, 660, 2500, 315, QStringLiteral("Verticale"), 1, fraOrientamento});
    FraTipSta = Aggiungi<forms::Frame>(QStringLiteral("FraTipSta"), {3540, 120, 3300, 1095, QStringLiteral("Stampa ")});
    OptTipsta.Crea(0, {180, 300, 2500, 315, QStringLiteral("Solo le colonne visibili"), 2, FraTipSta});
    OptTipsta.Crea(1, {180, 660, 2500, 315, QStringLiteral("Tutte le colonne "), 3, FraTipSta});
    // Vertical and all columns are the starting choices, so a print can be started without
    // touching the options.
    OptOrientamento(1).setValue(true);
    OptTipsta(1).setValue(true);
    CmdSceFont = Aggiungi<forms::CommandButton>(QStringLiteral("CmdSceFont"), {120, 1380, 2160, 435, QStringLiteral("Scegli Font"), 4});
    comSceStam = Aggiungi<forms::CommandButton>(QStringLiteral("comSceStam"), {2400, 1380, 2160, 435, QStringLiteral("Seleziona Stampante"), 5});
    ComUsaDef = Aggiungi<forms::CommandButton>(QStringLiteral("ComUsaDef"), {4680, 1380, 2160, 435, QStringLiteral("Stampante predefinita"), 6});
    labStaAttuale = Aggiungi<forms::Label>(QStringLiteral("labStaAttuale"), {120, 1980, 6720, 375, QStringLiteral("Stampante attuale:")});
    labStaAttuale->setBorderStyle(1);
    labStaAttuale->setAlignment(2);
    CmdStampa = Aggiungi<forms::CommandButton>(QStringLiteral("CmdStampa"), {1440, 2640, 1815, 555, QStringLiteral("&STAMPA"), 7});
    CmdEsci = Aggiungi<forms::CommandButton>(QStringLiteral("CmdEsci"), {3720, 2640, 1815, 555, QStringLiteral("&ESCI"), 8});
    codFont = Aggiungi<forms::CommonDialog>(QStringLiteral("codFont"));

    CmdSceFont->eventi().Click = [this](int) { CmdSceFont_Click(); };
    comSceStam->eventi().Click = [this](int) { comSceStam_Click(); };
    ComUsaDef->eventi().Click = [this](int) { ComUsaDef_Click(); };
    CmdStampa->eventi().Click = [this](int) { CmdStampa_Click(); };
    CmdEsci->eventi().Click = [this](int) { CmdEsci_Click(); };
}

// Creates the dialog at the first request and again after an unload, which clears the pointer; a
// reference kept across an unload must not be used.
FrmParselStampa& FrmParselStampa::Programma()
{
    if (!istanza())
        istanza() = new FrmParselStampa();
    return *istanza();
}

void FrmParselStampa::ogParsel(ElencoStampabile* elenco)
{
    // The pointer is not owned: the list must stay alive until it has been printed or replaced.
    ogParsel_ = elenco;
    // A print hands the engine over; the dialog prints again only once an engine is set.
    CmdStampa->setEnabled(elenco != nullptr);
}

void FrmParselStampa::ogParsel(motori::MotoreElenco* motore)
{
    // The engine is wrapped in the dialog's own member, which therefore lives as long as ogParsel_
    // needs it. The cast on the null picks the other overload; without it the call would be
    // ambiguous.
    motore_.Imposta(motore);
    ogParsel(motore ? &motore_ : static_cast<ElencoStampabile*>(nullptr));
}

// Created at first use and kept with the dialog, so the chosen printer holds for its later prints
// too.
stampa::OpzioniStampa& FrmParselStampa::Opzioni()
{
    if (!opzioni_)
        opzioni_ = std::make_unique<stampa::OpzioniStampa>();
    return *opzioni_;
}

void FrmParselStampa::Form_Load()
{
    setKeyPreview(true);
    // Each load starts again from Arial 10; a font chosen before an unload is not kept.
    font_ = arial10();
    mostraStampante();
}

void FrmParselStampa::Form_KeyDown(int& KeyCode, int Shift) { AiutoContestuale::TastoHelp(KeyCode, Shift, *this, -1); }

void FrmParselStampa::mostraStampante()
{
    labStaAttuale->setCaption(Opzioni().DescrizioneStampante(stampa::Printer()));
}

void FrmParselStampa::CmdSceFont_Click()
{
    try {
        codFont->setDialogTitle(QStringLiteral("Scegliere il font per la stampa"));
        codFont->setFlags(2);
        // Cancel raises an error, which skips the assignment below: the empty handler leaves font_
        // as it was.
        codFont->setCancelError(true);
        // The font box opens on Arial 10 each time, not on the font chosen before.
        codFont->setFontName(QStringLiteral("Arial"));
        codFont->setFontSize(10);
        codFont->setFontBold(false);
        codFont->setFontItalic(false);
        codFont->setFontStrikethru(false);
        codFont->setFontUnderline(false);
        codFont->ShowFont();
        font_ = util::UtilGenerali::Globale().FontScelto(*codFont);
    } catch (const vb::ErroreVb&) {
    }
}

void FrmParselStampa::comSceStam_Click()
{
    try {
        SceltaStampa* dialogo = RegistroFormStampa::NuovaSceltaStampa();
        if (dialogo) {
            // Set before the options are handed over, so that the dialog finds this destination
            // already disabled.
            Opzioni().DestinazioneDisabilitata[3] = true;
            dialogo->ogOpzSta(&Opzioni());
            // The window may be destroyed while it is shown; the guarded pointer then turns null
            // and the unload below is skipped.
            QPointer<forms::Form> finestra(&dialogo->Finestra());
            // When the check fails the window is not shown, but it is still unloaded.
            if (dialogo->VisDecodOk()) {
                forms::Form* f = finestra.data();
                util::UtilGenerali::Globale().MostraForm(f, -1, 1, 0);
            }
            if (finestra)
                finestra->Unload();
        }
        mostraStampante();
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
    }
}

// Returns to the default printer. When the program has changed the default it is restored first,
// otherwise it is just read. A name in nome means that it was found, while mancante carries the
// name to report when it was not. A printer of another session, or a changed default that is
// missing, ends with a message and leaves the options as they were.
void FrmParselStampa::ComUsaDef_Click()
{
    using namespace UtilStampe;
    QString nome, mancante, porta;
    bool errore = false;
    try {
        if (StampanteCambiata == 1)
            RipristinaStampantePredefinita(nome, mancante, porta);
        else
            LeggiStampantePredefinita(nome, mancante, porta);
    } catch (const vb::ErroreVb&) {
        errore = true;
        // Clearing the name sends the checks below to the branches that use mancante.
        nome.clear();
    }
    auto altraSessione = [](const QString& n) {
        messaggio(QStringLiteral("La stampante (") + n + QStringLiteral(") predefinita appartiene ad un'altra sessione") + kCrLf +
                  QStringLiteral("Scegliere una stampante o cambiare la stampante predefinita"));
    };
    try {
        if (!nome.isEmpty() && !errore) {
            if (StampanteAltraSessione(nome, glNumSessione)) {
                altraSessione(nome);
                return;
            }
        } else if (StampanteAltraSessione(mancante, glNumSessione)) {
            altraSessione(mancante);
            return;
        } else if (StampanteCambiata == 1) {
            AvvisoPredefinitaMancante(QStringLiteral("NomeStampante"), mancante, Opzioni().CodSta);
            return;
        }
    } catch (const vb::ErroreVb&) {
    }
    // No name in the options stands for the default printer; the port is updated with it, and the
    // label then shows the result.
    Opzioni().osNomeStampante.clear();
    Opzioni().NomePorta = porta;
    mostraStampante();
}

void FrmParselStampa::CmdStampa_Click()
{
    // The running print is checked before the job is touched, because the lines below would change
    // the windows and options of a job in use.
    if (StampaAttiva == 1) {
        forms::MsgBox(QStringLiteral("Si può lanciare solo una stampa alla volta"), forms::vbOKOnly);
        return;
    }
    if (!ogParsel_)
        return;
    try {
        // Raises error 5 when the engine has gone or has no job; the handler below shows it.
        stampa::MotoreStampa& job = ogParsel_->ogSta();
        // The job must have its windows, printer and options before AvviaStampa, which reads them
        // while printing.
        job.ofrmVStampa = &FrmVStampa::Programma();
        job.ofrmStampaInCorso = &frmStampaInCorso::Programma();
        job.ogPrtStam = stampa::Printer();
        job.ogOpzSta = &Opzioni();
        // Horizontal becomes 2 and vertical 1; -1 means that neither is chosen, and it is passed
        // on only when the frame is disabled.
        std::int16_t orientamento = -1;
        if (OptOrientamento(0).Value())
            orientamento = 2;
        else if (OptOrientamento(1).Value())
            orientamento = 1;
        // "V" asks for the visible columns and "T" for all of them; an empty text is accepted only
        // with the frame disabled.
        QString colonne;
        if (OptTipsta(0).Value())
            colonne = QStringLiteral("V");
        else if (OptTipsta(1).Value())
            colonne = QStringLiteral("T");
        if (orientamento == -1 && fraOrientamento->Enabled()) {
            forms::MsgBox(QStringLiteral("Scegliere un' orientamento"), forms::vbOKOnly);
            OptOrientamento(0).SetFocus();
            // This return and the next ones skip the release at the end, so the engine stays set
            // and the user can correct the choice and print again.
            return;
        }
        if (colonne.isEmpty() && FraTipSta->Enabled()) {
            forms::MsgBox(QStringLiteral("Scegliere un tipo di stampa"), forms::vbOKOnly);
            OptTipsta(0).SetFocus();
            return;
        }
        // The printer is set only when oiStaVid is 0; with other values the print starts without
        // this step.
        if (Opzioni().oiStaVid == 0 && !UtilStampe::ImpostaStampante(Opzioni(), 0)) {
            messaggio(QStringLiteral("Impossibile impostare la stampante predefinita") + kCrLf + QStringLiteral("per stampare su ") +
                      Opzioni().osNomeStampante + QStringLiteral(" uscire dal programma e rientrare") + kCrLf +
                      QStringLiteral("Oppure scegliere un'altra stampante"));
            return;
        }
        ogParsel_->AvviaStampa(font_, orientamento, colonne);
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
    }
    // Reached after a print and after an error alike: the engine is released and the button goes
    // off.
    ogParsel(static_cast<ElencoStampabile*>(nullptr));
}

void FrmParselStampa::CmdEsci_Click() { Unload(); }

void FrmParselStampa::Form_Unload(int& Cancel)
{
    (void)Cancel;
    // Forgets this dialog so that Programma creates a new one; the comparison protects the pointer
    // when it already refers to another instance.
    if (istanza() == this)
        istanza() = nullptr;
    Chiusura::RichiediChiusura(0);
}
