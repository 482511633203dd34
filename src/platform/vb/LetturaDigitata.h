#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vb {

// What a typed text is read as: the kind of value its column (or its filter, its search) holds.
struct FormaDigitata {
    enum Genere { Testo, Intero, Decimale, Data } genere = Testo;
    long caratteri = 0;        // Testo: the most characters, as the databases count them; 0 no limit
    std::int64_t minimo = 0;   // Intero: the range
    std::int64_t massimo = 0;
    bool valuta = false;       // Decimale: an exact Currency, four decimals at most
    int decimali = -1;         // Decimale: the most decimals; -1 any
    bool conOra = false;       // Data: a time of day may follow

    static FormaDigitata DiInteri(std::int64_t minimo, std::int64_t massimo);
    static FormaDigitata DiDecimali(bool valuta, int decimali = -1);
    static FormaDigitata DiData(bool conOra = false);
    // By VB's type code, as the SQL formatter takes it: 2 Integer, 3 Long, 4 Single, 5 Double,
    // 6 Currency, 7 Date; any other code is a text.
    static FormaDigitata DiTipoVb(int tipo);
};

// A typed text read for its kind: the value, or why it is refused.
struct LetturaDigitata {
    std::optional<Variant> valore;
    QString motivo;  // a sentence of vb::testi; empty when the text reads
};

// The one reader of what users type, for the boxes, the grid's cells, the list's filters and
// "Trova" and the from/to checks alike. A text is taken as typed, up to its characters. A blank
// number or date is Null. A date is read by Date::parseDigitata; a number by
// LeggiCurrencyDigitata / LeggiDoubleDigitato, with no more decimals than its kind keeps (an
// integer none), within its range: an integer is an Integer where the range fits 16 bits, else a
// Long; a decimal is a Currency or a Double. Raises nothing.
LetturaDigitata LeggiDigitato(const QString& testo, const FormaDigitata& forma);

} // namespace vb
