#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace forms {
class Form;
}
namespace vb {
class ErroreVb;
}

// The windows through which the shell speaks to the user while it starts, opens the
// databases, opens forms and closes: system message boxes, the INI choice, the program's
// question dialog and error boxes, and the connection window. Programma() is the run's
// instance (the real dialogs, installed by main()); tests install a recorder that answers.
class InterfacciaShell {
public:
    virtual ~InterfacciaShell() = default;

    static InterfacciaShell& Programma();
    // nullptr puts back the silent one (every box answers its first button).
    static void Imposta(std::unique_ptr<InterfacciaShell> interfaccia);

    // A system message box: `stile` as VB's (vbOKOnly, vbYesNoCancel ... + vbCritical,
    // vbQuestion ...); answers vbOK, vbCancel, vbYes, vbNo ... An empty title is the program's.
    virtual int MsgBox(const QString& testo, int stile = 0, const QString& titolo = {}) = 0;
    // The same box standing above `form`, which is brought forward first.
    virtual int MsgBoxSopra(forms::Form& form, const QString& testo, int stile = 0) = 0;
    // An input box; Cancel answers the empty text.
    virtual QString InputBox(const QString& prompt, const QString& titolo, const QString& predefinito) = 0;
    // The question dialog (frmMsgCom.msgCom) with its usual layout (80% of the screen, no
    // sound, 600 twips of sides, first button the default): the number of the button
    // pressed from 1, or 0 when the dialog was already open.
    virtual int MsgCom(const QString& testo, const QStringList& pulsanti) = 0;
    // The standard error box (frmMsgCom.MsgErrfrm) and the plain one (MsgErrore) of an error.
    virtual void MsgErrfrm(const vb::ErroreVb& errore) = 0;
    virtual void MsgErrore(const vb::ErroreVb& errore) = 0;

    // The connection window (frmConn): shown with a caption and repainted, or unloaded.
    virtual void MostraConnessione(const QString& caption) = 0;
    virtual void ScaricaConnessione() = 0;
    // The suite's version on the connection window (loading it first when asked): the title,
    // the two version captions and the logo shown, the database picture as asked.
    virtual void MostraVersione(bool carica, bool immagineAccesso, const QString& captionVersione,
                                const QString& captionData) = 0;

    // The silent interface: every box answers its first button, nothing is shown.
    static std::unique_ptr<InterfacciaShell> Silenziosa();
};
