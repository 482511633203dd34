#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace db {

// A row that this process changed on one of its open databases through a recordset
// (AccessoDati::AggiornaRecord of an edit or of a new row, a grid's edit), told once the change is
// committed. A form that shows the row tells by them what its own program wrote from what another station, another
// program or another connection of this one wrote. Statements (ConnessioneDb::EseguiSql) are not
// told: which rows they touched is not known row by row.
struct RigaScritta {
    QString idDb;
    QString tabella;             // as the database names it (lower-case on the server)
    QStringList colonneChiave;   // the primary key, as stored, and its values after the write
    QVector<vb::Variant> chiave;
    QStringList colonne;         // the columns written, as stored, and the values written
    QVector<vb::Variant> valori;
    bool nuova = false;          // inserted: whatever row of that key was read before is another row
};

// Adds `f` to the listeners of the rows of `tabella` (its name in any case) and answers its
// number, for TogliAscoltoScritture. `f` runs on the window's thread inside the commit that makes
// the change last (the outermost one, or the write's own when no transaction is open), once per
// row written, in the order written: it keeps what it needs and never calls the layer. A change
// rolled back, or lost with its transaction or its database's close, is never told.
quint64 AscoltaScrittureProprie(const QString& tabella, std::function<void(const RigaScritta&)> f);
// Nothing happens for a number already taken off.
void TogliAscoltoScritture(quint64 numero);

} // namespace db
