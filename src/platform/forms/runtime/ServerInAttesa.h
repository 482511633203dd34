#pragma once

#include <QObject>
#include <functional>

namespace forms {

// While the program waits for a database server that does not answer (the wait window,
// dialogs/FinestraAttesaServer), the event loop runs so that windows repaint and the wait's own
// window answers; nothing else of the program is to run a statement or show a window meanwhile:
// the database layer refuses the statement (3260), a form's Timer holds its ticks and runs once
// after the wait, posted work (Posticipa) runs after it, an error box is told after it (the
// program's frmMsgCom).
bool ServerInAttesa();

// Runs `f` once the wait in progress is over (at once when none is), unless `contesto` is gone
// by then (none: always). `f` runs as the wait ends, still inside the statement that waited: it only starts a
// timer or posts work, and never runs a handler itself.
void DopoLAttesaDelServer(const QObject* contesto, std::function<void()> f);

namespace interno {
// Held by the wait window for as long as it shows.
class AttesaDelServerInCorso {
public:
    AttesaDelServerInCorso();
    ~AttesaDelServerInCorso();
    AttesaDelServerInCorso(const AttesaDelServerInCorso&) = delete;
    AttesaDelServerInCorso& operator=(const AttesaDelServerInCorso&) = delete;
};
} // namespace interno

} // namespace forms
