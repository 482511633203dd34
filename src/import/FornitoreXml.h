#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <cstdint>

// Supplier matching (and, through it, creation) for a received invoice.
namespace FornitoreXml {

// Finds the supplier account of the header row current on `psRsTest` by its VAT number,
// writes GruppoFor, MastroFor, ContoFor into it and fills the supplier values of `ctx`.
// `pbModifica`: the row is an existing one, edited and saved around the write.
void CercaFornitoreXml(ContestoCaricamento& ctx, bool pbCrea, const QString& psGruppo, const QString& psMastro,
                       db::AccessoDati& pgAccesso, const QString& psRsTest, bool pbModifica);

} // namespace FornitoreXml
