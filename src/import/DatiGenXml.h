#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// Other-data rows of FatXmlDatiGen: one row per repeated block, tagged with its kind.
namespace DatiGenXml {

// One FatXmlDatiGen row of kind `piTipo` (0 to 13) for the block `pgElemento`, with XmlRigDet
// `plRigDet`; kind 10 hands back the block's CodiceTipo and CodiceValore; with `piEstrai` the
// attachments are written to files.
void ScriviDatiGen(ContestoCaricamento& ctx, const xml::XmlNode& pgElemento, std::int16_t piTipo, std::int32_t plRigDet,
                   QString& psCodiceTipo, QString& psCodiceValore, bool piEstrai);

} // namespace DatiGenXml
