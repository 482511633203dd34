#pragma once

#include <QString>
#include <functional>

namespace db {

// Runs `f` with the database's id each time the layer replaces a lost server session by a new
// one (see ConnessioneDb), in the middle of the call that made it: `f` posts its work, it never
// calls the layer. One listener for the process; an empty one removes it.
void AllaNuovaConnessione(std::function<void(const QString& idDb)> f);

} // namespace db
