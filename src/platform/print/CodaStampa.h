#pragma once

#include <QList>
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

// Records what would have been printed (tests, and a copy of each file, which the engine
// deletes after the submission).
class CodaStampaFinta : public CodaStampa {
public:
    QString Invia(const LavoroCoda& lavoro) override;
    QList<LavoroCoda> Inviati;
    QList<QByteArray> Contenuti;
    QString Errore;  // answered when not empty
};

void ImpostaCoda(std::shared_ptr<CodaStampa> coda);  // nullptr goes back to lp
CodaStampa& Coda();

} // namespace stampa
