/*
 * Reads typed text into a Variant of the kind its field holds, or gives the reason for refusing
 * it. The static makers describe the kind, LeggiDigitato handles text, blanks and dates itself and
 * passes numbers to leggiIntero or leggiDecimale. Those two turn the errors raised by the number
 * parsers into reasons, so that a number too large is an answer like the others.
 */
#include "platform/vb/LetturaDigitata.h"

#include "platform/vb/Date.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/vb/Testo.h"
#include "platform/vb/TestiValori.h"

#include <limits>

namespace vb {

FormaDigitata FormaDigitata::DiInteri(std::int64_t minimo, std::int64_t massimo)
{
    FormaDigitata f;
    f.genere = Intero;
    f.minimo = minimo;
    f.massimo = massimo;
    return f;
}

FormaDigitata FormaDigitata::DiDecimali(bool valuta, int decimali)
{
    FormaDigitata f;
    f.genere = Genere::Decimale;
    f.valuta = valuta;
    // A Currency has its limit forced into 0 to 4, so the default -1 becomes 4. For a Double, -1
    // stays and means any number of decimals.
    f.decimali = valuta && (decimali < 0 || decimali > 4) ? 4 : decimali;
    return f;
}

FormaDigitata FormaDigitata::DiData(bool conOra)
{
    FormaDigitata f;
    f.genere = Genere::Data;
    f.conOra = conOra;
    return f;
}

FormaDigitata FormaDigitata::DiTipoVb(int tipo)
{
    switch (tipo) {
    case 2: return DiInteri(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
    case 3: return DiInteri(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case 4:  // Single
    case 5: return DiDecimali(false);
    case 6: return DiDecimali(true);
    case 7: return DiData();
    default: return {};
    }
}

namespace {

// Takes 32 bits, so the bounds of an integer range must fit a Long to be shown right: -32768 gives
// "-32.768".
QString mostraIntero(std::int64_t n) { return Format(Variant(std::int32_t(n)), QStringLiteral("#,##0")); }

LetturaDigitata rifiuto(const QString& motivo) { return {std::nullopt, motivo}; }

LetturaDigitata leggiIntero(const QString& testo, const FormaDigitata& f)
{
    const auto fuori = [&] { return rifiuto(testi::NumeriDaA(mostraIntero(f.minimo), mostraIntero(f.massimo))); };
    std::optional<Currency> c;
    try {
        c = LeggiCurrencyDigitata(testo, 0);
    } catch (const ErroreVb&) {  // 6: beyond any Currency
        return fuori();
    }
    if (!c)
        return rifiuto(testi::SoloNumeriInteri());
    // No decimals were allowed in the reading, so the division by the scale leaves the whole
    // number.
    const std::int64_t n = c->raw() / Currency::Scala;
    if (n < f.minimo || n > f.massimo)
        return fuori();
    // The type follows the range, not the value: 5 typed for a Long range is still a Long, so one
    // field gives one type.
    const bool corto = f.minimo >= std::numeric_limits<std::int16_t>::min() && f.massimo <= std::numeric_limits<std::int16_t>::max();
    return {corto ? Variant(std::int16_t(n)) : Variant(std::int32_t(n)), {}};
}

LetturaDigitata leggiDecimale(const QString& testo, const FormaDigitata& f)
{
    try {
        if (f.valuta) {
            if (const auto c = LeggiCurrencyDigitata(testo, f.decimali))
                return {Variant(*c), {}};
        } else if (const auto d = LeggiDoubleDigitato(testo, f.decimali)) {
            return {Variant(*d), {}};
        }
        // The text failed under the limit; if it reads with any number of decimals, the decimals
        // are the cause and the reason says so. With no limit a second reading would change
        // nothing.
        if (f.decimali >= 0 && LeggiDoubleDigitato(testo, -1))
            return rifiuto(f.decimali == 0 ? testi::SoloNumeriInteri() : testi::AlMassimoDecimali(f.decimali));
        return rifiuto(testi::SoloNumeri());
    } catch (const ErroreVb&) {  // 6: beyond what the kind holds
        return rifiuto(testi::NumeroTroppoGrande());
    }
}

} // namespace

LetturaDigitata LeggiDigitato(const QString& testo, const FormaDigitata& forma)
{
    // Comes before the blank test, so a blank text stays a text value and does not become Null.
    if (forma.genere == FormaDigitata::Testo) {
        const int caratteri = LunghezzaCaratteri(testo);
        if (forma.caratteri > 0 && caratteri > forma.caratteri)
            return rifiuto(testi::AlMassimoCaratteri(int(forma.caratteri), caratteri));
        return {Variant(testo), {}};
    }
    if (testo.trimmed().isEmpty())
        return {Variant::Null(), {}};
    switch (forma.genere) {
    case FormaDigitata::Data:
        if (const auto d = Date::parseDigitata(testo, forma.conOra))
            return {Variant(*d), {}};
        return rifiuto(testi::DataNonValida());
    case FormaDigitata::Intero: return leggiIntero(testo, forma);
    default: return leggiDecimale(testo, forma);
    }
}

} // namespace vb
