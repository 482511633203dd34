#pragma once

#include <QString>

class QVariant;

namespace db {

// A connection that Qt's SQLite driver opened on a file of the program (the menu's common
// database, the files the scripts of schema/ make) gets the program's collation, as the layer's
// own connections do: without it SQLite refuses the file's code columns ("no such collation
// sequence"). `handle` is the driver's (QSqlDriver::handle()), on the same SQLite library as this
// layer. With `converti`, a file that still declares SQLite's NOCASE is converted as
// ConnessioneDb::ApriDatabase converts it (ConversioneNocase.h), before the caller touches it.
// Answers empty when done, else the Italian reason.
QString PreparaConnessioneQt(const QVariant& handle, bool converti);

// The layer's Italian words for the failure that Qt's SQLite driver just reported on `handle`
// (QSqlDriver::handle()), where the user can act on it: a full disk or a file-size limit, a disk
// that failed, a read-only or busy file. Any other failure, or one not of the engine: `testoQt`, the
// driver's own text.
QString TestoErroreQt(const QVariant& handle, const QString& testoQt);

// A new company file that Qt's driver is about to create (schema/) passes the check that
// ConnessioneDb::ApriDatabase makes before it opens one: raises 3050 in Italian, saying what was
// found, when the file's folder lies where its locks would not hold (a network file system, a view
// of another folder, a FUSE mount that cannot be told local: sqlite/FileSystemDiRete.h).
// Opens nothing.
void VerificaDiscoLocale(const QString& percorso);

// Who checks the common database: the menu opens it, or makes it when it is missing; the
// program only opens it.
enum class UsoComune { AperturaOCreazione, Apertura };

// The same check for the menu's common database (the menu's set-up of every station, the company's
// path, the Hub account, with the secrets' key beside it), before it is made or opened: raises 3050
// in Italian, in the common database's words, when the file, or its folder when the file does not
// exist yet, lies where its locks would not hold. A server's name (a data source, an "ODBC;" connect
// string) names no file and passes. Opens nothing.
void VerificaDiscoLocaleComune(const QString& percorso, UsoComune uso = UsoComune::AperturaOCreazione);

// SQLite's process-wide settings, which the layer makes before its own first connection
// (allocations not counted under a lock): they hold only when made before the process's first
// connection of all, so code that opens a file through Qt's driver before the layer does calls
// this first. Once per process; later calls do nothing.
void PreparaLibreriaPerQt();

} // namespace db
