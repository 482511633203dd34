#include "platform/vb/AvvioProcesso.h"

#include <csignal>

namespace vb {

void PreparaProcesso()
{
    struct sigaction ignora {};
    ignora.sa_handler = SIG_IGN;
    sigemptyset(&ignora.sa_mask);
    ::sigaction(SIGXFSZ, &ignora, nullptr);
}

} // namespace vb
