#pragma once

#include <QFont>
#include <QString>

namespace stampa {

class MotoreStampa;

// The rows of a list, as the list print reads them.
class SorgenteElenco {
public:
    virtual ~SorgenteElenco() = default;
    virtual int NumeroColonne() const = 0;
    virtual QString TitoloColonna(int c) const = 0;
    virtual int LarghezzaColonna(int c) const = 0;  // twips
    virtual int AllineamentoColonna(int c) const = 0;  // 0 left, 1 right, 2 centre
    virtual bool ColonnaVisibile(int c) const = 0;
    virtual int NumeroRighe() const = 0;
    virtual QString TestoCella(int r, int c) const = 0;
};

// Prints the list through a prepared job: orientation 2 landscape (1 and -1 portrait), columns
// "V" only the visible ones ("T" all). Answers false when the job refused to open.
bool StampaElenco(MotoreStampa& job, const SorgenteElenco& sorgente, const QFont& font, int orientamento,
                  const QString& colonne);

} // namespace stampa
