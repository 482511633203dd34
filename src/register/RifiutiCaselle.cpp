/*
 * Keeps a table from box address to refusal and paints each box to match: Esito adds or drops an
 * entry, Azzera drops them all, and the queries read only the table. Entries hold a guarded
 * pointer, so a destroyed box stops counting as refused.
 */
#include "register/RifiutiCaselle.h"

#include "shell/ImpostazioniAvvio.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Form.h"

#include <algorithm>
#include <utility>

namespace {

void colora(forms::TextBox& casella, bool rifiutata)
{
    const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    casella.setBackColor(rifiutata ? imp.ColoreErrore : imp.ColoreSfondo);
}

} // namespace

bool RifiutiCaselle::Esito(forms::TextBox& casella, bool presa, const QString& motivo)
{
    if (!presa) {
        // A second refusal of the same box replaces its entry, so Motivo gives the latest reason.
        rifiuti_.insert(&casella, {&casella, motivo});
        colora(casella, true);
    } else if (rifiuti_.remove(&casella)) {
        colora(casella, false);
    }
    return presa;
}

bool RifiutiCaselle::Alcuna() const
{
    return std::any_of(rifiuti_.cbegin(), rifiuti_.cend(), [](const Rifiuto& r) { return !r.casella.isNull(); });
}

bool RifiutiCaselle::Rifiutata(const forms::Control& casella) const
{
    const auto r = rifiuti_.constFind(&casella);
    return r != rifiuti_.cend() && r->casella;
}

QString RifiutiCaselle::Motivo(const forms::Control& casella) const
{
    return rifiuti_.value(&casella).motivo;
}

forms::TextBox* RifiutiCaselle::Prima(forms::Form& form) const
{
    if (rifiuti_.isEmpty())
        return nullptr;
    for (forms::Control* c : form.Controls())
        if (Rifiutata(*c))
            return rifiuti_.value(c).casella;
    return nullptr;
}

void RifiutiCaselle::Azzera()
{
    // The table is emptied before any repainting, so code run by a colour change already finds no
    // refusal.
    const auto rifiuti = std::exchange(rifiuti_, {});
    for (const Rifiuto& r : rifiuti)
        if (r.casella)
            colora(*r.casella, false);
}
