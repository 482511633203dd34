#pragma once

#include <QString>
#include <QStringList>

// Column names as the schema writes them. The server keeps unquoted names lower-case
// ("xmlnumrif"); SQLite keeps them as declared ("XmlNumRif"). Result columns take their case from
// the declarations (kept here for the server) or from the statement's select list, so that both
// engines name them alike.
namespace db::interno {

// Keeps the column names of every CREATE TABLE and ALTER TABLE ... ADD of `sql` (one statement
// or a whole script, with comments). Process-wide, for every database of the run.
void RicordaDichiarazioni(const QString& sql);

// The words of a statement's select list as written (outside literals; quoted names unquoted).
QStringList NomiScritti(const QString& sql);

// The name of a result column (`nome` as the engine gives it): a column of `tabella` under its
// own name is named as its table declares it (`origine` on SQLite; kept here for the server);
// any other column as the select list writes it (`scritti`: an alias, which the server folds
// unless quoted).
QString NomeRisultato(const QString& nome, const QString& tabella, const QString& origine, const QStringList& scritti);

} // namespace db::interno
