#pragma once

#include <QString>
#include <functional>

namespace hub {
struct HubRisposta;
}

class frmFELisBase;

// Steps that the two list queries share.
namespace ListaHubComune {

void Messaggio(const QString& testo, double dimensioneCarattere = 0);
// The fields in error, the dates in order: false (after the message) when the query must not run.
bool ControlliDate(frmFELisBase& form);
// Starts the form's run (its "&Interrompi" `interrompi`) unless one is on, then joins the session
// when the form holds no use of it. True with the run on; false after the login message, with
// the run started here ended.
bool ApriSessione(frmFELisBase& form, int interrompi);
// The list area and commands hidden, as every query starts.
void NascondiElenco(frmFELisBase& form);
// The session joined (within the run already started) and the "Scaricamento dati" panel shown;
// false after the login message.
bool ApriLettura(frmFELisBase& form);
// The end of a query, on every road: panel hidden, pointer back, the run ended.
void ChiudiLettura(frmFELisBase& form);
// The Hub's answer to a list query: false, after closing the reading and the message, when it
// failed or holds no data.
bool RispostaConDati(frmFELisBase& form, const hub::HubRisposta& risposta);
// Shows the new list: rows, totals, horizontal bar, the saved order, painted from the top.
// False (after the message) when it has no row.
// `primaDelleRighe` runs before the rows are built (the issued list reads its dates there).
bool MostraElenco(frmFELisBase& form, long numero, const QString& totale,
                  const std::function<void()>& primaDelleRighe = {});

} // namespace ListaHubComune
