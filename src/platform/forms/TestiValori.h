#pragma once

#include <QString>

// The program's words for a value that a box or a grid cell cannot take: one text each, shown
// alike by the date check, the form engines and the grid's cell editors.
namespace forms::testi {

inline QString DataNonValida() { return QStringLiteral("Data non valida"); }
inline QString ValoreNonValido(const QString& descrizione) { return QStringLiteral("Valore non valido: ") + descrizione; }

} // namespace forms::testi
