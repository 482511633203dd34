#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// The DatiBeniServizi block: invoice lines (also of simplified invoices) and, through them,
// the VAT summary rows.
//
// Each DettaglioLinee becomes one FatXmlDett row. Besides copying the line, the reader decides
// whether it is a line with values or a descriptive one (a line whose rate, quantity and
// prices are all zero is descriptive when the user's "RigaZeroDescr" asks so, and so is one
// the Assosoftware codes mark #DE# / #ID#), which article it is, its counter-account, whether
// it is free goods and its internal VAT code; for an inverted credit note it turns the signs
// of the amounts. Descriptive lines get no article, account, free-goods mark or VAT code.
namespace RigheXml {

// One DatiBeniServizi block of the body: of a simplified invoice one line (numbering goes on
// across the blocks); otherwise its DettaglioLinee and DatiRiepilogo, numbered from 1.
void LeggiDatiBeniServizi(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

// Adds the next FatXmlDett row of the document to RsDett: its key, the next line number, and
// Null in the amounts a line may leave out.
void NuovaRigaDettaglio(ContestoCaricamento& ctx);

// One DettaglioLinee: one FatXmlDett row, with its CodiceArticolo (after the first),
// ScontoMaggiorazione and AltriDatiGestionali as other-data rows of the line.
void LeggiDettaglioLinea(ContestoCaricamento& ctx, const xml::XmlNode& linea);

// The signs of the row pending on RsDett of an inverted credit note (a line with values):
// a negative total turns the negative quantity and unit price, a positive total turns the
// quantity; the total and SM_Importo are turned in both cases. Null amounts stay Null.
void SistemaSegniRiga(ContestoCaricamento& ctx);

// "10.00" -> "10", "12.50" -> "12.5", "0.00" -> "0"; a text without a decimal point unchanged.
QString TogliZeriDecimali(const QString& testo);

// The account of an accessory expense (Spese.AFETipoSpesa) into GruppoRiga, MastroRiga,
// ContoRiga; unchanged when the archive has no such expense.
void CercaContoSpesa(ContestoCaricamento& ctx, const QString& codice);

// The internal VAT code of the current line through CombinazioniIva: a combination met
// before gives its code, a new one is resolved (IvaXml::CercaIvaRiga) and added. The code
// comes back without the default-pair mark.
QString CodiceIvaRiga(ContestoCaricamento& ctx);

} // namespace RigheXml
