#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>

namespace menu {
class MenuClient;
}

// The start-up of a run: the switches, the hidden main form, the menu link, the INI files and
// the company database, the shared settings, the help object, and the first form. Any failure
// shows its message and starts the close; the program then ends without opening a form.
namespace Avvio {

// Switch P: the program key and, after its first blank, the second key (kept as written).
struct ChiaviProgramma {
    QString chiave;
    QString chiaveSecondaria;
};
ChiaviProgramma DividiSwitchP(const QString& switchP);

// The entry point: the start-up, then the common database's path handed to the help
// object. `rigaComando` holds the program's switches as the menu wrote them ("/M... /P...
// /F... /I..."). `menuClient`: the menu to talk to, nullptr for the real menu program over
// its socket (a test's fake stays the caller's).
void Main(const QString& rigaComando, menu::MenuClient* menuClient = nullptr);
void AvviaCollegamentoMenu(const QString& rigaComando, menu::MenuClient* menuClient = nullptr);
// The program's own initialisation, once the company database is open.
void InizializzaProgramma();
// True when the start-up failed and started the close (the process then ends with an error).
bool AvvioFallito();

// The program's hooks of the menu link and of the close.
void RilasciaProgramma();
vb::Variant ChiudiProgrammaHook();
void PassaComando(const QString& testo, const QString& chiave, const QString& comando, vb::Variant& parametro,
                  vb::Variant& risposta);
vb::Variant TerminaConnessioni(std::int16_t flag);

// The suite's version on the connection window (the menu parameters "Versione" and
// "DataVersione"); `carica` loads the window first, `accesso` shows the database picture.
void MostraVersione(std::int16_t carica, std::int16_t accesso);
// The menu parameter "OSPlatform".
vb::Variant PiattaformaOS();

// Forgets an earlier run (tests): the objects, the settings and the state.
void Azzera();

} // namespace Avvio
