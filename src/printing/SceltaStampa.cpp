/*
 * Keeps the two factories in function-local statics, so they are built on first use and a
 * registration made during another file's static initialisation already finds them; registering
 * again replaces the earlier factory.
 */
#include "printing/SceltaStampa.h"

namespace RegistroFormStampa {

namespace {
std::function<SceltaStampa*()>& sceltaFab()
{
    static std::function<SceltaStampa*()> f;
    return f;
}
std::function<QObject*()>& zoomFab()
{
    static std::function<QObject*()> f;
    return f;
}
}

void RegistraSceltaStampa(std::function<SceltaStampa*()> fabbrica) { sceltaFab() = std::move(fabbrica); }

SceltaStampa* NuovaSceltaStampa() { return sceltaFab() ? sceltaFab()() : nullptr; }

void RegistraZoomAnteprima(std::function<QObject*()> fabbrica) { zoomFab() = std::move(fabbrica); }

QObject* ZoomAnteprima() { return zoomFab() ? zoomFab()() : nullptr; }

} // namespace RegistroFormStampa
