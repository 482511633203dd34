#pragma once

#include "common/RisVid.h"

#include <QList>
#include <QString>

namespace forms {
class Control;
class Form;
}

// What every form of the program does alike: its load starts with PreparaForm and ends with
// CompletaForm; its key-down handler calls GestisciTasti and, when that did not take the key,
// TastiNavigazione with the same key; its key-press handler replaces KeyAscii by FiltraTasto's
// answer; its text fields call ColoreFuoco on getting the focus and ColorePerdiFuoco on
// losing it.
//
//     void frmEsempio::Form_Load()
//     {
//         GestioneForm::PreparaForm(*this, {.controlloSolaLettura = true, .adattaRisoluzione = true});
//         ...
//         GestioneForm::CompletaForm(*this, {.adattaRisoluzione = true});
//     }
//     void frmEsempio::Form_KeyDown(int& KeyCode, int Shift)
//     {
//         if (GestioneForm::GestisciTasti(KeyCode, Shift, *this) > 0)
//             return;
//         QString primo, secondo;
//         GestioneForm::TastiNavigazione(KeyCode, Shift, *this, {}, primo, secondo);
//         (the record card passes {.scheda = true} and may put a command of its own in `secondo`)
//     }
//     void frmEsempio::Form_KeyPress(int& KeyAscii) { KeyAscii = GestioneForm::FiltraTasto(KeyAscii); }
//
// The settings read (colours, company description, display mode, keypad comma) are the
// start-up's (ImpostazioniAvvio); the form's launch switches and read-write level are its
// launch contract (ContrattoLancio) or, for forms another form opens, ParametriForm; its
// engines and toolbar commands are reached through FormComandi. The key state (last key,
// Enter kept by a multi-line box, the find-and-replace texts) lasts for the whole run and is
// shared by every form.
namespace GestioneForm {

// The engines of a form, for the routines that hand them something.
struct Motori {
    bool scheda = false;          // the record card's page engine (ogTirsel)
    bool elenco = false;          // the list engine (ogParsel)
    bool righe = false;           // the line-grid engine (ogVorten)
    bool pannelloElenco = false;  // the list's selection panel and engine (ogLisPag, ogParsel)
};

struct OpzioniPreparazione {
    Motori motori{};
    bool controlloSolaLettura = false;      // oiAbilRW from the "/RO" switch of osParam
    bool senzaFinestraCaricamento = false;  // no "Caricamento maschera" window
    bool adattaRisoluzione = false;         // the screen factor handed to the engines
    // Names of controls that keep their colour, each followed by "," ("txt,lab,").
    QString controlliEsclusi{};
};

struct OpzioniCompletamento {
    Motori motori{};
    bool mantieniFinestraCaricamento = false;  // on where the window was not shown
    bool adattaRisoluzione = false;            // the form rescaled to the screen
    QList<RisVid::Eccezione> eccezioni{};      // handed to the rescaling
};

// Start of a form's load: the form colour (glColBackForm, when not 0) on the form and on the
// controls in the button-face colour but those excluded; the "Caricamento maschera" window,
// which stays until CompletaForm, or until the form unloads when it refuses to open;
// labels showing "&" as written; the caption "<caption> - <company>"; key preview; the
// read-only check; the screen factor in compute-only mode handed to the engines as "RisVid".
// The colours, the window and the factor ignore errors; the other steps raise to the form.
void PreparaForm(forms::Form& form, const OpzioniPreparazione& opzioni);

// End of a form's load: the display mode (gsTipoForm, when numeric) as window state; the
// form's oiAbilRW to the page and line-grid engines and the row counter "<row> / <rows>" into
// txtRiga; the loading window unloaded unless kept; the rescaling, after which the engines
// are told "RisVidFatta".
void CompletaForm(forms::Form& form, const OpzioniCompletamento& opzioni);

// KeyAscii of a key press to keep (0 drops it): the keypad's decimal key types "," when
// gsTastierinoVirgola is "S"; Esc is dropped, and Enter unless a multi-line box keeps it.
int FiltraTasto(int KeyAscii);

// The key-down handling of every form; 1 when it took the key (KeyCode then 0), else 0.
// F1 help; Ctrl and Ctrl+Shift keys offered to the menu's "TastiCtrl" service (answer 1: the
// menu used it; "N..."/"D...": the rest typed into the focused `txt` field); Ctrl+Alt find
// and replace in text boxes (F find, S replace, PageDown/PageUp next/previous, with Shift
// backwards or replacing; key code 92 sets the comparison: ignoring case, exact with Shift).
// A locked box takes no text from the menu and no replace: its replace keys only find;
// Enter and Shift+Enter to the next and previous field, but for a multi-line box whose text
// is not wholly selected (with `multiRiga`) and a data grid (without `griglia`).
int GestisciTasti(int& KeyCode, int Shift, forms::Form& form, bool griglia = false, bool multiRiga = true);

// The navigation keys as toolbar commands of the engines the flags name (the form keeps
// FormComandi; `elenco` or `pannelloElenco` name the list with ogLisPag): page engine Alt+PageUp/PageDown/Home/End ("Precedente", "Successivo",
// "Inizio", "Fine" when the button is enabled), other Alt keys through its TastoPremuto, F10
// search or save; list Up/Down ("Precedente", "Successiva") and Alt keys; line grid
// PageUp/PageDown/Up/Down ("PageUp", "PageDown", "Precedente", "Successiva") and Alt keys.
// `primo` and `secondo` come in empty, or with a command of the caller's that runs the same
// way, and come back with the commands found. Only F10 clears KeyCode. Always 0.
int TastiNavigazione(int& KeyCode, int Shift, forms::Form& form, const Motori& motori, QString& primo,
                     QString& secondo, bool ricercaDopoSalva = false);

// The focus colour (glColBackGotFocus) to the field, unless it is in the error colour and
// `forza` is off; first, every `txt` field of the active form left in the focus colour gets
// the normal one back.
void ColoreFuoco(forms::Control& campo, bool forza = false);
// The normal colour (glColBackLostFocus) to the field, unless it is in the error colour and
// `forza` is off.
void ColorePerdiFuoco(forms::Control& campo, bool forza = false);

// A short code as it is kept: a number right-aligned in two characters with leading zeros
// (" 7 " gives "07"), anything else trimmed and upper-case.
QString NormalizzaCodice(const QString& testo);
QString NormalizzaCodice2(const QString& testo);

// The key state as at the start of a run: no last key, no search (tests).
void AzzeraStatoTasti();

} // namespace GestioneForm
