#pragma once

#include <QString>
#include <cstdint>

// The launch switches and read-write level of a form that is opened by another form rather
// than by the dispatcher (the detail editors, the other-data viewer); the dispatcher's forms
// have them from the launch contract (ContrattoLancio).
class ParametriForm {
public:
    virtual ~ParametriForm() = default;

    QString osParam;            // "/RO" opens the form read-only
    std::int16_t oiAbilRW = 1;  // 0 read only, 1 read and write
};
