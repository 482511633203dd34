#pragma once

#include "platform/forms/runtime/Form.h"

#include <QPointer>
#include <QString>

namespace help {

// The help object's own form: a panel of the lookup library that stays hidden while the
// lookups are modal lists. It keeps what the program sets on it (the screen factor, the cursor
// option of the lists) and the form it serves, and answers the commands the menu and the
// closing send it.
class FormAiuto : public forms::Form {
    Q_OBJECT

public:
    FormAiuto();

    // Screen factor of the lookup lists (set before Inizializza).
    double odRisVid = 0;
    // The lists' current row follows the mouse by `oiSpostaCurs` rows when the lock is set.
    bool obLockSpostaCurs = false;
    int oiSpostaCurs = 0;

    // The form the help serves; nullptr when none.
    forms::Form* ofrmAttiva() const { return attiva_; }
    void setOfrmAttiva(forms::Form* f) { attiva_ = f; }

    // Toolbar commands: "Aggiorna" refreshes the panel (nothing to refresh while it is hidden).
    void ButtonComando(const QString& chiave, const QString& testo = {});
    void HideFrm();
    // The closing calls it on every help form: the form is hidden and unloaded.
    void ChiudiAiuto();

private:
    QPointer<forms::Form> attiva_;
};

} // namespace help
