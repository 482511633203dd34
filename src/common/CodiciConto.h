#pragma once

#include "platform/vb/Variant.h"

#include <QString>

namespace forms {
class Control;
}

// Account codes of the chart of accounts (PianoConti: group, ledger, account). A field shows
// the code in its edit shape while it has the focus ("40010001") and in its display shape
// otherwise ("40-01-0001").
namespace CodiciConto {

// GotFocus of an account field: the edit shape, all of it selected.
void ContoInModifica(forms::Control& campo);

// LostFocus of an account field: the display shape, then the decoding of Decodifica (kind
// "Conto", the account kind as option, the text the user left as what a lookup searches for):
// -1 when the account exists, False when an automatic lookup was left without a choice,
// otherwise what the decoding gave. `campi` (missing = none) holds column names of the account
// and receives their values.
vb::Variant ControllaConto(forms::Control& codice, forms::Control& descrizione, int silenzioso, int tipoConto,
                           vb::Variant* campi, int ricercaAmmessa);

// The same for an account field that must not hold a dash: with one, the description is
// emptied and (unless `silenzioso`) the field takes the error colour, nothing else.
void ControllaContoDett(forms::Control& codice, forms::Control& descrizione, int tipoConto, int silenzioso,
                        int passThrough, vb::Variant* campi, int ricercaAmmessa);

// Splits a code in either shape: group = characters 1-2; with a dash ledger 4-5 and account
// from 7, without ledger 3-4 and account from 5.
void DividiConto(const QString& codice, QString& gruppo, QString& mastro, QString& conto);

// The highest account of a group and ledger, as number (the codes that are numbers, compared
// by their value): "" when the group or ledger is empty or the query fails.
//   numeric mode (`numerico` not 0): the highest numeric account, "-1" when there is none;
//   prefix mode: among the 4-character accounts made of `prefisso` and digits, the highest
//   digits after the prefix ("0" when there is none).
QString UltimoConto(const QString& gruppo, const QString& mastro, int numerico, const QString& prefisso);

} // namespace CodiciConto
