#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

// The DatiBeniServizi blocks of a simplified invoice (TD07, TD08, TD09).
namespace SemplificataXml {

// One block as one FatXmlDett row, numbered on over the document: quantity 1, the Importo as
// line total, the VAT data (rate in AliquotaIVA; a tax stated alone in Imposta with
// NumIvaDoppia -999, a tax followed by the rate in SM_Importo with -998), the supplier's
// counter-account (else the company's purchase account) and the VAT code searched for every
// block (no rate stated: the first default pair with a positive rate). No other-data or VAT
// summary rows. Traps nothing.
void LeggiBeniServiziSemplificata(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

} // namespace SemplificataXml
