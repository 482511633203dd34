#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// Payment data: FatXmlPag rows and the bank of the header.
namespace PagamentiXml {

// One DatiPagamento block: a FatXmlPag row per DettaglioPagamento.
void LeggiDatiPagamento(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

// The header's Banca from the bank coordinates met in the payments.
void CercaBancaXml(ContestoCaricamento& ctx);

} // namespace PagamentiXml
