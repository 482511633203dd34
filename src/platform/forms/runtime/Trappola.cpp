/*
 * Shows the errors caught by the traps and runs posted work under the same trap. An error goes to
 * the program's handler if one is set, to the runtime's box if there is none or it throws, and to
 * the log if the box throws too. Posted work goes through a single-shot timer; when it comes due
 * during a server wait it is parked and then posted afresh.
 */
#include "platform/forms/runtime/Trappola.h"

#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/ServerInAttesa.h"
#include "platform/vb/ErroreVb.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtGlobal>
#include <utility>

namespace forms {

namespace {

GestoreErrore& gestore()
{
    static GestoreErrore g;
    return g;
}

void boxRuntime(const std::exception& e) noexcept
{
    try {
        const vb::ErroreVb errore = vb::ErroreDaEccezione(e);
        MsgBox(QStringLiteral("Errore(%1): %2").arg(errore.numero()).arg(errore.descrizione()), vbExclamation);
    } catch (...) {  // the box itself failed: the error goes to the log, the program goes on
        qWarning("Errore non mostrato: %s", e.what());
    }
}

// The watchers alive, innermost last.
QList<interno::ErroriOsservati*>& osservatori()
{
    static QList<interno::ErroriOsservati*> o;
    return o;
}

} // namespace

namespace interno {

ErroriOsservati::ErroriOsservati() : attese_(ProfonditaAttese()) { osservatori().append(this); }

ErroriOsservati::~ErroriOsservati() { osservatori().removeOne(this); }

void ErroreIntercettato() noexcept
{
    if (osservatori().isEmpty())
        return;
    // With a watcher made at depth 1, an error trapped at depth 2 leaves it unmarked, while one
    // trapped at depth 1 marks it and any other watcher of that depth.
    const int attese = ProfonditaAttese();
    for (ErroriOsservati* o : std::as_const(osservatori()))
        if (o->attese_ == attese)
            o->visti_ = true;
}

} // namespace interno

// An empty function puts the runtime's box back in charge; the returned one lets a caller restore
// the earlier handler.
GestoreErrore ImpostaGestoreErrore(GestoreErrore g) { return std::exchange(gestore(), std::move(g)); }

void MostraErrore(const std::exception& e) noexcept
{
    if (gestore()) {
        try {
            gestore()(e);
            return;
        } catch (...) {  // the program's box failed: the runtime's box shows the first error
        }
    }
    boxRuntime(e);
}

void MostraErroreSconosciuto() noexcept
{
    MostraErrore(vb::ErroreVb(51, vb::DescrizioneErrore(51)));
}

void Posticipa(Form& form, std::function<void()> lavoro, int ritardoMs)
{
    QTimer::singleShot(ritardoMs, &form, [f = QPointer<Form>(&form), lavoro = std::move(lavoro)]() mutable {
        // An unloaded form can outlive its unload until the last handler returns, so its existence
        // alone is not enough.
        if (!f || !f->Caricata())
            return;
        // Due while the server is waited for: posted again once the wait is over, in its order.
        if (ServerInAttesa()) {
            // Posted again with no delay, since the requested one has already elapsed; the new
            // turn repeats the checks above.
            DopoLAttesaDelServer(f, [f, lavoro = std::move(lavoro)]() mutable {
                if (f)
                    Posticipa(*f, std::move(lavoro));
            });
            return;
        }
        Intercetta(lavoro);
    });
}

void Posticipa(std::function<void()> lavoro, int ritardoMs)
{
    // The application object is the context here, so no form's end cancels the work.
    QTimer::singleShot(ritardoMs, QCoreApplication::instance(), [lavoro = std::move(lavoro)]() mutable {
        if (ServerInAttesa()) {
            DopoLAttesaDelServer(nullptr, [lavoro = std::move(lavoro)]() mutable { Posticipa(std::move(lavoro)); });
            return;
        }
        Intercetta(lavoro);
    });
}

} // namespace forms
