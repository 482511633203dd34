/*
 * Prepares connections opened by Qt's SQLite driver and turns the driver's failures into the
 * layer's Italian texts. The driver's handle is unwrapped to the raw SQLite pointer, on which the
 * collation is registered and, on request, the conversion run. For a later call, ChiamataQt
 * records the error state around it and TestoErroreQt reads that record together with the
 * connection's current error code, so it must run before another call on the same connection.
 * Errors raised as vb::ErroreVb are caught and returned as text, except by the disk checks, which
 * let them through.
 */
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
    // The type name is compared before the cast because constData() is untyped; an invalid or
    // different variant gives null, which callers take as no connection.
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
    // Registered before the conversion, which works on this same handle; on failure the engine's
    // words go to the log and the caller gets only the path.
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

ChiamataQt::ChiamataQt(const QVariant& handle) : handle_(handle) {}

void ChiamataQt::prima() noexcept
{
    sqlite3* h = handleSqlite(handle_);
    // This snapshot is what later tells a newly noted system error from an old one.
    sistemaPrima_ = h ? sqlite3_system_errno(h) : 0;
    errno = 0;
}

QString TestoErroreQt(const ChiamataQt& chiamata, const QString& testoQt)
{
    const QString sorgente = QStringLiteral("ConnessioneDb");
    sqlite3* h = handleSqlite(chiamata.handle_);
    // The extended code is kept for SollevaSqlite, while the switch looks at its low byte: 778 (a
    // write error) & 0xff is 10, SQLITE_IOERR. A null handle counts as SQLITE_OK, so the default
    // branch always has a connection.
    const int rc = h ? sqlite3_extended_errcode(h) : SQLITE_OK;
    try {
        switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            // Not the engine's failure: the driver's own (a statement it could not bind ...).
            interno::SollevaDalMotore(errore::Generico, QStringLiteral("Errore del database."), testoQt, sorgente);
        default: {
            // The call's own system error: one the connection noted during the call, else errno as
            // the call left it. Told to SollevaSqlite as a call made just now, with that errno.
            const int ora = sqlite3_system_errno(h);
            // With 0 noted before and 28 now, 28 is used; with 28 both times, errnoDopo_ decides,
            // since the note may be old.
            const int sistema = ora != chiamata.sistemaPrima_ ? ora : chiamata.errnoDopo_;
            const interno::PrimaDellaChiamata prima(h);
            // Set after `prima` is built, so that building it cannot alter the value.
            errno = sistema;
            interno::SollevaSqlite(h, rc, prima, sorgente);
        }
        }
    } catch (const vb::ErroreVb& e) {
        return e.descrizione();
    }
}

QString TestoAperturaQt(const QString& codiceMotore, const QString& testoQt)
{
    const QString sorgente = QStringLiteral("ConnessioneDb");
    bool numero = false;
    const int rc = codiceMotore.toInt(&numero);
    try {
        // Empty or non-numeric text leaves `numero` false and, like "0", takes the generic error
        // below; "14" goes to SollevaSqlite.
        if (numero && rc != SQLITE_OK) {
            // The opening's own system error is long gone: none is told.
            const interno::PrimaDellaChiamata prima(nullptr);
            errno = 0;
            interno::SollevaSqlite(nullptr, rc, prima, sorgente);
        }
        // Caught just below, so both paths share the logging and the return.
        throw vb::ErroreVb(errore::FileNonTrovato, QStringLiteral("Impossibile aprire il file del database."), sorgente);
    } catch (const vb::ErroreVb& e) {
        interno::AnnotaTestoMotore(e.numero(), testoQt, sorgente);
        return e.descrizione();
    }
}

void VerificaDiscoLocale(const QString& percorso)
{
    interno::RifiutaFileSystemDiRete(percorso, QStringLiteral("ConnessioneDb"), interno::AzioneArchivio::Creazione);
}

bool NomeDiServer(const QString& nome) { return interno::NomeServer(nome); }

void VerificaDiscoLocaleComune(const QString& percorso, UsoComune uso)
{
    // A server name is not a path, so it must leave before the file system check.
    if (interno::NomeServer(percorso))
        return;
    interno::RifiutaFileSystemDiRete(percorso, QStringLiteral("ConnessioneDb"),
                                     uso == UsoComune::Apertura ? interno::AzioneArchivio::Apertura
                                                                : interno::AzioneArchivio::AperturaOCreazione,
                                     interno::Archivio::Comune);
}

void PreparaLibreriaPerQt() { interno::PreparaLibreriaSqlite(); }

} // namespace db
