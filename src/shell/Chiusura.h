#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class frmPrincipale;
namespace forms {
class Form;
}

// The close of the program. A close is never made inside the event that asks for it: the
// main form's close timer makes the attempt afterwards. An attempt shows "Chiusura in
// corso", unloads every other form (stopping at the first that refuses), releases the
// objects of the run and unloads the main form, after which the run ends. An attempt that
// stops hides "Chiusura in corso" again.
namespace Chiusura {

// The main form of the run, loaded (again) when it is not.
frmPrincipale& FormPrincipale();
// The main form when it is loaded, else nullptr.
frmPrincipale* FormPrincipaleCaricata();

// A close at the next tick, whatever forms are open; one attempt, no retry.
bool AvviaChiusura();
// -1: an attempt now, unless a form keeps the program open; any other flag: an attempt at
// the next tick, retried every 100 ms while a form keeps the program open.
void RichiediChiusura(std::int16_t flag);
void RichiestaChiusura(std::int16_t flag);
// One attempt in `modo` (0 close now, 1 only when no form keeps the program open): true when
// the program was told to close (even when that close then stopped), false when it waits.
bool TentaChiusura(std::int16_t& modo);
// The close itself; true when the program closed.
bool ChiudiProgramma();
// Unloads every form but the one with `captionDaTenere` (from the last loaded backwards) and
// asks the help forms to close; false when one of them refused.
bool ChiudiTutteLeForm(const QString& captionDaTenere = {});
// True while a form of the program keeps it open: any loaded form other than the main form,
// the connection window and the help forms.
bool ChiudiForms();

// True while a close of the program runs: a form asked to unload then knows that the whole
// program is to end, not only the form.
bool ChiusuraInCorso();

// The form that refused to unload in the last pass of ChiudiTutteLeForm, while it is still
// loaded; else nullptr.
forms::Form* FormCheNonSiChiude();

// Why the last close was refused, for the menu's "fine". "Maschera Modal" holds only while a
// modal window is still open, "Ci sono elaborazioni in corso" only while an operation holds
// the menu's commands.
QString MotivoNoChiusura();

// The menu's "fine" while an operation holds the menu's commands (a posting, a batch run):
// nothing is closed under it; the close is refused at once, its reason "Ci sono elaborazioni
// in corso". False when no operation holds them.
bool RifiutaDuranteLOperazione();

// What ends the run once the main form is unloaded (main() quits the event loop); nothing
// by default.
void ImpostaFineEsecuzione(std::function<void()> fine);

} // namespace Chiusura
