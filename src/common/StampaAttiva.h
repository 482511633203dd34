#pragma once

#include <cstdint>

// The program-wide print-running flag: 1 while a print runs. Only the print engine (when a job
// ends) and GuardiaStampaAttiva put it back to 0.
inline std::int16_t StampaAttiva = 0;
