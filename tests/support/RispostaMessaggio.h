#pragma once

#include "common/frmMsgCom.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QStringList>
#include <functional>
#include <initializer_list>
#include <gtest/gtest.h>

namespace testkit {

// An answer for RisposteModali: records the text of the program's message window (when `testi`
// is given) and presses its button `pulsante` (0 the first).
inline std::function<void(forms::Form&)> rispondi(QStringList* testi, int pulsante = 0)
{
    return [testi, pulsante](forms::Form& f) {
        auto* m = dynamic_cast<frmMsgCom*>(&f);
        if (!m) {
            ADD_FAILURE() << "attesa la finestra dei messaggi, aperta " << f.Name().toStdString();
            f.Unload();
            return;
        }
        if (testi)
            testi->append(m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
        clic(m->ComEsegui(pulsante));
    };
}

// Runs `azione` answering the message windows it opens with the given buttons, in order; gives
// their texts.
inline QStringList messaggi(const std::function<void()>& azione, std::initializer_list<int> pulsanti = {0})
{
    QStringList testi;
    RisposteModali risposte;
    for (int p : pulsanti)
        risposte.form(rispondi(&testi, p));
    azione();
    eseguiEventi();
    return testi;
}

} // namespace testkit
