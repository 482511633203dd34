#include "platform/db/server/AttesaRisposta.h"

#include "platform/db/core/AttesaInCorso.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <thread>

namespace db {
namespace {

std::function<std::unique_ptr<AttesaServer>()>& fabbrica()
{
    static std::function<std::unique_ptr<AttesaServer>()> f;
    return f;
}

// The thread that set the function: the window's. Set before the counting threads start.
std::thread::id& threadFinestre()
{
    static std::thread::id t;
    return t;
}

using Orologio = std::chrono::steady_clock;

// Rounded up: a wait never ends before its time.
int millisecondiFino(Orologio::time_point fine)
{
    const auto resto = std::chrono::ceil<std::chrono::milliseconds>(fine - Orologio::now()).count();
    return int(std::max<qint64>(resto, 0));
}

// Up to `ms` (-1: no limit) for the socket, again after a signal. True when it is ready, or in a
// state (closed, failed) that libpq's next read reports.
bool socketPronto(int socket, bool scrittura, int ms)
{
    pollfd p{socket, short(POLLIN | (scrittura ? POLLOUT : 0)), 0};
    const Orologio::time_point fine = Orologio::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        const int n = ::poll(&p, 1, ms < 0 ? -1 : millisecondiFino(fine));
        if (n != 0 && !(n < 0 && errno == EINTR))
            return true;
        if (n == 0)
            return false;
    }
}


} // namespace

void ImpostaAttesaServer(std::function<std::unique_ptr<AttesaServer>()> f)
{
    fabbrica() = std::move(f);
    threadFinestre() = std::this_thread::get_id();
}

namespace interno {

AttesaRisposta::AttesaRisposta(const LimiteAttesa& limite) : limite_(limite) {}

AttesaRisposta::~AttesaRisposta()
{
    if (finita_)
        *finita_ = true;
}

void AttesaRisposta::chiediCausa()
{
    const MotivoAttesa* motivo = MotivoAttesa::InCorso();
    if (!motivo || !limite_.sonda || !*limite_.sonda || !visibile_)
        return;
    motivo->causa_ = MotivoAttesa::Causa::DaVerificare;
    if (finita_)
        *finita_ = true;  // a statement's earlier window
    finita_ = std::make_shared<std::atomic_bool>(false);
    // Both live while the flag is not set: the reason around the statement, the window until its end.
    AttesaServer* finestra = visibile_.get();
    (*limite_.sonda)(finita_, [motivo, finestra, finita = finita_](bool bloccata) {
        if (*finita)
            return;
        motivo->causa_ = bloccata ? MotivoAttesa::Causa::BloccoAltrui : MotivoAttesa::Causa::Server;
        finestra->testoCambiato();
    });
}

bool AttesaRisposta::pronta(int socket, bool scrittura)
{
    if (socket < 0)
        return true;
    if (limite_.silenzioMassimo > 0 || limite_.fermata) {
        // Short polls, so that the stop flag is seen at once.
        constexpr int Passo = 100;
        const Orologio::time_point fine = Orologio::now() + std::chrono::milliseconds(limite_.silenzioMassimo);
        for (;;) {
            if (limite_.fermata && limite_.fermata->load())
                return false;
            const int resto = limite_.silenzioMassimo > 0 ? millisecondiFino(fine) : Passo;
            if (resto == 0)
                return false;
            if (socketPronto(socket, scrittura, std::min(resto, Passo)))
                return true;
        }
    }
    // A declared wait bounds every part of it: the silence, the plain wait, the window's. Its
    // statements wait in its one window: once shown, the next one goes straight to it.
    const AttesaDichiarata* dichiarata = AttesaDichiarata::InCorso();
    std::unique_ptr<AttesaServer>& visibile = dichiarata ? dichiarata->finestra_ : visibile_;
    if (!visibile) {
        if (socketPronto(socket, scrittura,
                         dichiarata ? std::min(SilenzioPrimaDellAttesa, dichiarata->Rimasti()) : SilenzioPrimaDellAttesa))
            return true;
        if (dichiarata && dichiarata->Finita())
            return false;
        if (fabbrica() && std::this_thread::get_id() == threadFinestre())
            visibile = fabbrica()();
        if (!visibile)
            return socketPronto(socket, scrittura, dichiarata ? dichiarata->Rimasti() : -1);
        if (!dichiarata)  // a declared wait says its own text
            chiediCausa();
    } else if (socketPronto(socket, scrittura, 0)) {
        return true;
    }
    const AttesaContata contata;
    if (visibile->attendi(socket, scrittura))
        return true;
    if (const MotivoAttesa* motivo = MotivoAttesa::InCorso())
        motivo->abbandonata_ = true;
    // Given up: a declared wait's window goes at once, and a statement after it in the same wait
    // (the release of what the check held) waits afresh, as the first did.
    if (dichiarata)
        visibile.reset();
    return false;
}


} // namespace interno
} // namespace db
