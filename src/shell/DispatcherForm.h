#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace forms {
class Form;
}
namespace vb {
class ErroreVb;
}

// The form dispatcher: opens one of the program's forms by name, or brings an open one
// forward, and hands it the launch data; the hand-back when such a form closes (to the
// program that launched it, or to the menu); the return to the menu; the report of a load
// failure to the menu.
namespace DispatcherForm {

// A new form of the program (not loaded yet) that keeps the launch contract (ContrattoLancio).
using FabbricaForm = std::function<forms::Form*()>;
struct VoceForm {
    QString nome;
    FabbricaForm crea;
};
// The forms the dispatcher knows, in the order in which names are compared; the program
// sets them at start-up.
void ImpostaForm(QList<VoceForm> voci);
const QList<VoceForm>& FormConosciute();

// Opens or brings forward the form of that name (trimmed, case ignored). `lancio` -1 when a
// form is launched (it takes the display type of the launch), 0 when the menu switches to
// it. An unknown name shows "La form richiesta e' inesistente" and closes the program unless
// another form is open.
void ApriForm(const QString& nomeForm, std::int16_t lancio, const QString& chiave, const QString& chiaveLancia,
              const QString& keySecLancia, const QString& paramLancia);
// The program's instance of a known form: the loaded one, else a new one from its factory (not
// loaded yet); nullptr for a name the dispatcher does not know.
QPointer<forms::Form> IstanzaForm(const QString& nomeForm);
// Brings `form` forward when it is loaded, else loads and shows it with the launch data;
// false when it refused to open, could not be shown or an error stopped it. `form` may be
// replaced (or cleared, when the form unloaded itself).
bool AttivaForm(QPointer<forms::Form>& form, const QString& nomeForm, std::int16_t lancio, const QString& chiave,
                const QString& chiaveLancia, const QString& keySecLancia, const QString& paramLancia);

// Reports an error to the menu (its "MsgBox" service): prefix + "Errore(" + number + "): "
// + text + suffix. A missing text is the error's source, or its description when it has
// none; a missing number is the error's.
void SegnalaErrore(const std::optional<QString>& testo, const std::optional<QString>& numero, const QString& prefisso,
                   const QString& suffisso, const vb::ErroreVb* errore = nullptr);
// Shows a message (`pulsanti` a message-box style, OK alone when missing) and, with
// `chiudi` -1, asks the program to close.
void MessaggioEChiudi(const QString& testo, std::optional<int> pulsanti, std::int16_t chiudi);
// The unload duty of every dispatcher form: hands control back (when `restituisci` is not 0
// and the program is not closing), asks for the close, frees the window key.
void ChiusuraForm(forms::Form& form, std::int16_t restituisci);
void RitornaAlLanciatoreForm(const QString& chiaveLancia, const QString& keySecLancia, const QString& paramLancia);
// Brings the menu forward; "Il menu non è più disponibile" when it is gone.
void TornaAlMenu();
void AttivaMenu();

// Position of the loaded form of that name (case ignored) among the loaded forms, -1 when
// none; the main form is at 0.
int IndiceForm(const QString& nome);
// Shows the form not modal in a window state (-1 keeps its own): 0, or -(100 + error number).
int MostraForm(forms::Form& form, int statoFinestra);

} // namespace DispatcherForm
