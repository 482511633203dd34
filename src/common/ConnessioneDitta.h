#pragma once

#include <QString>
#include <memory>

namespace db {
class ConnessioneDb;
}

// The company database of the run: the shared connection object (ggConnessioneDb, made on
// first use) and the id of the company database (IdDb), filled when the start-up opens it.
namespace ConnessioneDitta {

db::ConnessioneDb& ggConnessioneDb();
QString& IdDb();

// Puts another connection object in place of the shared one (nothing = a new plain one at
// the next use): the start-up's release, and tests that record what is sent.
void SostituisciConnessione(std::unique_ptr<db::ConnessioneDb> connessione);

} // namespace ConnessioneDitta
