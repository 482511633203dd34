/*
 * Maps VB's three check values onto Qt's check states and raises Click from Qt's stateChanged
 * signal. User clicks pass through CasellaVb, which can refuse them; values set by code go
 * straight to setCheckState. Both end in the same signal, which silenzio_ mutes while a control is
 * copied.
 */
#include "platform/forms/controls/CheckBox.h"

#include "platform/forms/runtime/DidascaliaACapo.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QCheckBox>

namespace forms {

namespace {

// A check box as VB's: a click moves between unchecked and checked only (grayed is for code),
// the whole control answers the mouse, and the caption wraps in a tall box. Locked, a click or
// Space changes nothing.
class CasellaVb : public interno::ConDidascaliaACapo<QCheckBox, QStyle::SE_CheckBoxContents> {
public:
    bool bloccata = false;

protected:
    bool hitButton(const QPoint& p) const override { return rect().contains(p); }

    void nextCheckState() override
    {
        // A grayed box is not Unchecked, so a click on it clears it. The lock is tested only here,
        // which leaves setValue free to change a locked box.
        if (!bloccata)
            setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    }
};

} // namespace

CheckBox::CheckBox(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), casella_(new CasellaVb)
{
    casella_->setFocusPolicy(Qt::StrongFocus);
    impostaWidget(casella_);
    // Qt emits this only when the state really changes, so setting the present value raises no
    // Click.
    connect(casella_, &QCheckBox::stateChanged, this, [this] {
        if (!silenzio_)
            Intercetta([&] { scatena(eventi().Click); });
    });
}

int CheckBox::Value() const
{
    switch (casella_->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void CheckBox::setValue(int v)
{
    if (v < 0 || v > 2)
        vb::SollevaErrore(380, Name());
    casella_->setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

QString CheckBox::Caption() const { return static_cast<CasellaVb*>(casella_)->didascalia(); }
void CheckBox::setCaption(const QString& c) { static_cast<CasellaVb*>(casella_)->impostaDidascalia(c); }

void CheckBox::setAlignment(int a)
{
    if (a < 0 || a > 1)
        vb::SollevaErrore(380, Name());
    allineamento_ = a;
    // The layout direction decides the side of the box: right to left puts it to the right of its
    // caption.
    casella_->setLayoutDirection(a == 1 ? Qt::RightToLeft : Qt::LeftToRight);
}

bool CheckBox::Locked() const { return static_cast<CasellaVb*>(casella_)->bloccata; }
void CheckBox::setLocked(bool v) { static_cast<CasellaVb*>(casella_)->bloccata = v; }

void CheckBox::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    const auto& m = static_cast<const CheckBox&>(modello);
    setCaption(m.Caption());
    setAlignment(m.allineamento_);
    setLocked(m.Locked());
    // Copying the value changes the state of the new control, which would otherwise raise its
    // Click.
    silenzio_ = true;
    setValue(m.Value());
    silenzio_ = false;
}

void CheckBox::applicaDisegno(const Disegno& d)
{
    Control::applicaDisegno(d);
    setCaption(d.Caption);
}

} // namespace forms
