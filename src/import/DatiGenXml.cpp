#include "import/DatiGenXml.h"

namespace DatiGenXml {

void ScriviDatiGen(ContestoCaricamento&, const xml::XmlNode&, std::int16_t, std::int32_t, QString&, QString&, bool)
{
}

} // namespace DatiGenXml
