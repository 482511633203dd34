#pragma once

#include "common/StampaAttiva.h"

// Held by a printing class for the whole of its run: Attiva() sets the print-running flag, and
// whatever way the scope ends (the job's end, an exception) the flag is 0 afterwards.
class GuardiaStampaAttiva {
public:
    GuardiaStampaAttiva() = default;
    ~GuardiaStampaAttiva() { StampaAttiva = 0; }
    GuardiaStampaAttiva(const GuardiaStampaAttiva&) = delete;
    GuardiaStampaAttiva& operator=(const GuardiaStampaAttiva&) = delete;
    void Attiva() { StampaAttiva = 1; }
};
