/*
 * Runs one query against the archive and copies the named columns of the first row out before the
 * recordset closes, so callers hold plain values and no cursor. The empty optional tells a missing
 * row apart from a row whose fields are all empty.
 */
#include "import/RicercaArchivio.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/util/UtilGenerali.h"

namespace RicercaArchivio {

std::optional<QVector<vb::Variant>> PrimaRiga(ContestoCaricamento& ctx, const QString& sql, const QStringList& colonne)
{
    db::AccessoDati accesso;
    const QString rs = accesso.ApriRecordset(ctx.ambiente->Connessione(), ctx.ambiente->IdDb(), QString(), sql, false,
                                             db::AccessoDati::Snapshot);
    std::optional<QVector<vb::Variant>> riga;
    try {
        if (!accesso.NessunRecord(rs)) {
            riga.emplace();
            for (const QString& colonna : colonne)
                riga->append(accesso.LeggiCampo(rs, colonna));
        }
    } catch (...) {
        // The recordset is closed on the failure path too, then the same exception goes on to the
        // caller.
        accesso.ChiudiRecordset(rs);
        throw;
    }
    accesso.ChiudiRecordset(rs);
    return riga;
}

QString Lit(const QString& testo)
{
    return util::UtilGenerali::Globale().FormattaSql(testo, 8);
}

} // namespace RicercaArchivio
