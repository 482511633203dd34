/*
 * Keeps code identifiers out of the error text shown to users, appending a source only when it
 * reads as words.
 */
#include "common/SorgenteErrore.h"

#include "platform/vb/ErroreVb.h"

#include <QRegularExpression>

namespace SorgenteErrore {

QString PerUtente(const QString& sorgente)
{
    static const QRegularExpression nomeDelCodice(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    const QString s = sorgente.trimmed();
    // "Modulo.Apri" is dropped, "Server Db1" stays for its space; an empty source stays empty.
    return nomeDelCodice.match(s).hasMatch() ? QString() : s;
}

QString DescrizioneConSorgente(const vb::ErroreVb& e)
{
    const QString sorgente = PerUtente(e.sorgente());
    return sorgente.isEmpty() ? e.descrizione() : e.descrizione() + QStringLiteral(" - ") + sorgente;
}

} // namespace SorgenteErrore
