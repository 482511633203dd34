#pragma once

#include "import/ContestoCaricamento.h"

#include <QString>

// Article matching of an invoice line: one CodiceArticolo of the line against the archive.
namespace ArticoliXml {

// Looks the code up by its kind (CodiceTipo, any case): "AswArtFor" the supplier's own code
// in ArticoliFor (only once the supplier account is known), "AswCodEan" or a kind beginning
// with "EAN" the barcode, any other kind the company's article code. On a match sets
// ArticoloRiga and the line's account (GruppoRiga, MastroRiga, ContoRiga) from the article's
// purchase account; otherwise changes nothing. A failure shows the standard error box and the
// line goes on without the article.
void CercaArticoloXml(ContestoCaricamento& ctx, const QString& codiceTipo, const QString& codiceValore);

} // namespace ArticoliXml
