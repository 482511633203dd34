#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// Payment data: FatXmlPag rows and the bank of the header.
namespace PagamentiXml {

// One DatiPagamento block: a FatXmlPag row per DettaglioPagamento, XmlRigDet the block's
// number in the document and NumCond the instalment's running number over the whole document.
// Each instalment gets its internal payment type: the supplier's, unless a payment mode of the
// document differs from the supplier's (then PagTipi by the instalment's own mode and
// Assosoftware type). The Assosoftware payment type of an instalment is the one that the
// "aswtipopag" management data numbered for it: they number instalments (NumCond), as each
// instalment carries its own ModalitaPagamento. The first complete ABI/CAB pair of the document
// (with its payment mode) is kept for the header's bank. Traps nothing.
void LeggiDatiPagamento(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

// The internal payment type for a FatturaPA payment mode and, when not empty, an Assosoftware
// payment type; empty when PagTipi has none.
QString CercaPagTipo(ContestoCaricamento& ctx, const QString& modalita, const QString& tipoAsw);

// The header's Banca from the bank coordinates met in the payments: the bank of that ABI and
// CAB, else, for a payment by bank transfer or similar (MP04, MP05, MP17), the supplier's bank.
// Nothing without a complete pair.
void CercaBancaXml(ContestoCaricamento& ctx);

} // namespace PagamentiXml
