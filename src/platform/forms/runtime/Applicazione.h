#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

namespace vb {
class ErroreVb;
}

namespace forms {

class Control;
class Form;

// The loaded forms in load order (the main form first), as VB's Forms collection.
const QList<Form*>& Forms();

// Lets pending events run once (repaints, timers, clicks), as VB's DoEvents. A form unloaded
// meanwhile stays in memory, hidden and out of Forms(), until the handler that called DoEvents
// returns; the caller checks Caricata() before it writes into its form again, and guards
// against re-entry (a click arriving while the routine that called DoEvents still runs).
void DoEvents();

// Lets pending repaints, timers and the program's own posted events run once, but not the
// user's input (keys, clicks, the close box), which waits for the event loop: a long run shows
// its progress without the user acting under it.
void Ridisegna();

// How many event handlers are on the stack now (the caller's own included when it is one).
int GestoriInCorso();

// How deep in waits code runs now: the event loops the thread runs (the main one counts) and the
// turns of DoEvents and Ridisegna. What a wait runs (a handler from a modal question's loop, a
// timer's tick inside DoEvents) runs deeper than the code that waits, and what that code calls runs
// at its depth: a hold that belongs to one call stack and not to the handlers its waits run keeps
// the depth it was made at and holds there only (frmMsgCom::ErroriAlChiamante).
int ProfonditaAttese();

// Tells the user of `errore` through `di`, which answers whether the user was told (false: the
// message could not be shown). A lost database connection makes every later statement of the
// user's action fail the same way, so it is told once per action and database: once `di` has
// told it, the same error of the same database (of the same source, for an error that names no
// database) is not told again until the action ends, and `di` is not called. Any other error is
// always told. The action is the event handler that began it with what it calls; a handler that
// starts inside a wait of the action (a message, a Hub call, DoEvents: the user acting meanwhile)
// is an action of its own. Outside any handler every error is told. Answers whether `di` told
// it; what `di` raises reaches the caller, and the error counts as not told.
bool DiciUnaVoltaPerAzione(const vb::ErroreVb& errore, const std::function<bool()>& di);
// The same for what else is told once per action, named by `chiave` (a grid's refused cell:
// code that moves its recordset row by row meets the refusal at each move).
bool DiciUnaVoltaPerAzione(const QString& chiave, const std::function<bool()>& di);

// The program as VB's App object.
struct App {
    // The application's title (the default caption of message boxes); the application name
    // until set.
    static QString Title();
    static void setTitle(const QString& titolo);
    // The folder of the program's executable.
    static QString Path();
    static QString EXEName();
};

// The screen as VB's Screen object. Sizes in twips.
struct Screen {
    // The form of the program that is active (or was active last), nullptr when none.
    static Form* ActiveForm();
    // The active control of the active form, nullptr when none.
    static Control* ActiveControl();
    // 0 default, 11 hourglass, 13 arrow and hourglass, 1 arrow.
    static int MousePointer();
    static void setMousePointer(int puntatore);
    static int Width();
    static int Height();
    static int TwipsPerPixelX();
    static int TwipsPerPixelY();
};

namespace interno {
// For the runtime's own classes.
QList<Form*>& formCaricate();
Form* formAttiva();
void impostaFormAttiva(Form* f);
// The forms in the order they were last activated (the active one last).
QList<QPointer<Form>>& storiaAttivazioni();
void formDistrutta(Form* f);
// Deletes an unloaded form once no handler is on the stack (at once when none is). Reached
// inside a wait with no handler on the stack, it logs AvvisoRilascioFuoriDaiGestori (Trappola.h).
void rilascia(Form* f);
// Calls off the release of a form loaded again.
void trattieni(Form* f);
// A turn of the event loop run by code that waits on it (DoEvents, Ridisegna): counted with the
// nested loops to tell whether code waits under what runs now. The test kit's own turns, which
// stand for the program's main loop, take one too.
class GiroDiEventi {
public:
    GiroDiEventi();
    ~GiroDiEventi();
    GiroDiEventi(const GiroDiEventi&) = delete;
    GiroDiEventi& operator=(const GiroDiEventi&) = delete;
};
void collegaFuoco();
} // namespace interno

} // namespace forms
