/*
 * Looks a field up by scanning fields_ in column order; the first match wins.
 */
#include "platform/db/public/TableDef.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/vb/ErroreVb.h"

namespace db {

const Field& TableDef::Fields(const QString& nome) const
{
    // The reference returned points into fields_ and lives no longer than its elements.
    for (const Field& f : fields_)
        if (f.Name().compare(nome, Qt::CaseInsensitive) == 0)
            return f;
    throw vb::ErroreVb(errore::ElementoNonTrovato,
                       QStringLiteral("Elemento non trovato in questo insieme: '%1'.").arg(nome),
                       QStringLiteral("DAO.Fields"));
}

} // namespace db
