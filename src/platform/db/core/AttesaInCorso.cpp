/*
 * Counts, for each thread, the waits for the server and the COMMITs without an answer yet:
 * constructors add one, destructors take it away, and the two queries test for a count above zero.
 */
#include "platform/db/core/AttesaInCorso.h"

#include "platform/db/core/AttesaServer.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/vb/ErroreVb.h"

namespace db::interno {
namespace {

// Counts rather than flags: when an inner of two nested objects goes, the thread still reads as
// waiting.
thread_local int atteseInCorso = 0;
thread_local int confermeInCorso = 0;

} // namespace

AttesaContata::AttesaContata() { ++atteseInCorso; }

AttesaContata::~AttesaContata() { --atteseInCorso; }

bool AttesaInCorso() { return atteseInCorso > 0; }

ConfermaInviata::ConfermaInviata() { ++confermeInCorso; }

ConfermaInviata::~ConfermaInviata() { --confermeInCorso; }

void SollevaAttesaInCorso(const QString& sorgente)
{
    throw vb::ErroreVb(errore::Bloccato,
                       QStringLiteral("Impossibile eseguire l'operazione adesso: il programma attende ancora la "
                                      "risposta del server del database a un'altra operazione."),
                       sorgente);
}

} // namespace db::interno

namespace db {

bool ConfermaInCorso() { return interno::confermeInCorso > 0; }

} // namespace db
