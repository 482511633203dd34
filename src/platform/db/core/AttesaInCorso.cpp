#include "platform/db/core/AttesaInCorso.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/vb/ErroreVb.h"

namespace db::interno {
namespace {

thread_local int atteseInCorso = 0;

} // namespace

AttesaContata::AttesaContata() { ++atteseInCorso; }

AttesaContata::~AttesaContata() { --atteseInCorso; }

bool AttesaInCorso() { return atteseInCorso > 0; }

void SollevaAttesaInCorso(const QString& sorgente)
{
    throw vb::ErroreVb(errore::Bloccato,
                       QStringLiteral("Impossibile eseguire l'operazione adesso: il programma attende ancora la "
                                      "risposta del server del database a un'altra operazione."),
                       sorgente);
}

} // namespace db::interno
