#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// The DatiGenerali block of the body: the DGD_ columns of the header, its repeated blocks
// as other-data rows, the transport data and the cassa previdenziale account.
namespace DatiGeneraliXml {

// One DatiGenerali block of the body.
void LeggiDatiGenerali(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

} // namespace DatiGeneraliXml
