#pragma once

#include <QString>
#include <cstdint>

// Members that the screen fitting and the lookups reach on any form that declares them. A
// form derives from MembriForm to declare them; a form that does not is fitted and passed over
// all the same (its factor is not recorded, its key is the window key, it is never hidden).
class MembriForm {
public:
    virtual ~MembriForm() = default;

    // The factor the form was last fitted with (1 during the fitting and when unscaled).
    double odRisVidVal = 1;
    // The form's own key in the "Risoluzione Video" section; empty = the program's key, "-" and
    // the window key. The print forms set "StaVid" before they are fitted.
    QString osRisVidKey;
    // Above 0: the form hides itself while a lookup list is open (set to 2 when hidden so).
    std::int16_t oiNoHelp = 0;
};
