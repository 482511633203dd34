/*
 * Holds a write level and lets a check's refusal bring it to 0. The check's answer reaches Rifiuta
 * from Chiedi and, for a refusal that keeps the form open, from PrimaDiUscire; Rifiuta puts the
 * lost level aside. RipristinaLivello gives that level back, while ImpostaLivello drops it. Scrivi
 * runs Chiedi inside its own transaction.
 */
#include "platform/engines/PortaScrittura.h"

#include "platform/engines/Messaggi.h"

#include <utility>

namespace motori {

void PortaScrittura::ImpostaLivello(std::int16_t livello)
{
    livello_ = livello;
    primaDelRifiuto_.reset();
    if (applica_)
        applica_(livello);
}

QString PortaScrittura::Chiedi()
{
    if (SolaLettura())
        return testi::SolaLettura();
    if (!controllo_)
        return {};
    return Rifiuta(controllo_());
}

PortaScrittura::Uscita PortaScrittura::PrimaDiUscire()
{
    if (SolaLettura())
        return Uscita::SenzaSalvare;
    if (!controllo_)
        return Uscita::ChiediSalvare;
    const RifiutoScrittura rifiuto = controllo_();
    if (rifiuto.testo.isEmpty() || rifiuto.seguito == RifiutoScrittura::Seguito::Riprova)
        return Uscita::ChiediSalvare;
    Messaggio(Rifiuta(rifiuto));
    return Uscita::Resta;
}

QString PortaScrittura::Rifiuta(const RifiutoScrittura& rifiuto)
{
    // The last test protects the remembered level: a first refusal at level 1 stores 1, and a
    // second one at level 0 returns here instead of storing 0.
    if (rifiuto.testo.isEmpty() || rifiuto.seguito != RifiutoScrittura::Seguito::SolaLettura || SolaLettura())
        return rifiuto.testo;
    primaDelRifiuto_ = livello_;
    livello_ = 0;
    if (applica_)
        applica_(0);
    if (dopoSolaLettura_)
        dopoSolaLettura_();
    return rifiuto.testo;
}

QString PortaScrittura::Scrivi(db::Scritture scritture, const QStringList& tabelle, db::Motivo motivo,
                               const std::function<void()>& scrittura, const db::GuardiaTransazione::Operazioni& operazioni)
{
    std::optional<db::GuardiaTransazione> transazione;
    if (operazioni.avvia)
        transazione.emplace(operazioni);
    else
        transazione.emplace();
    transazione->Avvia();
    if (QString rifiuto = Chiedi(); !rifiuto.isEmpty())
        return rifiuto;  // the guard rolls back what the ask wrote
    {
        // The block ends the write scope before the commit.
        const db::ScritturaAmmessa ammessa(scritture, tabelle, motivo);
        scrittura();
    }
    transazione->Consolida();
    return {};
}

bool PortaScrittura::RipristinaLivello()
{
    if (!primaDelRifiuto_)
        return false;
    // The exchange empties the memory, so a second call answers false.
    livello_ = *std::exchange(primaDelRifiuto_, std::nullopt);
    if (applica_)
        applica_(livello_);
    return true;
}

} // namespace motori
