#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class ConnessioneDb;
}

namespace testkit {

// The rows of `sql` on the open database `idDb`, each as the texts of its columns, which need
// names of their own (the server names every unnamed expression "?column?"). Values
// are written by the test, not by the engine, so both engines give the same text: numbers
// with a point and no trailing zeros ("104.5", "-0.5"), dates as "yyyy-mm-dd" (with
// " hh:mm:ss" when they have a time), Null as `nullo`.
QList<QStringList> RigheSql(db::ConnessioneDb& conn, const QString& idDb, const QString& sql,
                            const QString& nullo = QStringLiteral("-"));

// The same rows as one text: the columns of a row joined by `traColonne`, the rows by
// `traRighe` (what SQLite's group_concat gives, on either engine).
QString ElencoSql(db::ConnessioneDb& conn, const QString& idDb, const QString& sql, const QString& traRighe,
                  const QString& traColonne = QStringLiteral(" "), const QString& nullo = QStringLiteral("-"));

} // namespace testkit
