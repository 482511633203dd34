#include "common/AttesaDelServer.h"

#include "platform/forms/dialogs/FinestraAttesaServer.h"
#include "platform/menu/MenuClient.h"

namespace AttesaDelServer {
namespace {

// No command of the menu starts inside the wait (its close among them: the menu hears that an
// operation is in progress).
class ConComandiTrattenuti : public forms::FinestraAttesaServer {
    menu::MenuClient::ComandiTrattenuti comandi_;
};

} // namespace

void Installa()
{
    db::ImpostaAttesaServer([] { return std::make_unique<ConComandiTrattenuti>(); });
}

} // namespace AttesaDelServer
