/*
 * Function-local statics hold the shared connection and the id, so neither depends on other files'
 * initialisation order; SostituisciConnessione destroys the previous object and thereby ends
 * references ggConnessioneDb gave out.
 */
#include "common/ConnessioneDitta.h"

#include "platform/db/public/ConnessioneDb.h"

namespace ConnessioneDitta {
namespace {

std::unique_ptr<db::ConnessioneDb>& condivisa()
{
    static std::unique_ptr<db::ConnessioneDb> c;
    return c;
}

} // namespace

db::ConnessioneDb& ggConnessioneDb()
{
    auto& c = condivisa();
    if (!c)
        c = std::make_unique<db::ConnessioneDb>();
    return *c;
}

QString& IdDb()
{
    static QString id;
    return id;
}

void SostituisciConnessione(std::unique_ptr<db::ConnessioneDb> connessione) { condivisa() = std::move(connessione); }

} // namespace ConnessioneDitta
