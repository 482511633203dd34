/*
 * Finds the header of a list column by scanning the numbered name and description pairs kept as
 * named options.
 */
#include "platform/help/OggettoOpzioni.h"

namespace help {

QString OggettoOpzioni::IntestazioneColonna(const QString& colonna) const
{
    for (int n = 1; n <= 4; ++n) {
        const vb::Variant nome = ovLeggiPar(QStringLiteral("NomeCol") + QString::number(n));
        if (nome.IsNull() || nome.IsEmpty())
            continue;
        // The lowest number wins when two pairs name the same column; a matched pair without a
        // description gives "".
        if (nome.toString().compare(colonna, Qt::CaseInsensitive) == 0) {
            const vb::Variant descrizione = ovLeggiPar(QStringLiteral("DescCol") + QString::number(n));
            return descrizione.IsNull() ? QString() : descrizione.toString();
        }
    }
    return QString();
}

} // namespace help
