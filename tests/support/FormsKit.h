#pragma once

#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"

#include <QImage>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace forms {
class DataGrid;
class TabStrip;
class Toolbar;
} // namespace forms

// Helpers to drive forms offscreen as a user would: show them, give the focus, type, press
// keys, click, and answer the modal windows (modal forms, MsgBox, InputBox, common dialogs)
// that the code under test opens.
namespace testkit {

// Shows the form modelessly and lets its activation and first focus run.
void mostra(forms::Form& form);

// The first visible form of kind F, nullptr when none shows.
template <class F>
F* formVisibile()
{
    for (forms::Form* f : forms::Forms())
        if (auto* x = dynamic_cast<F*>(f); x && x->Visible())
            return x;
    return nullptr;
}

// Gives the control the focus (its form active), letting the focus events run.
void fuoco(forms::Control& c);

// The widget that has the keyboard focus, nullptr when none. On a real display it first waits
// (up to 10 s) for a window to be active with a focus in it: activation is a round trip through
// the X server there.
QWidget* widgetConFuoco();
// The control that has the keyboard focus (as widgetConFuoco), nullptr when none.
forms::Control* controlloConFuoco();

// Types a text into the control, giving it the focus first; each character is a key press (one
// outside the basic plane too, as an input method gives it).
void digita(forms::Control& c, const QString& testo);
// Types a text where the form's focus is (a grid cell's editor); each character is a key press.
void digita(forms::Form& form, const QString& testo);

// Presses and releases a key (VB key code, Shift 1 / Ctrl 2 / Alt 4) where the form's focus is,
// or on the control after giving it the focus.
void premi(forms::Form& form, int keyCode, int shift = 0);
void premi(forms::Control& c, int keyCode, int shift = 0);
// Presses the display's own redo key on the control: Ctrl+Y where Qt keeps Windows' keys
// (offscreen), Ctrl+Shift+Z on X11. The boxes take Ctrl+Y everywhere.
void premiRifai(forms::Control& c);

// Mouse clicks on the middle of the control (button 1 left, 2 right). As on screen, only a
// control that shows and is on takes a click: one that is hidden, off or on a window not shown
// fails the test.
void clic(forms::Control& c, int pulsante = forms::vbLeftButton, int shift = 0);
void doppioClic(forms::Control& c);
// Clicks the grid's cell (row and column from 0), scrolled into view first. A cell that is
// hidden fails the test.
void clicCella(forms::DataGrid& griglia, int riga, int colonna);
// Double-clicks the word `parola` (its first occurrence) in a multi-line box, the box given the
// focus and the word scrolled into view first: a user selects a word so. A word the box does not
// hold fails the test.
void doppioClic(forms::Control& casella, const QString& parola);
// Double-clicks the grid's cell (row and column from 0), scrolled into view first: a user opens
// the cell's editor so. A cell that is hidden fails the test.
void doppioClic(forms::DataGrid& griglia, int riga, int colonna);
// Clicks the toolbar's button `chiave`; a hidden or disabled one fails the test.
void clic(forms::Toolbar& barra, const QString& chiave);
// Clicks the tab `indice` (1 the first) of the strip; a strip hidden or off fails the test.
void clic(forms::TabStrip& schede, int indice);
// Clicks the record selector of the grid's row `riga` (0 the first): alone it selects that row,
// with Ctrl (2) it adds or removes the row, with Shift (1) it extends from the last row clicked.
void selezionaRiga(forms::DataGrid& griglia, int riga, int shift = 0);
// Turns the mouse wheel over the grid's rows, `scatti` notches towards the end (negative: the
// top); the current row stays where it is.
void rotella(forms::DataGrid& griglia, int scatti);

// The window's close box (or Alt+F4) as the window system reports it: a spontaneous Close to
// the form's window, which Qt hands on to the form.
void boxDiChiusura(forms::Form& form);

// An answer for RisposteModali::form that clicks element `indice` of the button array `nome`
// (or the single button `nome` with -1).
std::function<void(forms::Form&)> premiPulsante(const QString& nome, int indice = -1);

// Clicks "Interrompi" of the wait for a database server, as the user does.
void interrompiAttesa(QWidget& finestraAttesa);
// The wait for a database server showing now, nullptr when none.
QWidget* attesaServerVisibile();
// The text that wait shows the user.
QString testoAttesa(QWidget& finestraAttesa);

// Counts the paints a widget receives, from construction on.
class Dipinture : public QObject {
public:
    explicit Dipinture(QWidget& w);
    int quante() const { return quante_; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    int quante_ = 0;
};

// The form as it is drawn, with a plain title bar carrying its caption.
QImage immagine(forms::Form& form);
// Saves immagine() as PNG into the screenshot folder (PLIMOR_SCREENSHOT_DIR, else
// "screenshots" under the working folder); answers the file's path, "" on failure.
QString fotografa(forms::Form& form, const QString& nomeFile);

// On a real display (xcb): true when the screen's own pixels where the form's window stands
// (the root window, what the user sees) match what the window draws, waiting up to `ms` for
// the window to be painted. `motivo` says what the screen shows otherwise.
bool dipintaSulloSchermo(forms::Form& form, QString* motivo = nullptr, int ms = 20000);
// The same for any top-level window (a message box), named `nome` in `motivo`.
bool dipintaSulloSchermo(QWidget& finestra, const QString& nome, QString* motivo = nullptr, int ms = 20000);
// True when the tests run on a real X display rather than offscreen.
bool displayReale();
// True while a window is being painted (a painter open on its backing store): a message opened
// from there paints over a window whose paint has not ended.
bool pitturaInCorso();

// Answers the modal windows that open while it lives, in order. Every modal window must find
// an answer of its kind queued: one that does not (or an answer left unused when it ends) is
// reported as a test failure, and the window is closed so the test never hangs.
// Switched on by the tests' main: once the running test has failed (a refused write, any failed
// check), a window waiting for its user that no RisposteModali is there to answer is closed at
// once, with a failure naming it. The test then goes to its end and fails instead of waiting
// for an answer that never comes (the program's error box after a refused write).
void NessunaAttesaDopoUnFallimento();

class RisposteModali {
public:
    RisposteModali();
    ~RisposteModali();
    RisposteModali(const RisposteModali&) = delete;
    RisposteModali& operator=(const RisposteModali&) = delete;

    // The next modal form: `azione` runs while the form shows and must end it (click a button,
    // Hide, Unload).
    void form(std::function<void(forms::Form&)> azione);
    // The next MsgBox is answered with this VB answer (vbOK, vbYes ...); `mentre`, when given,
    // runs first while the box shows (what the user's other windows do meanwhile).
    void msgBox(int risposta, std::function<void()> mentre = {});
    // The next InputBox gets this text and OK; or Cancel.
    void inputBox(const QString& testo);
    void annullaInputBox();
    // The next file dialog chooses these files (full paths); or it is cancelled.
    void file(const QStringList& percorsi);
    void annullaDialogo();
    // The next wait for a database server (forms::FinestraAttesaServer): `azione` runs while it
    // shows. That window is no question and goes by itself, so one shown while no such answer is
    // next in the queue is left alone.
    void attesaServer(std::function<void(QWidget&)> azione);

    // How many queued answers are still unused.
    int inAttesa() const { return int(coda_.size()); }
    // The texts and titles of the MsgBox and InputBox shown so far, the captions of the modal
    // forms and the titles of the file dialogs.
    const QStringList& testi() const { return testi_; }
    const QStringList& titoli() const { return titoli_; }
    // The button texts and the filters of the last file dialog shown.
    const QStringList& pulsantiFile() const { return pulsantiFile_; }
    const QStringList& filtriFile() const { return filtriFile_; }
    // The folder the last file dialog opened in.
    const QString& cartellaFile() const { return cartellaFile_; }

private:
    enum class Tipo { Form, MsgBox, InputBox, File, Annulla, AttesaServer };
    struct Risposta {
        Tipo tipo = Tipo::Form;
        std::function<void(forms::Form&)> azione;
        std::function<void(QWidget&)> attesa;
        std::function<void()> mentre;
        int valore = 0;
        QString testo;
        QStringList percorsi;
        bool annulla = false;
    };
    void aperta(QWidget* finestra);

    std::deque<Risposta> coda_;
    QStringList testi_;
    QStringList titoli_;
    QStringList pulsantiFile_;
    QStringList filtriFile_;
    QString cartellaFile_;
    QMetaObject::Connection collegamento_;
};

} // namespace testkit
