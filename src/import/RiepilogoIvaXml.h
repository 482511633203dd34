#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

// The VAT summary rows (DatiRiepilogo) of a document.
namespace RiepilogoIvaXml {

// One DatiRiepilogo as one FatXmlIva row, numbered on from ctx.NumRigaIva. The row takes the
// VAT code that the lines (or cassa entries) of the same rate and natura received, through
// CombinazioniIva: a default pair of that natura (or, without natura, of that rate) first;
// otherwise the combinations of that rate and natura not yet taken, the one with the smallest
// pairing number first, each pairing group taken by one summary row only (a group with pairing
// number 0 by any number of rows). Rates compare as numbers ("22.0" is "22.00"), naturas
// without regard to case. A row with values records whether the document has reverse-charge
// naturas (N6...) or others. An inverted credit note stores its amounts with turned signs.
// Traps nothing.
void LeggiDatiRiepilogo(ContestoCaricamento& ctx, const xml::XmlNode& elemento);

} // namespace RiepilogoIvaXml
