#pragma once

#include <QString>

namespace menu {

// What the menu knows of one launch: the program reads it after connecting and after
// CaricaDatiLancio. Every member is a text; an empty one was not given.
class DatiLancio {
public:
    QString osParam;         // launch switches, each "/" + letter + value (F form, H help file, RO read-only)
    QString osChiLancia;     // key of the launching program; blank when the menu launched
    QString osKeySecLancia;  // that program's secondary key
    QString osParamLancia;   // what the launcher passes ("FEAttesa", "FEInvio-T01", ...)
    QString osTipoForm;      // display type used when the terminal's own mode is not numeric

    bool operator==(const DatiLancio&) const = default;
};

} // namespace menu
