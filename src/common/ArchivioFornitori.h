#pragma once

#include <QString>

namespace ArchivioFornitori {

// The description of the supplier account with this VAT number and/or tax code (either may be
// empty): "" when both are empty, "Non esistente in archivio fornitori" when no supplier has them,
// "DUPLICATO - " + the highest account's description when several do.
QString DecodPartiva(const QString& partitaIva, const QString& codiceFiscale);

} // namespace ArchivioFornitori
