#pragma once

#include "platform/db/public/Field.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace vb {
class Variant;
}

namespace forms {

// What a column holds, for its cell editor: the kind of value (read as db::FormaDigitata says),
// the decimals or the characters it keeps, and the name its messages give it.
struct GenereCella {
    int tipo = db::dbText;  // DAO type code
    int decimali = -1;      // -1: floating point
    long caratteri = 0;     // a text column's length; 0 no limit
    bool conOra = false;    // a date column that keeps the time of day
    QString nome;           // the column's caption, else its field
};

// A typed text read for its column: the value, or the message that refuses it.
struct LetturaCella {
    std::optional<QVariant> valore;
    QString rifiuto;
};

// A value as the program shows and edits it, never by the process's locale: a date
// "dd/mm/yyyy" (with its time of day when it has one), a number with "," and every decimal it
// holds, no thousands.
QString testoDelProgramma(const vb::Variant& v);

// The text a value is edited as: the program's own form (a Currency column's double is
// the Currency it was read from).
QString testoModifica(const QVariant& valore, const GenereCella& g);

// The value of a typed text for the column, or the message that refuses it, saying why: the one
// reader of typed values (vb::LeggiDigitato). A blank date or number is no value (Null); a text
// is taken as typed, up to its column's length.
LetturaCella leggiCella(const QString& testo, const GenereCella& g);

} // namespace forms
