/*
 * Common life cycle and keyboard handling of the forms. PreparaForm runs while a form loads and
 * puts up the loading window; CompletaForm runs once it is ready, passes the access right to the
 * engines and takes the window down. On a key, GestisciTasti comes first and records it,
 * FiltraTasto relies on that record to change or drop the character, and TastiNavigazione turns
 * movement keys into toolbar commands. Engines are reached through FormComandi, toolbars and
 * fields by control name, and one that is missing raises an error that many steps absorb. Last key
 * and search texts live in one state shared by the forms.
 */
#include "common/GestioneForm.h"

#include "common/AiutoContestuale.h"
#include "common/FormComandi.h"
#include "common/FunVarie.h"
#include "common/ImportiIvaMonete.h"
#include "common/ParametriForm.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/AvvioProgramma.h"
#include "shell/ContrattoLancio.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/frmConn.h"

namespace GestioneForm {

namespace {

using forms::vbAltMask;
using forms::vbCtrlMask;
using forms::vbShiftMask;

constexpr int TASTO_CONFRONTO = 92;  // with Ctrl+Alt: how the search compares

// The key state of the run, shared by every form.
struct StatoTasti {
    // Code and shift of the last key that the contextual help did not take; FiltraTasto reads them
    // when the character arrives.
    int ultimoCodice = 0;
    int ultimoShift = 0;
    bool invioResta = false;  // the last Enter belongs to a multi-line box
    // The last texts entered: offered again as defaults in the input boxes, and used without
    // asking by the PageUp and PageDown commands.
    QString cerca;
    QString sostituisci;
    int confronto = -1;       // unset; then 1 ignoring case, 0 exact
};

StatoTasti& stato()
{
    static StatoTasti s;
    return s;
}

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

template <class F>
void ignoraErrori(F&& azione)
{
    // An error ends the whole action, not just the failing line, so each step that may fail alone
    // is wrapped alone.
    try {
        azione();
    } catch (const vb::ErroreVb&) {
        // Steps that pass over a missing control, member or a value refused (438, 91, 380 ...).
    }
}

bool uguali(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// ---- the "Caricamento maschera" window

// The window stands for the load of one form, from PreparaForm to CompletaForm. A form that
// refuses to open never reaches CompletaForm: the window goes when that form unloads.
QMetaObject::Connection& scaricoDellaForm()
{
    // A single connection, since the one loading window follows one form at a time.
    static QMetaObject::Connection c;
    return c;
}

void chiudiFinestraCaricamento()
{
    // Untied first, so that this form's later unloading cannot close a window since opened for
    // another form.
    QObject::disconnect(scaricoDellaForm());
    if (frmConn* finestra = frmConn::Aperta())
        finestra->Unload();
}

void finestraCaricamentoPer(forms::Form& form)
{
    // A second form that starts loading takes the window over; the unloading of the first no
    // longer affects it.
    QObject::disconnect(scaricoDellaForm());
    scaricoDellaForm() = QObject::connect(&form, &forms::Form::scaricata, &form, [] { chiudiFinestraCaricamento(); });
}

// ---- members reached by name

FormComandi& comandi(forms::Form& form)
{
    auto* f = dynamic_cast<FormComandi*>(&form);
    if (!f)
        vb::SollevaErrore(438, form.Name() + QStringLiteral(".ButtonComando"));
    return *f;
}

MotoreForm& motore(forms::Form& form, MotoreForm* (FormComandi::*membro)() const, const char* nome)
{
    // Two different errors: 438 when the form is no FormComandi at all, 91 when it is one but
    // answers nullptr for this engine.
    MotoreForm* m = (comandi(form).*membro)();
    if (!m)
        vb::SollevaErrore(91, form.Name() + QLatin1Char('.') + QString::fromLatin1(nome));
    return *m;
}

MotoreForm& ogTirsel(forms::Form& f) { return motore(f, &FormComandi::ogTirsel, "ogTirsel"); }
MotoreForm& ogParsel(forms::Form& f) { return motore(f, &FormComandi::ogParsel, "ogParsel"); }
MotoreForm& ogLisPag(forms::Form& f) { return motore(f, &FormComandi::ogLisPag, "ogLisPag"); }
MotoreForm& ogVorten(forms::Form& f) { return motore(f, &FormComandi::ogVorten, "ogVorten"); }

forms::Toolbar& barra(forms::Form& form, const QString& nome)
{
    // The cast gives nullptr both for a missing control and for one of that name that is not a
    // toolbar, so both raise 438.
    auto* t = qobject_cast<forms::Toolbar*>(form.Controllo(nome));
    if (!t)
        vb::SollevaErrore(438, form.Name() + QLatin1Char('.') + nome);
    return *t;
}

forms::Control& controllo(forms::Form& form, const QString& nome)
{
    forms::Control* c = form.Controllo(nome);
    if (!c)
        vb::SollevaErrore(438, form.Name() + QLatin1Char('.') + nome);
    return *c;
}

QString osParam(forms::Form& form)
{
    // A form may carry its start parameters in either of two bases; ContrattoLancio is asked first
    // and wins if a form has both.
    if (auto* c = dynamic_cast<ContrattoLancio*>(&form))
        return c->osParam;
    if (auto* p = dynamic_cast<ParametriForm*>(&form))
        return p->osParam;
    vb::SollevaErrore(438, form.Name() + QStringLiteral(".osParam"));
}

std::int16_t& oiAbilRW(forms::Form& form)
{
    // Handed out by reference: PreparaForm writes the access right through it and CompletaForm
    // reads it back from the same member.
    if (auto* c = dynamic_cast<ContrattoLancio*>(&form))
        return c->oiAbilRW;
    if (auto* p = dynamic_cast<ParametriForm*>(&form))
        return p->oiAbilRW;
    vb::SollevaErrore(438, form.Name() + QStringLiteral(".oiAbilRW"));
}

// A named option to every engine the flags name, in the order the engines were always told.
void opzioneMotori(forms::Form& form, const Motori& m, const QString& nome, const vb::Variant& valore)
{
    // Each engine is told under its own guard, so one that is missing or refuses the option does
    // not keep it from the next.
    if (m.scheda)
        ignoraErrori([&] { ogTirsel(form).ovLeggiPar(nome, valore); });
    if (m.righe)
        ignoraErrori([&] { ogVorten(form).ovLeggiPar(nome, valore); });
    if (m.pannelloElenco) {
        ignoraErrori([&] { ogLisPag(form).ovLeggiPar(nome, valore); });
        ignoraErrori([&] { ogParsel(form).ovLeggiPar(nome, valore); });
    }
    if (m.elenco)
        ignoraErrori([&] { ogParsel(form).ovLeggiPar(nome, valore); });
}

// ---- the focused control

forms::TextBox* casellaDiTesto(forms::Control* c) { return qobject_cast<forms::TextBox*>(c); }

// A multi-line box whose text is not wholly selected: Enter and the arrows belong to it.
bool multiRigaNonSelezionata(forms::Control* c)
{
    forms::TextBox* t = casellaDiTesto(c);
    // An empty box has 0 characters and 0 selected, so it counts as wholly selected: there Enter
    // moves on instead of adding a line.
    return t && t->MultiLine() && t->Text().size() != t->SelLength();
}

// ---- Ctrl keys of the menu

int tastoCtrl(int& KeyCode, int Shift)
{
    if (!ggMenuClient)
        vb::SollevaErrore(91, QStringLiteral("TastiCtrl"));
    // The sign carries the Shift key: Ctrl+A is sent as 65, Ctrl+Shift+A as -65.
    const long codice = Shift == (vbCtrlMask | vbShiftMask) ? -long(KeyCode) : long(KeyCode);
    const vb::Variant risposta =
        ggMenuClient->EseguiFunzione(QStringLiteral("TastiCtrl"), QStringLiteral("Tutti"), vb::Variant(codice));
    // Only a text or a number is an answer; anything else leaves the key to the form.
    const QString testo = risposta.IsNull() || risposta.IsArray() ? QString() : risposta.toString();
    // An answer of 1 means that the menu has dealt with the key and there is nothing to write.
    if (ug().ValoreIntero(testo) == 1) {
        KeyCode = 0;
        return 1;
    }
    // N or D in front marks a text for the field: "N 1234" writes "1234".
    if (testo.startsWith(QLatin1Char('N'), Qt::CaseInsensitive) || testo.startsWith(QLatin1Char('D'), Qt::CaseInsensitive)) {
        const QString resto = testo.mid(1).trimmed();
        forms::Control* c = forms::Screen::ActiveControl();
        forms::TextBox* t = casellaDiTesto(c);
        // A locked box (a read-only form) takes no text from the menu either.
        if (c && uguali(c->Name(), QStringLiteral("txt")) && !(t && t->Locked())) {
            // A multi-line box receives the text at its selection and keeps the rest; any other
            // field has its whole content replaced.
            if (t && t->MultiLine())
                t->setSelText(resto);
            else
                c->setText(resto);
        }
        if (forms::Form* attiva = forms::Screen::ActiveForm())
            attiva->SetFocus();
        // The key is used up even when the active control was not one that could take the text.
        KeyCode = 0;
        return 1;
    }
    return 0;
}

// ---- find and replace

void trovaSostituisci(int KeyCode, bool conShift, forms::TextBox& t)
{
    StatoTasti& s = stato();
    // Until a mode has been chosen with TASTO_CONFRONTO, case is ignored.
    if (s.confronto < 0)
        s.confronto = 1;
    // A locked box (a read-only form) is searched, never written: its replace keys find.
    const bool scrivibile = !t.Locked();
    const bool tastoSostituisci = KeyCode == forms::vbKeyA + ('S' - 'A');
    const bool trova = KeyCode == forms::vbKeyA + ('F' - 'A') || (tastoSostituisci && !scrivibile);
    const bool sostituisci = tastoSostituisci && scrivibile;
    const bool successiva = KeyCode == forms::vbKeyPageDown;

    // The stretch of text to search: all of it, what follows the first character of the selection,
    // or what precedes the selection.
    enum class Finestra { Tutto, Dopo, Prima };
    Finestra finestra = successiva ? Finestra::Dopo : Finestra::Prima;
    bool avanti = successiva;
    int ancora = t.SelStart();
    // Occurrences may therefore overlap: with "aa" selected at 0 in "aaa", PageDown searches from
    // 1 and finds the one at 1.
    int dopo = ancora + 1;  // the search goes on after the first character of the selection

    if (trova || sostituisci) {
        const QString r = forms::InputBox(QStringLiteral("Stringa da cercare"), {}, s.cerca);
        // A cancelled or empty box ends the command and keeps the previous search text.
        if (r.isEmpty())
            return;
        s.cerca = r;
        finestra = Finestra::Tutto;
        // A new search covers the whole text: it selects the first occurrence or, with Shift, the
        // last.
        avanti = !conShift;
    }
    if (s.cerca.isEmpty())
        return;
    if (sostituisci) {
        const QString r = forms::InputBox(QStringLiteral("Sostituire con"), {}, s.sostituisci);
        if (r.isEmpty())
            return;
        s.sostituisci = r;
    }

    bool inAttesa = false;
    // Besides the replace key, PageUp and PageDown with Shift also replace, using the stored texts
    // without asking; without Shift they only find.
    if (sostituisci || (!trova && conShift && scrivibile)) {
        if (uguali(t.SelText(), s.cerca)) {
            // The selection is an occurrence: replaced now, then the next one is selected,
            // looking past the replacement (forward) or before it (backward).
            const int inizio = t.SelStart();
            t.setSelText(s.sostituisci);
            if (sostituisci) {
                finestra = conShift ? Finestra::Prima : Finestra::Dopo;
                avanti = !conShift;
            }
            // Replacing "ab" at 10 with "xyz" makes a forward search start at 13 and a backward
            // one stop at 10, so the replacement itself is not searched.
            ancora = inizio;
            dopo = inizio + int(s.sostituisci.size());
        } else {
            // The selection is not an occurrence: one must be found first, and it is replaced once
            // it is selected below.
            inAttesa = true;
        }
    }

    // Read only now, because a replacement above may have changed the text and its length.
    const QString testo = t.Text();
    const Qt::CaseSensitivity cs = s.confronto == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int base = 0;
    QString cercaIn = testo;
    if (finestra == Finestra::Dopo) {
        // With the cursor at the end of 5 characters `dopo` is 6; the limit makes it 5 and leaves
        // an empty stretch, which ends as not found.
        base = std::min(dopo, int(testo.size()));
        cercaIn = testo.mid(base);
    } else if (finestra == Finestra::Prima) {
        cercaIn = testo.left(std::max(ancora, 0));
    }
    // UltimaPosizione's answer is taken as counted from 1 with 0 for none, so subtracting 1
    // matches indexOf: a negative value means not found.
    const qsizetype posizione = avanti ? cercaIn.indexOf(s.cerca, 0, cs)
                                       : qsizetype(ug().UltimaPosizione(cercaIn, s.cerca, s.confronto)) - 1;
    if (posizione < 0) {
        forms::MsgBox(QStringLiteral("Testo non trovato"));
        return;
    }
    // The position counts from the start of the searched stretch; adding `base` makes it a
    // position in the whole text, which the selection needs.
    const int trovata = base + int(posizione);
    t.setSelStart(trovata);
    t.setSelLength(int(s.cerca.size()));
    if (inAttesa) {
        t.setSelText(s.sostituisci);
        // Selects the replacement, so that the next command starts from it.
        t.setSelStart(trovata);
        t.setSelLength(int(s.sostituisci.size()));
    }
}

// 1 when the Ctrl+Alt key was a find-and-replace command (KeyCode then 0).
int ricerca(int& KeyCode, int Shift)
{
    const bool conShift = Shift == (vbCtrlMask | vbAltMask | vbShiftMask);
    if (KeyCode == TASTO_CONFRONTO) {
        // Only sets the mode for later searches; the key is not used up and goes on to the
        // remaining handling.
        stato().confronto = conShift ? 0 : 1;
        return 0;
    }
    const bool comando = KeyCode == forms::vbKeyA + ('F' - 'A') || KeyCode == forms::vbKeyA + ('S' - 'A')
                         || KeyCode == forms::vbKeyPageDown || KeyCode == forms::vbKeyPageUp;
    forms::TextBox* t = casellaDiTesto(forms::Screen::ActiveControl());
    if (!comando || !t)
        return 0;
    ignoraErrori([&] { trovaSostituisci(KeyCode, conShift, *t); });
    // Used up even when nothing was found or a box was cancelled, otherwise Ctrl+Alt with a page
    // key would go on to the form's own handling.
    KeyCode = 0;
    return 1;
}

// ---- navigation

// A command through the toolbar: its button's Key, when the button is enabled (and visible).
void perBarra(forms::Form& form, const QString& nomeBarra, const QString& chiave, bool ancheVisibile)
{
    forms::PulsanteToolbar& p = barra(form, nomeBarra).Buttons(chiave);
    // Without `ancheVisibile` a hidden button still works from the keyboard as long as it is
    // enabled, as for the card's movement commands.
    if (p.Enabled() && (!ancheVisibile || p.Visible()))
        comandi(form).ButtonComando(p.Key());
}

void navigazioneScheda(int& KeyCode, int Shift, forms::Form& form, QString& primo, QString& secondo,
                       bool ricercaDopoSalva)
{
    const QString tol = QStringLiteral("tolTirsel");
    // A command already set by the caller wins; the key is translated only when `primo` is empty,
    // and the choice goes back through the reference.
    if (primo.isEmpty() && Shift == vbAltMask) {
        switch (KeyCode) {
        case forms::vbKeyPageUp: primo = QStringLiteral("Precedente"); break;
        case forms::vbKeyPageDown: primo = QStringLiteral("Successivo"); break;
        case forms::vbKeyHome: primo = QStringLiteral("Inizio"); break;
        case forms::vbKeyEnd: primo = QStringLiteral("Fine"); break;
        default: break;
        }
    }
    // Alt alone gives the four fixed movements above; the engine is asked about any other key
    // pressed with Alt, also together with Ctrl or Shift.
    if (primo.isEmpty() && secondo.isEmpty() && (Shift & vbAltMask))
        secondo = ogTirsel(form).TastoPremuto(KeyCode);
    if (!primo.isEmpty())
        perBarra(form, tol, primo, false);
    if (!secondo.isEmpty())
        perBarra(form, tol, secondo, true);

    if (KeyCode == forms::vbKeyF10 && Shift == 0 && secondo.isEmpty()) {
        MotoreForm& m = ogTirsel(form);
        FormComandi& f = comandi(form);
        // Read before saving, because Salva can change the state and the choice below depends on
        // both the old and the new value.
        const std::int16_t prima = m.oiFlagOpe();
        if (prima == 0) {
            // In state 0 F10 searches at once; in any other state it saves first, if the Salva
            // button is visible and enabled.
            f.ButtonComando(QStringLiteral("Ricerca"));
        } else {
            forms::PulsanteToolbar& salva = barra(form, tol).Buttons(QStringLiteral("Salva"));
            if (salva.Visible() && salva.Enabled()) {
                f.ButtonComando(QStringLiteral("Salva"));
                forms::DoEvents();
                if (!form.Caricata()) {
                    KeyCode = 0;
                    return;  // closed meanwhile: no search in a form that is gone
                }
            }
            // A search follows when the state was 1, or went from 2 to 1 through the save, but
            // only if VarDati(-1) answers an empty text and the caller asked for it. A state that
            // stays at 2 keeps the card as it is.
            if ((prima == 1 || (prima == 2 && m.oiFlagOpe() == 1)) && m.VarDati(-1).toString().isEmpty()
                && ricercaDopoSalva)
                f.ButtonComando(QStringLiteral("Ricerca"));
        }
        KeyCode = 0;
    }
}

void navigazioneElenco(int KeyCode, int Shift, forms::Form& form, QString& primo, QString& secondo)
{
    if (primo.isEmpty() && Shift == 0) {
        if (KeyCode == forms::vbKeyUp)
            primo = QStringLiteral("Precedente");
        else if (KeyCode == forms::vbKeyDown)
            primo = QStringLiteral("Successiva");
    }
    if (!primo.isEmpty()) {
        // Arrow commands go straight to the form without looking at a toolbar button, and a
        // `secondo` passed along with them is not run.
        comandi(form).ButtonComando(primo);
        return;
    }
    // The selection panel's engine translates the key, but the command it names runs through the
    // list's toolbar.
    if (secondo.isEmpty() && (Shift & vbAltMask))
        secondo = ogLisPag(form).TastoPremuto(KeyCode);
    if (!secondo.isEmpty())
        perBarra(form, QStringLiteral("tolParsel"), secondo, true);
}

void navigazioneRighe(int KeyCode, int Shift, forms::Form& form, QString& primo, QString& secondo)
{
    // In a multi-line box the arrows and page keys move the cursor in the text, so they become row
    // commands only when its text is wholly selected.
    if (primo.isEmpty() && Shift == 0 && !multiRigaNonSelezionata(forms::Screen::ActiveControl())) {
        switch (KeyCode) {
        case forms::vbKeyPageUp: primo = QStringLiteral("PageUp"); break;
        case forms::vbKeyPageDown: primo = QStringLiteral("PageDown"); break;
        case forms::vbKeyUp: primo = QStringLiteral("Precedente"); break;
        case forms::vbKeyDown: primo = QStringLiteral("Successiva"); break;
        default: break;
        }
    }
    // Errors are absorbed for the line grids, whereas the card and the list let them reach the
    // caller.
    if (!primo.isEmpty())
        ignoraErrori([&] { comandi(form).ButtonComando(primo); });
    if (primo.isEmpty() && secondo.isEmpty() && (Shift & vbAltMask))
        ignoraErrori([&] { secondo = ogVorten(form).TastoPremuto(KeyCode); });
    if (!secondo.isEmpty())
        ignoraErrori([&] { perBarra(form, QStringLiteral("tolVorten"), secondo, true); });
}

} // namespace

// ---- form preparation

void PreparaForm(forms::Form& form, const OpzioniPreparazione& o)
{
    const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();

    // 0 stands for no colour chosen, and the form keeps its own.
    if (imp.glColBackForm != 0) {
        const long colore = forms::NormalizzaColore(imp.glColBackForm);
        ignoraErrori([&] { form.setBackColor(colore); });
        for (forms::Control* c : form.Controls())
            ignoraErrori([&] {
                // Only controls still in the standard button colour are changed, so colours set on
                // purpose survive. A name is looked up with its comma, so each excluded name, the
                // last one too, must be followed by one.
                if (forms::NormalizzaColore(c->BackColor()) == forms::vbButtonFace
                    && !o.controlliEsclusi.contains(c->Name() + QLatin1Char(','), Qt::CaseInsensitive))
                    c->setBackColor(colore);
            });
    }

    if (!o.senzaFinestraCaricamento) {
        ignoraErrori([] { Avvio::MostraVersione(-1, 0); });
        ignoraErrori([&] {
            frmConn& finestra = frmConn::Istanza();
            finestra.Show();
            finestra.setCaption(QStringLiteral("Caricamento maschera"));
            finestra.txtNomeDb->setText(QStringLiteral("Caricamento maschera ") + form.Caption());
            finestra.Refresh();
            // From here the window also goes away if the form unloads without reaching
            // CompletaForm.
            finestraCaricamentoPer(form);
        });
    }

    for (forms::Control* c : form.Controls())
        if (auto* l = qobject_cast<forms::Label*>(c))
            l->setUseMnemonic(false);

    form.setCaption(ImportiIvaMonete::TitoloConDitta(form.Caption()));
    // Lets the form see keys before the focused control does, which the shared key handling
    // depends on.
    form.setKeyPreview(true);

    // A /RO switch in the start parameters gives 0 (read only), anything else 1; it must be set
    // before CompletaForm, which passes it to the engines.
    if (o.controlloSolaLettura)
        oiAbilRW(form) = uguali(ug().ValoreSwitch(osParam(form), QStringLiteral("RO")), QStringLiteral("/RO")) ? 0 : 1;

    if (o.adattaRisoluzione) {
        ignoraErrori([&] {
            double fattore = -2;
            // First of two passes: this one runs with true during loading, CompletaForm's with
            // false. Only a positive result is told to the engines.
            const double risultato = RisVid::AdattaRisoluzione(form, true, fattore).toDouble();
            if (risultato > 0)
                opzioneMotori(form, o.motori, QStringLiteral("RisVid"), vb::Variant(risultato));
        });
    }
}

void CompletaForm(forms::Form& form, const OpzioniCompletamento& o)
{
    const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    // A setting that is not a number leaves the window state as the form has it.
    if (vb::Variant(imp.gsTipoForm).IsNumeric())
        form.setWindowState(vb::Variant(imp.gsTipoForm).toInt());

    // Not guarded: a form that declares an engine it does not have fails here instead of opening
    // without its access right.
    if (o.motori.scheda)
        ogTirsel(form).oiAbilRW(oiAbilRW(form));
    if (o.motori.righe) {
        MotoreForm& righe = ogVorten(form);
        righe.oiAbilRW(oiAbilRW(form));
        long corrente = 0;
        long totale = 0;
        righe.RecCorrSuTot(corrente, totale);
        // The row counter reads like "3 / 12": current row, then total.
        controllo(form, QStringLiteral("txtRiga"))
            .setText(QString::number(corrente) + QStringLiteral(" / ") + QString::number(totale));
    }

    // If the caller keeps the window, it is still tied to this form and closes when the form
    // unloads.
    if (!o.mantieniFinestraCaricamento)
        ignoraErrori([] { chiudiFinestraCaricamento(); });

    if (o.adattaRisoluzione) {
        ignoraErrori([&] {
            double fattore = -2;
            const double risultato = RisVid::AdattaRisoluzione(form, false, fattore, o.eccezioni).toDouble();
            if (risultato > 0)
                opzioneMotori(form, o.motori, QStringLiteral("RisVidFatta"), vb::Variant(true));
        });
    }
}

// ---- keys

int FiltraTasto(int KeyAscii)
{
    const StatoTasti& s = stato();
    // Only the keypad's decimal key pressed without Shift, Ctrl or Alt gives a comma; the point of
    // the main keyboard stays a point.
    const bool tastierino = uguali(ImpostazioniAvvio::Programma().gsTastierinoVirgola, QStringLiteral("S"))
                            && s.ultimoCodice == forms::vbKeyDecimal && s.ultimoShift == 0;
    if (tastierino && KeyAscii == '.')
        return ',';
    if (KeyAscii == forms::vbKeyEscape)
        return 0;
    // 0 drops the character. GestisciTasti has already moved the focus on this Enter, so its
    // character must not reach the new field; an Enter left to a multi-line box passes and breaks
    // the line.
    if (KeyAscii == forms::vbKeyReturn && !s.invioResta)
        return 0;
    return KeyAscii;
}

int GestisciTasti(int& KeyCode, int Shift, forms::Form& form, bool griglia, bool multiRiga)
{
    if (AiutoContestuale::TastoHelp(KeyCode, Shift, form, -1))
        return 1;
    StatoTasti& s = stato();
    // Stored before the steps below can set KeyCode to 0, so that FiltraTasto still knows which
    // key was pressed.
    s.ultimoCodice = KeyCode;
    s.ultimoShift = Shift;

    if (Shift == vbCtrlMask || Shift == (vbCtrlMask | vbShiftMask)) {
        // A key that the menu does not recognise goes on to the form.
        if (tastoCtrl(KeyCode, Shift) > 0)
            return 1;
    }
    if (Shift == (vbCtrlMask | vbAltMask) || Shift == (vbCtrlMask | vbAltMask | vbShiftMask)) {
        if (ricerca(KeyCode, Shift) > 0)
            return 1;
    }
    if (KeyCode == forms::vbKeyReturn && (Shift == 0 || Shift == vbShiftMask)) {
        bool lascia = false;
        ignoraErrori([&] {
            forms::Control* c = forms::Screen::ActiveControl();
            s.invioResta = multiRiga && multiRigaNonSelezionata(c);
            // A data grid keeps its own Enter unless the caller passes `griglia`, which makes
            // Enter leave the grid like any other field.
            lascia = s.invioResta || (c && c->TypeName() == QLatin1String("DataGrid") && !griglia);
        });
        if (lascia)
            return 0;
        // Shift+Enter goes back. Enter is used up even when no field can take the focus.
        ignoraErrori([&] { FunVarie::FuocoSuccessivo(1, Shift); });
        // Clears a value left by an earlier Enter in case the check above stopped on an error
        // before setting it.
        s.invioResta = false;
        KeyCode = 0;
        return 1;
    }
    return 0;
}

int TastiNavigazione(int& KeyCode, int Shift, forms::Form& form, const Motori& motori, QString& primo,
                     QString& secondo, bool ricercaDopoSalva)
{
    // With several flags the handlers run in this order on the same `primo` and `secondo`, so a
    // command filled in by one is seen by the next.
    if (motori.scheda)
        navigazioneScheda(KeyCode, Shift, form, primo, secondo, ricercaDopoSalva);
    if (motori.elenco || motori.pannelloElenco)
        navigazioneElenco(KeyCode, Shift, form, primo, secondo);
    if (motori.righe)
        navigazioneRighe(KeyCode, Shift, form, primo, secondo);
    return 0;
}

// ---- focus colours

void ColoreFuoco(forms::Control& campo, bool forza)
{
    const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    const long fuoco = forms::NormalizzaColore(imp.glColBackGotFocus);
    const long normale = forms::NormalizzaColore(imp.glColBackLostFocus);
    // When the colours differ, any `txt` field still showing the focus colour is reset first, so
    // only one field looks focused; fields in the error colour do not match and keep it.
    if (fuoco != normale) {
        if (forms::Form* attiva = forms::Screen::ActiveForm())
            for (forms::Control* c : attiva->Controls())
                if (uguali(c->Name(), QStringLiteral("txt")) && forms::NormalizzaColore(c->BackColor()) == fuoco)
                    c->setBackColor(normale);
    }
    // A field in error keeps its colour while it is being corrected, unless `forza` is set.
    if (forza || forms::NormalizzaColore(campo.BackColor()) != forms::NormalizzaColore(imp.ColoreErrore))
        campo.setBackColor(fuoco);
}

void ColorePerdiFuoco(forms::Control& campo, bool forza)
{
    const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    // The error colour outlives the loss of focus too, until a check accepts the value and
    // repaints the field.
    if (forza || forms::NormalizzaColore(campo.BackColor()) != forms::NormalizzaColore(imp.ColoreErrore))
        campo.setBackColor(forms::NormalizzaColore(imp.glColBackLostFocus));
}

// ---- codes

QString NormalizzaCodice(const QString& testo)
{
    // Only numeric codes are filled with zeros; any other is trimmed and put in capitals: " ab1 "
    // gives "AB1".
    if (vb::Variant(testo).IsNumeric())
        return ug().Riempi(testo.trimmed(), 2, QStringLiteral("0"), QStringLiteral("D"));
    return testo.trimmed().toUpper();
}

QString NormalizzaCodice2(const QString& testo) { return NormalizzaCodice(testo); }

// Forgets the search texts and the comparison mode as well as the last key.
void AzzeraStatoTasti() { stato() = StatoTasti(); }

} // namespace GestioneForm
