#pragma once

#include "platform/db/core/AttesaServer.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace db::interno {

// Asks, without waiting and off the window's thread, whether the statement the connection waits for
// now waits for a lock another session holds; the answer comes on the window's thread (nothing when
// it cannot be told), unless `annullata` is set by then.
using SondaBlocco =
    std::function<void(std::shared_ptr<const std::atomic_bool> annullata, std::function<void(bool)> risposta)>;

// How a connection waits for the server. The window's connections have no bound: past the
// silence the program's AttesaServer shows the wait and the user decides. The counting thread's
// connection gives up after `silenzioMassimo` ms without an answer, or as soon as `fermata` is
// set from another thread (the database closing).
struct LimiteAttesa {
    int silenzioMassimo = 0;  // ms; 0: no bound
    const std::atomic_bool* fermata = nullptr;
    // Asked when the window shows for a statement under a MotivoAttesa: its cause (the connection's own).
    const SondaBlocco* sonda = nullptr;
};

// One statement's wait for the server's answer on a socket of libpq. libpq itself is never left
// to block: every wait of a statement (sending, each result) passes here. The program's
// AttesaServer, made at the first silence longer than SilenzioPrimaDellAttesa, stays until the
// statement ends, so its window does not come and go between the parts of one answer; within an
// AttesaDichiarata, until that wait ends (its statements are one wait to the user).
class AttesaRisposta {
public:
    explicit AttesaRisposta(const LimiteAttesa& limite);
    ~AttesaRisposta();
    AttesaRisposta(const AttesaRisposta&) = delete;
    AttesaRisposta& operator=(const AttesaRisposta&) = delete;

    // True once `socket` (-1: none, at once) is ready for reading, or writing when `scrittura`;
    // false when the wait was given up (the user, the bound, the stop flag).
    bool pronta(int socket, bool scrittura);

private:
    // Under a MotivoAttesa, once the window is made: what holds the statement up, its text said anew.
    void chiediCausa();

    LimiteAttesa limite_;
    std::unique_ptr<AttesaServer> visibile_;  // outside a declared wait
    std::shared_ptr<std::atomic_bool> finita_;  // set when the statement's wait is over: a late answer is dropped
};

} // namespace db::interno
