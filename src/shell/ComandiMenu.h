#pragma once

#include "platform/vb/Variant.h"

#include <QString>

// What the menu's commands do to the program's forms and state. The form dispatcher and the
// closing of the program implement it; tests pass a recorder.
class AzioniComandiMenu {
public:
    virtual ~AzioniComandiMenu() = default;

    // "fine": the closing flag (gbInChiusura), the close itself (its result is not looked
    // at) and the reason a close was refused (gsMotivoNoChiusura).
    virtual void ImpostaInChiusura(bool inChiusura) = 0;
    virtual vb::Variant ChiudiProgrammaHook() = 0;
    virtual QString MotivoNoChiusura() const = 0;
    // The program's loaded forms, the hidden main form included.
    virtual int NumeroFormCaricate() const = 0;
    // "preppassaa": PassaA of the loaded form at `indice` (from 0); raises when the form has
    // none or the call fails.
    virtual void PassaA(int indice) = 0;

    // "ritornoa": whether a form of that name is loaded; the help form's refresh
    // (ButtonComando "Aggiorna") when it is visible; the focus back to the active form.
    virtual bool FormCaricata(const QString& nome) const = 0;
    virtual bool FormAiutoVisibile() const = 0;
    virtual void AggiornaFormAiuto() = 0;
    virtual void FuocoAllaFormAttiva() = 0;

    // The form dispatcher's ApriForm (launch flag -1 launch, 0 switch).
    virtual void ApriForm(const QString& nomeForm, int lancio, const QString& chiave, const QString& chiaveLancia,
                          const QString& keySecLancia, const QString& paramLancia) = 0;

    // "keyprgprim", "keyprgsec": the keys last given by the help object.
    virtual QString LanciaKeyPrim() const = 0;
    virtual QString LanciaKeySec() const = 0;

    // The answers of background Hub jobs: the question dialog with the single button "&Ok"
    // (width 80, no sound, sides 600, default button 1); dropped while the dialog is open.
    virtual void MostraMessaggio(const QString& testo) = 0;
};

// The menu's commands.
namespace ComandiMenu {

// The implementation of the actions; the program sets it at start-up, before any command
// can arrive. Without it a command raises 91.
void ImpostaAzioni(AzioniComandiMenu* azioni);
AzioniComandiMenu* Azioni();

// Runs one command of the menu and leaves the answer in `pvRisposta` (the empty text for
// every command but "fine", "esiste", "keyprgprim", "keyprgsec" and "paramprgclie").
// Commands compare without regard to case and are not trimmed; an unknown one answers "".
// Errors are not trapped (the menu's call ends with them), except where a command ignores
// them ("ritornoa" refreshing the help form, "preppassaa").
void EseguiComandoMenu(const QString& psTesto, const QString& psChiave, const QString& psComando,
                       vb::Variant& pvParametro, vb::Variant& pvRisposta);

} // namespace ComandiMenu
