#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// Transmission data (DT_ columns) and the supplier block (CP_ columns, ordinary and
// simplified layouts) of the document's header.
namespace TestataCedente {

// DatiTrasmissione into the DT_ columns of the header row.
void LeggiDatiTrasmissione(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

// CedentePrestatore into the CP_ columns of the header row.
void LeggiCedentePrestatore(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

} // namespace TestataCedente
