#include "import/IvaXml.h"

namespace IvaXml {

void LeggiIvaDefault(ContestoCaricamento&, const QString&, std::int16_t)
{
}

} // namespace IvaXml
