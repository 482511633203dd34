#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace forms {

class Form;

// What a modal window is to its user: a question that waits for an answer (forms, MsgBox,
// InputBox, the common dialogs), or the wait for the database server, which asks nothing.
enum class GenereModale { Domanda, AttesaServer };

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
    // How many of the modal windows open now are of that kind.
    int quante(GenereModale genere) const;
    // True when `finestra` is open now as a question (a window that waits for its user).
    bool domanda(const QWidget* finestra) const;
    // How many questions have started since the run began: two readings tell a caller whether
    // its user was asked something in between.
    quint64 domandeIniziate() const { return domandeIniziate_; }

    // For the runtime: a modal window starts and ends its nested loop.
    void entra(QWidget* finestra, Form* form, GenereModale genere = GenereModale::Domanda);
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
        GenereModale genere;
    };
    QList<Voce> voci_;
    quint64 domandeIniziate_ = 0;
};

} // namespace forms
