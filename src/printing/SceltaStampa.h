#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

namespace stampa {
class OpzioniStampa;
}
namespace forms {
class Form;
}

// The print destination dialog as its callers see it. The dialog registers its factory at
// start-up; with none registered the callers get nullptr and behave as after a cancel.
class SceltaStampa {
public:
    virtual ~SceltaStampa() = default;
    virtual void ogOpzSta(stampa::OpzioniStampa* opzioni) = 0;
    virtual stampa::OpzioniStampa* ogOpzSta() const = 0;
    virtual bool VisDecodOk() = 0;
    virtual std::int16_t oiRichDatiEmail() const = 0;
    virtual void oiRichDatiEmail(std::int16_t valore) = 0;
    virtual bool RichDatiEmail() = 0;
    // The form, to show it modally and to unload it.
    virtual forms::Form& Finestra() = 0;
};

namespace RegistroFormStampa {
// The destination dialog (a new one each time); nullptr when none is registered.
void RegistraSceltaStampa(std::function<SceltaStampa*()> fabbrica);
SceltaStampa* NuovaSceltaStampa();
// The zoom window of the preview (the program-wide one); nullptr when none is registered.
void RegistraZoomAnteprima(std::function<QObject*()> fabbrica);
QObject* ZoomAnteprima();
}
