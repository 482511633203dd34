/*
 * Turns the suite's display masks into number formats a grid can apply: Numero has the shared
 * formatter build a mask for a count of decimals, and DaMaschera rewrites that or a caller's own
 * mask.
 */
#include "common/FormatiGriglia.h"

#include "platform/util/UtilGenerali.h"

namespace FormatiGriglia {

QString DaMaschera(QString maschera)
{
    maschera.replace(QLatin1Char('^'), QLatin1Char('0'));
    // A whole part of "#" alone shows a zero as ",00": its last digit is always shown.
    const qsizetype punto = maschera.indexOf(QLatin1Char('.'));
    // "###.00" becomes "##0.00" and ".00" becomes "0.00"; a mask without a point is not touched
    // here.
    if (punto >= 0 && !maschera.left(punto).contains(QLatin1Char('0'))) {
        const qsizetype ultima = punto > 0 ? maschera.lastIndexOf(QLatin1Char('#'), punto - 1) : -1;
        if (ultima >= 0)
            maschera[ultima] = QLatin1Char('0');
        else
            maschera.insert(punto, QLatin1Char('0'));
    }
    return maschera;
}

QString Numero(int decimali)
{
    return DaMaschera(util::UtilGenerali::Globale().FormattaNumero(0, decimali, QStringLiteral("0"), true,
                                                                    QStringLiteral("#,##0"), 0, QString(),
                                                                    QStringLiteral("^")));
}

} // namespace FormatiGriglia
