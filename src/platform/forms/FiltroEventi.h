#pragma once

#include <QObject>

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
    bool clickDopoDoppio_ = false;
};

} // namespace forms
