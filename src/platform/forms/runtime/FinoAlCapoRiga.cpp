/*
 * Shortens what the user puts into a one-line editor, at its first line break and at the character
 * limit. validate compares the new text with the one it saw last and has tagliaInserito cut the
 * difference. The edit is corrected in place, never refused.
 */
#include "platform/forms/runtime/FinoAlCapoRiga.h"

#include "platform/vb/Testo.h"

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
    // With "abcd" and X, a line break and Y pasted after "ab", pos is 5 and dopo 2, so inizio
    // stops at 2 and only X stays: "abXcd", pos 3.
    const int fine = std::min(pos, int(precedente_.size()) - dopo);
    while (inizio < fine && testo[inizio] == precedente_[inizio])
        ++inizio;
    if (inizio > 0 && testo[inizio - 1].isHighSurrogate())
        --inizio;  // never half a character
    int fineTenuta = pos;
    for (int i = inizio; i < pos; ++i) {
        if (testo[i] == QLatin1Char('\r') || testo[i] == QLatin1Char('\n')) {
            fineTenuta = i;
            break;
        }
    }
    if (massimo_ > 0) {
        int eccesso = vb::LunghezzaCaratteri(testo.left(fineTenuta) + testo.mid(pos)) - massimo_;
        // Only the inserted piece gives up characters, so the text around it stays even when it is
        // over the limit by itself.
        while (eccesso-- > 0 && fineTenuta > inizio) {
            const bool coppia = fineTenuta - 2 >= inizio && testo[fineTenuta - 1].isLowSurrogate()
                                && testo[fineTenuta - 2].isHighSurrogate();
            fineTenuta -= coppia ? 2 : 1;
        }
    }
    testo.remove(fineTenuta, pos - fineTenuta);
    pos = fineTenuta;
}

} // namespace forms
