/*
 * Makes and reads SQLite files through the plain C library, so that a test can set up or inspect a
 * file outside the program's own connections. Each public function opens a connection of its own
 * and closes it before returning, and reports trouble as text instead of throwing. In
 * CreaFileConNocase the order matters: schema, collation, reindexing, then rows.
 */
#include "support/FileConNocase.h"

#include "platform/db/public/AnalisiSql.h"
#include "platform/db/sqlite/FunzioniSql.h"

#include <QFile>
#include <sqlite3.h>

namespace testkit {
namespace {

QString esegui(sqlite3* h, const QString& sql)
{
    char* errore = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &errore) == SQLITE_OK)
        return {};
    // The message is allocated by SQLite and has to go back through sqlite3_free, which accepts
    // null. When there is none, the connection's last message stands in.
    const QString testo = QString::fromUtf8(errore ? errore : sqlite3_errmsg(h));
    sqlite3_free(errore);
    return testo;
}

} // namespace

QString CreaFileConNocase(const QString& percorso, const QStringList& script, const QStringList& righe,
                          bool altroProgramma)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(percorso).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when the open fails, and it must still be closed.
        // Closing a null one does nothing.
        sqlite3_close(h);
        return QStringLiteral("file non creato: ") + percorso;
    }
    QString errore = esegui(h, QStringLiteral("PRAGMA journal_mode=WAL"));
    // Every step from here runs only while `errore` is empty, so the first failure is the one
    // returned.
    for (const QString& testo : script)
        if (errore.isEmpty())
            errore = esegui(h, QString(testo).replace(QLatin1String(db::Collazione), QLatin1String("NOCASE")));
    // The program's collation under SQLite's name, as the program's connections had it.
    if (errore.isEmpty() && !altroProgramma && db::interno::RegistraCollazione(h, "NOCASE") != SQLITE_OK)
        errore = QStringLiteral("collazione non registrata");
    // Indexes keep the order they were built in, so they are rebuilt once the name NOCASE has its
    // new meaning and before `righe` are inserted by it.
    if (errore.isEmpty() && !altroProgramma)
        errore = esegui(h, QStringLiteral("REINDEX NOCASE; PRAGMA user_version = 1"));
    for (const QString& riga : righe)
        if (errore.isEmpty())
            errore = esegui(h, riga);
    sqlite3_close(h);
    return errore;
}

QString EseguiComeAltroProgramma(const QString& percorso, const QString& sql, int attesaMs)
{
    sqlite3* h = nullptr;
    // Without the create flag a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(QFile::encodeName(percorso).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return QStringLiteral("file non aperto: ") + percorso;
    }
    sqlite3_busy_timeout(h, attesaMs);
    const QString errore = esegui(h, sql);
    sqlite3_close(h);
    return errore;
}

QString LeggiComeAltroProgramma(const QString& percorso, const QString& select)
{
    sqlite3* h = nullptr;
    QString valore;
    if (sqlite3_open_v2(QFile::encodeName(percorso).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const QByteArray testo = select.toUtf8();
        const int rc = sqlite3_prepare_v2(h, testo.constData(), int(testo.size()), &st, nullptr);
        // A Null in the column gives an empty text. A select that finds no row takes the other
        // branch and returns SQLite's current message.
        if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            valore = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else
            valore = QString::fromUtf8(sqlite3_errmsg(h));
        // The statement goes before the connection, because sqlite3_close refuses while one is
        // still open. Finalizing null, after a failed prepare, does nothing.
        sqlite3_finalize(st);
    } else {
        valore = QStringLiteral("file non aperto: ") + percorso;
    }
    sqlite3_close(h);
    return valore;
}

} // namespace testkit
