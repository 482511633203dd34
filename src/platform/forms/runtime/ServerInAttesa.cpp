#include "platform/forms/runtime/ServerInAttesa.h"

#include <QList>
#include <QPointer>
#include <utility>

namespace forms {

namespace {

int atteseInCorso = 0;

struct DaFare {
    bool legato;  // to a context, which may be gone by then
    QPointer<const QObject> contesto;
    std::function<void()> f;
};

QList<DaFare>& daFare()
{
    static QList<DaFare> l;
    return l;
}

} // namespace

bool ServerInAttesa() { return atteseInCorso > 0; }

void DopoLAttesaDelServer(const QObject* contesto, std::function<void()> f)
{
    if (!ServerInAttesa()) {
        f();
        return;
    }
    daFare().append({contesto != nullptr, QPointer<const QObject>(contesto), std::move(f)});
}

namespace interno {

AttesaDelServerInCorso::AttesaDelServerInCorso() { ++atteseInCorso; }

AttesaDelServerInCorso::~AttesaDelServerInCorso()
{
    if (--atteseInCorso > 0)
        return;
    // What is run here may ask again for a later wait's end: a copy.
    const QList<DaFare> lista = std::exchange(daFare(), {});
    for (const DaFare& d : lista)
        if (!d.legato || d.contesto)
            d.f();
}

} // namespace interno

} // namespace forms
