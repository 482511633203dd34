#include "platform/db/public/ConnessioneQt.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/sqlite/ConversioneNocase.h"
#include "platform/db/core/DiarioDb.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/server/Postgres.h"
#include "platform/db/sqlite/FileSystemDiRete.h"
#include "platform/db/sqlite/FunzioniSql.h"
#include "platform/db/sqlite/ValoriSqlite.h"
#include "platform/vb/ErroreVb.h"

#include <QVariant>
#include <sqlite3.h>

namespace db {

namespace {

// The driver hands its handle out as the type it declares for it.
sqlite3* handleSqlite(const QVariant& handle)
{
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
        ? *static_cast<sqlite3* const*>(handle.constData())
        : nullptr;
}

} // namespace

QString PreparaConnessioneQt(const QVariant& handle, bool converti)
{
    sqlite3* h = handleSqlite(handle);
    if (!h)
        return QStringLiteral("La connessione non è aperta su un archivio SQLite.");
    const QString percorso = QString::fromUtf8(sqlite3_db_filename(h, "main"));
    if (interno::RegistraCollazione(h, Collazione) != SQLITE_OK) {
        interno::AnnotaTestoMotore(errore::Generico, QString::fromUtf8(sqlite3_errmsg(h)), QStringLiteral("ConnessioneDb"));
        return QStringLiteral("Impossibile preparare la connessione all'archivio '%1'.").arg(percorso);
    }
    if (converti) {
        try {
            interno::ConvertiNocase(h, percorso);
        } catch (const vb::ErroreVb& e) {
            return e.descrizione();
        }
    }
    return {};
}

QString TestoErroreQt(const QVariant& handle, const QString& testoQt)
{
    sqlite3* h = handleSqlite(handle);
    const int rc = h ? sqlite3_extended_errcode(h) : SQLITE_OK;
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        try {
            // No errno of the call is known here: the connection's own last system error tells.
            interno::SollevaSqlite(h, rc, interno::PrimaDellaChiamata(nullptr), QStringLiteral("ConnessioneDb"));
        } catch (const vb::ErroreVb& e) {
            return e.descrizione();
        }
    default:
        return testoQt;  // the driver's own words
    }
}

void VerificaDiscoLocale(const QString& percorso)
{
    interno::RifiutaFileSystemDiRete(percorso, QStringLiteral("ConnessioneDb"), interno::AzioneArchivio::Creazione);
}

void VerificaDiscoLocaleComune(const QString& percorso, UsoComune uso)
{
    if (interno::NomeServer(percorso))
        return;
    interno::RifiutaFileSystemDiRete(percorso, QStringLiteral("ConnessioneDb"),
                                     uso == UsoComune::Apertura ? interno::AzioneArchivio::Apertura
                                                                : interno::AzioneArchivio::AperturaOCreazione,
                                     interno::Archivio::Comune);
}

void PreparaLibreriaPerQt() { interno::PreparaLibreriaSqlite(); }

} // namespace db
