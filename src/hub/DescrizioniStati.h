#pragma once

#include <QString>
#include <QStringList>

// Descriptions of the e-invoice states of the start-up's table (TabelleAvvio::StatiFE).
namespace DescrizioniStati {

// The description of a code (letter case ignored); an unknown code answers itself when
// `rispondiCodice`, else "". An empty code gives "".
QString DescrStatoFE(const QString& codice, bool rispondiCodice);
// The descriptions of a comma-separated list, in order, comma-separated; parts are not trimmed.
QString DescrStatiFE(const QString& lista);
// The states of issued documents (side containing "A"), in table order, as "code - description".
QStringList StatiDocumentiEmessi();

} // namespace DescrizioniStati
