#pragma once

#include <QString>

namespace db::interno {

// True while this thread waits through the program's AttesaServer: what runs now runs inside
// that wait, and the layer refuses it (SollevaAttesaInCorso).
bool AttesaInCorso();
[[noreturn]] void SollevaAttesaInCorso(const QString& sorgente);

// Held by an engine for as long as this thread waits through the program's AttesaServer.
class AttesaContata {
public:
    AttesaContata();
    ~AttesaContata();
    AttesaContata(const AttesaContata&) = delete;
    AttesaContata& operator=(const AttesaContata&) = delete;
};

// Held while a COMMIT waits for its answer (ConfermaInCorso): by the workspace for a transaction's,
// by the server's engine for a write outside a transaction.
class ConfermaInviata {
public:
    ConfermaInviata();
    ~ConfermaInviata();
    ConfermaInviata(const ConfermaInviata&) = delete;
    ConfermaInviata& operator=(const ConfermaInviata&) = delete;
};

} // namespace db::interno
