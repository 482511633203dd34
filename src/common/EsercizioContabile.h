#pragma once

#include "platform/vb/Date.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>

// The company's accounting year, which need not start on 1 January: the year a date belongs
// to, judged against the current period of the menu's company parameters ("CoGe.AnnoCorr",
// "CoGe.DataInizCont", "CoGe.DataFineCont", "CoGe.ApertoPrec", read at every call), and the
// readers of the accounting-year table and of the VAT settlement settings.
namespace EsercizioContabile {

// Codes of AnnoContabile.
enum CodiceAnno : std::int16_t {
    AnnoValido = 0,        // within the current year, or the previous one still open
    AnnoPrecChiuso = 1,    // within the previous year, which is closed
    AnnoErrore = 3,        // a failure (a parameter that is not a date ...)
    AnnoPrecedente = 4,    // before the previous year
    AnnoSuccessivo = 5,    // after the current year
};

// The accounting year of `data` into `anno`. Pass -1 in `anno` to have the year counted also
// outside the current and previous years (else `anno` is 0 for codes 3, 4, 5). Traps
// every failure (code 3, year 0).
std::int16_t AnnoContabile(const vb::Date& data, std::int16_t& anno);
// The calendar year in which the accounting year that contains `data` begins.
std::int16_t InizioMeseContabile(const vb::Date& data);
// A column of TabEseCoge for the year (0 = the current one, written back); "" when there is
// no row. A query failure shows the standard error box and gives "".
vb::Variant LeggiEsercizio(const QString& colonna,
                           std::int16_t& anno);
// The row of IvaRiep for year and activity. `colonne` is one column name or an array of names,
// replaced in place by the values. With `flagValore` 0: True when the row exists (else False and
// the names emptied); otherwise the value (the first one for an array), or "" when no row.
vb::Variant LeggiIvaRiep(vb::Variant& colonne,
                         std::int16_t anno, const QString& ditAttivita, std::int16_t flagValore);

} // namespace EsercizioContabile
