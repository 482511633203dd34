#pragma once

#include <QString>

// Number formats of the grids, as the forms' boxes show the same values.
namespace FormatiGriglia {

// A display mask as a grid's number format: the grid formats with the runtime's Format, which
// knows "0" and "#" but not the suite's "^", so those decimals are always shown there; a
// whole part shows at least "0" ("###.00": 0 reads "0,00", never ",00").
QString DaMaschera(QString maschera);

// The grid format of a figure with `decimali` decimals and the thousands separator
// ("#,##0.00" for 2): 1220 shows "1.220,00".
QString Numero(int decimali);

} // namespace FormatiGriglia
