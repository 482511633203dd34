#pragma once

#include <QString>

// Joins the lines of a document's causale in the one column that keeps them (`DGD_Causale`):
// the import writes it between the repeated elements, the record card turns it into line
// breaks and back.
inline const QString SeparatoreCausale = QStringLiteral("\u00A7\u00E7\u00E9^?");
