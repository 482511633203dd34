#pragma once

#include "platform/print/CodaStampa.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace testkit {

// A print queue that records what would have been printed, with a copy of each file (which
// the print engine deletes after the submission).
class CodaStampaFinta : public stampa::CodaStampa {
public:
    QString Invia(const stampa::LavoroCoda& lavoro) override;
    QList<stampa::LavoroCoda> Inviati;
    QList<QByteArray> Contenuti;
    QString Errore;  // answered when not empty
};

} // namespace testkit
