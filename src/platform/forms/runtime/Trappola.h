#pragma once

#include <exception>
#include <functional>
#include <utility>

namespace forms {

class Form;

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
// A handler that starts while no other runs, or inside a wait of the one under way (a nested
// event loop: a modal form, DoEvents), begins a user action of its own (DiciUnaVoltaPerAzione).
class GestoreInCorso {
public:
    GestoreInCorso();
    ~GestoreInCorso();
    GestoreInCorso(const GestoreInCorso&) = delete;
    GestoreInCorso& operator=(const GestoreInCorso&) = delete;
    // How many handlers are on the stack now.
    static int Quanti();

private:
    bool apreAzione_;
};

// A trap caught an error at its handler's edge: told to the gates watching this depth of waits.
void ErroreIntercettato() noexcept;

// While it lives, whether a trap at the depth of waits it was made at caught an error: the traps
// of the handler it watches, not those of what a wait inside that handler runs (a message's own
// buttons, a timer's tick: actions of their own).
class ErroriOsservati {
public:
    ErroriOsservati();
    ~ErroriOsservati();
    ErroriOsservati(const ErroriOsservati&) = delete;
    ErroriOsservati& operator=(const ErroriOsservati&) = delete;
    bool Visti() const { return visti_; }

private:
    friend void ErroreIntercettato() noexcept;
    int attese_;
    bool visti_ = false;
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
        interno::ErroreIntercettato();
        MostraErrore(e);
    } catch (...) {
        interno::ErroreIntercettato();
        MostraErroreSconosciuto();
    }
    return false;
}

// The trap of a gate, a handler that decides with Cancel (a tab strip's BeforeClick): as
// Intercetta, and false also when the handler's own trap caught an error. Forms wrap their
// handlers' work in Intercetta, which shows the error and returns as if nothing happened; a
// handler that failed decided nothing, however it was written, and the gate keeps what it guards.
template <class F>
bool IntercettaDecisione(F&& f)
{
    interno::ErroriOsservati errori;
    const bool riuscito = Intercetta(std::forward<F>(f));
    return riuscito && !errori.Visti();
}

// Work posted to run once the current event has returned (a job started after the load, a form
// closed after its run, a message shown after the menu's answer): it enters the same trap as
// an event, so an error shows the box and a form unloaded while the work waits (a Hub call,
// DoEvents, a modal question) is released only once the work has returned. Bound to a form,
// it runs only if that form still exists and is loaded by then. `ritardoMs` 0 runs it at the
// event loop's next turn. Work that comes due while the program waits for the database server
// (ServerInAttesa: a box it shows, a statement it runs) runs once the wait is over, in the order
// it was posted. The one way posted work of the program enters the runtime.
void Posticipa(Form& form, std::function<void()> lavoro, int ritardoMs = 0);
// The same for work of no form (the program's own, as opening a help page).
void Posticipa(std::function<void()> lavoro, int ritardoMs = 0);

// The warning the runtime logs when it releases a form inside a wait while no handler is on
// the stack: code outside the trap (work posted with a raw timer) waits under the release and
// may resume in a deleted form. The test kit fails the running test on it.
inline constexpr char AvvisoRilascioFuoriDaiGestori[] = "Maschera rilasciata durante un'attesa senza gestori in corso";

} // namespace forms
