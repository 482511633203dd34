#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace forms {

class Form;

// The modal windows open now, innermost last: forms shown with Show(vbModal), MsgBox,
// InputBox and the common dialogs. Shared code asks it whether a modal form is open (a close
// then answers "Maschera Modal"); observers learn when a modal window starts running, which is
// how the test kit answers questions.
class Modali : public QObject {
    Q_OBJECT

public:
    static Modali& istanza();

    // The modal windows open now, innermost last.
    QList<QWidget*> finestre() const;
    // True while a form of the program is shown modally.
    bool formModaleAperta() const;
    // The innermost form shown modally, or nullptr.
    Form* formModale() const;

    // For the runtime: a modal window starts and ends its nested loop.
    void entra(QWidget* finestra, Form* form);
    void esce(QWidget* finestra);
    // Runs a dialog of the runtime (MsgBox, InputBox, common dialogs) application-modal in a
    // nested loop, announced like any modal window; answers its exec() result.
    int esegui(QDialog& dialogo);

signals:
    // Emitted from inside the nested loop of a modal window once it runs (the window shows).
    void aperta(QWidget* finestra);
    // Emitted once a modal window has left the list (its loop ended, or it was unloaded).
    void chiusa(QWidget* finestra);

private:
    Modali() = default;

    struct Voce {
        QPointer<QWidget> finestra;
        QPointer<Form> form;
    };
    QList<Voce> voci_;
};

} // namespace forms
