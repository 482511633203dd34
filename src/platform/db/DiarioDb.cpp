/*
 * Logs an engine message as one Qt warning, with number and source; blank text is skipped and line
 * breaks become spaces.
 */
#include "platform/db/DiarioDb.h"

#include <QtDebug>

namespace db::interno {

void AnnotaTestoMotore(long numero, const QString& testoMotore, const QString& sorgente)
{
    if (testoMotore.trimmed().isEmpty())
        return;
    qWarning().noquote() << QStringLiteral("Database, errore %1 (%2): %3")
                                .arg(numero)
                                .arg(sorgente, testoMotore.simplified());
}

} // namespace db::interno
