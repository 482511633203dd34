#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace stampa {

// One submission to a print queue.
struct LavoroCoda {
    QString Coda;
    QString Titolo;
    QString File;
    QString Carta;     // PageSize choice, "" = the queue's default
    QString Cassetto;  // InputSlot choice, "" = the queue's default
    bool Orizzontale = false;
    bool Grezzo = false;  // the file goes to the printer as it is (fixed-length text)
};

// Hands finished documents to the print queues.
class CodaStampa {
public:
    virtual ~CodaStampa() = default;
    // "" when the queue took the file, else the reason.
    virtual QString Invia(const LavoroCoda& lavoro) = 0;
};

// `lp` with an argument list (never a shell); its exit status and message are checked.
class CodaStampaLp : public CodaStampa {
public:
    QString Invia(const LavoroCoda& lavoro) override;
    static QStringList Argomenti(const LavoroCoda& lavoro);
};

// Tests put a queue of their own (the test kit's records what it gets); nullptr goes back to lp.
void ImpostaCoda(std::shared_ptr<CodaStampa> coda);
CodaStampa& Coda();

} // namespace stampa
