#include "platform/forms/controls/ScrollBar.h"

#include "platform/forms/runtime/ServerInAttesa.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QScrollBar>

namespace forms {

namespace {

// The bar, with its repeat stopped on demand (Qt leaves that to the bar itself).
class Barra : public QScrollBar {
public:
    explicit Barra(Qt::Orientation verso) : QScrollBar(verso) {}
    void fermaRipetizione() { setRepeatAction(SliderNoAction); }
};

int intero16(long v, const QString& nome, bool valori32 = false)
{
    const long minimo = valori32 ? -2147483647L - 1 : -32768;
    const long massimo = valori32 ? 2147483647L : 32767;
    if (v < minimo || v > massimo)
        vb::SollevaErrore(6, nome);
    return int(v);
}

} // namespace

ScrollBar::ScrollBar(Form& form, const QString& nome, int indice, Control* contenitore, Qt::Orientation verso)
    : Control(form, nome, indice, contenitore), barra_(new Barra(verso)), verso_(verso)
{
    barra_->setTracking(false);  // valueChanged at the end of a drag: VB's Change
    barra_->setFocusPolicy(Qt::StrongFocus);
    barra_->setSingleStep(1);
    barra_->setPageStep(1);
    impostaWidget(barra_);
    applicaIntervallo();
    // A click whose Change waits for the database server would have the bar repeat its step all
    // through the wait (the release cannot reach it meanwhile), each step a Change running inside
    // the wait: the repeat stops there, and the step it was taking is taken back.
    connect(barra_, &QAbstractSlider::actionTriggered, this, [this](int azione) {
        if (azione == QAbstractSlider::SliderMove || !ServerInAttesa())
            return;
        static_cast<Barra*>(barra_)->fermaRipetizione();
        barra_->setSliderPosition(barra_->value());
    });
    connect(barra_, &QScrollBar::valueChanged, this, [this] { Intercetta([&] { scatena(eventi().Change); }); });
    connect(barra_, &QScrollBar::sliderMoved, this, [this] { Intercetta([&] { scatena(eventi().Scroll); }); });
}

QString ScrollBar::TypeName() const
{
    return verso_ == Qt::Horizontal ? QStringLiteral("HScrollBar") : QStringLiteral("VScrollBar");
}

// A reversed bar (Min > Max) keeps Qt's range ascending and mirrors the value.
int ScrollBar::daBarra(int v) const { return min_ <= max_ ? v : min_ + max_ - v; }

void ScrollBar::applicaIntervallo()
{
    const QSignalBlocker blocco(barra_);
    barra_->setRange(std::min(min_, max_), std::max(min_, max_));
    barra_->setInvertedAppearance(min_ > max_);
}

int ScrollBar::Value() const { return daBarra(barra_->value()); }
int ScrollBar::SmallChange() const { return barra_->singleStep(); }
int ScrollBar::LargeChange() const { return barra_->pageStep(); }

void ScrollBar::setMin(long v)
{
    min_ = intero16(v, Name(), valori32_);
    const int prima = Value();
    applicaIntervallo();
    if (Value() != prima)
        Intercetta([&] { scatena(eventi().Change); });
}

void ScrollBar::setMax(long v)
{
    max_ = intero16(v, Name(), valori32_);
    const int prima = Value();
    applicaIntervallo();
    if (Value() != prima)
        Intercetta([&] { scatena(eventi().Change); });
}

void ScrollBar::setValue(long v)
{
    const int valore = intero16(v, Name(), valori32_);
    if (valore < std::min(min_, max_) || valore > std::max(min_, max_))
        vb::SollevaErrore(380, Name());
    barra_->setValue(daBarra(valore));
}

void ScrollBar::setSmallChange(long v)
{
    const int passo = intero16(v, Name());
    if (passo < 0)
        vb::SollevaErrore(380, Name());
    barra_->setSingleStep(passo);
}

void ScrollBar::setLargeChange(long v)
{
    const int passo = intero16(v, Name());
    if (passo < 0)
        vb::SollevaErrore(380, Name());
    barra_->setPageStep(passo);
}

void ScrollBar::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    const auto& m = static_cast<const ScrollBar&>(modello);
    min_ = m.min_;
    max_ = m.max_;
    applicaIntervallo();
    barra_->setSingleStep(m.SmallChange());
    barra_->setPageStep(m.LargeChange());
    const QSignalBlocker blocco(barra_);
    barra_->setValue(m.barra_->value());
}

} // namespace forms
