#pragma once

#include "platform/db/core/PorteScrittura.h"
#include "platform/db/core/TestoSql.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What the layer needs to know of an SQL text without translating it: whether it is a
// plain SELECT that rows can be written back through, where its top-level FROM starts
// (to add key columns) and how the FROM clause names its tables.
namespace db::interno {

struct RiferimentoTabella {
    QString tabella;      // the table's name as the text writes it (unquoted)
    QString riferimento;  // how the query refers to it: the alias, or the name as written
};

struct AnalisiSelect {
    bool select = false;     // the text starts with SELECT
    bool semplice = false;   // no DISTINCT, GROUP BY, HAVING, UNION/INTERSECT/EXCEPT, WITH
    int posizioneFrom = -1;  // index of the top-level FROM in the text
    int posizioneWhere = -1; // index of the top-level WHERE after it
    QVector<RiferimentoTabella> tabelle;
};

AnalisiSelect AnalizzaSelect(const QString& sql);

// A name as SQL quotes it: in double quotes, each one inside doubled.
QString NomeQuotato(const QString& nome);

// True when the text holds nothing but blanks, ";" and comments (the tail after the
// first statement).
bool SoloSpazi(const QString& testo);

// True for CREATE, ALTER and DROP statements (the table definitions change).
bool Ddl(const QString& sql);
// True for a statement that reads (SELECT, SHOW), by its first word: any other may write.
bool IstruzioneDiLettura(const QString& sql);
// The statement's first word, past blanks, opening brackets and comments ("" when none).
QStringView PrimaParola(const QString& sql);
// The tables a statement inserts into, updates, deletes from or empties, as the text names them
// (unquoted, a schema's prefix dropped), each once with how: INSERT an insert (with ON CONFLICT
// DO UPDATE a change too), REPLACE and INSERT OR REPLACE an insert and a delete, UPDATE a change,
// DELETE and TRUNCATE a delete, MERGE all three; its CTEs' writes included. Not a row lock (FOR
// UPDATE) nor DDL.
QList<TabellaScritta> TabelleScritte(const QString& sql);
// The names the text calls as functions (a name followed by "("; for a qualified one its last
// part), each once, lower-case unless quoted: a word before a bracket (IN, VALUES, a table's
// column list) is among them, and names no function. None for a statement that creates, alters
// or drops a trigger, a function, a procedure, a view or a rule, which runs none.
QStringList NomiChiamati(const QString& sql);

// A statement's shape: the values that program code pastes in as literals (a whole number of
// 32 bits or a non-empty text, compared by =, <, >, <=, >= or listed in IN (...), with no other
// literal on the comparison's left) taken out as parameters numbered from 1: "?1" for SQLite,
// "$1" for PostgreSQL (a number typed integer there, as its literal is). Statements that differ
// only in those values share one shape, prepared once. A statement that holds parameters already,
// or none of those literals, is its own shape with no values.
struct FormaIstruzione {
    QString testo;
    QVector<vb::Variant> valori;
};
FormaIstruzione FormaDi(const QString& sql, bool server);

// True when the text names SQLite's built-in NOCASE after a COLLATE (quoted or not).
bool DichiaraNocase(const QString& sql);
// The text with every COLLATE NOCASE turned into the program's collation (db::Collazione).
QString ConCollazioneDelProgramma(const QString& sql);
// A CREATE TABLE text with the table's name replaced by `nome` (quoted); the rest as written.
QString CreateTableConNome(const QString& sql, const QString& nome);
// The condition of a partial index (the text after the WHERE of a CREATE INDEX), empty when none.
QString CondizioneIndice(const QString& sql);

// The schemas of schema/postgresql.sql, where only the program's role (or a superuser) owns
// and creates objects (ControlloSchemi in Postgres.cpp): the program's collation, functions and
// LIKE, named with their schema in what the layer sends; and the tables, the one schema a
// session searches after pg_catalog.
inline constexpr char SchemaServer[] = "plimor_sql";
inline constexpr char SchemaDati[] = "plimor_dati";
// A statement as the server runs it: the program's collation, IsNumeric and first named with
// their schema, and each LIKE (NOT LIKE, ESCAPE) a call of the schema's case-blind LIKE, as
// SQLite answers it. A LIKE whose operands cannot be told is refused (3075, the statement to
// the log), never sent as written: the server's own LIKE would heed case.
QString TestoPerServer(const QString& sql);

} // namespace db::interno
