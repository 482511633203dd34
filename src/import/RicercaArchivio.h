#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The read-only lookups of the import in the accounting archive: a query on the company
// database, its first row, the recordset closed whatever happens.
namespace RicercaArchivio {

// The columns `colonne` of the first row of `sql`, never Null (a Null reads as the empty value
// of its type: "" for text, 0 for numbers); nothing when the query has no row. Failures reach
// the caller.
std::optional<QVector<vb::Variant>> PrimaRiga(ContestoCaricamento& ctx, const QString& sql, const QStringList& colonne);

// The SQL text literal of a value.
QString Lit(const QString& testo);

} // namespace RicercaArchivio
