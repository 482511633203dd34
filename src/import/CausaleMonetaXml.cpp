#include "import/CausaleMonetaXml.h"

namespace CausaleMonetaXml {

bool CercaCausaleXml(ContestoCaricamento&, const QString&)
{
    return false;
}

void CercaMonetaXml(ContestoCaricamento&)
{
}

} // namespace CausaleMonetaXml
