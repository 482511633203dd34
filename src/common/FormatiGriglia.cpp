#include "common/FormatiGriglia.h"

#include "platform/util/UtilGenerali.h"

namespace FormatiGriglia {

QString DaMaschera(QString maschera)
{
    return maschera.replace(QLatin1Char('^'), QLatin1Char('0'));
}

QString Numero(int decimali)
{
    return DaMaschera(util::UtilGenerali::Globale().FormattaNumero(0, decimali, QStringLiteral("0"), true,
                                                                    QStringLiteral("#,##0"), 0, QString(),
                                                                    QStringLiteral("^")));
}

} // namespace FormatiGriglia
