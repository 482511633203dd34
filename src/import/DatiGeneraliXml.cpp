#include "import/DatiGeneraliXml.h"

namespace DatiGeneraliXml {

void LeggiDatiGenerali(ContestoCaricamento&, const xml::XmlNode&)
{
}

} // namespace DatiGeneraliXml
