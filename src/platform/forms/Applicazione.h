#pragma once

#include <QList>
#include <QPointer>
#include <QString>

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

// True when error `numero` is one the program tells once per user action and was already told
// in the current one (while the outermost event handler on the stack runs; outside any handler,
// never): a lost database connection, which makes every later statement of the action fail the
// same way.
bool GiaDettoNellAzione(long numero);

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
