#include "support/TestKit.h"

#include "platform/forms/controls/Timer.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Form.h"
#include "platform/vb/ErroreVb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace testkit {

namespace {

// Delivers what is ready now until nothing is left: a turn of the main loop, as the runtime
// counts turns (a form released here is released outside any wait).
void scaricaCoda()
{
    const forms::interno::GiroDiEventi giro;
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    // A bound, for a timer of zero interval that stays active.
    for (int giro = 0; giro < 200; ++giro) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        if (!d || !d->processEvents(QEventLoop::AllEvents))
            break;
    }
}

// The forms' running timers of a short interval: the program uses them to run something once
// the current event has returned, so a user sees them as part of that event.
QList<QPointer<QTimer>> timerBrevi()
{
    QList<QPointer<QTimer>> brevi;
    for (forms::Form* f : forms::Forms())
        for (forms::Control* c : f->Controls())
            if (auto* t = qobject_cast<forms::Timer*>(c); t && t->Enabled() && t->Interval() > 0 && t->Interval() <= 10)
                if (QTimer* q = t->findChild<QTimer*>(); q && q->isActive())
                    brevi.append(q);
    return brevi;
}

} // namespace

long numeroErrore(const std::function<void()>& azione)
{
    try {
        azione();
    } catch (const vb::ErroreVb& e) {
        return e.numero();
    }
    return 0;
}

void eseguiEventi()
{
    scaricaCoda();
    // Each short timer gets its turn (a repeating one a bounded number of them).
    for (int giro = 0; giro < 20; ++giro) {
        const QList<QPointer<QTimer>> brevi = timerBrevi();
        if (brevi.isEmpty())
            break;
        QSet<QTimer*> scattati;
        QList<QMetaObject::Connection> collegamenti;
        for (const QPointer<QTimer>& q : brevi) {
            QTimer* t = q.data();
            collegamenti << QObject::connect(t, &QTimer::timeout, [&scattati, t] { scattati.insert(t); });
        }
        const auto finiti = [&] {
            for (const QPointer<QTimer>& q : brevi)
                if (q && q->isActive() && !scattati.contains(q.data()))
                    return false;
            return true;
        };
        QDeadlineTimer fine(30000);
        while (!finiti() && !fine.hasExpired()) {
            QEventLoop giro;
            QTimer::singleShot(1, &giro, &QEventLoop::quit);
            giro.exec();
            scaricaCoda();
        }
        for (const QMetaObject::Connection& c : collegamenti)
            QObject::disconnect(c);
        scaricaCoda();
    }
}

bool attendiFinche(const std::function<bool()>& condizione, int scadenzaMs)
{
    QDeadlineTimer fine(scadenzaMs);
    eseguiEventi();
    while (!condizione()) {
        if (fine.hasExpired())
            return false;
        // Sleeps until an event comes or a short turn ends, then looks again.
        QEventLoop giro;
        QTimer::singleShot(5, &giro, &QEventLoop::quit);
        giro.exec();
        eseguiEventi();
    }
    return true;
}

Quando::Quando(std::function<bool()> condizione, std::function<void()> azione) : timer_(std::make_unique<QTimer>())
{
    timer_->setInterval(1);
    QObject::connect(timer_.get(), &QTimer::timeout, [this, condizione = std::move(condizione), azione = std::move(azione)] {
        if (eseguita_ || !condizione())
            return;
        eseguita_ = true;
        timer_->stop();
        azione();
    });
    timer_->start();
}

Quando::~Quando() = default;

Ambiente::~Ambiente()
{
    for (auto i = prima_.rbegin(); i != prima_.rend(); ++i) {
        if (i->second)
            qputenv(i->first.constData(), *i->second);
        else
            qunsetenv(i->first.constData());
    }
}

void Ambiente::imposta(const char* variabile, const QString& valore)
{
    prima_.emplace_back(variabile, qEnvironmentVariableIsSet(variabile) ? std::optional<QByteArray>(qgetenv(variabile)) : std::nullopt);
    if (valore.isNull())
        qunsetenv(variabile);
    else
        qputenv(variabile, QFile::encodeName(valore));
}

CartellaTemp::CartellaTemp() : dir_(QDir::tempPath() + QStringLiteral("/plimor-test-XXXXXX")) {}

QByteArray leggiFile(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

bool scriviFile(const QString& percorso, const QByteArray& dati)
{
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dati) == dati.size();
}

QString cartellaSorgenti()
{
    const QString dir = qEnvironmentVariable("PLIMOR_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(PLIMOR_SOURCE_DIR_DEFAULT) : dir;
}

QString fixture(const QString& nomeRelativo)
{
    return cartellaSorgenti() + QStringLiteral("/tests/fixtures/") + nomeRelativo;
}

} // namespace testkit
