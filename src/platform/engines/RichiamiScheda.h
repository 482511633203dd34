#pragma once

#include "platform/vb/Variant.h"

#include <cstdint>

namespace forms {
class TextBox;
}

namespace motori {

class MotoreScheda;

// What the record-card engine calls on its card. The hooks run before (Pri) and after (Dop)
// every operation whose code the card registered; a before-hook answering 1 stops the
// operations that may stop. pvArray is an empty array, except for code 1, whose element 0 is
// the new state.
class RichiamiScheda {
public:
    virtual ~RichiamiScheda() = default;
    virtual vb::Variant PersPagPri(std::int16_t piOper, vb::Variant& pvRit, vb::Variant& pvArray) = 0;
    virtual vb::Variant PersPagDop(std::int16_t piOper, vb::Variant& pvRit, vb::Variant& pvArray) = 0;
    // Before the transaction of operation `piOper` (a save, 4; a delete, 16) opens, and before its
    // before-hook: what the card asks the user, and the locks it takes for it, so that no question
    // shows while a level is open. False stops the operation, and no hook of it runs. The default
    // asks nothing.
    virtual bool PrimaDellaTransazione(std::int16_t piOper)
    {
        (void)piOper;
        return true;
    }
    // Once the transaction of an operation that PrimaDellaTransazione let go on has ended, on every
    // road (committed, rolled back, refused, raised): what the card took for it is let go outside the
    // level, so a COMMIT refused leaves nothing of it behind. Never raises. The default does nothing.
    virtual void DopoLaTransazione(std::int16_t piOper) { (void)piOper; }
    // A box whose value the card's own check refused, which the engine cannot see by the bound
    // values alone (a date or time part of a date-time the card splits: its stored value stays as
    // it was): a save with nothing else changed still goes on to the card's check, which tells
    // the refusal, instead of ending in silence. The default holds none.
    virtual bool CaselleRifiutate() { return false; }
    // "Chiudi" and "Menu". ChiudiFrm unloads the card, releasing the engine while its command
    // is still running: the engine touches nothing of its own afterwards.
    virtual void ChiudiFrm() = 0;
    virtual void MenuFrm() = 0;
    // After each change of state: (state is 0, True).
    virtual void AbilDisabVariaz(bool pbStatoEmpty, bool pbStatoNonStampato) = 0;
    // A save refused a value of this box (the engine's own check, or the database refusing its
    // column): the card brings it into view (its page) before the engine tells why and puts the
    // focus on it.
    virtual void MostraCasella(forms::TextBox&) {}
};

// The card's list form, as the card's engine reaches it.
class ElencoCollegato {
public:
    virtual ~ElencoCollegato() = default;
    // Once per load of the list, when the card's "Lista" first shows it.
    virtual void impOggBase(MotoreScheda& motore) = 0;
    virtual void ListaAvanti() = 0;
    virtual void ListaIndietro() = 0;
};

} // namespace motori
