#include "import/DatiGeneraliXml.h"

namespace DatiGeneraliXml {

void LeggiDatiGenerali(ContestoCaricamento&, const xml::XmlNode&)
{
}

void CercaContoCassaPrev(ContestoCaricamento&, const vb::Currency&, std::int16_t, const QString&)
{
}

} // namespace DatiGeneraliXml
