#pragma once

#include "import/ContestoCaricamento.h"

#include <QString>
#include <cstdint>
#include <optional>

// What became of a load whose COMMIT went out and whose answer the connection lost: the server
// committed the document whole or not at all.
namespace EsitoCaricamento {

// A new session takes the year's numbering, which the load held to its end, so the header it then
// looks for (the load's key and file name) is the load's outcome. Nothing when the server cannot
// tell: not reachable, the user stopped waiting, or the wait's time is over
// (Transazioni::AttesaEsitoMassima).
std::optional<bool> CaricatoDopoConferma(ContestoCaricamento& ctx, std::int16_t anno, std::int32_t numero,
                                         const QString& nomeFile);

} // namespace EsitoCaricamento
