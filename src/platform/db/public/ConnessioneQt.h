#pragma once

#include <QString>
#include <QVariant>
#include <cerrno>

namespace db {

// A connection that Qt's SQLite driver opened on a file of the program (the menu's common
// database, the files the scripts of schema/ make) gets the program's collation, as the layer's
// own connections do: without it SQLite refuses the file's code columns ("no such collation
// sequence"). `handle` is the driver's (QSqlDriver::handle()), on the same SQLite library as this
// layer. With `converti`, a file that still declares SQLite's NOCASE is converted as
// ConnessioneDb::ApriDatabase converts it (ConversioneNocase.h), before the caller touches it.
// Answers empty when done, else the Italian reason.
QString PreparaConnessioneQt(const QVariant& handle, bool converti);

// One call of Qt's SQLite driver on the connection whose handle is `handle` (QSqlDriver::handle()),
// so that its failure is judged as the layer judges its own calls' (sqlite/ValoriSqlite.h,
// PrimaDellaChiamata): SQLite notes the errno of a failed system call on the connection on some
// paths only (not a commit's write) and never clears it, so what it notes after the call may be an
// earlier failure's. Esegui notes before the call what the connection holds and clears errno, runs
// it, and keeps errno as the call left it, before anything else makes a system call:
//     db::ChiamataQt chiamata(db.driver()->handle());
//     if (!chiamata.Esegui([&] { return q.exec(sql); }))
//         errore = db::TestoErroreQt(chiamata, q.lastError().text());
class ChiamataQt {
public:
    explicit ChiamataQt(const QVariant& handle);

    // `chiamata` answers whether the driver's call succeeded; so does Esegui.
    template <class F>
    bool Esegui(F&& chiamata)
    {
        prima();
        const bool riuscita = chiamata();
        errnoDopo_ = errno;
        return riuscita;
    }

private:
    friend QString TestoErroreQt(const ChiamataQt& chiamata, const QString& testoQt);
    void prima() noexcept;

    QVariant handle_;
    int sistemaPrima_ = 0;  // what the connection had noted before the call
    int errnoDopo_ = 0;
};

// The layer's Italian words for the failure of the driver's last call made through `chiamata`,
// as the layer's own calls tell it (a full disk or a file-size limit by that call's own system
// error, a disk that failed, a read-only or busy file, a missing table ...); the engine's words,
// and the driver's `testoQt` for a failure not of the engine, go to the log only.
QString TestoErroreQt(const ChiamataQt& chiamata, const QString& testoQt);

// The same for a connection that Qt's SQLite driver could not open (QSqlDatabase::open() false),
// whose handle the driver has already closed: judged by the engine's code the driver kept
// (`codiceMotore`, QSqlError::nativeErrorCode()), else told as a file that cannot be opened; the
// driver's `testoQt` goes to the log only.
QString TestoAperturaQt(const QString& codiceMotore, const QString& testoQt);

// A new company file that Qt's driver is about to create (schema/) passes the check that
// ConnessioneDb::ApriDatabase makes before it opens one: raises 3050 in Italian, saying what was
// found, when the file's folder lies where its locks would not hold (a network file system, one not
// known as a local disk, a view of another folder, a FUSE mount that cannot be told local, an
// encrypted folder mounted twice: sqlite/FileSystemDiRete.h).
// Opens nothing.
void VerificaDiscoLocale(const QString& percorso);

// True when `nome` names a server database (an "ODBC;" connect string, a data source name or a
// file DSN), not a company file.
bool NomeDiServer(const QString& nome);

// Who checks the common database: the menu opens it, or makes it when it is missing; the
// program only opens it.
enum class UsoComune { AperturaOCreazione, Apertura };

// The same check for the menu's common database (the menu's set-up of every station, the company's
// path, the Hub account, with the secrets' key beside it), before it is made or opened: raises 3050
// in Italian, in the common database's words, when the file, or its folder when the file does not
// exist yet, lies where its locks would not hold, or the file has a second name. A server's name (a data source, an "ODBC;" connect
// string) names no file and passes. Opens nothing.
void VerificaDiscoLocaleComune(const QString& percorso, UsoComune uso = UsoComune::AperturaOCreazione);

// SQLite's process-wide settings, which the layer makes before its own first connection
// (allocations not counted under a lock): they hold only when made before the process's first
// connection of all, so code that opens a file through Qt's driver before the layer does calls
// this first. Once per process; later calls do nothing.
void PreparaLibreriaPerQt();

} // namespace db
