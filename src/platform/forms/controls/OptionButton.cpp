#include "platform/forms/controls/OptionButton.h"

#include "platform/forms/runtime/DidascaliaACapo.h"
#include "platform/forms/runtime/Trappola.h"
#include <QRadioButton>

namespace forms {

namespace {

// An option button as VB's: the whole control answers the mouse, and the caption wraps in a
// tall box. Locked, a click, Space or an arrow key of the group turns nothing on.
class OpzioneVb : public interno::ConDidascaliaACapo<QRadioButton, QStyle::SE_RadioButtonContents> {
public:
    bool bloccata = false;

protected:
    bool hitButton(const QPoint& p) const override { return rect().contains(p); }
    void nextCheckState() override
    {
        if (!bloccata)
            QRadioButton::nextCheckState();
    }
};

} // namespace

OptionButton::OptionButton(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), opzione_(new OpzioneVb)
{
    opzione_->setFocusPolicy(Qt::StrongFocus);
    impostaWidget(opzione_);
    connect(opzione_, &QRadioButton::toggled, this, [this](bool acceso) {
        if (acceso)
            Intercetta([&] { scatena(eventi().Click); });
    });
}

bool OptionButton::Value() const { return opzione_->isChecked(); }

void OptionButton::setValue(bool v)
{
    if (v) {
        opzione_->setChecked(true);
        return;
    }
    // Qt keeps one button of an exclusive group on; VB lets code clear them all.
    opzione_->setAutoExclusive(false);
    opzione_->setChecked(false);
    opzione_->setAutoExclusive(true);
}

QString OptionButton::Caption() const { return static_cast<OpzioneVb*>(opzione_)->didascalia(); }
void OptionButton::setCaption(const QString& c) { static_cast<OpzioneVb*>(opzione_)->impostaDidascalia(c); }

bool OptionButton::Locked() const { return static_cast<OpzioneVb*>(opzione_)->bloccata; }
void OptionButton::setLocked(bool v) { static_cast<OpzioneVb*>(opzione_)->bloccata = v; }

void OptionButton::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    setCaption(static_cast<const OptionButton&>(modello).Caption());
    setLocked(modello.Locked());
}

void OptionButton::applicaDisegno(const Disegno& d)
{
    Control::applicaDisegno(d);
    setCaption(d.Caption);
}

} // namespace forms
