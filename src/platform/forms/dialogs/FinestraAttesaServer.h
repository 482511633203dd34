#pragma once

#include "platform/db/public/AttesaServer.h"
#include "platform/forms/runtime/ServerInAttesa.h"

#include <memory>
#include <optional>

class QDialog;
class QEventLoop;
class QLabel;

namespace forms {

// A database server that does not answer, as the user sees it: from the layer's first long
// silence until the statement has its answer, a small modal window says that the server does not
// answer and that the program goes on waiting, with "Interrompi" to stop; it goes by itself when
// the answer arrives. Meanwhile the event loop runs (repaints, the program's posted work, which
// the layer refuses statements; forms' timers are held until the wait is over, ServerInAttesa.h),
// but no input reaches another window and neither the windows' close box nor Esc does anything: "Interrompi" is the one way out, after which the
// layer treats the connection as lost. The wait for a COMMIT's answer (db::ConfermaInCorso) says
// that the server may save all the same and that the outcome will be told, unless the program gave
// the wait's reason (db::MotivoAttesa), which it says instead, anew once the layer has found what
// holds the statement up (another station's lock, or a slow server). A wait the program
// declared (db::AttesaDichiarata) shows its own text instead, the seconds it has left counting
// down, and ends by itself at its end as "Interrompi" ends it. Announced through Modali as any
// modal window: object name "AttesaServer", its text "testo", its button "interrompi".
class FinestraAttesaServer : public db::AttesaServer {
public:
    FinestraAttesaServer();
    ~FinestraAttesaServer() override;
    FinestraAttesaServer(const FinestraAttesaServer&) = delete;
    FinestraAttesaServer& operator=(const FinestraAttesaServer&) = delete;

    bool attendi(int socket, bool scrittura) override;
    void testoCambiato() override;

private:
    class Filtro;
    void mostra();
    static QString testoDellAttesa();

    std::unique_ptr<QDialog> finestra_;
    std::unique_ptr<Filtro> filtro_;
    QLabel* testo_ = nullptr;  // finestra_'s
    std::optional<interno::AttesaDelServerInCorso> inCorso_;
    QEventLoop* ciclo_ = nullptr;
    bool interrotta_ = false;
};

} // namespace forms
