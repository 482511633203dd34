/*
 * Helpers that forms share around their fields: they check times and dates, move the focus, mark
 * errors, find loaded forms and compare amounts. A check asks UtilGenerali for a result, colours
 * or focuses the field accordingly, and hands the result back for OraPresa or DataPresa to judge.
 * Many steps absorb the runtime error of a control that lacks a property or refuses the focus, so
 * different kinds of control can be passed in. The saved mouse pointer is the only changing state
 * kept here between calls.
 */
#include "common/FunVarie.h"

#include "common/MembriForm.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"

#include <QRegularExpression>

#include <cstdlib>

namespace FunVarie {

QString NomeDaEtichetta(const QString& caption)
{
    // Takes off one final colon with the spaces before it: "Importo :" gives "Importo", while a
    // colon inside the caption stays.
    static const QRegularExpression duePunti(QStringLiteral("\\s*:$"));
    return caption.trimmed().remove(duePunti);
}

namespace {

constexpr long NESSUNA_DATA = -657434;  // serial of 01/01/100, the no-date value

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

// The pointer that Clessidra(false) puts back; the default one until an hourglass has been shown.
int puntatoreSalvato = forms::vbDefault;

template <class F>
void ignoraErrori(F&& azione)
{
    // The action stops at its first ErroreVb, so steps that must run independently of each other
    // need separate calls.
    try {
        azione();
    } catch (const vb::ErroreVb&) {
        // 438 (no such property), 5 (cannot take the focus now): the step is passed over.
    }
}

// Marks a field in error: the error colour for modes 1 and 3, the focus above 1.
void marca(forms::Control& campo, int modo)
{
    if (modo == MARCA_COLORE || modo == MARCA_COLORE_FUOCO)
        campo.setBackColor(ImpostazioniAvvio::Programma().ColoreErrore);
    if (modo > MARCA_COLORE)
        campo.SetFocus();
}

// A candidate of FuocoSuccessivo that takes the focus.
bool prendeFuoco(forms::Control& c)
{
    try {
        if (!c.TabStop() || c.TypeName() == QLatin1String("PictureBox"))
            return false;
        c.SetFocus();
        return true;
    } catch (const vb::ErroreVb&) {
        // 438: no tab stop (a label); 5: hidden or disabled.
        return false;
    }
}

// The first control with that tab index, nullptr when none.
forms::Control* conTabIndex(const forms::Form& form, int indice)
{
    for (forms::Control* c : form.Controls()) {
        try {
            if (c->TabIndex() == indice)
                return c;
        } catch (const vb::ErroreVb&) {
            // 438: a kind without a tab index.
        }
    }
    return nullptr;
}

void avviso(const QString& testo, vb::Variant* messaggio, bool mostra)
{
    if (mostra)
        forms::MsgBox(testo, forms::vbOKOnly);
    // The caller gets the text even when no box is shown; a null pointer means it does not want
    // it.
    if (messaggio)
        *messaggio = testo;
}

} // namespace

void SelezionaTesto()
{
    ignoraErrori([] {
        forms::Control* c = forms::Screen::ActiveControl();
        if (!c)
            return;
        c->setSelStart(0);
        c->setSelLength(int(c->ProprietaPredefinita().toString().size()));
    });
}

bool FuocoSuccessivo(int passo, std::optional<int> shift)
{
    if (shift) {
        passo = std::abs(passo);
        // Only Shift alone turns back: Ctrl+Shift, for example, still goes forward.
        if (*shift == forms::vbShiftMask)
            passo = -passo;
    }
    forms::Form* form = forms::Screen::ActiveForm();
    forms::Control* attivo = forms::Screen::ActiveControl();
    if (!form || !attivo)
        vb::SollevaErrore(91, QStringLiteral("FuocoSuccessivo"));
    const int inizio = attivo->TabIndex();

    // The highest tab index among the tab stops is where the round wraps; controls with a higher
    // index, such as labels placed last, stay outside it.
    int massimo = -1;
    for (forms::Control* c : form->Controls()) {
        try {
            if (c->TabStop())
                massimo = std::max(massimo, c->TabIndex());
        } catch (const vb::ErroreVb&) {
            // 438: a kind without a tab index or tab stop is not a field.
        }
    }
    if (massimo < 0)
        return false;

    // With a highest index of 9, one step on from 9 gives 10, which wraps to 0; one step back from
    // 0 gives -1, which wraps to 9.
    int bersaglio = inizio + passo;
    if (bersaglio > massimo)
        bersaglio = bersaglio - massimo - 1;
    if (bersaglio < 0)
        bersaglio = massimo + bersaglio + 1;

    // One round of the tab order at most: a form where no field can take the focus ends too.
    for (int prove = 0; prove <= massimo + 1; ++prove) {
        forms::Control* candidato = conTabIndex(*form, bersaglio);
        // The walk relies on tab indexes without gaps: an index that no control holds ends the
        // move.
        if (!candidato)
            return false;
        if (prendeFuoco(*candidato))
            return true;
        if (passo > 0)
            bersaglio = bersaglio >= massimo ? 0 : bersaglio + 1;
        else
            bersaglio = bersaglio <= 0 ? massimo : bersaglio - 1;
        // Back at the starting control, which still has the focus: no other field could take it.
        if (bersaglio == inizio)
            return false;
    }
    return false;
}

vb::Variant ControllaOra(forms::Control& campo, const QString& formato, int opzioneA, int modo, int opzioneB,
                         int opzioneC, std::optional<long> colore, vb::Variant* messaggio, int mostra, int opzioneD)
{
    const long fondo = colore.value_or(ImpostazioniAvvio::Programma().ColoreSfondo);
    const vb::Variant r = ug().VerificaOra(campo, formato, opzioneA, opzioneB, opzioneC, opzioneD);
    // VerificaOra answers either a text, which is the time itself, or a number, which is a code; a
    // text is not read as a code even when it looks numeric.
    const bool numero = r.tipo() != vb::TipoVar::String && r.IsNumeric();
    const double n = numero ? r.toDouble() : 0;
    if (!OraPresa(r)) {
        avviso(n == -3 ? QStringLiteral("Ora Obbligatoria") : QStringLiteral("Ora non valida"), messaggio, mostra != 0);
        marca(campo, modo);
    } else if (numero && n == -1) {
        // The typed text is left alone here; only an earlier error colour is cleared.
        campo.setBackColor(fondo);
    } else {
        campo.setProprietaPredefinita(r.toString());
        campo.setBackColor(fondo);
    }
    return r;
}

bool OraPresa(const vb::Variant& esito)
{
    if (esito.tipo() == vb::TipoVar::String || !esito.IsNumeric())
        return true;
    const double n = esito.toDouble();
    return n != -3 && n != -2;
}

long ControllaData(forms::Control& campo, int opzione, int modo, std::optional<long> colore, vb::Variant* messaggio,
                   bool mostra)
{
    const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    const long fondo = colore.value_or(imp.ColoreSfondo);
    // Starts as the refused value, so that an error raised inside VerificaData counts as an
    // invalid date.
    long r = NESSUNA_DATA;
    ignoraErrori([&] { r = ug().VerificaData(campo, opzione, mostra, messaggio); });
    if (!DataPresa(r)) {
        // Marking has its own guard: a field that cannot take the focus must not keep the result
        // from the caller.
        ignoraErrori([&] { marca(campo, modo); });
        return r;
    }
    // With an empty field or no minimum set there is nothing to compare, so VerificaData's answer
    // stands and the field gets the valid colour.
    if (ug().EVuoto(campo.ProprietaPredefinita().toString(), 8, 1, false) || ug().EVuoto(imp.gsDataMinima, 8, 1, false)) {
        ignoraErrori([&] { campo.setBackColor(fondo); });
        return r;
    }
    // Stays false when either text cannot be turned into a date; VerificaData's answer then
    // stands.
    bool primaDelMinimo = false;
    ignoraErrori([&] {
        const vb::Date data = ug().ValoreData(campo.ProprietaPredefinita().toString(), true);
        const vb::Date minimo = ug().ValoreData(imp.gsDataMinima, true);
        primaDelMinimo = data.serial() < minimo.serial();
    });
    if (!primaDelMinimo) {
        ignoraErrori([&] { campo.setBackColor(fondo); });
        return r;
    }
    ignoraErrori([&] { avviso(QStringLiteral("Data troppo piccola"), messaggio, mostra); });
    ignoraErrori([&] { marca(campo, modo); });
    // Replaces the serial that VerificaData accepted, so that DataPresa refuses the field.
    return NESSUNA_DATA;
}

bool DataPresa(long esito)
{
    // -2 is the other answer that means refused; any other number, including one for an empty
    // field, is taken.
    return esito != NESSUNA_DATA && esito != -2;
}

bool FormCaricata(const QString& nome)
{
    const QString cercato = nome.toUpper();
    for (const forms::Form* f : forms::Forms())
        if (f->Name().toUpper() == cercato)
            return true;
    return false;
}

int IndiceForm(const QString& nome, const std::optional<QString>& caption)
{
    const QList<forms::Form*> caricate = forms::Forms();
    const QString cercato = nome.toUpper();
    for (int i = 0; i < caricate.size(); ++i) {
        const forms::Form* f = caricate[i];
        if (f->Name().toUpper() != cercato)
            continue;
        if (caption && !f->Caption().contains(*caption, Qt::CaseInsensitive))
            continue;
        // The position belongs to the list as it is now; forms loaded or unloaded later can shift
        // it.
        return i;
    }
    return -1;
}

void Clessidra(bool accesa)
{
    if (accesa) {
        if (forms::Screen::MousePointer() == forms::vbHourglass)
            return;
        puntatoreSalvato = forms::Screen::MousePointer();
        forms::Screen::setMousePointer(forms::vbHourglass);
    } else {
        // Calls are not counted: after several True calls a single False already puts the pointer
        // back.
        forms::Screen::setMousePointer(puntatoreSalvato);
    }
}

void NascondiFormAiuto()
{
    const QList<forms::Form*> caricate = forms::Forms();
    for (qsizetype i = caricate.size() - 1; i >= 0; --i) {
        forms::Form* f = caricate[i];
        auto* membri = dynamic_cast<MembriForm*>(f);
        if (!membri)
            continue;
        ignoraErrori([&] {
            if (f->Visible() && membri->oiNoHelp > 0) {
                // Set before Hide, so that code run by the hiding already finds the new value.
                membri->oiNoHelp = 2;
                f->Hide();
            }
        });
    }
}

void AzzeraOpzioni(forms::Control& opzione)
{
    // True first, so that a selected option of the group is cleared along with this one.
    opzione.setProprietaPredefinita(true);
    opzione.setProprietaPredefinita(false);
}

vb::Variant VaiACampo(forms::Form& form, int indice, int codiceTasto, int secondoArray)
{
    const QString nome = secondoArray == 0 ? QStringLiteral("txt") : QStringLiteral("txtAppo");
    forms::Control* campo = form.Controllo(nome, indice);
    if (!campo)
        vb::SollevaErrore(438, form.Name() + QLatin1Char('.') + nome);
    campo->SetFocus();
    forms::DoEvents();
    // The events may have closed the form, and its controls must not be touched after that.
    if (!form.Caricata())
        return {};  // closed meanwhile
    // The field may be gone once the events have run.
    campo = form.Controllo(nome, indice);
    if (!campo || !campo->eventi().KeyUp)
        vb::SollevaErrore(438, form.Name() + QLatin1Char('.') + nome + QStringLiteral("_KeyUp"));
    int tasto = codiceTasto;
    campo->eventi().KeyUp(indice, tasto, 0);
    return {};
}

std::int16_t ConfrontaValori(const vb::Variant& primo, const vb::Variant& secondo, const vb::Variant& esponente)
{
    if (secondo.IsNull()) {
        if (primo.IsNull())
            return 1;
        return primo.toString().isEmpty() ? 0 : 1;
    }
    const int decimali = esponente.IsEmpty() || esponente.IsNull() ? 0 : esponente.toInt();
    // Both sides go through the same rounding, so amounts that differ only beyond the chosen
    // precision can compare equal.
    const vb::Variant a = ug().Arrotonda(primo, QStringLiteral("A"), 1, decimali);
    const vb::Variant b = ug().Arrotonda(secondo, QStringLiteral("A"), 1, decimali);
    if (a.IsNull())
        return 1;
    const int c = vb::Variant::compare(a, b);
    return std::int16_t(c < 0 ? -1 : c == 0 ? 0 : 1);
}

// Only the runtime's True counts: a flag of 1 gives 0.
std::int16_t VeroFalso(int flag) { return std::int16_t(flag == -1 ? -1 : 0); }

} // namespace FunVarie
