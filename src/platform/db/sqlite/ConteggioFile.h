#pragma once

#include "platform/db/core/ConteggioSottofondo.h"

#include <QString>
#include <memory>

namespace db::interno {

// The counting connection of a file database: its own SQLite handle, read-only.
std::unique_ptr<ConnessioneConteggio> ConnessioneConteggioFile(const QString& percorso, int attesaBlocco);

} // namespace db::interno
