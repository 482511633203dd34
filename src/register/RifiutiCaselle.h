#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

namespace forms {
class Control;
class Form;
class TextBox;
}

// The boxes of a card whose value a check refused, each with why ("Ora non valida"; "" when the
// check tells none). The refusal is the box's state, set by what the check answered (never read
// back from the colour a check painted): a check that refuses sets it, one that takes the value
// clears it, and so does showing a record, cancelling the edit or emptying the card. The error
// colour only shows it; the tab gate and the save judge the state.
class RifiutiCaselle {
public:
    // What a check of `casella` answered: taken, or refused (with `motivo`). The colour follows.
    // Answers `presa`.
    bool Esito(forms::TextBox& casella, bool presa, const QString& motivo = {});
    bool Rifiutata(const forms::Control& casella) const;
    // Whether any box of the card is refused now.
    bool Alcuna() const;
    QString Motivo(const forms::Control& casella) const;
    // The first refused box of `form` in the form's order; null when none is.
    forms::TextBox* Prima(forms::Form& form) const;
    // Every box taken again, in the normal colour.
    void Azzera();

private:
    struct Rifiuto {
        QPointer<forms::TextBox> casella;
        QString motivo;
    };
    QHash<const forms::Control*, Rifiuto> rifiuti_;
};
