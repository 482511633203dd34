/*
 * Writes the header of a registration from the invoice being posted, after working out the values
 * it depends on. ScriviTestata settles the document number, the VAT period, the linked invoice and
 * the cash VAT flag in that order, because the flag uses the period and, for credit notes, the
 * linked invoice. The results stay in the context, where later steps such as the VAT rows and side
 * registrations pick them up.
 */
#include "posting/ContFatPas.h"
#include "posting/RigheLette.h"
#include "posting/TestataLetta.h"

#include "accounting/UtilCont.h"
#include "common/ConnessioneDitta.h"
#include "common/EsercizioContabile.h"
#include "common/IvaPerCassa.h"
#include "platform/db/public/Field.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/Testo.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

namespace ContFatPas {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
bool uguale(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

QString campo(ContestoContabilizzazione& ctx, const char* nome)
{
    return LeggiTestata(ctx, QLatin1String(nome)).toString();
}

// These two document types are the ones for which the linked invoice is looked up; the comparison
// ignores case and surrounding blanks.
bool notaCredito(ContestoContabilizzazione& ctx)
{
    const QString t = campo(ctx, "DGD_TipoDocumento").trimmed().toUpper();
    return t == QLatin1String("TD04") || t == QLatin1String("TD05");
}

// "S" when the registration follows VAT by cash; the VAT account then switches.
void ivaPerCassa(ContestoContabilizzazione& ctx, bool nota)
{
    // Set first so that each early return leaves a definite "N", not the flag of an earlier
    // invoice.
    ctx.msIvaPerCassa = QStringLiteral("N");
    const QString attiva = Parametri::LeggiParametro(QStringLiteral("CoGe.IvaCassaAttiva")).toString();
    // "N" switches cash VAT off, and so does an invoice without a qualifying VAT row. "S" takes
    // the date range from the parameters; any other setting uses the range already in the context.
    if (uguale(attiva, "N") || !VerificaIvaEsigibile(ctx))
        return;
    QString da = ctx.msIvaPerCassaDa, a = ctx.msIvaPerCassaA;
    if (uguale(attiva, "S")) {
        da = Parametri::LeggiParametro(QStringLiteral("CoGe.IvaPerCassaDa")).toString();
        a = Parametri::LeggiParametro(QStringLiteral("CoGe.IvaPerCassaA")).toString();
    }
    // With a VAT period the reference is its first day: period 3 of 2024 gives 1 March 2024.
    // Without one, the registration date is used.
    const vb::Date riferimento =
        ctx.miPeriodoIva > 0 ? vb::Date(ctx.miAnnoIva, ctx.miPeriodoIva, 1) : ctx.mtDataReg;
    const QString conto = nota ? campo(ctx, "GruppoFor") + u'-' + campo(ctx, "MastroFor") + u'-' + campo(ctx, "ContoFor")
                               : QString();
    ctx.msIvaPerCassa = IvaPerCassa::IvaPerCassaDoc(
        ctx.msIvaCassaDisabil, ctx.msPartIvaFornitore, QString(), ctx.msRevCharge, QString(), QString(), ctx.msFattDett,
        ctx.msRegimeMargine, riferimento, da, a, nota ? -1 : 0, 0, conto, nota ? ctx.msPreDocOrig : QString(),
        nota ? ctx.msNumDocOrig : QString(), nota ? ctx.mtDataDocOrig : vb::Date(),
        nota ? ctx.msDataProcConcDa : QString(), nota ? ctx.msDataProcConcA : QString());
    // Replaces the ordinary VAT account in the context itself, so the difference row written later
    // goes to the cash VAT account.
    if (uguale(ctx.msIvaPerCassa, "S")) {
        ctx.msIvaGruppo = ctx.msIvaCassaGruppo;
        ctx.msIvaMastro = ctx.msIvaCassaMastro;
        ctx.msIvaConto = ctx.msIvaCassaConto;
    }
}

} // namespace

// Drops a one-character suffix or prefix set off by a slash: "123/A" and "A/123" both give "123".
// The suffix is tested first, so "1/2" gives "1". Numbers of one or two characters come back
// unchanged.
QString NumeroDocumento(const QString& numero)
{
    if (numero.size() > 2) {
        if (numero.at(numero.size() - 2) == u'/')
            return numero.left(numero.size() - 2);
        if (numero.at(1) == u'/')
            return numero.mid(2);
    }
    return numero;
}

// Finds the earlier month a document's VAT belongs to when it is registered later in the same
// year. A periodo of -1 means none; anno may be left untouched or set even then, so it counts only
// when periodo is positive.
void CalcolaPeriodoIva(ContestoContabilizzazione& ctx, const vb::Date& dataDoc, const vb::Date& dataReg,
                       std::int16_t& periodo, std::int16_t& anno)
{
    periodo = -1;
    if (dataDoc.year() != dataReg.year() || dataDoc.month() == dataReg.month())
        return;
    QString tipoLiq;
    // Without an activity, or without its summary row, the type stays empty and the quarterly
    // rules below apply.
    if (!ug().EVuoto(ctx.msAttivita, 8)) {
        vb::Variant colonne = QStringLiteral("TipoLiq");
        if (EsercizioContabile::LeggiIvaRiep(colonne, std::int16_t(dataReg.year()), ctx.msAttivita, 0).toBool())
            tipoLiq = colonne.toString();
    }
    anno = std::int16_t(dataDoc.year());
    const int m = dataReg.month(), d = dataReg.day(), n = dataDoc.month();
    // Monthly: the document must be from the month just before and registered by the 15th. A March
    // document registered on 10 April gives 3; on 16 April, or with a February document, there is
    // no period.
    if (uguale(tipoLiq, "M")) {
        if (n == m - 1 && d <= 15)
            periodo = std::int16_t(n);
        return;
    }
    // Quarterly: in the first month after a quarter any day will do, in the second only up to the
    // 15th. A February document gives 2 if registered on 30 April or 10 May, but none on 16 May.
    // An April document registered in May gives none, as its quarter is still open.
    if (m % 3 == 1 && m - 4 < n && n <= m - 1)
        periodo = std::int16_t(n);
    else if (m % 3 == 2 && d <= 15 && m - 5 < n && n <= m - 2)
        periodo = std::int16_t(n);
}

// Looks up the invoice that a document refers to and splits its identifier into prefix and number.
// Returns the identifier whole, or empty when there is no row or it is blank.
QString LeggiFatturaCollegata(ContestoContabilizzazione& ctx, std::int16_t anno, std::int32_t numero, QString& prefisso,
                              QString& numeroDoc, vb::Date& data)
{
    // Cleared before the query so that a document without a link does not keep values from a
    // previous call.
    prefisso.clear();
    numeroDoc.clear();
    data = vb::Date::NessunaData();
    db::AccessoDati& ad = ctx.mgAccessoDati;
    ctx.msHndDatiGen = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), ctx.msHndDatiGen,
                                        QStringLiteral("Select * from FatXmlDatiGen Where XmlAnno = ") + lit(anno, 2)
                                            + QStringLiteral(" And XmlNumRif = ") + lit(numero, 3)
                                            + QStringLiteral(" And XMLIdent = ") + lit(TabelleAvvio::TipiDatiGen()[4], 8),
                                        false, db::AccessoDati::Snapshot);
    QString identificativo;
    if (!ad.NessunRecord(ctx.msHndDatiGen)) {
        identificativo = LeggiRiga(ad, ctx.msHndDatiGen, QStringLiteral("FatXmlDatiGen"), QStringLiteral("DGD_DFC_IdDocumento")).toString();
        if (!ug().EVuoto(identificativo, 8)) {
            numeroDoc = identificativo;
            // Unlike NumeroDocumento, this keeps the character cut off: "123/A" and "A/123" both
            // give prefix "A" and number "123". Without a slash in either place the whole
            // identifier is the number and the prefix stays empty.
            if (identificativo.size() > 1 && identificativo.at(identificativo.size() - 2) == u'/') {
                prefisso = identificativo.right(1);
                numeroDoc = identificativo.left(identificativo.size() - 2);
            } else if (identificativo.size() > 1 && identificativo.at(1) == u'/') {
                prefisso = identificativo.left(1);
                numeroDoc = identificativo.mid(2);
            }
            data = LeggiRiga(ad, ctx.msHndDatiGen, QStringLiteral("FatXmlDatiGen"), QStringLiteral("DGD_DFC_Data")).toDate();
        } else {
            identificativo.clear();
        }
    }
    ad.ChiudiRecordset(ctx.msHndDatiGen);
    return identificativo;
}

// One row with "I" in either case, or with no value, is enough, even if other rows of the invoice
// differ.
bool VerificaIvaEsigibile(ContestoContabilizzazione& ctx)
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                       QStringLiteral("Select * from FatXmlIva Where XmlAnno = ") + lit(ctx.miXmlAnno, 2)
                                           + QStringLiteral(" And XmlNumRif = ") + lit(ctx.mlXmlNumRif, 3)
                                           + QStringLiteral(" And (upper(EsigibilitaIVA) = 'I' Or EsigibilitaIVA IS NULL)"),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    return !ad.NessunRecord(h);
}

void ScriviTestata(ContestoContabilizzazione& ctx)
{
    db::AccessoDati& ad = ctx.mgAccessoDati;
    // A blank prefix is stored as ".", and the side registrations copy the same value from the
    // context.
    ctx.msPreDoc = UtilCont::ValoreSeVuoto(campo(ctx, "PreDoc"), QStringLiteral("."), 8).toString();
    ctx.msNumDoc = NumeroDocumento(campo(ctx, "DGD_Numero"));
    CalcolaPeriodoIva(ctx, ctx.mtDataDoc, ctx.mtDataReg, ctx.miPeriodoIva, ctx.miAnnoIva);
    const bool nota = notaCredito(ctx);
    if (nota) {
        LeggiFatturaCollegata(ctx, ctx.miXmlAnno, ctx.mlXmlNumRif, ctx.msPreDocOrig, ctx.msNumDocOrig,
                              ctx.mtDataDocOrig);
    } else {
        // The context may still hold the references of another document, so they are emptied for
        // types that have none.
        ctx.msPreDocOrig.clear();
        ctx.msNumDocOrig.clear();
        ctx.mtDataDocOrig = vb::Date::NessunaData();
    }
    ivaPerCassa(ctx, nota);

    QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                 QStringLiteral("Select * from MovPnTesFatt where 1 = 0"));
    db::ChiusuraRecordset chiusura{ad, h};
    ad.NuovoRecord(h);
    const auto scrivi = [&](const char* nome, const vb::Variant& v) { ad.ScriviCampo(h, QLatin1String(nome), v); };
    scrivi("Anno", ctx.miAnno);
    scrivi("NumReg", ctx.mlNumReg);
    scrivi("DataReg", ctx.mtDataReg);
    scrivi("Causale", ctx.msCausale);
    scrivi("InValuta", ctx.msInValuta);
    // The replacement comes before the cut, so each sequence counts as one character towards the
    // length of DescrAgg. A reported size of zero or less means no cut.
    QString descrizione = campo(ctx, "DGD_Causale").replace(QStringLiteral("§çé^?"), QStringLiteral(" "));
    const long dimensione = ad.CampoDao(h, QStringLiteral("DescrAgg")).Size();
    if (dimensione > 0)
        descrizione = vb::PrimiCaratteri(descrizione, int(dimensione));
    scrivi("DescrAgg", descrizione);
    scrivi("PreDoc", ctx.msPreDoc);
    scrivi("NumDoc", ctx.msNumDoc);
    scrivi("DataDoc", ctx.mtDataDoc);
    scrivi("PreProt", ctx.msPreProt);
    scrivi("NumProt", ctx.mlNumProt);
    scrivi("DataProt", ctx.mtDataProt);
    scrivi("Moneta", ImpostazioniAvvio::Programma().gsMoneta);
    scrivi("Cambio", 1.0);
    // Without a period both columns stay unwritten, so neither the -1 nor a leftover year reaches
    // the header.
    if (ctx.miPeriodoIva > 0) {
        scrivi("PeriodoIva", ctx.miPeriodoIva);
        scrivi("AnnoIva", ctx.miAnnoIva);
    }
    scrivi("RagRB", QStringLiteral("N"));
    scrivi("BlackList", QStringLiteral("N"));
    scrivi("OperazRilev", QStringLiteral("N"));
    // A credit note whose linked invoice was not found is still registered, just without the
    // original document's columns.
    if (nota && !ug().EVuoto(ctx.msNumDocOrig, 8)) {
        scrivi("PreDocOrig", ctx.msPreDocOrig);
        scrivi("NumDocOrig", ctx.msNumDocOrig);
        scrivi("DataDocOrig", ctx.mtDataDocOrig);
    }
    scrivi("IvaPerCassa", ctx.msIvaPerCassa);
    scrivi("XmlAnno", ctx.miXmlAnno);
    scrivi("XmlNumRif", ctx.mlXmlNumRif);
    UtilCont::UpdateNoKeyDoppia(ad, h, QStringLiteral("NumReg"), ctx.mlNumReg);
}

} // namespace ContFatPas
