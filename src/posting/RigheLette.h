#pragma once

#include "posting/ColonneContabilizzate.h"

#include <QList>
#include <QString>

namespace db {
class AccessoDati;
}
namespace vb {
class Variant;
}

// The columns of the invoice's row tables the posting reads, beside the header's (TestataLetta):
// a value changed there on a posted invoice reaches neither the journal nor the due dates until
// the posting is undone and made again, and the line editors must say so after a save. So the
// posting and its follow-ups read a column of these tables only through LeggiRiga and ValoreRiga,
// which refuse any column not declared here.
namespace ContFatPas {

const QList<ColonnaRigaContabilizzata>& ColonneRigheLette();

// The column of `tabella` (FatXmlDett, FatXmlIva, FatXmlPag, FatXmlDatiGen) in the current row of
// the recordset `h`, as AccessoDati::LeggiCampo and ValoreCampo give it. 5 for a column
// ColonneRigheLette does not declare for that table.
vb::Variant LeggiRiga(db::AccessoDati& ad, const QString& h, const QString& tabella, const QString& colonna);
vb::Variant ValoreRiga(db::AccessoDati& ad, const QString& h, const QString& tabella, const QString& colonna);

} // namespace ContFatPas
