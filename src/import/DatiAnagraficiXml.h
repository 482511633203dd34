#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>

// The identity groups that several header blocks share (IdFiscaleIVA, Anagrafica), read as
// fixed reads: each known sub-element is looked for anywhere below the group and its column
// is always written, with an empty text when the sub-element is missing.
namespace DatiAnagraficiXml {

// IdPaese and IdCodice below `idFiscale` into prefisso + "IdFiscaleIVA_IdPaese" and
// prefisso + "IdFiscaleIVA_IdCodice".
void LeggiIdFiscaleIva(ContestoCaricamento& ctx, const xml::XmlNode& idFiscale, const QString& prefisso);

// Denominazione, Nome, Cognome, Titolo and CodEORI below `anagrafica` into
// prefisso + "Anagrafica_" + name.
void LeggiAnagrafica(ContestoCaricamento& ctx, const xml::XmlNode& anagrafica, const QString& prefisso);

// A DatiAnagrafici group of the intermediary, the fiscal representative or the customer:
// IdFiscaleIVA and Anagrafica as above, any other child (CodiceFiscale ...) as text into
// prefisso + its name.
void LeggiDatiAnagrafici(ContestoCaricamento& ctx, const xml::XmlNode& datiAnagrafici, const QString& prefisso);

} // namespace DatiAnagraficiXml
