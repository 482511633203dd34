/*
 * Opens the program's forms by name, brings open ones forward, and hands control back when they
 * close. ApriForm looks the name up in the table set by ImpostaForm, IstanzaForm finds or creates
 * the object, and AttivaForm either loads and shows it or gives it the focus, passing on the
 * launch data. Both treat position 0 of the loaded forms as not open. Loading a form needs
 * ggMenuClient to be set; without it the opening ends quietly with 91. Other VB errors are told
 * through SegnalaErrore and followed by a close request, which the main form's timer carries out
 * later.
 */
#include "shell/DispatcherForm.h"

#include "common/ComLock.h"
#include "common/SorgenteErrore.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/help/FormAiuto.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"
#include "shell/Chiusura.h"
#include "shell/ContrattoLancio.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaShell.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/frmPrincipale.h"
#include "shell/scMenuComandiClie.h"

namespace DispatcherForm {

namespace {

const util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

QList<VoceForm>& conosciute()
{
    static QList<VoceForm> v;
    return v;
}

menu::MenuClient& menuClient()
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("DispatcherForm"));
    return *ggMenuClient;
}

// The contract is a separate base class, so it is reached by a cross cast; a form that lacks it
// raises 438 with its own name.
ContrattoLancio& contratto(forms::Form& form)
{
    auto* c = dynamic_cast<ContrattoLancio*>(&form);
    if (!c)
        vb::SollevaErrore(438, form.Name());
    return *c;
}

// Only VB errors are swallowed; any other exception still passes through.
template <class F>
void ignorandoErrori(F&& f)
{
    try {
        f();
    } catch (const vb::ErroreVb&) {  // any number: the hand-over of launch data and focus never fails
    }
}

// A launch from another program hands its data to the open form, which then acts on it.
void passaDatiLancio(forms::Form& form, const QString& chiave, const QString& chiaveLancia, const QString& keySecLancia,
                     const QString& paramLancia)
{
    // An empty launching key means that no other program asked: the form keeps its earlier launch
    // data and AttivatoDaAltri is not called.
    if (ug().EVuoto(chiaveLancia, 8))
        return;
    auto* c = dynamic_cast<ContrattoLancio*>(&form);
    if (!c)
        return;
    c->osKeySec(chiave);
    c->osKeyLancia = chiaveLancia;
    c->osKeySecLancia = keySecLancia;
    c->osParamLancia = paramLancia;
    // Trapped apart from the next call: without a menu the form keeps its old osParam and is still
    // told of the launch. The fields are written first because AttivatoDaAltri acts on them.
    ignorandoErrori([&] { c->osParam = menuClient().DatiLancio().osParam; });
    ignorandoErrori([&] { c->AttivatoDaAltri(); });
}

bool formAttivaHaNome(const QString& nome)
{
    const forms::Form* attiva = forms::Screen::ActiveForm();
    return attiva && attiva->Name().compare(nome, Qt::CaseInsensitive) == 0;
}

// Gives the focus; false when the form cannot take it.
bool fuoco(forms::Form* f)
{
    if (!f)
        return false;
    try {
        f->SetFocus();
        return true;
    } catch (const vb::ErroreVb&) {  // 5: hidden or disabled
        return false;
    }
}

int tipoVisualizzazione()
{
    // A numeric setting wins, even "0"; the menu's launch data are asked only when it is not a
    // number.
    const QString tipo = ImpostazioniAvvio::Programma().gsTipoForm;
    if (vb::IsNumeric(tipo))
        return ug().ValoreIntero(tipo);
    return ug().ValoreIntero(menuClient().DatiLancio().osTipoForm);
}

// The help object's form (ggFormAiuto), when the help object exists.
help::FormAiuto* formAiuto() { return OggettiProgramma::FormAiuto(); }

bool aiutoVisibile()
{
    help::FormAiuto* f = formAiuto();
    return f && f->Visible();
}

void nascondiAiuto(bool& nascosto)
{
    if (help::FormAiuto* f = formAiuto())
        f->HideFrm();
    {
        // The help form goes off the screen; a menu command waits for the form being opened.
        const menu::MenuClient::ComandiTrattenuti trattenuti;
        forms::DoEvents();
    }
    nascosto = true;
}

// Loads and shows a form that is not open.
bool caricaEMostra(QPointer<forms::Form>& form, const QString& nome, std::int16_t lancio, const QString& chiave,
                   const QString& chiaveLancia, const QString& keySecLancia, const QString& paramLancia,
                   bool aiutoNascosto)
{
    if (aiutoVisibile())
        nascondiAiuto(aiutoNascosto);
    const int tipo = tipoVisualizzazione();
    // The contract is checked before anything loads, and the launch members are written before
    // Load because the form may read them there. A missing menu raises 91 at osParam, with the
    // form still not loaded.
    ContrattoLancio& c = contratto(*form);
    c.osKeySec(chiave);
    c.osKeyLancia = chiaveLancia;
    c.osKeySecLancia = keySecLancia;
    c.osParamLancia = paramLancia;
    c.osParam = menuClient().DatiLancio().osParam;

    form->Load();
    // The form may have destroyed itself during Load, and `c` is part of the same object, so this
    // test must come before `c` is used again. AttivaForm ends a 364 without a message.
    if (!form || !form->Caricata())
        vb::SollevaErrore(364, nome);
    if (c.oiLoadOk == -1) {
        // It refused to open and has told the menu why.
        form->Unload();
        // Flag -1 tries the close at once, but the program stays if another form keeps it open.
        Chiusura::RichiediChiusura(-1);
        return false;
    }
    // A launch opens in the configured window state; a switch passes -1, which MostraForm leaves
    // unapplied.
    const int esito = MostraForm(*form, lancio != 0 ? tipo : -1);
    if (esito < 0) {
        // Undoes MostraForm's coding: -501 becomes -(-501 + 100) = 401, the VB error number.
        SegnalaErrore(QStringLiteral("Impossibile aprire il programma richiesto"), QString::number(-(esito + 100)),
                      QString(), QString());
        if (form)
            form->Unload();
        return false;
    }
    if (aiutoNascosto) {
        // The form takes the focus once the help form has gone.
        frmPrincipale& p = Chiusura::FormPrincipale();
        // The flag and the name are set before the timer is enabled, so that its tick finds them
        // ready.
        p.oiFlagVarie = 1;
        p.osNomeForm = nome;
        p.TimVarie->setEnabled(true);
    }
    return true;
}

} // namespace

void ImpostaForm(QList<VoceForm> voci) { conosciute() = std::move(voci); }

const QList<VoceForm>& FormConosciute() { return conosciute(); }

// Gives the position in load order of the first form with this name, or -1. Position 0 is a valid
// result here, but the callers that open forms count it as not open.
int IndiceForm(const QString& nome)
{
    const QList<forms::Form*>& forme = forms::Forms();
    for (int i = 0; i < forme.size(); ++i) {
        if (forme[i]->Name().compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int MostraForm(forms::Form& form, int statoFinestra)
{
    try {
        // The state is set before Show, so the form appears in it at once; a value outside the
        // range, such as -1, leaves it as it is.
        if (statoFinestra >= forms::vbNormal && statoFinestra <= forms::vbMaximized)
            form.setWindowState(statoFinestra);
        form.Show(forms::vbModeless);
        return 0;
    } catch (const vb::ErroreVb& e) {
        // The offset of 100 keeps a failure apart from the 0 of success: error 401 returns -501.
        return -int(100 + e.numero());
    }
}

void ApriForm(const QString& nomeForm, std::int16_t lancio, const QString& chiave, const QString& chiaveLancia,
              const QString& keySecLancia, const QString& paramLancia)
{
    const QString nome = nomeForm.trimmed();
    if (!nome.isEmpty()) {
        for (const VoceForm& v : conosciute()) {
            if (v.nome.compare(nome, Qt::CaseInsensitive) != 0)
                continue;
            // The table's spelling of the name is used from here on, not the caller's.
            QPointer<forms::Form> form = IstanzaForm(v.nome);
            AttivaForm(form, v.nome, lancio, chiave, chiaveLancia, keySecLancia, paramLancia);
            if (form && !form->Caricata())
                form->Unload();  // released, never loaded: goes once no handler needs it
            return;
        }
    }
    // A blank name and an unknown one both end here, with a message and a close request.
    MessaggioEChiudi(QStringLiteral("La form richiesta e' inesistente"), std::nullopt, -1);
}

QPointer<forms::Form> IstanzaForm(const QString& nomeForm)
{
    const QString nome = nomeForm.trimmed();
    for (const VoceForm& v : conosciute()) {
        if (v.nome.compare(nome, Qt::CaseInsensitive) != 0)
            continue;
        // The program's instance: the loaded one, else a new one.
        const int indice = IndiceForm(v.nome);
        // Must agree with the test in AttivaForm: a form at position 0 is not reused, and
        // AttivaForm then loads the new instance. An unknown name gives nullptr, which AttivaForm
        // turns into a quiet 91.
        if (indice > 0)
            return forms::Forms().at(indice);
        return v.crea();
    }
    return nullptr;
}

bool AttivaForm(QPointer<forms::Form>& form, const QString& nomeForm, std::int16_t lancio, const QString& chiave,
                const QString& chiaveLancia, const QString& keySecLancia, const QString& paramLancia)
{
    bool aiutoNascosto = false;
    try {
        if (!form)
            vb::SollevaErrore(91, nomeForm);
        if (IndiceForm(nomeForm) <= 0)
            return caricaEMostra(form, nomeForm, lancio, chiave, chiaveLancia, keySecLancia, paramLancia, aiutoNascosto);

        // Already open: bring it forward.
        ignorandoErrori([&] {
            // A hidden form cannot take the focus, so it is made visible before any attempt.
            if (!form->Visible())
                form->setVisible(true);
        });
        if (formAttivaHaNome(nomeForm)) {
            // A visible help form takes the focus ahead of the active form.
            if (aiutoVisibile() && fuoco(formAiuto()))
                return true;
            if (fuoco(forms::Screen::ActiveForm())) {
                passaDatiLancio(*form, chiave, chiaveLancia, keySecLancia, paramLancia);
                return true;
            }
        }
        if (fuoco(form)) {
            passaDatiLancio(*form, chiave, chiaveLancia, keySecLancia, paramLancia);
            return true;
        }
        // It cannot take the focus: a help form serving another form may stand in the way.
        bool nascondi = false;
        // The help form is hidden only when it serves no form or a different one; help that
        // belongs to the requested form stays.
        if (aiutoVisibile()) {
            const forms::Form* servita = formAiuto()->ofrmAttiva();
            nascondi = !servita || servita->Name().compare(nomeForm, Qt::CaseInsensitive) != 0;
        }
        if (nascondi) {
            nascondiAiuto(aiutoNascosto);
            // aiutoNascosto is already true here, so caricaEMostra also starts the timer that
            // gives the form its focus later.
            return caricaEMostra(form, nomeForm, lancio, chiave, chiaveLancia, keySecLancia, paramLancia, aiutoNascosto);
        }
        // Last resort: the focus goes back to whichever form is active. With none the call returns
        // false quietly through 91; a SetFocus that fails is reported below.
        forms::Form* attiva = forms::Screen::ActiveForm();
        if (!attiva)
            vb::SollevaErrore(91, nomeForm);
        attiva->SetFocus();
        // The launch data belong to the requested form, not to whichever form is active.
        passaDatiLancio(*form, chiave, chiaveLancia, keySecLancia, paramLancia);
        return true;
    } catch (const vb::ErroreVb& e) {
        // A form that unloaded itself while loading (364) or is missing (91) says nothing.
        if (e.numero() == 364 || e.numero() == 91)
            return false;
        // With no text or number given, SegnalaErrore takes both from the error itself.
        SegnalaErrore(std::nullopt, std::nullopt, QString(), QString(), &e);
        Chiusura::RichiediChiusura(0);
        return false;
    }
}

// Text and number are chosen separately: the caller's value first, then the error's. Text
// "Impossibile aprire il programma richiesto" with number "401" gives "Errore(401): Impossibile
// aprire il programma richiesto".
void SegnalaErrore(const std::optional<QString>& testo, const std::optional<QString>& numero, const QString& prefisso,
                   const QString& suffisso, const vb::ErroreVb* errore)
{
    QString t;
    if (testo)
        t = *testo;
    else if (errore) {
        const QString sorgente = SorgenteErrore::PerUtente(errore->sorgente());
        t = sorgente.isEmpty() ? errore->descrizione() : sorgente;
    }
    QString n;
    if (numero)
        n = *numero;
    else if (errore)
        n = ug().NumeroInTesto(vb::Variant(errore->numero()));
    const QString messaggio = prefisso + QStringLiteral("Errore(") + n + QStringLiteral("): ") + t + suffisso;
    // The original error is kept when its number is the one shown; otherwise a new one is built
    // from the shown number and text, so that what is reported matches the message.
    const vb::ErroreVb detto =
        errore && (!numero || numero->toLong() == errore->numero()) ? *errore : vb::ErroreVb(n.toLong(), t);
    // The inner result tells whether the menu took the message; a missing menu gives false instead
    // of an error.
    forms::DiciUnaVoltaPerAzione(detto, [&] {
        try {
            menuClient().EseguiFunzione(QStringLiteral("MsgBox"), QStringLiteral("Tutti"), vb::Variant(messaggio));
            return true;
        } catch (const vb::ErroreVb&) {  // 5, 91: no menu left to tell
            return false;
        }
    });
    ignorandoErrori([] { InterfacciaShell::Programma().ScaricaConnessione(); });
}

void MessaggioEChiudi(const QString& testo, std::optional<int> pulsanti, std::int16_t chiudi)
{
    ignorandoErrori([] { InterfacciaShell::Programma().ScaricaConnessione(); });
    try {
        // Puts a window on screen before the message: with three or more forms loaded the one at
        // position 2, otherwise the main form.
        if (forms::Forms().size() > 2)
            forms::Forms().at(2)->Show();
        else
            Chiusura::FormPrincipale().Show();
        InterfacciaShell::Programma().MsgBox(testo, pulsanti.value_or(forms::vbOKOnly));
        // Asks for the main form only if it is still loaded, since FormPrincipale() would load it
        // again just to hide it.
        if (frmPrincipale* p = Chiusura::FormPrincipaleCaricata())
            p->Hide();
        if (chiudi == -1)
            Chiusura::RichiediChiusura(0);
    } catch (const vb::ErroreVb& e) {
        // A failure here requests the close whatever `chiudi` says.
        SegnalaErrore(testo, ug().NumeroInTesto(vb::Variant(e.numero())), QString(), QString(), &e);
        Chiusura::RichiediChiusura(0);
    }
}

void ChiusuraForm(forms::Form& form, std::int16_t restituisci)
{
    // Documents the form's work left marked in use by a lost connection go with it when they can.
    ComLock::RilasciaSospesi();
    auto* c = dynamic_cast<ContrattoLancio*>(&form);
    bool& inChiusura = ImpostazioniAvvio::Programma().gbInChiusura;
    // Control goes back only when the caller wants it and no "fine" is running, as the menu is
    // then closing the program itself.
    if (restituisci != 0 && !inChiusura) {
        // No launching key, or a form without the contract, means a return to the menu; otherwise
        // the launching program gets control with its keys and parameter.
        if (!c || ug().EVuoto(c->osKeyLancia, 8)) {
            TornaAlMenu();
        } else {
            try {
                RitornaAlLanciatoreForm(c->osKeyLancia, c->osKeySecLancia, c->osParamLancia);
            } catch (const vb::ErroreVb&) {  // 5, 91: the menu is gone; the form closes all the same
            }
        }
    }
    inChiusura = false;
    // The form is still closing, so the attempt waits for a timer tick and succeeds only once no
    // other form keeps the program open.
    Chiusura::RichiediChiusura(0);
    ignorandoErrori([&] {
        // The window key is given back last, after control has been returned; an empty key was
        // never given by the menu, and a missing menu is ignored.
        if (c && !c->osKeySec().isEmpty())
            menuClient().RilasciaChiave(c->osKeySec());
    });
}

void RitornaAlLanciatoreForm(const QString& chiaveLancia, const QString& keySecLancia, const QString& paramLancia)
{
    // Uses the client held by the help object, not ggMenuClient. If either object is missing it
    // raises 91, which ChiusuraForm traps.
    scMenuComandiClie* l = OggettiProgramma::MenuComandiClie();
    if (!l || !l->ogMenuClient())
        vb::SollevaErrore(91, QStringLiteral("RitornaAlLanciatoreForm"));
    l->ogMenuClient()->RitornaAlLanciatore(chiaveLancia, keySecLancia, paramLancia);
}

void TornaAlMenu() { AttivaMenu(); }

void AttivaMenu()
{
    // Trapped here, so ChiusuraForm can finish closing a form after the menu has gone; the user
    // gets a message instead.
    try {
        menuClient().MostraMenu(QStringLiteral("Tutti"));
    } catch (const vb::ErroreVb&) {
        InterfacciaShell::Programma().MsgBox(QStringLiteral("Il menu non è più disponibile"), forms::vbOKOnly);
    }
    // The menu raises its own window when asked to show itself: a desktop does not let one
    // program activate another's window by its process id ("MenuProcId").
}

} // namespace DispatcherForm
