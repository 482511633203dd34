#pragma once

#include "platform/db/core/TipiColonna.h"
#include "platform/vb/Variant.h"

#include <QByteArray>

namespace db::interno {

// The server's values: one in the server's text form with its type oid, read as a Variant of the
// column's type (NUMERIC read exactly into Currency, never through double); a value as the text
// of a parameter whose type the server infers.
vb::Variant LeggiValoreServer(const char* testo, int lunghezza, unsigned tipoServer, const TipoColonna& tipo);
QByteArray TestoParametroServer(const vb::Variant& valore);

} // namespace db::interno
