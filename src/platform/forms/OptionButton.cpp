#include "platform/forms/OptionButton.h"

#include "platform/forms/AdattaTesti.h"
#include "platform/forms/Trappola.h"
#include <QEvent>
#include <QRadioButton>

namespace forms {

namespace {

// An option button as VB's: the whole control answers the mouse, caption or not, and the
// caption goes on to further lines at its blanks when the box is high enough for them.
class OpzioneVb : public QRadioButton {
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
        QRadioButton::resizeEvent(e);
        aggiorna();
    }
    void changeEvent(QEvent* e) override
    {
        QRadioButton::changeEvent(e);
        if (e->type() == QEvent::FontChange)
            aggiorna();
    }
    bool hitButton(const QPoint& p) const override { return rect().contains(p); }

private:
    void aggiorna() { interno::MostraDidascalia(*this, didascalia_, QStyle::SE_RadioButtonContents); }

    QString didascalia_;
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

void OptionButton::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    setCaption(static_cast<const OptionButton&>(modello).Caption());
}

void OptionButton::applicaDisegno(const Disegno& d)
{
    Control::applicaDisegno(d);
    setCaption(d.Caption);
}

} // namespace forms
