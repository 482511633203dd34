/*
 * Completes a registration after its detail rows: the VAT rows, the VAT difference row and the
 * counterparts come first, then the side registrations and the automatic payments.
 * RigaFornitoreESeguiti drives the sequence and stops at the first step that reports failure. The
 * withholding and gift registrations each get a header from TestataLaterale and two-sided rows
 * from rigaLaterale, with their numbers kept in the shared context. The steps depend on values
 * already in that context, such as the VAT account, the main sign and the totals.
 */
#include "posting/ContFatPas.h"
#include "posting/SeguitiContabilizzazione.h"
#include "posting/TestataLetta.h"

#include "accounting/UtilCont.h"
#include "accounting/UtilPN.h"
#include "common/ComLock.h"
#include "common/ConnessioneDitta.h"
#include "platform/util/UtilGenerali.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

namespace ContFatPas {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
bool uguale(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
constexpr auto Appoggio = UtilCont::InsiemePrimaNota::Appoggio;

QString fornitore(ContestoContabilizzazione& ctx, const char* c)
{
    return LeggiTestata(ctx, QLatin1String(c)).toString();
}


// An account key in four parts; tipo is "2" for the supplier and "1" for the accounts set against
// it here.
struct Conto {
    QString tipo, gruppo, mastro, conto;
};

// One row of a side registration.
void rigaLaterale(ContestoContabilizzazione& ctx, db::AccessoDati& ad, const QString& h, std::int32_t numReg,
                  std::int32_t rigReg, const Conto& partita, const Conto& contropartita, const QString& dareAvere,
                  vb::Currency importo, const std::optional<QString>& ivaPerCassa, bool omaggi)
{
    ad.NuovoRecord(h);
    const auto scrivi = [&](const char* nome, const vb::Variant& v) { ad.ScriviCampo(h, QLatin1String(nome), v); };
    scrivi("Anno", ctx.miAnno);
    scrivi("NumReg", numReg);
    scrivi("RigReg", rigReg);
    // RigLiv repeats the row number.
    scrivi("RigLiv", rigReg);
    scrivi("PreDoc", ctx.msPreDoc);
    scrivi("NumDoc", ctx.msNumDoc);
    scrivi("DataDoc", ctx.mtDataDoc);
    scrivi("PreProt", ctx.msPreProt);
    scrivi("NumProt", ctx.mlNumProt);
    scrivi("DataProt", ctx.mtDataProt);
    scrivi("TipoPartita", partita.tipo);
    scrivi("GruppoPartita", partita.gruppo);
    scrivi("MastroPartita", partita.mastro);
    scrivi("ContoPartita", partita.conto);
    scrivi("TipoCPartita", contropartita.tipo);
    scrivi("GruppoCPartita", contropartita.gruppo);
    scrivi("MastroCPartita", contropartita.mastro);
    scrivi("ContoCPartita", contropartita.conto);
    scrivi("DareAvere", dareAvere);
    // Both amount columns take the same value, which agrees with the exchange rate of 1 written
    // below.
    scrivi("ImportoMon", importo);
    scrivi("Importo", importo);
    // Gift rows carry explicit zero taxes and, further down, empty DataComp dates; withholding
    // rows leave those columns unwritten.
    if (omaggi)
        for (const char* c : {"ImpostaMon", "Imposta", "ImpostaIndetr", "ImpostaIndetrMon"})
            scrivi(c, 0);
    scrivi("Cambio", 1);
    if (omaggi) {
        scrivi("DataCompDa", QString());
        scrivi("DataCompA", QString());
    }
    // Without a value the column is not written at all, which differs from passing "N".
    if (ivaPerCassa)
        scrivi("IvaPerCassa", *ivaPerCassa);
    ad.AggiornaRecord(h);
}

} // namespace

// Takes a new NumReg for the year and writes a header that shares the document, protocol and XML
// references of the main registration. The callers number their rows with the returned value, so
// the header has to come before them.
std::int32_t TestataLaterale(ContestoContabilizzazione& ctx, const QString& causale, const QString& inValuta)
{
    std::int32_t numero = ComLock::ProssimoNumero(ctx.miAnno, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), 0);
    db::AccessoDati ad;
    // The condition matches no row: the recordset is opened only to append.
    QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                 QStringLiteral("Select * from MovPnTesFatt where 1 = 0"));
    db::ChiusuraRecordset chiusura{ad, h};
    ad.NuovoRecord(h);
    const auto scrivi = [&](const char* nome, const vb::Variant& v) { ad.ScriviCampo(h, QLatin1String(nome), v); };
    scrivi("Anno", ctx.miAnno);
    scrivi("NumReg", numero);
    scrivi("DataReg", ctx.mtDataReg);
    scrivi("Causale", causale);
    scrivi("InValuta", inValuta);
    scrivi("PreDoc", ctx.msPreDoc);
    scrivi("NumDoc", ctx.msNumDoc);
    scrivi("DataDoc", ctx.mtDataDoc);
    scrivi("PreProt", ctx.msPreProt);
    scrivi("NumProt", ctx.mlNumProt);
    scrivi("DataProt", ctx.mtDataProt);
    scrivi("Moneta", ImpostazioniAvvio::Programma().gsMoneta);
    scrivi("Cambio", 1.0);
    scrivi("XmlAnno", ctx.miXmlAnno);
    scrivi("XmlNumRif", ctx.mlXmlNumRif);
    UtilCont::UpdateNoKeyDoppia(ad, h, QStringLiteral("NumReg"), numero);
    return numero;
}

// Writes one pair of rows per positive amount: the supplier in "D" against the account in "A", for
// the same sum. With muRitenuta 200 and muCassaPrevRitenuta 40, rows 1 and 2 carry 200 and rows 3
// and 4 carry 40; with only the second amount, its pair takes rows 1 and 2.
bool CreaRegistrazioneRitenuta(ContestoContabilizzazione& ctx, QString& psErrori)
{
    const vb::Currency zero;
    // The caller lets through any amount other than zero, so a negative one can arrive here; it
    // counts as nothing to register and the posting goes on.
    if (!(ctx.muRitenuta > zero) && !(ctx.muCassaPrevRitenuta > zero))
        return true;  // never a header alone
    // Checked before TestataLaterale, so a missing causale uses up no number and leaves no header
    // behind.
    if (ug().EVuoto(ctx.msCausRit, 8)) {
        psErrori += QStringLiteral("\r\nManca la causale della ritenuta d'acconto");
        return false;
    }
    ctx.mlNumRegRit = TestataLaterale(ctx, ctx.msCausRit, ctx.msInValuta);
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                       QStringLiteral("Select * from MovPnDettFatt where 1 = 0"));
    db::ChiusuraRecordset chiusura{ad, h};
    std::int32_t n = 0;
    // n counts the rows already written, so a second pair continues the numbering of the first.
    const auto coppia = [&](const Conto& conto, vb::Currency importo) {
        const Conto forn{QStringLiteral("2"), fornitore(ctx, "GruppoFor"), fornitore(ctx, "MastroFor"),
                         fornitore(ctx, "ContoFor")};
        rigaLaterale(ctx, ad, h, ctx.mlNumRegRit, n + 1, forn, conto, QStringLiteral("D"), importo, ctx.msIvaPerCassa,
                     false);
        // Only the supplier's row carries the document's cash VAT flag; the opposite row is fixed
        // at "N".
        rigaLaterale(ctx, ad, h, ctx.mlNumRegRit, n + 2, conto, forn, QStringLiteral("A"), importo, QStringLiteral("N"),
                     false);
        n += 2;
    };
    if (ctx.muRitenuta > zero)
        coppia({QStringLiteral("1"), ctx.msRitGruppo, ctx.msRitMastro, ctx.msRitConto}, ctx.muRitenuta);
    if (ctx.muCassaPrevRitenuta > zero)
        coppia({QStringLiteral("1"), ctx.msCassaPrevGruppo, ctx.msCassaPrevMastro, ctx.msCassaPrevConto},
               ctx.muCassaPrevRitenuta);
    return true;
}

// Registers the gift total between the gift account and the supplier. It has no failure result of
// its own: it returns true whether it writes the registration or skips it.
bool CreaRegistrazioneOmaggi(ContestoContabilizzazione& ctx)
{
    // A missing causale or gift group means no gift registration, not an error; the withholding,
    // by contrast, fails without its causale.
    if (ug().EVuoto(ctx.msCausOmaggi, 8) || ug().EVuoto(ctx.msOmaggiGruppo, 8))
        return true;
    ctx.mlNumRegOmaggi = TestataLaterale(ctx, ctx.msCausOmaggi, ctx.msInValuta);
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                       QStringLiteral("Select * from MovPnDettFatt where 1 = 0"));
    db::ChiusuraRecordset chiusura{ad, h};
    const Conto omaggi{QStringLiteral("1"), ctx.msOmaggiGruppo, ctx.msOmaggiMastro, ctx.msOmaggiConto};
    const Conto forn{QStringLiteral("2"), fornitore(ctx, "GruppoFor"), fornitore(ctx, "MastroFor"),
                     fornitore(ctx, "ContoFor")};
    // The main sign decides the numbering. With "A" the gift account is row 1 and the supplier row
    // 2; otherwise the supplier is row 1 and the gift account row 2. The gift row is appended
    // first in both cases, so the order of writing may differ from RigReg.
    const std::int32_t rigaOmaggi = uguale(ctx.msSegnoPrinc, "A") ? 1 : 2;
    rigaLaterale(ctx, ad, h, ctx.mlNumRegOmaggi, rigaOmaggi, omaggi, forn, ctx.msSegnoPrinc, ctx.muTotOmaggi,
                 std::nullopt, true);
    rigaLaterale(ctx, ad, h, ctx.mlNumRegOmaggi, rigaOmaggi == 1 ? 2 : 1, forn, omaggi,
                 Parametri::InvertiDA(ctx.msSegnoPrinc).toString(), ctx.muTotOmaggi, ctx.msIvaPerCassa, true);
    return true;
}

// Takes over once the detail rows have been read, and closes their recordset. False means a step
// failed, and the steps after it are not run.
bool RigaFornitoreESeguiti(ContestoContabilizzazione& ctx, const QString& hRighe, QString& psErrori, QString& psAvvisi)
{
    ctx.mgAccessoDati.ChiudiRecordset(hRighe);
    CaricaRiepilogoIva(ctx);
    // Only type "G" accounting outside the margin scheme has its non-deductible VAT balanced, and
    // this happens between loading the summary and writing the rows from it.
    if (uguale(ctx.msTipoContabilita, "G") && !uguale(ctx.msRegimeMargine, "S"))
        QuadraIvaIndetraibile(ctx);
    if (!ScriviRigheIva(ctx, psErrori))
        return false;
    UtilPN::SommaIndetraibile(ctx.miAnno, ctx.mlNumReg, Appoggio, QStringLiteral("+"));
    // Read after ScriviRigheIva so that the last row number takes the VAT rows into account.
    std::int32_t rigReg = UtilPN::UltimaRigaReg(ctx.miAnno, ctx.mlNumReg, Appoggio, true, false);
    QString errore;
    // The VAT account in the context may already be the cash VAT one, put there by ScriviTestata.
    // The row takes the sign opposite to the main one.
    if (!UtilPN::InserisciRigaDifferenza(ctx.miAnno, ctx.mlNumReg, Appoggio, rigReg, ctx.msPreProt, ctx.mlNumProt,
                                         ctx.mtDataProt, ctx.msPreDoc, ctx.msNumDoc, ctx.mtDataDoc, ctx.msIvaGruppo,
                                         ctx.msIvaMastro, ctx.msIvaConto,
                                         Parametri::InvertiDA(ctx.msSegnoPrinc).toString(), ctx.muTotImposta,
                                         ctx.muTotImposta, ctx.muTotIndetraibile, ctx.muTotIndetraibile, 1.0, errore)) {
        psErrori += QStringLiteral("\r\n") + errore;
        return false;
    }
    // The supplier is passed as a single key with its parts joined by hyphens, group, mastro and
    // conto in that order.
    UtilPN::ImpostaContropartitaIva(ctx.miAnno, ctx.mlNumReg, Appoggio, QStringLiteral("2"),
                                    fornitore(ctx, "GruppoFor") + u'-' + fornitore(ctx, "MastroFor") + u'-'
                                        + fornitore(ctx, "ContoFor"));
    UtilPN::ImpostaContropartite(ctx.miAnno, ctx.mlNumReg, Appoggio, 2, true, true);
    const vb::Currency zero;
    // Only the value 2 creates the withholding registration here; with any other value the amounts
    // are left alone and the posting continues.
    if (ctx.miRitAccFornAutom == 2 && (ctx.muRitenuta != zero || ctx.muCassaPrevRitenuta != zero)
        && !CreaRegistrazioneRitenuta(ctx, psErrori))
        return false;
    SeguitiContabilizzazione& seguiti = AmbienteContabilizzazione::Programma().Seguiti();
    // A blank code or "N" skips the reverse charge; any other code calls the follow-up, whose
    // failure stops the posting before gifts and payments.
    if (!ug().EVuoto(ctx.msRevCharge, 8) && !uguale(ctx.msRevCharge, "N")
        && !seguiti.CreaRegistrazioniReverseCharge(ctx, psErrori, psAvvisi))
        return false;
    if (ctx.muTotOmaggi != zero && !CreaRegistrazioneOmaggi(ctx))
        return false;
    // The payments come last, so their result is the result of the whole step.
    return seguiti.CreaPagamentiAutomatici(ctx, psErrori);
}

} // namespace ContFatPas
