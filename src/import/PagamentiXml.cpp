/*
 * Writes one payment row for each DettaglioPagamento and gathers, across all instalments, what is
 * needed to choose a payment type and a bank. LeggiDatiPagamento runs once per payment block; its
 * counters, the agreement with the supplier's payment type and the bank coordinates live in the
 * load context and carry over from one instalment and block to the next. CercaBancaXml uses the
 * gathered coordinates, so it belongs after the last block, and it writes to the header row, not
 * to a payment row.
 */
#include "import/PagamentiXml.h"

#include "common/TestoXml.h"
#include "import/LetturaBlocchi.h"
#include "import/RicercaArchivio.h"
#include "platform/util/UtilGenerali.h"

namespace PagamentiXml {

namespace {

using TabelleFatXml::Tabella;
using RicercaArchivio::Lit;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool vuoto(const QString& testo)
{
    return ug().EVuoto(testo, 8);
}

// Writes directly, without the column check of LetturaBlocchi, because keys and derived columns
// such as XmlAnno or PagTipo are not among those it accepts.
void scrivi(ContestoCaricamento& ctx, const QString& colonna, const vb::Variant& valore)
{
    ctx.AccessoXml.ScriviCampo(ctx.RsPag, colonna, valore);
}

bool eData(const QString& nome)
{
    return nome == QLatin1String("DataRiferimentoTerminiPagamento") || nome == QLatin1String("DataScadenzaPagamento")
        || nome == QLatin1String("DataLimitePagamentoAnticipato") || nome == QLatin1String("DataDecorrenzaPenale");
}

bool eImporto(const QString& nome)
{
    return nome == QLatin1String("ImportoPagamento") || nome == QLatin1String("ScontoPagamentoAnticipato")
        || nome == QLatin1String("PenalitaPagamentiRitardati");
}

// The payment mode of an instalment against the supplier's payment type, and the mode that
// goes with the bank coordinates.
void modalita(ContestoCaricamento& ctx, const QString& m)
{
    // Agreement, once found, is final, while a disagreement can still be overturned. With supplier
    // mode MP05, instalments MP01, MP05, MP01 give -1, 1, 1. When the document's Assosoftware type
    // equals the supplier's and is not empty, the mode is not compared.
    if (ctx.PagTipoConcorde != 1 && (ctx.AFETipPagDoc != ctx.AFETipPagFor || vuoto(ctx.AFETipPagFor)))
        ctx.PagTipoConcorde = m == ctx.FETipPagFor ? 1 : -1;
    // Until a full pair of codes is known, each mode replaces the last and a lone ABI is dropped,
    // so it cannot be joined with the CAB of a later instalment. This relies on the mode coming
    // before ABI and CAB within an instalment: read after them, it would erase the ABI.
    if (vuoto(ctx.AbiPag) || vuoto(ctx.CabPag)) {
        ctx.ModalitaPagBanca = m;
        ctx.AbiPag.clear();
        ctx.CabPag.clear();
    }
}

void dettaglioPagamento(ContestoCaricamento& ctx, const xml::XmlNode& dettaglio, const QString& condizioni)
{
    db::AccessoDati& acc = ctx.AccessoXml;
    acc.NuovoRecord(ctx.RsPag);
    static const QString nulle[] = {QStringLiteral("GiorniTerminiPagamento"), QStringLiteral("ImportoPagamento"),
                                    QStringLiteral("ScontoPagamentoAnticipato"),
                                    QStringLiteral("PenalitaPagamentiRitardati")};
    // Set before the children are read, so that an amount or a number of days missing from the
    // document is stored as Null.
    for (const QString& colonna : nulle)
        scrivi(ctx, colonna, vb::Variant::Null());
    scrivi(ctx, QStringLiteral("XmlAnno"), vb::Variant(ctx.XmlAnno));
    scrivi(ctx, QStringLiteral("XmlNumRif"), vb::Variant(ctx.XmlNumRif));
    scrivi(ctx, QStringLiteral("XmlRigDet"), vb::Variant(ctx.NumBloccoPag));
    // Not reset for a new block: if the first block holds instalments 1 and 2, the second starts
    // at 3. It also selects the entry of AFETipPagRate below.
    ctx.NumCondPag = std::int16_t(ctx.NumCondPag + 1);
    scrivi(ctx, QStringLiteral("NumCond"), vb::Variant(ctx.NumCondPag));
    scrivi(ctx, QStringLiteral("CondizioniPagamento"), condizioni);

    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(dettaglio)) {
        const QString nome = figlio.nodeName();
        const QString etichetta = QStringLiteral("Pag_") + nome;
        if (eData(nome)) {
            LetturaBlocchi::ScriviData(ctx, Tabella::Pag, figlio, nome, etichetta);
        } else if (nome == QLatin1String("GiorniTerminiPagamento")) {
            LetturaBlocchi::ScriviNumero(ctx, Tabella::Pag, figlio, nome, etichetta);
        } else if (eImporto(nome)) {
            LetturaBlocchi::ScriviValuta(ctx, Tabella::Pag, figlio, nome, etichetta);
        } else {
            // Remaining names go to the column of the same name; one that the table lacks raises
            // and ends the load of the document.
            LetturaBlocchi::ScriviTesto(ctx, Tabella::Pag, figlio, nome);
            const QString testo = figlio.text();
            if (nome == QLatin1String("ModalitaPagamento")) {
                modalita(ctx, testo);
            } else if (nome == QLatin1String("ABI")) {
                // A known CAB means the pair is complete, so the first full pair stays and later
                // instalments cannot alter it. A CAB without an ABI before it is ignored here,
                // though its text is still written to the row.
                if (vuoto(ctx.CabPag))
                    ctx.AbiPag = testo;
            } else if (nome == QLatin1String("CAB")) {
                if (vuoto(ctx.CabPag) && !vuoto(ctx.AbiPag))
                    ctx.CabPag = testo;
            }
        }
    }

    // The Assosoftware payment type numbered for this instalment.
    if (ctx.AFETipPagRate.size() > ctx.NumCondPag)
        scrivi(ctx, QStringLiteral("AFETipPag"), ctx.AFETipPagRate.at(ctx.NumCondPag));

    QString pagTipo = ctx.PagTipoFor;
    // Both search values are read back from the pending row, so this has to follow the child loop
    // and the AFETipPag write. The flag reflects the instalments so far: rows before the first
    // agreement may get a searched type, later ones the supplier's.
    if (ctx.PagTipoConcorde == -1)
        pagTipo = CercaPagTipo(ctx, acc.LeggiCampo(ctx.RsPag, QStringLiteral("ModalitaPagamento")).toString(),
                               acc.LeggiCampo(ctx.RsPag, QStringLiteral("AFETipPag")).toString());
    scrivi(ctx, QStringLiteral("PagTipo"), pagTipo);

    if (ctx.NotaCredInvertita) {
        const vb::Variant importo = acc.ValoreCampo(ctx.RsPag, QStringLiteral("ImportoPagamento"));
        // Null is left alone, so a missing amount does not turn into a zero; 100.00 becomes
        // -100.00. The sign is changed in the pending row, hence before AggiornaRecord.
        if (!importo.IsNull() && !importo.IsEmpty())
            scrivi(ctx, QStringLiteral("ImportoPagamento"), -importo.toCurrency());
    }
    acc.AggiornaRecord(ctx.RsPag);
}

} // namespace

void LeggiDatiPagamento(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    // Counts the block even when it holds no instalment. The payment conditions are read once and
    // repeated in every row of the block.
    ctx.NumBloccoPag = std::int16_t(ctx.NumBloccoPag + 1);
    bool trovato = false;
    const QString condizioni =
        TestoXml::LeggiValoreNodoXml(blocco, QStringLiteral("CondizioniPagamento"), QString(), QString(), trovato, 0)
            .toString();
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        if (figlio.nodeName() == QLatin1String("DettaglioPagamento"))
            dettaglioPagamento(ctx, figlio, condizioni);
    }
}

QString CercaPagTipo(ContestoCaricamento& ctx, const QString& modalita, const QString& tipoAsw)
{
    QString sql = QStringLiteral("Select * from PagTipi") + QStringLiteral(" Where FETipPag = ") + Lit(modalita);
    // A given Assosoftware type is binding: if no row has both values, the search is not repeated
    // with the mode alone and the answer is empty.
    if (!vuoto(tipoAsw))
        sql += QStringLiteral(" And AFETipPag = ") + Lit(tipoAsw);
    sql += QStringLiteral(" Order by PagTipo");
    const auto riga = RicercaArchivio::PrimaRiga(ctx, sql, {QStringLiteral("PagTipo")});
    return riga ? riga->at(0).toString() : QString();
}

void CercaBancaXml(ContestoCaricamento& ctx)
{
    // A header without complete coordinates keeps its Banca as it is, whatever the payment mode.
    if (vuoto(ctx.AbiPag) || vuoto(ctx.CabPag))
        return;
    const auto riga = RicercaArchivio::PrimaRiga(
        ctx,
        QStringLiteral("Select Banca from Banche") + QStringLiteral(" Where Abi = ") + Lit(ctx.AbiPag)
            + QStringLiteral(" And Cab = ") + Lit(ctx.CabPag) + QStringLiteral(" Order by Banca"),
        {QStringLiteral("Banca")});
    if (riga) {
        ctx.AccessoXml.ScriviCampo(ctx.RsTest, QStringLiteral("Banca"), riga->at(0).toString());
        return;
    }
    // The mode remembered in `modalita` stops changing once the pair is complete, so it belongs to
    // the instalment that supplied the coordinates. With any mode other than the three below, an
    // unknown bank leaves the column untouched.
    const QString m = ctx.ModalitaPagBanca.toUpper();
    // Payments through a bank of the supplier's: its own bank when the coordinates are unknown.
    if (m == QLatin1String("MP04") || m == QLatin1String("MP05") || m == QLatin1String("MP17"))
        ctx.AccessoXml.ScriviCampo(ctx.RsTest, QStringLiteral("Banca"), ctx.BancaFor);
}

} // namespace PagamentiXml
