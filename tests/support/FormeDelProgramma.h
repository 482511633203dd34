#pragma once

// The program's forms as the tests open them from the dispatcher and take them all away at the
// end. Header only: for tests that link the shell.
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Form.h"
#include "shell/ContrattoLancio.h"
#include "shell/DispatcherForm.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QList>
#include <QPointer>
#include <QString>

namespace testkit {

// The form `nome` opened through the dispatcher as the menu opens it, and shown; nullptr when it
// did not open.
template <class F>
F* ApriForm(const QString& nome)
{
    DispatcherForm::ApriForm(nome, -1, QStringLiteral("W001"), QString(), QString(), QString());
    for (forms::Form* f : forms::Forms())
        if (auto* form = dynamic_cast<F*>(f)) {
            mostra(*form);  // active, with its first field focused, as on screen
            return form;
        }
    return nullptr;
}

// Every form still loaded goes without the menu hearing of it (a form may take others with it,
// hence the guarded list).
inline void ChiudiForme()
{
    for (int giro = 0; giro < 5 && !forms::Forms().isEmpty(); ++giro) {
        QList<QPointer<forms::Form>> aperte;
        for (forms::Form* f : forms::Forms())
            aperte.append(f);
        for (const QPointer<forms::Form>& f : aperte) {
            if (!f)
                continue;
            if (auto* c = dynamic_cast<ContrattoLancio*>(f.data()))
                c->oiLoadOk = 0;
            delete f.data();
        }
    }
    eseguiEventi();
}

} // namespace testkit
