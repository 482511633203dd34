#pragma once

#include "platform/db/public/Transazione.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

// The delete of one invoice from the card, in the engine's steps. Before the engine opens its
// level, the invoice's lock is taken and the user asked (a question never shows while a level
// holds the company file); inside it, after the engine's door has found the lock still this
// program's, the invoice's rows of the four child tables go in a level of their own that the end
// closes with the header's delete, so both or neither. The lock is let go once the engine's level
// has ended, committed or not (Rilascia, from the card's DopoLaTransazione, and on every road out):
// a lock row deleted inside the level would come back with a refused COMMIT, no longer held here.
class CancellazioneFattura {
public:
    CancellazioneFattura() = default;
    CancellazioneFattura(const CancellazioneFattura&) = delete;
    CancellazioneFattura& operator=(const CancellazioneFattura&) = delete;
    ~CancellazioneFattura() { Rilascia(); }

    // The lock, then the questions (a posted invoice is asked about first); false: stop, nothing
    // held. `numero` and `anno` as the card shows them.
    bool Prepara(const QString& numero, const QString& anno, bool contabilizzata);
    // The child rows, in their own level; false (told) when they could not be deleted.
    bool CancellaRighe();
    // The engine's delete ended: `riuscita` closes the child rows' level, else it rolls back.
    // Raises what closing it raised.
    void Concludi(bool riuscita);
    // Outside the engine's level: the lock goes.
    void Rilascia();

private:
    std::optional<std::pair<std::int16_t, std::int32_t>> blocco_;  // year, number
    std::unique_ptr<db::GuardiaTransazione> righe_;
};
