#pragma once

#include "posting/ColonneContabilizzate.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

// The routines of other subsystems that the record card's commands call: the program's
// start-up fills each when its subsystem is built, tests fill them with recorders. An empty
// entry means the routine is not available.
struct EntrateRegistro {
    // Posts the invoice. Empties `errori` and `avvisi` first; each failure or warning is one
    // line beginning with CR LF; a posting that did not happen leaves at least one line in
    // `errori`. `riferimento`: "Nr. rif. " number " - P.Iva " code " - File " name.
    std::function<bool(std::int16_t anno, std::int32_t numRif, QString& errori, QString& avvisi,
                       const QString& causalePagamento, const QString& contoCassa, const QString& tipoConto,
                       QString& riferimento, std::int16_t creaFornitore)>
        ContabilizzaFattura;
    // Undoes the posting, showing its own messages.
    std::function<bool(std::int16_t anno, std::int32_t numRif)> DecontabilizzaFattura;
    // Every header column the posting reads (the posting declares them: ContFatPas::ColonneLette).
    std::function<const QList<ContFatPas::ColonnaContabilizzata>&()> ColonneContabilizzate;
    // Every column of the invoice's row tables the posting reads (ContFatPas::ColonneRigheLette).
    std::function<const QList<ContFatPas::ColonnaRigaContabilizzata>&()> ColonneRigheContabilizzate;

    static EntrateRegistro& Programma();
};
