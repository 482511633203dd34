#pragma once

#include "platform/vb/Variant.h"

#include <QList>
#include <QString>

namespace forms {
class Form;
}

// The fitting of a form to the screen. The forms are drawn for 800 x 600 pixels: when one
// loads, a scale factor is chosen for it and the form, its controls and their fonts are
// multiplied by it.
//
// The factor: -2 the one configured for the form, -1 no scaling, 0 the screen's ratio to
// 800 x 600, above 0 the factor itself (1 leaves the form as it is). The configured one is
// the general setting (gdRisVidGenerale) unless that is -2; then the form's own key in the
// INI section "Risoluzione Video" (the form's osRisVidKey, else the program's key, "-" and the
// form's window key), falling back on gdRisVidPersBase.
//
// Neither routine reports an error: a form or control without a property keeps its value,
// and a step that fails leaves the factor it had.
namespace RisVid {

// A control that keeps part of its design. `indice` -1 matches every element of an array of
// that name; a control outside arrays matches whatever the index. `flag` sums:
constexpr int MANTIENI_POSIZIONE = 1;  // Top and Left
constexpr int MANTIENI_DIMENSIONI = 2; // Width and Height
constexpr int MANTIENI_CARATTERI = 4;  // font sizes and the adjustments of its kind
struct Eccezione {
    QString nome{};
    int indice = -1;
    int flag = 0;
};

// Chooses the form's factor into `fattore` (pass -2 for the configured one), lowers it when
// the scaled form would run past the usable screen (a factor from the settings only above a
// bottom taskbar, a computed one also past the screen's right edge) and, unless
// `soloCalcolo`, scales the form and its controls. The form's odRisVidVal (MembriForm) holds 1
// while fitting and the factor at the end. Answers the factor as a Double, or the Integer 1
// when scaling is switched off (-1), which leaves `fattore` as it was then.
vb::Variant AdattaRisoluzione(forms::Form& form, bool soloCalcolo, double& fattore,
                              const QList<Eccezione>& eccezioni = {});

// Multiplies the form's size and font, and every control's position, size and fonts (a line's
// end points, a status bar's panels), by `fattore` unless it is 1 or not above 0; the
// exceptions keep what their flags say, and an Image that does not stretch is left alone.
void RidimensionaControlli(forms::Form& form, double& fattore, const QList<Eccezione>& eccezioni = {});

} // namespace RisVid
