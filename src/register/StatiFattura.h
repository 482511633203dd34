#pragma once

#include <QList>
#include <QString>
#include <utility>

class frmFEPassTest;
namespace motori {
class MotoreScheda;
}

// The flags that decide what may still be done with the invoice on the card: posted
// ("Contabilizzato") and printed ("Stampato"). A save is never made unseen over their change.
// The posted mark fixes the columns a posting reads (the posting declares them), so the program's
// own posting is taken under any other typing; without that list it fixes them all. A print shows
// the invoice whole. On an invoice already posted the header stays editable: a save that changes
// what the posting carried into the journal says that the registration keeps the old value, and
// so does a detail editor's save of the invoice's rows.
class StatiFattura {
public:
    explicit StatiFattura(const frmFEPassTest& scheda) : scheda_(scheda) {}
    StatiFattura(const StatiFattura&) = delete;
    StatiFattura& operator=(const StatiFattura&) = delete;

    // The two state columns on the card's engine, at its load.
    void Definisci(motori::MotoreScheda& motore) const;
    // After a detail editor saved rows of `tabella` changing `campi` (column, field as the editor
    // names it): the fields whose old value the registration keeps, "" unless the invoice is
    // posted as stored now.
    QString RigheInvariate(const QString& tabella, const QList<std::pair<QString, QString>>& campi) const;

private:
    QString nomeDelCampo(const QString& colonna) const;

    const frmFEPassTest& scheda_;
};
