/*
 * Decides whether a tab page may be left, in two passes over the controls lying on it at any
 * depth. The first lets each control leave its cell and stops at the first refusal. The second
 * asks `rifiuto` about the visible text boxes, shows the first refusal and puts the focus on that
 * box.
 */
#include "common/PagineSchede.h"

#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Form.h"
#include "platform/util/UtilGenerali.h"

#include <QList>
#include <QPointer>

namespace PagineSchede {

namespace {

bool sullaPagina(const forms::Control& c, const forms::Control& pagina)
{
    for (const forms::Control* sopra = c.Container(); sopra; sopra = sopra->Container())
        if (sopra == &pagina)
            return true;
    return false;
}

} // namespace

bool Lascia(forms::Form& form, const forms::Control& pagina, const std::function<QString(forms::TextBox&)>& rifiuto,
            const std::function<void(const QString&)>& mostra)
{
    // The list is taken before any gate or message runs; the guarded pointers turn null if one of
    // those destroys a control.
    QList<QPointer<forms::Control>> controlli;
    for (forms::Control* c : form.Controls())
        if (sullaPagina(*c, pagina))
            controlli.append(c);
    for (const QPointer<forms::Control>& c : std::as_const(controlli))
        if (c && !c->LasciaCella())
            return false;
    for (const QPointer<forms::Control>& c : std::as_const(controlli)) {
        auto* casella = dynamic_cast<forms::TextBox*>(c.data());
        if (!casella || !casella->Visible())
            continue;
        const QString testo = rifiuto(*casella);
        if (testo.isEmpty())
            continue;
        QPointer<forms::TextBox> rifiutata(casella);
        mostra(testo);
        if (rifiutata)
            util::UtilGenerali::Globale().DaiFuoco(*rifiutata, true);
        return false;
    }
    return true;
}

} // namespace PagineSchede
