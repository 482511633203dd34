#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/vb/Currency.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// The DatiGenerali block of the body: the DGD_ columns of the header, its repeated blocks
// as other-data rows, the transport data and the cassa previdenziale account.
namespace DatiGeneraliXml {

// One DatiGenerali block of the body.
void LeggiDatiGenerali(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

// The expense account of the cassa previdenziale (GruppoCassaPrev, MastroCassaPrev,
// ContoCassaPrev of `ctx`), searched among the Spese rows with CassaPrev "S": a non-empty
// `testo` asks for the expense whose Descrizione holds it; else `modo` -1 the Enasarco one,
// 0 the one whose Percentuale equals `importo`, any other mode any pension-fund expense.
// Nothing is found when the condition matches no row. The first account found stays for the
// whole document: once GruppoCassaPrev is set, later calls do nothing.
void CercaContoCassaPrev(ContestoCaricamento& ctx, const vb::Currency& importo, std::int16_t modo,
                         const QString& testo);

} // namespace DatiGeneraliXml
