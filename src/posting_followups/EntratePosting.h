#pragma once

// Hands the record card the real posting, its reversal and the header columns the posting reads.
namespace ContFatPas {

void CollegaEntrateRegistro();

} // namespace ContFatPas
