#pragma once

#include "platform/forms/runtime/AdattaTesti.h"

#include <QEvent>
#include <QStyle>

namespace forms::interno {

// A button of kind `Base` (push button, check box, option button) whose caption goes on to
// further lines at its blanks when it does not fit on one and the `Contenuto` area of the box is
// high enough for them, as VB's buttons do. The caption as set stays what Caption answers.
template <class Base, QStyle::SubElement Contenuto>
class ConDidascaliaACapo : public Base {
public:
    void impostaDidascalia(const QString& testo)
    {
        didascalia_ = testo;
        aggiorna();
    }
    const QString& didascalia() const { return didascalia_; }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        Base::resizeEvent(e);
        aggiorna();
    }
    void changeEvent(QEvent* e) override
    {
        Base::changeEvent(e);
        if (e->type() == QEvent::FontChange)
            aggiorna();
    }

private:
    void aggiorna() { MostraDidascalia(*this, didascalia_, Contenuto); }

    QString didascalia_;
};

} // namespace forms::interno
