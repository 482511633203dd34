#pragma once

#include "register/EntrateRegistro.h"

#include <QList>

// The columns of the invoice's row tables the posting reads, beside the header's (TestataLetta):
// a value changed there on a posted invoice reaches neither the journal nor the due dates until
// the posting is undone and made again, and the line editors must say so after a save. A column
// added to the posting's reads of these tables is added here.
namespace ContFatPas {

const QList<EntrateRegistro::ColonnaRigaContabilizzata>& ColonneRigheLette();

} // namespace ContFatPas
