/*
 * Turns e-invoice state codes into texts by searching the start-up table in order, for one code,
 * for a comma-separated list or for the issued side as a whole. The list function relies on the
 * single-code one, so an unknown code in a list appears as itself.
 */
#include "hub/DescrizioniStati.h"

#include "platform/util/UtilGenerali.h"
#include "shell/TabelleAvvio.h"

namespace DescrizioniStati {

QString DescrStatoFE(const QString& codice, bool rispondiCodice)
{
    if (util::UtilGenerali::Globale().EVuoto(codice, 8))
        return QString();
    for (const TabelleAvvio::StatoFE& s : TabelleAvvio::StatiFE())
        if (s.codice.compare(codice, Qt::CaseInsensitive) == 0)
            return s.descrizione;
    return rispondiCodice ? codice : QString();
}

QString DescrStatiFE(const QString& lista)
{
    QStringList parti;
    const int n = util::UtilGenerali::Globale().Dividi(lista, QStringLiteral(","), parti);
    QString risultato;
    // The parts are read from index 1 to n, not from 0. Each adds a leading comma, and mid(1)
    // drops the first one.
    for (int i = 1; i <= n; ++i)
        risultato += QLatin1Char(',') + DescrStatoFE(parti.at(i), true);
    return risultato.mid(1);
}

QStringList StatiDocumentiEmessi()
{
    QStringList stati;
    for (const TabelleAvvio::StatoFE& s : TabelleAvvio::StatiFE())
        if (s.lato.contains(QLatin1Char('A'), Qt::CaseInsensitive))
            stati.append(s.codice + QStringLiteral(" - ") + s.descrizione);
    return stati;
}

} // namespace DescrizioniStati
