#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// Other-data rows of FatXmlDatiGen: one row per repeated block, tagged with its kind.
//
// The kinds are the 14 XMLIdent values of TabelleAvvio::TipiDatiGen (index 0 to 13); each
// kind's columns carry a fixed prefix (Prefisso). Besides copying the block, a row records
// for later steps of the same load what some blocks say: the Assosoftware codes of
// AltriDatiGestionali (document codes, payment types, the kind of the current line, its
// expense and free-goods marks, its VAT pairing number and exemption code), the VAT code of a
// cassa previdenziale entry (with its combination in CombinazioniIva) and the cassa account.
namespace DatiGenXml {

// Kinds the readers name.
inline constexpr std::int16_t TipoCassaPrevidenziale = 7;
inline constexpr std::int16_t TipoAllegati = 9;
inline constexpr std::int16_t TipoCodiceArticolo = 10;
inline constexpr std::int16_t TipoScontoArticolo = 11;
inline constexpr std::int16_t TipoAltriDatiGestionali = 12;
inline constexpr std::int16_t TipoDatiRitenuta = 13;

// The column prefix of a kind ("DGD_DDT_" for 6); raises 9 outside 0 to 13.
QString Prefisso(std::int16_t tipo);

// One FatXmlDatiGen row of kind `piTipo` (0 to 13) for the block `pgElemento`, with XmlRigDet
// `plRigDet` (0 for document-level blocks, the line for kinds 10 to 12) and XmlNumEle the
// next number of its kind (ctx.NumEleDatiGen). Kind 10 hands back the block's CodiceTipo and
// CodiceValore (unchanged when it lacks them). With `piEstrai` every Attachment of the block
// is written to a file (AllegatiXml); its content is never stored in the row.
// Traps nothing: a failure reaches the load, which rolls the document back.
void ScriviDatiGen(ContestoCaricamento& ctx, const xml::XmlNode& pgElemento, std::int16_t piTipo, std::int32_t plRigDet,
                   QString& psCodiceTipo, QString& psCodiceValore, bool piEstrai);

} // namespace DatiGenXml
