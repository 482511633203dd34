/*
 * Makes one invoice line out of a simplified block, which states a total and its tax data instead
 * of quantity and unit price. The row is opened by RigheXml::NuovaRigaDettaglio, filled from the
 * child elements, given an account and a VAT code, passed through RigheXml::SistemaSegniRiga and
 * stored. Rate text, rate number and natura travel in ctx from the reading steps to the code
 * search, so they are cleared first.
 */
#include "import/SemplificataXml.h"

#include "import/ConversioniXml.h"
#include "import/IvaXml.h"
#include "import/LetturaBlocchi.h"
#include "import/RigheXml.h"
#include "platform/util/UtilGenerali.h"

namespace SemplificataXml {

namespace {

// NumIvaDoppia of a block that states the tax alone, or the tax and then the rate.
constexpr std::int16_t SoloImposta = -999;
constexpr std::int16_t ImpostaEAliquota = -998;
// Stands in for the rate number when the block gives no rate text, so that the code search does
// not take the missing rate for a real 0%.
const vb::Currency NessunaAliquota = vb::Currency(-999);

void scrivi(ContestoCaricamento& ctx, const QString& colonna, const vb::Variant& valore)
{
    ctx.AccessoXml.ScriviCampo(ctx.RsDett, colonna, valore);
}

vb::Variant valuta(ContestoCaricamento& ctx, const xml::XmlNode& elemento)
{
    return ConversioniXml::LeggiValutaTag(elemento, QStringLiteral("Det_") + elemento.nodeName(), ctx.Messaggio);
}

// A rate that cannot be read is no rate: its column stays Null and no code matches it.
vb::Variant aliquota(ContestoCaricamento& ctx, const xml::XmlNode& elemento)
{
    ctx.AliquotaIvaRiga = elemento.text();
    const vb::Variant valore = valuta(ctx, elemento);
    ctx.AliquotaRiga = valore.IsNull() ? vb::Currency() : valore.toCurrency();
    return valore;
}

// The first child and the number of children decide the case. No child: SoloImposta. First child
// not Imposta: it is read as the rate. Imposta alone: SoloImposta, with the tax in its own column.
// Imposta followed by another: ImpostaEAliquota, with the second child read as the rate.
void leggiDatiIva(ContestoCaricamento& ctx, const xml::XmlNode& datiIva)
{
    const QVector<xml::XmlNode> figli = LetturaBlocchi::FigliElemento(datiIva);
    // Starts at zero, so a block without a rate stores 0 in AliquotaIVA, while an unreadable rate
    // stores Null.
    vb::Variant valore = vb::Currency();
    if (figli.isEmpty()) {
        scrivi(ctx, QStringLiteral("NumIvaDoppia"), vb::Variant(SoloImposta));
        ctx.AliquotaIvaRiga.clear();
        ctx.AliquotaRiga = vb::Currency();
    } else if (figli[0].nodeName() != QLatin1String("Imposta")) {
        valore = aliquota(ctx, figli[0]);
    } else if (figli.size() == 1) {
        scrivi(ctx, QStringLiteral("NumIvaDoppia"), vb::Variant(SoloImposta));
        // The cleared text is the signal by which the caller later puts NessunaAliquota in place
        // of this zero.
        ctx.AliquotaIvaRiga.clear();
        scrivi(ctx, QStringLiteral("Imposta"), valuta(ctx, figli[0]));
        ctx.AliquotaRiga = vb::Currency();
    } else {
        scrivi(ctx, QStringLiteral("NumIvaDoppia"), vb::Variant(ImpostaEAliquota));
        valore = aliquota(ctx, figli[1]);
        // Here the tax goes into SM_Importo, which SistemaSegniRiga turns together with the total.
        scrivi(ctx, QStringLiteral("SM_Importo"), valuta(ctx, figli[0]));
    }
    scrivi(ctx, QStringLiteral("AliquotaIVA"), valore);
}

} // namespace

void LeggiBeniServiziSemplificata(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    util::UtilGenerali& ug = util::UtilGenerali::Globale();
    ctx.AliquotaIvaRiga.clear();
    ctx.NaturaRiga.clear();
    ctx.AFEIvaEseRiga.clear();
    ctx.AliquotaRiga = vb::Currency();
    // SistemaSegniRiga leaves a row without values alone, so the flag has to be set for an
    // inverted credit note to get its signs turned.
    ctx.RigaConValori = true;

    RigheXml::NuovaRigaDettaglio(ctx);
    // The block counts as one unit. In an inverted credit note a total of 50 ends as quantity -1
    // and total -50; the unit price stays Null throughout.
    scrivi(ctx, QStringLiteral("Quantita"), vb::Currency(1));
    scrivi(ctx, QStringLiteral("QuantitaStr"), QStringLiteral("1.00"));

    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        const QString nome = figlio.nodeName();
        if (nome == QLatin1String("Importo")) {
            scrivi(ctx, QStringLiteral("PrezzoTotale"), valuta(ctx, figlio));  // unreadable: Null
            scrivi(ctx, QStringLiteral("PrezzoTotaleStr"), figlio.text());
        } else if (nome == QLatin1String("DatiIVA")) {
            leggiDatiIva(ctx, figlio);
        } else {
            if (nome == QLatin1String("Natura"))
                ctx.NaturaRiga = figlio.text();
            LetturaBlocchi::ScriviColonnaDocumento(ctx, TabelleFatXml::Tabella::Dett, nome,
                                                   ConversioniXml::TestoElementoXml(figlio.xml(), nome), nome);
        }
    }

    // There is no article here, so the choice is just the supplier's account or, failing that, the
    // company's purchase account, with the three parts from the same source.
    const bool conFornitore = !ug.EVuoto(ctx.ContoContrFor, 8);
    scrivi(ctx, QStringLiteral("GruppoCPartita"), conFornitore ? ctx.GruppoContrFor : ctx.GruppoAcq);
    scrivi(ctx, QStringLiteral("MastroCPartita"), conFornitore ? ctx.MastroContrFor : ctx.MastroAcq);
    scrivi(ctx, QStringLiteral("ContoCPartita"), conFornitore ? ctx.ContoContrFor : ctx.ContoAcq);

    // Covers tax stated alone as well as a block with no DatiIVA at all.
    if (ug.EVuoto(ctx.AliquotaIvaRiga, 8))
        ctx.AliquotaRiga = NessunaAliquota;
    // The search is called directly, not through CodiceIvaRiga, so the line adds nothing to
    // CombinazioniIva.
    const QString codice = IvaXml::CercaIvaRiga(ctx);
    if (!ug.EVuoto(codice, 8))
        scrivi(ctx, QStringLiteral("Iva"), IvaXml::TogliMarcaCoppia(codice));

    RigheXml::SistemaSegniRiga(ctx);
    ctx.AccessoXml.AggiornaRecord(ctx.RsDett);
}

} // namespace SemplificataXml
