#include "import/RigheXml.h"

namespace RigheXml {

void LeggiDatiBeniServizi(ContestoCaricamento&, const xml::XmlNode&)
{
}

} // namespace RigheXml
