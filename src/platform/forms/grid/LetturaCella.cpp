/*
 * Turns a cell's value into the text its editor opens with, and the typed text back into a value
 * or a reason for refusal.
 */
#include "platform/forms/grid/LetturaCella.h"

#include "platform/vb/Formato.h"
#include "platform/vb/LetturaDigitata.h"
#include "platform/vb/TestiValori.h"
#include "platform/vb/Variant.h"

namespace forms {

QString testoDelProgramma(const vb::Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        return {};
    // 5 March 2024 gives "05/03/2024"; the time is added only when the value has one.
    if (v.tipo() == vb::TipoVar::Date)
        return vb::Format(v, v.toDate().haOra() ? QStringLiteral("dd/mm/yyyy hh:mm:ss") : QStringLiteral("dd/mm/yyyy"));
    return v.toString();
}

QString testoModifica(const QVariant& valore, const GenereCella& g)
{
    const vb::Variant v = vb::Variant::fromQVariant(valore);
    // A Double in a currency column passes through Currency first, so its text has no more
    // decimals than that type holds.
    if (g.tipo == db::dbCurrency && v.tipo() == vb::TipoVar::Double)
        return vb::Variant(vb::Currency::fromDouble(v.toDouble())).toString();
    return testoDelProgramma(v);
}

LetturaCella leggiCella(const QString& testo, const GenereCella& g)
{
    const vb::LetturaDigitata l = vb::LeggiDigitato(testo, db::FormaDigitata(g.tipo, g.decimali, g.caratteri, g.conOra));
    // A date's reason stands alone; other types' reasons are joined to the column's name.
    if (!l.valore)
        return {std::nullopt, g.tipo == db::dbDate ? l.motivo : vb::testi::ValoreNonValido(g.nome, l.motivo)};
    if (l.valore->tipo() == vb::TipoVar::Currency)
        return {QVariant::fromValue(l.valore->toCurrency()), {}};
    return {l.valore->toQVariant(), {}};
}

} // namespace forms
