/*
 * Writes the engine's text to the log as a one-line warning, then throws the error with the
 * caller's description alone.
 */
#include "platform/db/core/DiarioDb.h"

#include "platform/vb/ErroreVb.h"

#include <QtDebug>

namespace db::interno {

void AnnotaTestoMotore(long numero, const QString& testoMotore, const QString& sorgente)
{
    if (testoMotore.trimmed().isEmpty())
        return;
    // Source and text are filled in together, so a "%3" inside the source is not taken for a
    // placeholder.
    qWarning().noquote() << QStringLiteral("Database, errore %1 (%2): %3")
                                .arg(numero)
                                .arg(sorgente, testoMotore.simplified());
}

void SollevaDalMotore(long numero, const QString& descrizione, const QString& testoMotore, const QString& sorgente)
{
    AnnotaTestoMotore(numero, testoMotore, sorgente);
    throw vb::ErroreVb(numero, descrizione, sorgente);
}

} // namespace db::interno
