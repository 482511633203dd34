#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// The DatiBeniServizi block: invoice lines (also of simplified invoices) and, through them,
// the VAT summary rows.
namespace RigheXml {

// One DatiBeniServizi block of the body.
void LeggiDatiBeniServizi(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

} // namespace RigheXml
