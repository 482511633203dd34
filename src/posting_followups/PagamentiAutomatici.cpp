/*
 * Builds the payment registrations of a posted document from its instalments. The entry point
 * reads the FatXmlPag rows, registers those payable at once, then may register what the
 * instalments leave uncovered of the net payable. Each registration is a header plus two opposite
 * rows in MovPnDettFatt, and its number goes back through the context. The net payable uses the
 * reverse charge amounts in the same context, so those must be set beforehand.
 */
#include "posting_followups/SeguitiFatturePassive.h"

#include "common/CodiciConto.h"
#include "common/ConnessioneDitta.h"
#include "common/SorgenteErrore.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "posting/ContFatPas.h"
#include "posting/ContestoContabilizzazione.h"
#include "posting/RigheLette.h"
#include "posting/TestataLetta.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
bool uguale(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
db::ConnessioneDb& conn() { return ConnessioneDitta::ggConnessioneDb(); }
const QString& idDb() { return ConnessioneDitta::IdDb(); }

QString rigaErrore(const vb::ErroreVb& e)
{
    return QStringLiteral("\r\nErrore(") + ug().NumeroInTesto(vb::Variant(e.numero())) + QStringLiteral(" - ")
        + SorgenteErrore::DescrizioneConSorgente(e)
        + QStringLiteral(") nella preparazione dei pagamenti automatici");
}

// One payment registration in the holding tables: the supplier on the side opposite to the
// document's (an invoice paid debits it, a credit note refunded credits it), the cash account
// on the other. Its number goes into the list of the posting's payment registrations.
void creaRegistrazionePagamento(ContestoContabilizzazione& ctx, vb::Currency importo)
{
    const std::int32_t numero = ContFatPas::TestataLaterale(ctx, ctx.msCausalePag, QStringLiteral("N"));
    // A 0 in the first slot means that no payment has been registered yet. The first number
    // replaces it and later ones are appended: [0] becomes [12], then [12, 13].
    if (ctx.mlNumRegPag.isEmpty())
        ctx.mlNumRegPag.append(0);
    if (ctx.mlNumRegPag.first() == 0)
        ctx.mlNumRegPag.first() = numero;
    else
        ctx.mlNumRegPag.append(numero);

    db::AccessoDati ad;
    // The condition 1 = 0 opens the table with no rows, just to add new ones.
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(), QStringLiteral("Select * from MovPnDettFatt where 1 = 0"));
    db::ChiusuraRecordset chiusura{ad, h};
    const auto scrivi = [&](const char* c, const vb::Variant& v) { ad.ScriviCampo(h, QLatin1String(c), v); };

    QString gc, mc, cc;
    CodiciConto::DividiConto(ctx.msContoCassa, gc, mc, cc);
    const QString gf = ContFatPas::LeggiTestata(ctx, QStringLiteral("GruppoFor")).toString();
    const QString mf = ContFatPas::LeggiTestata(ctx, QStringLiteral("MastroFor")).toString();
    const QString cf = ContFatPas::LeggiTestata(ctx, QStringLiteral("ContoFor")).toString();
    // A document whose main sign is "D" puts the supplier on "A" here, any other sign on "D". The
    // cash account takes the side left, so the two equal rows balance.
    const QString latoFornitore = uguale(ctx.msSegnoPrinc, "D") ? QStringLiteral("A") : QStringLiteral("D");
    const QString latoCassa = latoFornitore == QLatin1String("D") ? QStringLiteral("A") : QStringLiteral("D");
    // Row 1 is the supplier and row 2 the cash account. Each names the other as its counterpart,
    // so the partita and contropartita fields must be swapped together.
    for (int riga : {1, 2}) {
        const bool fornitore = riga == 1;
        ad.NuovoRecord(h);
        scrivi("Anno", ctx.miAnno);
        scrivi("NumReg", numero);
        scrivi("RigReg", riga);
        scrivi("RigLiv", riga);
        scrivi("PreDoc", ctx.msPreDoc);
        scrivi("NumDoc", ctx.msNumDoc);
        scrivi("DataDoc", ctx.mtDataDoc);
        scrivi("PreProt", ctx.msPreProt);
        scrivi("NumProt", ctx.mlNumProt);
        scrivi("DataProt", ctx.mtDataProt);
        scrivi("TipoPartita", fornitore ? QStringLiteral("2") : ctx.msTipoContoCassa);
        scrivi("IvaPerCassa", fornitore ? ctx.msIvaPerCassa : QStringLiteral("N"));
        scrivi("GruppoPartita", fornitore ? gf : gc);
        scrivi("MastroPartita", fornitore ? mf : mc);
        scrivi("ContoPartita", fornitore ? cf : cc);
        scrivi("TipoCPartita", fornitore ? ctx.msTipoContoCassa : QStringLiteral("2"));
        scrivi("GruppoCPartita", fornitore ? gc : gf);
        scrivi("MastroCPartita", fornitore ? mc : mf);
        scrivi("ContoCPartita", fornitore ? cc : cf);
        scrivi("DareAvere", fornitore ? latoFornitore : latoCassa);
        scrivi("ImportoMon", importo);
        scrivi("Importo", importo);
        scrivi("Cambio", 1);
        ad.AggiornaRecord(h);
    }
}

} // namespace

bool SeguitiFatturePassive::CreaPagamentiAutomatici(ContestoContabilizzazione& ctx, QString& psErrori)
{
    // Without a payment causal or a cash account, or with mode "N", there is nothing to create,
    // and that counts as success.
    if (ug().EVuoto(ctx.msCausalePag, 8) || ug().EVuoto(ctx.msContoCassa, 8) || uguale(ctx.msCreaPagAut, "N"))
        return true;
    try {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                           QStringLiteral("Select * from FatXmlPag Where XmlAnno = ") + lit(ctx.miXmlAnno, 2)
                                               + QStringLiteral(" And XmlNumRif = ") + lit(ctx.mlXmlNumRif, 3)
                                               + QStringLiteral(" Order by XmlAnno, XmlNumRif, XmlRigDet, NumCond"),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        // No instalment rows also means no registration for the remainder: the method ends before
        // the net payable is worked out.
        if (ad.NessunRecord(h))
            return true;
        const auto c = [&](const char* nome) { return ContFatPas::LeggiRiga(ad, h, QStringLiteral("FatXmlPag"), QLatin1String(nome)); };
        vb::Currency totale;
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
            const vb::Currency importo = c("ImportoPagamento").toCurrency();
            // Every instalment counts in the total, even one not registered below, so the
            // remainder covers only what the instalments leave out.
            totale += importo;
            const vb::Variant data = ContFatPas::ValoreRiga(ad, h, QStringLiteral("FatXmlPag"), QStringLiteral("DataScadenzaPagamento"));
            const bool conData = !ug().EVuoto(data, 7);
            // An instalment without a date is payable only by setting: "S" accepts it whatever its
            // payment method, "C" only when the method is MP01.
            const bool pagabile = conData || uguale(ctx.msPagAutomNoData, "S")
                || (uguale(ctx.msPagAutomNoData, "C")
                    && uguale(c("ModalitaPagamento").toString(), "MP01"));
            // Due means a due date not later than the document date. With a document of 10 March,
            // 10 March is registered and 11 March is not. A missing date counts as due, leaving
            // the decision to pagabile.
            const bool scaduta = !conData || !(data.toDate() > ctx.mtDataDoc);
            if (pagabile && scaduta && !uguale(ctx.msCreaPagAut, "D")) {
                creaRegistrazionePagamento(ctx, importo);
                // The instalment is recorded as paid only after its registration has been written,
                // since an error there jumps to the handler.
                ctx.mRatePagate.insert({c("XmlRigDet").toInt(), c("NumCond").toInt()});
            }
        }
        // The net payable; with mode 1 the supplier row is already net of what was withheld.
        vb::Currency netto = ctx.muImportoFornitore - (ctx.muRcImporto1 - ctx.muRcImporto3);
        // In the other modes the withholdings are still inside the supplier amount and come off
        // here. For example 1220, less 220 of reverse charge tax, less 200 withheld, leaves 800.
        if (ctx.miRitAccFornAutom != 1)
            netto = netto - ctx.muRitenuta - ctx.muCassaPrevRitenuta;
        // Mode "S" stops at the instalments. Otherwise the uncovered part gets one more
        // registration: a net of 1000 against instalments of 800 gives 200. A total equal to the
        // net or above it adds nothing.
        if (!uguale(ctx.msCreaPagAut, "S") && netto > totale)
            creaRegistrazionePagamento(ctx, netto - totale);
        return true;
    } catch (const vb::ErroreVb& e) {
        psErrori += rigaErrore(e);
        return false;
    }
}
