#include "platform/forms/grid/LetturaCella.h"

#include "platform/forms/runtime/TestiValori.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/vb/Testo.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <utility>

namespace forms {

QString testoDelProgramma(const vb::Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        return {};
    if (v.tipo() == vb::TipoVar::Date)
        return vb::Format(v, v.toDate().haOra() ? QStringLiteral("dd/mm/yyyy hh:mm:ss") : QStringLiteral("dd/mm/yyyy"));
    return v.toString();
}

QString testoModifica(const QVariant& valore, const GenereCella& g)
{
    const vb::Variant v = vb::Variant::fromQVariant(valore);
    if (g.tipo == db::dbCurrency && v.tipo() == vb::TipoVar::Double)
        return vb::Variant(vb::Currency::fromDouble(v.toDouble())).toString();
    return testoDelProgramma(v);
}

LetturaCella leggiCella(const QString& testo, const GenereCella& g)
{
    const auto rifiuto = [&](const QString& motivo) { return LetturaCella{std::nullopt, testi::ValoreNonValido(g.nome, motivo)}; };
    if (g.genere == GenereCella::Testo) {
        const int caratteri = vb::LunghezzaCaratteri(testo);
        if (g.caratteri > 0 && caratteri > g.caratteri)
            return rifiuto(testi::AlMassimoCaratteri(int(g.caratteri), caratteri));
        return {QVariant(testo), {}};
    }
    if (testo.trimmed().isEmpty())
        return {QVariant(), {}};
    if (g.genere == GenereCella::Data) {
        if (const auto d = vb::Date::parseDigitata(testo, g.conOra))
            return {g.conOra ? vb::Variant(*d).toQVariant() : QVariant(d->toQDate()), {}};
        return {std::nullopt, testi::DataNonValida()};
    }
    using Limiti = std::pair<std::int64_t, std::int64_t>;
    const Limiti limiti = g.tipo == db::dbByte ? Limiti{0, 255}
                          : g.tipo == db::dbLong ? Limiti{INT32_MIN, INT32_MAX}
                                                 : Limiti{INT16_MIN, INT16_MAX};
    const auto fuoriLimiti = [&] {
        if (g.genere != GenereCella::Intero)
            return rifiuto(testi::NumeroTroppoGrande());
        const auto mostra = [](std::int64_t n) { return vb::Format(vb::Variant(std::int32_t(n)), QStringLiteral("#,##0")); };
        return rifiuto(testi::NumeriDaA(mostra(limiti.first), mostra(limiti.second)));
    };
    try {
        if (g.genere == GenereCella::Intero) {
            const auto c = vb::LeggiCurrencyDigitata(testo, 0);
            if (!c)
                return rifiuto(testi::SoloNumeriInteri());
            const std::int64_t n = c->raw() / vb::Currency::Scala;
            if (n < limiti.first || n > limiti.second)
                return fuoriLimiti();
            return {QVariant(int(n)), {}};
        }
        // A Currency keeps four decimals at most, whatever its column declares.
        const int decimali = g.tipo == db::dbCurrency && (g.decimali < 0 || g.decimali > 4) ? 4 : g.decimali;
        if (g.tipo == db::dbCurrency) {
            if (const auto c = vb::LeggiCurrencyDigitata(testo, decimali))
                return {QVariant::fromValue(*c), {}};
        } else if (const auto d = vb::LeggiDoubleDigitato(testo, decimali)) {
            return {QVariant(*d), {}};
        }
        if (decimali >= 0 && vb::LeggiDoubleDigitato(testo, -1))
            return rifiuto(decimali == 0 ? testi::SoloNumeriInteri() : testi::AlMassimoDecimali(decimali));
        return rifiuto(testi::SoloNumeri());
    } catch (const vb::ErroreVb&) {
        return fuoriLimiti();  // 6: beyond what the column's type holds
    }
}

} // namespace forms
