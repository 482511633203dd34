#pragma once

#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace forms {
class Form;
}

// The small helpers that every form uses around its fields: select the text of the field with
// the focus, move to the next or previous field, check a time or date field and mark it in
// error, find a loaded form, the hourglass, hide the forms that must not cover a lookup,
// clear a group of options, jump to a field and open its lookup, compare two amounts at a
// fixed precision, turn a flag into -1 or 0. They act on the active form of the forms runtime.
namespace FunVarie {

// A field's name as its label shows it: the caption without the closing colon.
QString NomeDaEtichetta(const QString& caption);

// Selects the whole text of the active control of the active form; a control without a text
// selection is passed over.
void SelezionaTesto();

// Gives the focus to the control `passo` places further in the tab order of the active form
// (negative: back), wrapping round; with `shift` given, `passo` goes back when it is 1 and
// forward otherwise. Controls that cannot take the focus (not tab stops, hidden, disabled,
// picture boxes) are passed over in the direction of travel. True when a control received the
// focus; False when none did after one round of the controls. Raises 91 when the form has no
// active control, 438 when that control has no tab index.
bool FuocoSuccessivo(int passo, std::optional<int> shift = std::nullopt);

// How a field in error is marked.
constexpr int MARCA_NIENTE = 0;       // only the message
constexpr int MARCA_COLORE = 1;       // back colour ColoreErrore
constexpr int MARCA_FUOCO = 2;        // focus to the field
constexpr int MARCA_COLORE_FUOCO = 3; // both (above 3: the focus)

// Checks a time field through UtilGenerali::VerificaOra (options passed on unchanged) and
// answers its result: -3 no time ("Ora Obbligatoria"), -2 not a time ("Ora non valida"), -1
// the text stays as typed, else the time, which is written into the field. A field in error
// is marked by `modo`; the message goes to `messaggio` and, when `mostra` is not 0, into a
// message box. A valid field gets `colore` (default ColoreSfondo).
vb::Variant ControllaOra(forms::Control& campo, const QString& formato, int opzioneA, int modo, int opzioneB,
                         int opzioneC, std::optional<long> colore, vb::Variant* messaggio, int mostra, int opzioneD);

// Whether ControllaOra's answer takes the field's value: a time, or the text kept as typed.
bool OraPresa(const vb::Variant& esito);

// Checks a date field through UtilGenerali::VerificaData (which reports an empty or invalid
// date itself through `mostra` and `messaggio`), then against the minimum date (gsDataMinima;
// empty: no minimum): an earlier date gives -657434 and "Data troppo piccola" (in a message box
// when `mostra`). A field in error is marked by `modo`, a valid one gets `colore` (default
// ColoreSfondo). Never raises.
long ControllaData(forms::Control& campo, int opzione, int modo, std::optional<long> colore = std::nullopt,
                   vb::Variant* messaggio = nullptr, bool mostra = false);
// Whether ControllaData's answer takes the field's value: an empty field, or a date not before
// the minimum.
bool DataPresa(long esito);

// Whether a form of that name (case ignored) is loaded.
bool FormCaricata(const QString& nome);
// Its position among the loaded forms, -1 when none; with `caption`, only a form whose caption
// contains it (case ignored).
int IndiceForm(const QString& nome, const std::optional<QString>& caption = std::nullopt);

// True shows the hourglass, keeping the pointer in force to be put back by False. A second
// True while the hourglass shows keeps the first pointer saved.
void Clessidra(bool accesa);

// Hides the visible forms that ask for it (MembriForm::oiNoHelp above 0, which becomes 2),
// before a lookup list opens.
void NascondiFormAiuto();

// Leaves an option button, or every option of an array, unselected.
void AzzeraOpzioni(forms::Control& opzione);
template <class T>
void AzzeraOpzioni(forms::ControlArray<T>& opzioni)
{
    for (T* o : opzioni.Elementi())
        static_cast<forms::Control*>(o)->setProprietaPredefinita(false);
}

// Gives the focus to the form's field `txt` (`txtAppo` when `secondoArray` is not 0) of that
// index, lets pending events run, then raises the field's KeyUp with `codiceTasto` and Shift 0,
// as if the key had been released there (the ".." buttons pass F2 to open the lookup).
// Raises 438 when the form has no such field or the field no KeyUp handler.
vb::Variant VaiACampo(forms::Form& form, int indice, int codiceTasto, int secondoArray);

// -1, 0 or 1 as `primo` is below, equal to or above `secondo`, both rounded to the decimals of
// `esponente` (-8: eight decimals). A Null `secondo` gives 0 against an empty text and 1
// otherwise; a Null `primo` gives 1.
std::int16_t ConfrontaValori(const vb::Variant& primo, const vb::Variant& secondo, const vb::Variant& esponente);

// -1 when the flag is -1, else 0.
std::int16_t VeroFalso(int flag);

} // namespace FunVarie
