#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace forms {

class Control;
class Form;

// Turns the Qt key and mouse events of one form's widgets into the VB events: KeyDown,
// KeyPress and KeyUp with key preview, Enter and Esc on the default and cancel buttons,
// MouseDown/MouseUp/MouseMove, Click and DblClick. The one place where this translation lives.
class FiltroEventi : public QObject {
    Q_OBJECT

public:
    explicit FiltroEventi(Form& form);

    void installa(QWidget* w);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool tastoGiu(QWidget* w, QKeyEvent* e);
    bool tastoSu(QWidget* w, QKeyEvent* e);
    bool mouse(QWidget* w, QMouseEvent* e);

    Form& form_;
    bool reinvio_ = false;
    // The key press (and release) handled last and where: Qt offers a key that a child left
    // unaccepted to each container in turn, and a handler that opened a dialog may have moved
    // the focus meanwhile, so the focus alone cannot tell a container it was handled already.
    struct TastoGestito {
        const QEvent* evento = nullptr;
        QPointer<QWidget> dove;
        bool giaGestito(const QEvent* e, const QWidget* w) const;
    };
    TastoGestito premuto_, rilasciato_;
    bool clickDopoDoppio_ = false;
};

} // namespace forms
