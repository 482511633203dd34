#pragma once

#include <QString>

// The e-invoice folders of the INI section [Base], completed with "DriveDb" when relative,
// in the company's own sub-folder when one is configured, ending with a separator.
namespace CartelleFe {

// Received documents (downloads and loads): "DirFeScar", else "DirFe", else "DirCarica".
QString CartellaRicevute();
// Issued documents (downloads and the send log): "DirFe", else "DirCarica".
QString CartellaEmesse();

} // namespace CartelleFe
