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
// check tells none). The refusal is the box's state: the check sets it, a check that takes the
// value clears it, and so does showing a record, cancelling the edit or emptying the card. The
// error colour only shows it; the tab gate and the save judge the state.
class RifiutiCaselle {
public:
    // What a check of `casella` found: refused (with `motivo`) or taken. The colour follows.
    void Esito(forms::TextBox& casella, bool rifiutata, const QString& motivo = {});
    // The outcome of a check that has just run on `casella`, which tells why in `motivo` or marks
    // a refused box in the error colour, kept as the box's state. True when taken.
    bool Controllata(forms::TextBox& casella, const QString& motivo);
    bool Rifiutata(const forms::Control& casella) const;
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
