#include "import/TrasportoVeicoli.h"

namespace TrasportoVeicoli {

void LeggiDatiTrasporto(ContestoCaricamento&, const xml::XmlNode&)
{
}

void LeggiDatiVeicoli(ContestoCaricamento&, const xml::XmlNode&)
{
}

} // namespace TrasportoVeicoli
