#pragma once

#include "platform/db/core/SessioneMotore.h"

#include <QString>
#include <memory>

// The server engine's session: one PostgreSQL session (ConnessionePg) of an open database.
namespace db::interno {

// Connects for `nome` ("ODBC;..." or a service name) with the login the program set; raises as
// ConnessionePg::apri.
std::unique_ptr<SessioneMotore> ApriServer(const QString& nome, const QString& uid, const QString& pwd,
                                           int attesaBlocco);

} // namespace db::interno
