#pragma once

#include "posting/ColonneContabilizzate.h"

#include <QList>
#include <QString>

namespace vb {
class Variant;
}
struct ContestoContabilizzazione;

// The invoice's header (FatXmlTest) as the posting reads it. Whoever shows a posted invoice must
// know which of its columns went into the journal and the due dates: a value changed on the
// invoice later reaches neither until the posting is undone and made again. So the columns are
// declared here, beside the posting, and the posting and its follow-ups read the header only
// through LeggiTestata and ValoreTestata, which refuse any other column.
namespace ContFatPas {

// Every header column the posting reads, and what it does with it.
const QList<ColonnaContabilizzata>& ColonneLette();

// The column of the invoice being posted (ctx.msHndFatXmlTest) as AccessoDati::LeggiCampo and
// ValoreCampo give it. 5 for a column ColonneLette does not declare.
vb::Variant LeggiTestata(ContestoContabilizzazione& ctx, const QString& colonna);
vb::Variant ValoreTestata(ContestoContabilizzazione& ctx, const QString& colonna);

} // namespace ContFatPas
