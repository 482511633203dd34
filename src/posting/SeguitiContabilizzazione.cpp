/*
 * Keeps one program-wide holder of the posting's follow-ups and builds the default set whenever a
 * request finds it empty, so installing nothing brings the defaults back.
 */
#include "posting/SeguitiContabilizzazione.h"

#include "posting_followups/SeguitiFatturePassive.h"

AmbienteContabilizzazione& AmbienteContabilizzazione::Programma()
{
    static AmbienteContabilizzazione ambiente;
    return ambiente;
}

SeguitiContabilizzazione& AmbienteContabilizzazione::Seguiti()
{
    if (!seguiti_)
        seguiti_ = std::make_unique<SeguitiFatturePassive>();
    return *seguiti_;
}

void AmbienteContabilizzazione::ImpostaSeguiti(std::unique_ptr<SeguitiContabilizzazione> seguiti)
{
    seguiti_ = std::move(seguiti);
}
