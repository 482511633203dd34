/*
 * Turns a summary block into one pending row of RsIva: amounts start as Null, the child elements
 * fill them, a VAT code is looked up, signs are turned if needed and the row is stored. The code
 * comes from ctx.CombinazioniIva, the list that RigheXml::CodiceIvaRiga fills while the lines are
 * read, so the lines have to be read before their summary rows. The search also changes that list:
 * a pairing group once taken is marked and is passed over by later summary rows.
 */
#include "import/RiepilogoIvaXml.h"

#include "import/ConversioniXml.h"
#include "import/IvaXml.h"
#include "import/LetturaBlocchi.h"
#include "platform/util/UtilGenerali.h"

#include <QStringList>
#include <optional>

namespace RiepilogoIvaXml {

namespace {

using TabelleFatXml::Tabella;

const QStringList ColonneImporto = {QStringLiteral("SpeseAccessorie"), QStringLiteral("Arrotondamento"),
                                    QStringLiteral("ImponibileImporto"), QStringLiteral("Imposta")};

// Above every pairing number a document can state.
constexpr int LimiteAbbinamento = 9999;

void scrivi(ContestoCaricamento& ctx, const QString& colonna, const vb::Variant& valore)
{
    ctx.AccessoXml.ScriviCampo(ctx.RsIva, colonna, valore);
}

vb::Currency importo(ContestoCaricamento& ctx, const QString& colonna)
{
    const vb::Variant v = ctx.AccessoXml.ValoreCampo(ctx.RsIva, colonna);
    return v.IsNull() || v.IsEmpty() ? vb::Currency() : v.toCurrency();
}

// Result of the search. An empty codice means that nothing matched; a codice found may still carry
// the default-pair mark, which the caller strips. numIvaDoppia is set just for a group with a
// pairing number other than 0, otherwise the row's column stays Null.
struct Abbinamento {
    QString codice;
    QString esenzione;
    std::optional<std::int16_t> numIvaDoppia;
};

// The combination of the summary row's rate text `k` (amount `v`) and natura `t`.
Abbinamento abbina(ContestoCaricamento& ctx, const QString& k, const vb::Currency& v, const QString& t)
{
    util::UtilGenerali& ug = util::UtilGenerali::Globale();
    Abbinamento a;
    auto& combinazioni = ctx.CombinazioniIva;

    // Default pairs are tried first and their CombStato is left alone, so one pair can serve
    // several summary rows.
    for (const RigaCombinazioneIva& c : combinazioni) {
        if (!IvaXml::HaMarcaCoppia(c[CombCodice]))
            continue;
        const int n = IvaXml::NumeroCoppia(c[CombCodice]);
        // The number indexes the default arrays, so anything outside 1 to 3 is passed over before
        // they are read.
        if (n < 1 || n > 3)
            continue;
        // With a natura the rate is not compared at all. Without one, the pair must have no natura
        // and the same rate; an unreadable rate arrives here as 0 and would match a 0% pair if its
        // text were not tested as well.
        const bool adatta = !t.isEmpty() ? IvaXml::StessaNatura(ctx.NaturaDef[n], t)
                                         : ctx.AliquotaIvaDef[n] == v && ctx.NaturaDef[n].isEmpty()
                && !IvaXml::AliquotaIllegibile(k);
        if (adatta) {
            a.codice = c[CombCodice];
            a.esenzione = ctx.AFEIvaEseIvaDef[n];
            return a;
        }
    }

    // scelta is the free group with the smallest number so far, fermata the group numbered 0 that
    // ends the scan. A group found before the 0 still wins: numbers 2, 1, 0 in list order give
    // group 1, and once 1 and 2 are marked "L" the next row gets group 0.
    int scelta = -1;
    int fermata = -1;
    int minimo = LimiteAbbinamento;
    for (int i = 0; i < combinazioni.size(); ++i) {
        const RigaCombinazioneIva& c = combinazioni[i];
        if (c[CombStato] != QLatin1String("N") || !IvaXml::StessaAliquota(c[CombAliquota], k)
            || !IvaXml::StessaNatura(c[CombNatura], t))
            continue;
        const int numero = ug.ValoreIntero(c[CombNumIvaDoppia], true);
        if (numero == 0) {
            fermata = i;
            break;
        }
        if (numero < minimo) {
            minimo = numero;
            scelta = i;
        }
    }
    if (scelta >= 0) {
        RigaCombinazioneIva& c = combinazioni[scelta];
        c[CombStato] = QStringLiteral("L");  // this pairing group belongs to this summary row
        a.codice = c[CombCodice];
        a.esenzione = c[CombAFEIvaEse];
        a.numIvaDoppia = std::int16_t(minimo);
    } else if (fermata >= 0) {
        // CombStato stays "N" here, so further summary rows can share this group.
        a.codice = combinazioni[fermata][CombCodice];
        a.esenzione = combinazioni[fermata][CombAFEIvaEse];
    }
    return a;
}

} // namespace

void LeggiDatiRiepilogo(ContestoCaricamento& ctx, const xml::XmlNode& elemento)
{
    ctx.AccessoXml.NuovoRecord(ctx.RsIva);
    // Null keeps an amount the block leaves out distinct from a stated 0, and the sign change at
    // the end passes over it.
    for (const QString& colonna : ColonneImporto)
        scrivi(ctx, colonna, vb::Variant::Null());
    scrivi(ctx, QStringLiteral("NumIvaDoppia"), vb::Variant::Null());
    scrivi(ctx, QStringLiteral("XmlAnno"), vb::Variant(ctx.XmlAnno));
    scrivi(ctx, QStringLiteral("XmlNumRif"), vb::Variant(ctx.XmlNumRif));
    ++ctx.NumRigaIva;
    scrivi(ctx, QStringLiteral("XmlRigDet"), vb::Variant(ctx.NumRigaIva));

    QString k;
    vb::Currency v;
    QString t;
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(elemento)) {
        const QString nome = figlio.nodeName();
        if (nome == QLatin1String("AliquotaIVA")) {
            LetturaBlocchi::ScriviValuta(ctx, Tabella::Iva, figlio, nome, QStringLiteral("Iva-") + nome);
            k = figlio.text();
            // Read a second time under the line's label; unreadable, it pairs by its text alone.
            const vb::Variant valore = ConversioniXml::LeggiValutaTag(figlio, QStringLiteral("Det_") + nome, ctx.Messaggio);
            v = valore.IsNull() ? vb::Currency() : valore.toCurrency();
        } else if (ColonneImporto.contains(nome)) {
            LetturaBlocchi::ScriviValuta(ctx, Tabella::Iva, figlio, nome, QStringLiteral("Iva-") + nome);
        } else {
            if (nome == QLatin1String("Natura"))
                t = figlio.text();
            LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::Iva, nome,
                                                   ConversioniXml::TestoElementoXml(figlio.xml(), nome), nome);
        }
    }

    const vb::Currency zero;
    // The amounts are read back from the pending row, where a missing or unreadable one counts as
    // zero.
    const bool conValori = importo(ctx, QStringLiteral("AliquotaIVA")) != zero
        || importo(ctx, QStringLiteral("ImponibileImporto")) != zero || importo(ctx, QStringLiteral("Imposta")) != zero;
    // When RigaZeroDescr is set, a summary row of zeros leaves both flags as they are. Otherwise
    // "N6.1" or "n6" sets ConNaturaN6, and any other natura, a missing one included, sets
    // ConAltreNature.
    if (conValori || !ctx.RigaZeroDescr) {
        if (t.left(2).toUpper() == QLatin1String("N6"))
            ctx.ConNaturaN6 = true;
        else
            ctx.ConAltreNature = true;
    }

    // The search waits until the child loop is over because it needs both rate and natura,
    // whatever their order in the block.
    const Abbinamento a = abbina(ctx, k, v, t);
    scrivi(ctx, QStringLiteral("Iva"), IvaXml::TogliMarcaCoppia(a.codice));
    scrivi(ctx, QStringLiteral("AFEIvaEse"), a.esenzione);
    if (a.numIvaDoppia)
        scrivi(ctx, QStringLiteral("NumIvaDoppia"), vb::Variant(*a.numIvaDoppia));

    // Amounts are turned in the row itself, once, just before it is stored; the rate is not among
    // the columns turned.
    if (ctx.NotaCredInvertita) {
        for (const QString& colonna : ColonneImporto) {
            const vb::Variant valore = ctx.AccessoXml.ValoreCampo(ctx.RsIva, colonna);
            if (!valore.IsNull() && !valore.IsEmpty())
                scrivi(ctx, colonna, -valore.toCurrency());
        }
    }
    ctx.AccessoXml.AggiornaRecord(ctx.RsIva);
}

} // namespace RiepilogoIvaXml
