#pragma once

#include <QString>
#include <cstdint>

namespace stampa {
class MotoreStampa;
}

// Readers of the menu's common database used by the prints: the user print fonts and the
// stored text pairs.
namespace ZubOpenDbMenu {

// Registers the fonts of StaLasFontPers in the job as "FFPers-§-" + progressive ("00", or
// "0000" above 99). Nothing without a common database or the table; an error is shown and
// keeps the fonts registered so far.
void CaricaFontPersonali(stampa::MotoreStampa& job);

// Pair `numero` (1-5) of the Appoggio row `codice`: read into `testo` and `descrizione`, or
// written from them (asking before overwriting a stored text). True when read or written.
bool TestoAppoggio(QString& codice, std::int16_t& numero, QString& testo, bool& scrivi, bool& messaggioNonTrovato,
                   QString& descrizione, bool& scriviDescrizione);

} // namespace ZubOpenDbMenu
