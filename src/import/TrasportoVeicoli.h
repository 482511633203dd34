#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// Transport (DGD_DT_ columns, read from DatiGenerali) and vehicle (DV_ columns) data.
namespace TrasportoVeicoli {

// One DatiTrasporto block of DatiGenerali into the DGD_DT_ columns.
void LeggiDatiTrasporto(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

// One DatiVeicoli block of the body.
void LeggiDatiVeicoli(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

} // namespace TrasportoVeicoli
