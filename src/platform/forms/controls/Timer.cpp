#include "platform/forms/controls/Timer.h"

#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/ServerInAttesa.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QPointer>
#include <QTimer>
#include <utility>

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
    if (std::exchange(recupero_, false))
        aggiorna();  // back to its interval after the tick the wait held
    // An unloaded form waiting to be released gets no more ticks.
    if (!Parent().Caricata())
        return;
    if (ServerInAttesa()) {
        trattieni();
        return;
    }
    if (inCorso_)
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

// The tick waits for the end of the server's wait; the timer stays quiet until then (an interval of
// 1 would otherwise turn the wait's loop round and round for nothing).
void Timer::trattieni()
{
    timer_->stop();
    if (std::exchange(trattenuto_, true))
        return;
    DopoLAttesaDelServer(this, [this] {
        trattenuto_ = false;
        if (Enabled() && intervallo_ > 0) {
            recupero_ = true;
            timer_->start(0);
        }
    });
}

void Timer::copiaDa(const Control& modello)
{
    intervallo_ = static_cast<const Timer&>(modello).intervallo_;
    setEnabled(modello.Enabled());
}

} // namespace forms
