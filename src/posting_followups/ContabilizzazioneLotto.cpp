#include "posting_followups/ContabilizzazioneLotto.h"

#include "common/ConnessioneDitta.h"
#include "platform/db/AccessoDati.h"
#include "platform/db/ConnessioneDb.h"
#include "platform/util/UtilGenerali.h"
#include "posting/ContFatPas.h"

namespace ContFatPas {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
bool vuoto(const QString& v, int tipo = 8) { return ug().EVuoto(v, tipo); }

} // namespace

QString PrepSql(const FiltriLotto& f)
{
    QString c;
    const auto testo = [&](const QString& campo, const char* clausola, int tipo) {
        if (!vuoto(campo, tipo == 7 ? 7 : 8))
            c += QLatin1String(clausola) + lit(tipo == 7 ? vb::Variant(ug().ValoreData(campo)) : vb::Variant(campo), tipo);
    };
    testo(f.tipoDocumento, " and FatXmlTest.DGD_TipoDocumento =", 8);
    if (!vuoto(f.annoDa))
        c += QStringLiteral(" and FatXmlTest.XmlAnno >=") + lit(ug().ValoreIntero(f.annoDa), 2);
    if (!vuoto(f.annoA))
        c += QStringLiteral(" and FatXmlTest.XmlAnno <=") + lit(ug().ValoreIntero(f.annoA), 2);
    if (ug().ValoreLungo(f.numeroDa) > 0)
        c += QStringLiteral(" and FatXmlTest.XmlNumRif >=") + lit(ug().ValoreLungo(f.numeroDa), 3);
    if (ug().ValoreLungo(f.numeroA) > 0)
        c += QStringLiteral(" and FatXmlTest.XmlNumRif <=") + lit(ug().ValoreLungo(f.numeroA), 3);
    testo(f.dataDa, " and FatXmlTest.DGD_Data >=", 7);
    testo(f.dataA, " and FatXmlTest.DGD_Data <=", 7);
    testo(f.numeroDocumento, " and FatXmlTest.DGD_Numero =", 8);
    testo(f.ricezioneDa, " and FatXmlTest.DataRicSdi >=", 7);
    if (!vuoto(f.ricezioneA, 7))  // the whole last day
        c += QStringLiteral(" and FatXmlTest.DataRicSdi <=")
            + lit(ug().ValoreData(ug().ValoreData(f.ricezioneA).soloData().toString() + QStringLiteral(" 23:59:59")), 7);
    testo(f.partitaIva, " and FatXmlTest.CP_DA_IdFiscaleIVA_IdCodice =", 8);
    testo(f.codiceFiscale, " and FatXmlTest.CP_DA_CodiceFiscale =", 8);
    c += QStringLiteral(" and (FatXmlTest.Contabilizzato <> 'S' or FatXmlTest.Contabilizzato IS NULL)");
    return QStringLiteral("SELECT FatXmlTest.* FROM FatXmlTest Where ") + c.mid(5)
        + QStringLiteral(" Order by COALESCE(FatXmlTest.DataRicSdi, FatXmlTest.DGD_Data), FatXmlTest.XmlAnno, "
                         "FatXmlTest.XmlNumRif");
}

QString ContabilizzaLotto(const OpzioniLotto& o, AvanzamentoLotto& avanzamento, const FunzioneContabilizza& contabilizza)
{
    // The posting's own answer is False on every road: whether it posted is in its outcome.
    const FunzioneContabilizza posta = contabilizza ? contabilizza : FunzioneContabilizza([](std::int16_t anno, std::int32_t numero, QString& e, QString& a, const QString& c, const QString& k, const QString& t, QString& r, bool f) {
        EsitoContabilizzazione esito = EsitoContabilizzazione::Rifiutata;
        ContabilizzaFattura(anno, numero, e, a, c, k, t, r, f, &esito);
        return esito == EsitoContabilizzazione::Registrata;
    });
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), o.sql);
    db::ChiusuraRecordset chiusura{ad, h};
    if (ad.NessunRecord(h))
        return QStringLiteral("Non ci sono fatture passive con i dati richiesti da contabilizzare");
    avanzamento.Totale(ad.ContaRecord(h));
    QString messaggio;
    long fatti = 0;
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        avanzamento.Fatti(++fatti);
        const auto c = [&](const char* n) { return ad.LeggiCampo(h, QLatin1String(n)); };
        const QString identificazione = QStringLiteral("Nr. rif. ") + c("XmlNumRif").toString()
            + QStringLiteral(" - P.Iva ") + c("CP_DA_IdFiscaleIVA_IdCodice").toString() + QStringLiteral(" - File ")
            + c("NomeFile").toString();
        const int tipo = ug().ValoreIntero(c("DGD_TipoDocumento").toString().mid(2));
        if (tipo == 16 || tipo == 17 || tipo == 18 || tipo == 19 || tipo == 20 || tipo == 28) {
            messaggio += QStringLiteral("\r\n") + identificazione + QStringLiteral("\r\nNon contabilizzata perchè autofattura");
            continue;
        }
        if (o.soloSegna) {
            ad.ModificaRecord(h);
            ad.ScriviCampo(h, QStringLiteral("Contabilizzato"), QStringLiteral("S"));
            ad.AggiornaRecord(h);
            continue;
        }
        QString errori, avvisi, riferimento;
        const bool esito = posta(c("XmlAnno").toInt(), c("XmlNumRif").toLong(), errori, avvisi, o.causalePag,
                                 o.contoCassa, o.tipoContoCassa, riferimento, o.creaFornitore);
        const bool senzaTesti = vuoto(errori) && vuoto(avvisi);
        if (esito && senzaTesti)
            continue;
        // A failure without a reason is still a failure: the report names the invoice.
        const QString motivo = senzaTesti ? QStringLiteral("\r\nFattura non contabilizzata") : errori + avvisi;
        messaggio += QStringLiteral("\r\n") + (vuoto(riferimento) ? identificazione : riferimento) + motivo;
    }
    return messaggio.isEmpty() ? QStringLiteral("Elaborazione terminata") : messaggio.mid(2);
}

} // namespace ContFatPas
