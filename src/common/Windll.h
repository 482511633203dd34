#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <optional>

namespace forms {
class Form;
}

// What the program asks the system about the screen and the session it runs in: the screen's
// ratio to the 800 x 600 the forms are drawn for, the taskbar, the usable screen height, a
// form's saved size, and the remote session the program may run in (whose number the print
// framework puts into printer names).
//
// The screen is the primary screen of the desktop (Qt's geometry and available geometry: a
// panel docked at an edge is what the available geometry leaves out). The session comes from
// the environment of a remote login (SSH_CONNECTION / SSH_CLIENT, XDG_SESSION_ID); a local
// desktop has none. Tests put a screen and an environment of their own in place.
namespace Windll {

// ---- screen

// The screen in logical pixels: the whole screen and the part not covered by panels, with the
// twips of one pixel.
struct Schermo {
    QRect geometria;
    QRect areaUtile;
    int twipsPerPixel = 15;
};
// The screen in use: the one set for tests, else the primary screen.
Schermo SchermoCorrente();
// Puts a screen in place of the real one; nullopt gives the real one back.
void ImpostaSchermo(const std::optional<Schermo>& schermo);

// Screen width and height in twips.
int LarghezzaSchermo();
int AltezzaSchermo();

// The smaller of width / 800 and height / 600, rounded to two decimals (1024 x 768 gives
// 1.28, 1280 x 1024 gives 1.6); 1 when it would be 0. The pixels go to the arguments.
double RapportoRisoluzione(int& larghezza, int& altezza);

// Taskbar edges as the system numbers them.
constexpr int ABE_LEFT = 0;
constexpr int ABE_TOP = 1;
constexpr int ABE_RIGHT = 2;
constexpr int ABE_BOTTOM = 3;

// The taskbar: True when it hides itself (never, here). `sempreInPrimoPiano` -1 when a panel
// is docked, else 0. When a panel covers part of an edge, `bordo` is that edge and the
// rectangle is the panel's, in pixels; otherwise `bordo` is -1 and the rectangle arguments
// keep what the caller put in them.
bool StatoBarraApplicazioni(int& bordo, int& sempreInPrimoPiano, long& alto, long& sinistra, long& destra,
                            long& basso);

// The screen height in twips, down to the top of a taskbar docked at the bottom.
long AltezzaSchermoUtile();

// A form's size to save, in twips: width and height -2 for a maximised form; -1 for a width
// (height) equal to the screen's, else the form's own with its left (top). Left and top stay 0
// with -1 and -2.
void LeggiDimForm(const forms::Form& form, long& larghezza, long& altezza, long& sinistra, long& alto);
// Gives the form a saved size back: -2 maximises it; -1 spans the screen from 0; any other
// value other than 0 is set as it is. Errors are ignored.
void ImpostaDimForm(forms::Form& form, long larghezza, long altezza, long sinistra, long alto);

// ---- sessions

// One session of the server.
struct InfoSessione {
    long SessionId = 0;
    QString pWinStationName;
    int State = 0;  // 0 active
};

// The environment the session is read from: the one set for tests, else the process's.
QProcessEnvironment AmbienteCorrente();
// Puts an environment in place of the process's; nullopt gives the process's back.
void ImpostaAmbiente(const std::optional<QProcessEnvironment>& ambiente);

// The session number of this process, and its client's address: 0 and "" on a local desktop.
long SessioneTerminale(QString& indirizzo);
// True when the program runs in a remote session, whose entry goes into `elenco`; False
// (and `elenco` emptied) on a local desktop.
bool ElencoSessioni(QList<InfoSessione>& elenco);
// The session number (XDG_SESSION_ID when it is a whole number, else 0) into `sessione`, and
// the client's address: IPv4 in dotted form, other addresses as the system writes them,
// "0.0.0.0" when it cannot be read.
QString IndirizzoSessione(long& sessione);
// The session number last read by IndirizzoSessione.
long SessioneLetta();

} // namespace Windll
