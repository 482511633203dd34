#include "platform/forms/runtime/FinoAlCapoRiga.h"

#include <QLineEdit>
#include <algorithm>

namespace forms {

FinoAlCapoRiga::FinoAlCapoRiga(QLineEdit& riga, const bool& daCodice)
    : QValidator(&riga), daCodice_(daCodice), precedente_(riga.text())
{
}

const bool& FinoAlCapoRiga::mai()
{
    static const bool falso = false;
    return falso;
}

QValidator::State FinoAlCapoRiga::validate(QString& testo, int& pos) const
{
    if (!daCodice_ && testo != precedente_)
        tagliaInserito(testo, pos);
    precedente_ = testo;
    return Acceptable;
}

// The piece put in ends at the cursor, and what follows the cursor was there before it.
void FinoAlCapoRiga::tagliaInserito(QString& testo, int& pos) const
{
    const int dopo = int(testo.size()) - pos;
    if (pos < 0 || dopo < 0 || dopo > precedente_.size() || testo.mid(pos) != precedente_.right(dopo))
        return;
    int inizio = 0;
    const int fine = std::min(pos, int(precedente_.size()) - dopo);
    while (inizio < fine && testo[inizio] == precedente_[inizio])
        ++inizio;
    const QStringView inserito = QStringView(testo).mid(inizio, pos - inizio);
    for (int i = 0; i < inserito.size(); ++i) {
        if (inserito[i] == QLatin1Char('\r') || inserito[i] == QLatin1Char('\n')) {
            testo.remove(inizio + i, pos - inizio - i);
            pos = inizio + i;
            return;
        }
    }
}

} // namespace forms
