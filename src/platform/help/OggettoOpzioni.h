#pragma once

#include "platform/help/ParametriNominati.h"

#include <QString>

namespace help {

// The options object of AiutoDecod: options of the next lookups, set by the program.
//   "CFHelpRic11", "CFHelpRic12": the user's account search options, kept as given.
//   "NomeCol1".."NomeCol4" with "DescCol1".."DescCol4": a column of the list and the header it
//                shows under (the e-mail columns of the accounts).
// `olColBackOk` is the back colour of the list's search box while it has the focus.
class OggettoOpzioni : public ParametriNominati {
public:
    long olColBackOk() const { return colBackOk_; }
    void setOlColBackOk(long colore) { colBackOk_ = colore; }

    // The header set for a column through NomeColN/DescColN, or "" when none.
    QString IntestazioneColonna(const QString& colonna) const;

private:
    long colBackOk_ = 0xFFFF80;
};

} // namespace help
