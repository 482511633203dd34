#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// The other header blocks: customer (CC_), intermediary (TISE_DA_), issuer
// (SoggettoEmittente) and the supplier's fiscal representative (RF_DA_).
namespace TestataSoggetti {

// CessionarioCommittente into the CC_ columns.
void LeggiCessionarioCommittente(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

// TerzoIntermediarioOSoggettoEmittente into the TISE_DA_ columns.
void LeggiTerzoIntermediario(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

// SoggettoEmittente into its column.
void LeggiSoggettoEmittente(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

// RappresentanteFiscale of the header into the RF_DA_ columns.
void LeggiRappresentanteFiscale(ContestoCaricamento& ctx, const xml::XmlNode& blocco);

} // namespace TestataSoggetti
