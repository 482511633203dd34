#pragma once

#include "platform/help/OpzioneAiuto.h"
#include "platform/vb/Variant.h"

#include <QString>

namespace forms {
class Control;
}

// Decoding of code fields and code values through the help object: a field's code into the
// description beside it (with the automatic lookup when the code does not exist, as the
// personal option "DecodHelpAbil" chooses), a code value into its description, and the name of
// a country. The settings are RicercheAiuto::ImpostazioniCorrenti(). No routine traps errors.
namespace DecodificaCampi {

// What a code that does not exist shows in its description.
QString Inesistente();

// Why a code field that its decoding marked in error cannot be kept, as the line under "Valore
// non valido: " says it: the code is not in the kind's archive (its description shows
// Inesistente()); "" for any other description.
QString MotivoCodiceRifiutato(const QString& tipo, const forms::Control& descrizione);

// The filter of an article decoding when the personal option "NoDecInattivi" of section
// "Articoli" (read once per run) is "S": `filtro` + " And " (when not empty) + the condition
// that leaves out inactive articles. Other kinds, or the option off: `filtro` as it is.
QString FiltroArticoli(const QString& tipo, const QString& filtro);

// Decodes the field when it loses the focus: -1 when the code exists; False when an automatic
// lookup opened and was left without a choice; otherwise what the decoding gave. An empty
// field, `soloDecodifica` -1 or `silenzioso` -1 only decode. `campi` (missing = none) holds
// column names and receives their values.
vb::Variant DecodificaCampo(const QString& tipo, forms::Control& codice, forms::Control& descrizione,
                            const help::OpzioneAiuto& opzione, int silenzioso, int passThrough,
                            const QString& colonnaDescrizione, vb::Variant* campi, const QString& filtro,
                            int soloDecodifica, int noYield);

// Whether a field's decoding (DecodificaCampo, Decodifica) took its code: it exists (-1) or the
// field is empty. A code not found, or a lookup left without a choice, is refused.
bool CodicePreso(const vb::Variant& esito, const forms::Control& codice);

// The decoding with the automatic lookup, shared by DecodificaCampo and the account checks.
// `codiceTasto` -1 takes the key of "DecodHelpAbil"; `testoDigitato` (not empty) is what the
// lookup searches for in place of the field's text, which comes back when nothing is chosen.
vb::Variant Decodifica(const QString& tipo, forms::Control& codice, forms::Control& descrizione,
                       const help::OpzioneAiuto& opzione, int silenzioso, int passThrough,
                       const QString& colonnaDescrizione, vb::Variant* campi, const QString& filtro, int codiceTasto,
                       int ricercaAmmessa, const QString& testoDigitato, int noYield);

// The key of the automatic lookup of a kind: its own ("Hlp" + kind, section "Tutti") when
// "DecodHelpPersKey" allows it, else for the key -1 the one "DecodHelpAbil" names: "C" F2
// (113), "D" F3 (114), a number n above 0 -(n + 1); otherwise the key as given.
int TastoRicercaAutomatica(const QString& tipo, int codiceTasto);

// Decodes a code value (posting, printing): the description comes back in `descrizione`
// ("" for a code that does not exist), the values of the named columns in `campi`. Callers
// pass 0, 8, "" and 0 as the pass-through values.
vb::Variant DecodificaCodice(const QString& tipo, const vb::Variant& codice, QString& descrizione,
                             const help::OpzioneAiuto& opzione, int passThrough1, int passThrough2,
                             const QString& passThrough3, int passThrough4, vb::Variant* campi, const QString& filtro);

// The country of an ISO code (table Stati), "" for an empty or unknown code.
vb::Variant NomeStato(const QString& iso);

} // namespace DecodificaCampi
