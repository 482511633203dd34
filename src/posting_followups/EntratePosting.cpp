/*
 * Fills the function slots of the program-wide EntrateRegistro object with the posting, its
 * reversal and the two column readers. Code that goes through those slots depends on
 * CollegaEntrateRegistro having run first.
 */
#include "posting_followups/EntratePosting.h"

#include "posting/ContFatPas.h"
#include "posting/RigheLette.h"
#include "posting/TestataLetta.h"
#include "posting_followups/StornoContabilizzazione.h"
#include "register/EntrateRegistro.h"

namespace ContFatPas {

void CollegaEntrateRegistro()
{
    EntrateRegistro& e = EntrateRegistro::Programma();
    // The wrapper turns the 16-bit creaFornitore into the bool ContabilizzaFattura takes: 0 gives
    // false, 1 or -1 gives true.
    e.ContabilizzaFattura = [](std::int16_t anno, std::int32_t numRif, QString& errori, QString& avvisi,
                               const QString& causalePagamento, const QString& contoCassa, const QString& tipoConto,
                               QString& riferimento, std::int16_t creaFornitore) {
        return ContabilizzaFattura(anno, numRif, errori, avvisi, causalePagamento, contoCassa, tipoConto, riferimento,
                                   creaFornitore != 0);
    };
    e.DecontabilizzaFattura = [](std::int16_t anno, std::int32_t numRif) { return DecontabilizzaFattura(anno, numRif); };
    e.ColonneContabilizzate = &ColonneLette;
    e.ColonneRigheContabilizzate = &ColonneRigheLette;
}

} // namespace ContFatPas
