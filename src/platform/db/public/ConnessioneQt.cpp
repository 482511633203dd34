#include "platform/db/public/ConnessioneQt.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/sqlite/ConversioneNocase.h"
#include "platform/db/core/DiarioDb.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/sqlite/FileSystemDiRete.h"
#include "platform/db/sqlite/FunzioniSql.h"
#include "platform/vb/ErroreVb.h"

#include <QFileInfo>
#include <QVariant>
#include <sqlite3.h>

namespace db {

QString PreparaConnessioneQt(const QVariant& handle, bool converti)
{
    // The driver hands its handle out as the type it declares for it.
    sqlite3* h = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                     ? *static_cast<sqlite3* const*>(handle.constData())
                     : nullptr;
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

void VerificaDiscoLocale(const QString& percorso)
{
    interno::RifiutaFileSystemDiRete(percorso, QStringLiteral("ConnessioneDb"), interno::AzioneArchivio::Creazione);
}

void VerificaDiscoLocaleComune(const QString& percorso)
{
    const QString nome = interno::FileSystemDiReteDi(percorso);
    if (nome.isEmpty())
        return;
    const QString cosa = QFileInfo::exists(percorso)
                             ? QStringLiteral("Impossibile aprire il database comune '%1': si trova")
                             : QStringLiteral("Impossibile creare il database comune '%1': la sua cartella si trova");
    throw vb::ErroreVb(
        errore::FileSystemDiRete,
        cosa.arg(percorso)
            + QStringLiteral(" su un disco di rete (%1). Lì i blocchi che impediscono a due programmi di scriverlo "
                             "insieme non valgono e il database si potrebbe danneggiare. Tenere il database comune su "
                             "un disco locale del computer che lo usa.")
                  .arg(nome),
        QStringLiteral("ConnessioneDb"));
}

void PreparaLibreriaPerQt() { interno::PreparaLibreriaSqlite(); }

} // namespace db
