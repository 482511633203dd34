#pragma once

// Hands the record card's commands the real posting and its reversal.
namespace ContFatPas {

void CollegaEntrateRegistro();

} // namespace ContFatPas
