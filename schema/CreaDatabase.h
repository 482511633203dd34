#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// Creation of the SQLite databases from the scripts of this folder, which the
// library embeds: company.sql (the company database), common.sql (the menu's
// common database) and, in demo/, the rows of the demo company.
namespace schema {

// Version that company.sql and common.sql record in VersioneSchema; a later
// schema adds its row and a migration from the previous one.
inline constexpr int VersioneCorrente = 1;

enum class Contenuto { SoloSchema, ConDemo };

// Creates a new SQLite file from the given script texts, every statement in one
// transaction. The file is readable and writable by its owner only. A file that
// already exists is never touched; on failure nothing is left behind and
// `errore` (when given) receives the Italian message.
bool CreaDatabase(const QString& percorso, const QStringList& script, QString* errore = nullptr);

// The day the demo company is made for (the system's date unless replaced; an empty
// function restores it). The demo opens that day's accounting year and the year before.
void ImpostaOrologio(std::function<QDate()> orologio);

// The scripts of a company database, in order: company.sql and, for the demo, its rows and
// the accounting year of the clock's year and the year before. Empty, with the message in
// `errore`, when one is missing. The statements run on either engine.
QStringList ScriptDitta(Contenuto contenuto, QString* errore = nullptr);

// A company database from company.sql, with or without the demo company's rows; the demo
// also gets the accounting year, VAT settlement and registers of the clock's year and the
// year before. Not in a folder where its locks would not hold, where the program would not open it
// (db::VerificaDiscoLocale): nothing is made there.
bool CreaDatabaseDitta(const QString& percorso, Contenuto contenuto, QString* errore = nullptr);

// The menu's common database from common.sql, with or without the demo rows (whose
// current accounting year is the clock's year, the year before still open); a non-empty `percorsoDitta` is stored, absolute, as the company parameter
// "NomeDBAzie" (the company database the program opens).
bool CreaDatabaseComune(const QString& percorso, Contenuto contenuto, QString* errore = nullptr,
                        const QString& percorsoDitta = {});

// Both databases in one call; when the second fails the first is removed too.
bool CreaDatabasi(const QString& percorsoDitta, const QString& percorsoComune, Contenuto contenuto,
                  QString* errore = nullptr);

// Text of an embedded script: "company.sql", "common.sql", "postgresql.sql" and the check it
// includes, "controllo-schemi.sql", "demo/company.sql", "demo/common.sql", "demo/anni.sql";
// empty for any other name.
QString TestoScript(const QString& nome);

// The statements of a script, without comments; ";" inside quotes does not split.
QStringList IstruzioniSql(const QString& testo);

// Highest version recorded in a database file; 0 when it has none.
// Answers -1, with the message in `errore`, when the file cannot be read.
int LeggiVersione(const QString& percorso, QString* errore = nullptr);

} // namespace schema
