#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// VAT code resolution: the default pairs of a load, the code of a line or cassa entry.
namespace IvaXml {

// Entry `indice` (1 to 3) of AliquotaIvaDef, FENaturaIvaDef, AFEIvaEseIvaDef from the VAT
// code table.
void LeggiIvaDefault(ContestoCaricamento& ctx, const QString& codice, std::int16_t indice);

} // namespace IvaXml
