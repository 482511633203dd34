#pragma once

#include <cstdint>

// What a detail editor sees of the form that opened it (the record card): the row it opens
// on, and the return routine it calls once whenever it really unloads.
class ChiamanteEditori {
public:
    virtual ~ChiamanteEditori() = default;

    // Position (0-based) of the row the lines, VAT-summary and payments editors open on;
    // -1 = no position, the editor does not move.
    virtual std::int32_t olPosDett() const = 0;
    virtual std::int32_t olPosPag() const = 0;

    // The return routines: lines editor, payments editor, VAT-summary editor, other-data viewer.
    virtual void DopoGestDettaglio() = 0;
    virtual void DopoGestDettPag() = 0;
    virtual void DopoGestDettIva() = 0;
    virtual void DopoGestDatiGen() = 0;
};
