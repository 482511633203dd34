#include "import/FornitoreXml.h"

namespace FornitoreXml {

void CercaFornitoreXml(ContestoCaricamento&, bool, const QString&, const QString&, db::AccessoDati&, const QString&, bool)
{
}

} // namespace FornitoreXml
