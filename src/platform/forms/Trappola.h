#pragma once

#include <exception>
#include <functional>

namespace forms {

// What the program does with an error that reached the edge of an event handler: the program
// sets it once at start (its standard error box). Without one, the runtime's own message box
// shows "Errore(<number>): <text>". Answers the handler set before.
using GestoreErrore = std::function<void(const std::exception& e)>;
GestoreErrore ImpostaGestoreErrore(GestoreErrore gestore);

// Shows the error through the program's handler; never throws (an error of the handler itself
// falls back to the runtime's box).
void MostraErrore(const std::exception& e) noexcept;
// The same for an exception that is not a std::exception (run-time error 51).
void MostraErroreSconosciuto() noexcept;

namespace interno {
// Marks a handler running on the stack. Forms unloaded meanwhile are hidden at once and
// destroyed only once the last handler has returned (Form::Unload), so that code resuming
// after a wait (a Hub call, a lock wait, DoEvents) never runs in a deleted form.
class GestoreInCorso {
public:
    GestoreInCorso();
    ~GestoreInCorso();
    GestoreInCorso(const GestoreInCorso&) = delete;
    GestoreInCorso& operator=(const GestoreInCorso&) = delete;
    // How many handlers are on the stack now.
    static int Quanti();
    // True the first time `numero` is asked about until the outermost handler returns.
    static bool PrimaVolta(long numero);
};
} // namespace interno

// The one trap under which the runtime delivers every event to a form's handler: runs `f` and
// shows whatever it raised, so that no error unwinds into the event loop and the form stays
// usable. True when `f` ended without error.
template <class F>
bool Intercetta(F&& f)
{
    interno::GestoreInCorso inCorso;
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        MostraErrore(e);
    } catch (...) {
        MostraErroreSconosciuto();
    }
    return false;
}

} // namespace forms
