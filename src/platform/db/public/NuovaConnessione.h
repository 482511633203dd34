#pragma once

#include <QString>
#include <functional>

namespace db {

// Adds `f` to the listeners that run, with the database's id, each time the layer replaces a lost
// server session by a new one (see ConnessioneDb), for the rest of the process. They run in the
// middle of the call that made the session, after the layer's own (the lists read again the rows
// they could not read) and in the order they were added: `f` posts its work, it never calls the
// layer.
void AllaNuovaConnessione(std::function<void(const QString& idDb)> f);

} // namespace db
