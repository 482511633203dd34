#pragma once

#include "common/StampaAttiva.h"
#include "platform/print/Interfacce.h"

// A job's caller whose oiStaAtt is the program-wide print-running flag.
class StampaAttivaChiamante : public stampa::ChiamanteStampa {
public:
    std::int16_t oiStaAtt() const override { return StampaAttiva; }
    void oiStaAtt(std::int16_t valore) override { StampaAttiva = valore; }
};
