#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// Causale and currency of the document, resolved after the whole body was read.
namespace CausaleMonetaXml {

// True when a causale was written into the header row (Causale, PreProt).
bool CercaCausaleXml(ContestoCaricamento& ctx, const QString& tipoDocumento);

// The internal currency of DGD_Divisa into the header's Moneta.
void CercaMonetaXml(ContestoCaricamento& ctx);

} // namespace CausaleMonetaXml
