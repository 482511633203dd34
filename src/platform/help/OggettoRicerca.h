#pragma once

#include "platform/help/ParametriNominati.h"

#include <QHash>
#include <QString>

namespace help {

// The lookup object of AiutoDecod: the options of the next lookup and the outcome of the last.
//   "RetZeroRec" (Integer): 1 = a lookup whose search finds no row answers 1 at once, with
//                "** INESISTENTE **" in the description, instead of opening an empty list.
//   "MostraImg"  (Boolean): article lookups show the article's picture.
//   "RetField", "Text": the column of the cell the user chose from, and that cell's text
//                (the caller may clear them to "" before a lookup).
// `ogParsel` carries the options of the list itself: "ForzaPassThrough" (Boolean) and the
// margins "MargSopra", "MargSotto", "MargSin", "MargDestra" (twips) that leave room for the
// article's picture.
class OggettoRicerca : public ParametriNominati {
public:
    OggettoRicerca();

    ParametriNominati& ogParsel() { return parsel_; }
    const ParametriNominati& ogParsel() const { return parsel_; }

    // A column of the row chosen in the last lookup (names compared without regard to case);
    // Empty when nothing was chosen or the table has no such column.
    vb::Variant RetVal(const QString& colonna) const;

    // The lookup records the row chosen (every column of it), or forgets it.
    void ImpostaRigaScelta(const QHash<QString, vb::Variant>& riga);

private:
    ParametriNominati parsel_;
    QHash<QString, vb::Variant> rigaScelta_;  // by lower-case column name
};

} // namespace help
