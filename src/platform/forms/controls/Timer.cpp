#include "platform/forms/controls/Timer.h"

#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QPointer>
#include <QTimer>

namespace forms {

Timer::Timer(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), timer_(new QTimer(this))
{
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &Timer::scatto);
}

void Timer::setInterval(int ms)
{
    if (ms < 0 || ms > 65535)
        vb::SollevaErrore(380, Name());
    intervallo_ = ms;
    aggiorna();
}

void Timer::setEnabled(bool v)
{
    Control::setEnabled(v);
    aggiorna();
}

void Timer::aggiorna()
{
    if (Enabled() && intervallo_ > 0)
        timer_->start(intervallo_);  // restarts the count, as VB does on a change
    else
        timer_->stop();
}

void Timer::scatto()
{
    // An unloaded form waiting to be released gets no more ticks.
    if (inCorso_ || !Parent().Caricata())
        return;
    inCorso_ = true;
    QPointer<Timer> io(this);
    try {
        Intercetta([&] { scatena(eventi().Timer); });
    } catch (...) {
        if (io)
            inCorso_ = false;
        throw;
    }
    if (io)
        inCorso_ = false;
}

void Timer::copiaDa(const Control& modello)
{
    intervallo_ = static_cast<const Timer&>(modello).intervallo_;
    setEnabled(modello.Enabled());
}

} // namespace forms
