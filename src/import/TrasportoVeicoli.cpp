#include "import/TrasportoVeicoli.h"

namespace TrasportoVeicoli {

void LeggiDatiVeicoli(ContestoCaricamento&, const xml::XmlNode&)
{
}

} // namespace TrasportoVeicoli
