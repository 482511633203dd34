#pragma once

#include <QString>
#include <QStringList>

// What the program asks of an SQL text; the layer's own reading is AnalisiSql.h.
namespace db {
// The program's collation of codes and keys (case-blind, Italian order: see ConnessioneDb.h),
// as SQL text names it after COLLATE. A name of its own: a client that lacks it refuses the
// file's code columns ("no such collation sequence") rather than placing entries by another
// order.
inline constexpr char Collazione[] = "PLIMOR_NOCASE";
// The statement with its top-level ORDER BY replaced by "ORDER BY " + `ordine` (added before
// a top-level LIMIT, or at the end, when it has none). An ORDER BY inside a subquery or a
// string literal is left alone; a trailing ";" stays last. An empty `ordine` removes it.
QString SostituisciOrdinamento(const QString& sql, const QString& ordine);
// One ORDER BY term that sorts alike on both engines: a text by the program's collation (case never
// counts, letters in Italian dictionary order: FunzioniSql.h), and Null below every value (first
// going up, last going down), where SQLite puts it unasked and PostgreSQL only when told.
QString TermineOrdinamento(const QString& espressione, bool discendente, bool testo);
// The first table the top-level FROM clause names, as the text writes it (unquoted); empty when
// it names none.
QString PrimaTabella(const QString& sql);
// The list of the statement's top-level ORDER BY ("" when it has none).
QString OrdinamentoDi(const QString& sql);
// True when the statement has a top-level LIMIT or OFFSET.
bool HaLimite(const QString& sql);
// The statements of a script, without comments; ";" inside quotes does not split.
QStringList IstruzioniSql(const QString& testo);
} // namespace db
