#include "posting/ContFatPas.h"
#include "posting/SeguitiContabilizzazione.h"
#include "posting/TestataLetta.h"
#include "posting_followups/StornoContabilizzazione.h"

#include "accounting/UtilCont.h"
#include "common/BloccoFattura.h"
#include "common/ComLock.h"
#include "common/ConnessioneDitta.h"
#include "common/EsercizioContabile.h"
#include "common/SorgenteErrore.h"
#include "common/Transazioni.h"
#include "common/frmMsgCom.h"
#include "import/ContestoCaricamento.h"
#include "import/FornitoreXml.h"
#include "platform/db/public/AttesaServer.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

#include <algorithm>
#include <optional>

namespace ContFatPas {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
bool uguale(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
QString parametro(const char* chiave) { return Parametri::LeggiParametro(QLatin1String(chiave)).toString(); }
QString personale(const char* sezione, const char* chiave, const char* predefinito)
{
    return Parametri::LeggiParPers(QLatin1String(sezione), QLatin1String(chiave), vb::Variant(QLatin1String(predefinito)))
        .toString();
}
const QString CRLF = QStringLiteral("\r\n");

// The invoice's named lock: a posting takes it inside its transaction and holds it to the end.
QString risorsaFattura(std::int16_t anno, std::int32_t numero)
{
    return QStringLiteral("FatXmlTest|") + QString::number(anno) + u'|' + QString::number(numero);
}

QString campo(ContestoContabilizzazione& ctx, const char* nome)
{
    return LeggiTestata(ctx, QLatin1String(nome)).toString();
}

// Causale attributes and the accounts of the posting (steps 11 and 12).
void leggiCausaleEConti(ContestoContabilizzazione& ctx)
{
    db::AccessoDati ad;
    QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                 QStringLiteral("Select * from Causali where Causale = ") + lit(ctx.msCausale, 8), false,
                                 db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    const auto c = [&](const char* nome) { return ad.LeggiCampo(h, QLatin1String(nome)).toString(); };
    ctx.msTrasportatori = c("Trasportatori");
    ctx.msTipoReg = c("TipoReg");
    ctx.msSegnoPrinc = c("SegnoPrinc");
    ctx.msTipoCausale = c("TipoCausale");
    ctx.msRevCharge = c("RevCharge");
    ctx.msFattDett = c("FattDett");
    ctx.msRegimeMargine = c("RegimeMargine");
    ctx.msIvaGruppo = c("IvaGruppo");
    ctx.msIvaMastro = c("IvaMastro");
    ctx.msIvaConto = c("IvaConto");
    ctx.msCausRit = c("CausRit");
    ctx.msCausConcatenata = c("CausConcatenata");
    ctx.msInValuta = QStringLiteral("N");

    ctx.msRitGruppo.clear();
    ctx.msRitMastro.clear();
    ctx.msRitConto.clear();
    if (!ug().EVuoto(ctx.msCausRit, 8)) {
        h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), h,
                             QStringLiteral("Select * from Causali where Causale = ") + lit(ctx.msCausRit, 8), false,
                             db::AccessoDati::Snapshot);
        ctx.msRitGruppo = c("CoPartGruppo");
        ctx.msRitMastro = c("CoPartMastro");
        ctx.msRitConto = c("CoPartConto");
        ctx.msRitSegnoPrinc = c("SegnoPrinc");
        ctx.msRitInValuta = QStringLiteral("N");
    }
    if (ug().EVuoto(ctx.msRitGruppo, 8) || ug().EVuoto(ctx.msRitMastro, 8) || ug().EVuoto(ctx.msRitConto, 8)) {
        ctx.msRitGruppo = parametro("CauCon.GruppoRitAcc");
        ctx.msRitMastro = parametro("CauCon.MastroRitAcc");
        ctx.msRitConto = parametro("CauCon.ContoRitAcc");
    }
    ctx.msCassaPrevGruppo = campo(ctx, "GruppoCassaPrev");
    ctx.msCassaPrevMastro = campo(ctx, "MastroCassaPrev");
    ctx.msCassaPrevConto = campo(ctx, "ContoCassaPrev");
    if (ug().EVuoto(ctx.msCassaPrevGruppo, 8)) {
        ctx.msCassaPrevGruppo = ctx.msRitGruppo;
        ctx.msCassaPrevMastro = ctx.msRitMastro;
        ctx.msCassaPrevConto = ctx.msRitConto;
    }
    ctx.msIvaCassaGruppo = ctx.msIvaGruppo;
    ctx.msIvaCassaMastro = ctx.msIvaMastro;
    ctx.msIvaCassaConto = ctx.msIvaConto;
    if (ug().EVuoto(ctx.msIvaGruppo, 8) || ug().EVuoto(ctx.msIvaMastro, 8) || ug().EVuoto(ctx.msIvaConto, 8)) {
        ctx.msIvaGruppo = parametro("CauCon.GruppoIvaAcq");
        ctx.msIvaMastro = parametro("CauCon.MastroIvaAcq");
        ctx.msIvaConto = parametro("CauCon.ContoIvaAcq");
        ctx.msIvaCassaGruppo = parametro("CauCon.GruppoIvaCassaF");
        ctx.msIvaCassaMastro = parametro("CauCon.MastroIvaCassaF");
        ctx.msIvaCassaConto = parametro("CauCon.ContoIvaCassaF");
    }
    ctx.msOmaggiGruppo = parametro("CauCon.GruppoOmaggi");
    ctx.msOmaggiMastro = parametro("CauCon.MastroOmaggi");
    ctx.msOmaggiConto = parametro("CauCon.ContoOmaggi");
    ctx.msCausOmaggi = parametro("CauCon.CausOmaggi");
    ctx.muTotOmaggi = vb::Currency();
    ctx.mlNumRegOmaggi = 0;
}

// The company currency's ISO code ("" when it has none).
QString isoDitta()
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                       QStringLiteral("Select Iso from Monete where Moneta = ")
                                           + lit(ImpostazioniAvvio::Programma().gsMoneta, 8),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    return ad.LeggiCampo(h, QStringLiteral("Iso")).toString().trimmed();
}

// Step 4's search of the supplier, which may create its account and writes it into the header,
// each write committed by itself. Its errors are shown in their boxes; after one, the header is
// read again as stored, so that the posting goes on only with a supplier that was saved. Where a
// lost connection left a write's outcome unknown, the header is read once the lost session no
// longer holds its row (within a wait that states its end); false, with the reason in the texts,
// when even that cannot tell.
bool cercaFornitore(ContestoContabilizzazione& ctx, QString& psErrori)
{
    ContestoCaricamento& caricamento = ContestoCaricamento::Programma();
    bool errori = false;
    bool ignoto = false;
    {
        ContestoCaricamento::ErroriRinviati rinviati(caricamento);
        FornitoreXml::CercaFornitoreXml(caricamento, true, parametro("CauCon.GruppoFornitori"),
                                        parametro("CauCon.MastroFornitori"), ctx.mgAccessoDati, ctx.msHndFatXmlTest,
                                        true);
        errori = !rinviati.Errori().isEmpty();
        ignoto = std::any_of(rinviati.Errori().cbegin(), rinviati.Errori().cend(),
                             [](const vb::ErroreVb& e) { return db::errore::EsitoIgnoto(e); });
        rinviati.Mostra();
    }
    if (!errori)
        return true;
    if (ignoto) {
        const db::AttesaDichiarata attesa(
            Transazioni::TestoVerificaEsito(QStringLiteral("il fornitore della fattura"), QStringLiteral("la fattura")),
            Transazioni::AttesaEsitoMassima);
        const std::optional<bool> libera = Transazioni::EsitoDopoConferma(attesa, Transazioni::Operazioni(), [&] {
            const db::ScritturaAmmessa ammessa(db::Modifiche, {"FatXmlTest"},
                                               "the header written unchanged, to wait for an earlier session's write "
                                               "of it to end, under the invoice's lock the posting holds");
            ConnessioneDitta::ggConnessioneDb().EseguiSql(
                ConnessioneDitta::IdDb(), QStringLiteral("UPDATE FatXmlTest SET ContoFor = ContoFor WHERE XmlAnno = ")
                                              + lit(ctx.miXmlAnno, 2) + QStringLiteral(" and XmlNumRif = ")
                                              + lit(ctx.mlXmlNumRif, 3));
            return true;
        });
        if (!libera) {
            psErrori += CRLF
                + QStringLiteral("La connessione con il server del database si è interrotta durante la conferma del "
                                 "fornitore: non è noto se il fornitore sia stato assegnato alla fattura. Quando il "
                                 "server sarà di nuovo raggiungibile, controllare la fattura prima di contabilizzarla "
                                 "di nuovo.");
            return false;
        }
    }
    ctx.mgAccessoDati.RieseguiQuery(ctx.msHndFatXmlTest);
    return true;
}

// Steps 1 to 12: checks and context. False when the posting stops here.
bool preparaContesto(ContestoContabilizzazione& ctx, QString& psErrori, QString& psRiferimento, bool pbCreaFornitore,
                     std::optional<BloccoFattura::Guardia>& blocco)
{
    db::AccessoDati& ad = ctx.mgAccessoDati;
    ctx.msHndFatXmlTest = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                           QStringLiteral("Select * from FatXmlTest Where XmlAnno = ")
                                               + lit(ctx.miXmlAnno, 2) + QStringLiteral(" and XmlNumRif = ")
                                               + lit(ctx.mlXmlNumRif, 3));
    if (ad.NessunRecord(ctx.msHndFatXmlTest)) {
        psErrori += CRLF + QStringLiteral("Fattura passiva inesistente");
        return false;
    }
    const QString tipoDoc = campo(ctx, "DGD_TipoDocumento").trimmed().toUpper();
    ctx.mbFatturaSemplificata = tipoDoc == QLatin1String("TD07") || tipoDoc == QLatin1String("TD08")
        || tipoDoc == QLatin1String("TD09");
    psRiferimento = QStringLiteral("Nr. rif. ") + QString::number(ctx.mlXmlNumRif) + QStringLiteral(" - P.Iva ")
        + campo(ctx, "CP_DA_IdFiscaleIVA_IdCodice") + QStringLiteral(" - File ") + campo(ctx, "NomeFile");
    if (!blocco.has_value())
        blocco.emplace(ctx.miXmlAnno, ctx.mlXmlNumRif);
    if (blocco->esito() != BloccoFattura::Esito::Preso) {
        // Another program has the invoice open: nothing is written.
        psErrori += CRLF
            + (blocco->esito() == BloccoFattura::Esito::Errore ? QStringLiteral("Errore: ") + blocco->risultato().descrizione
                                                                : blocco->Messaggio());
        return false;
    }
    if (uguale(campo(ctx, "Contabilizzato"), "S")) {
        psErrori += CRLF + QStringLiteral("Fattura già contabilizzata");
        return false;
    }
    // Data of an older version: a posting interrupted between its commit and its transfers left
    // its registration in the holding journal with the last protocol of its register. Any posting
    // now would take the next one, and that protocol would stay unused once the invoice is undone
    // and posted again.
    if (const QStringList tenute = FattureConUltimoProtocolloTenuto(); !tenute.isEmpty()) {
        psErrori += CRLF + QStringLiteral("Fattura non contabilizzata: prima di contabilizzarla ")
            + AvvisoProtocolliTenuti(tenute);
        return false;
    }

    // Refused before the supplier's search, which may ask which account to bind: an invoice the
    // registration would find no line of is told so, with nothing asked and nothing written.
    if (MancanoDettagli(ctx)) {
        psErrori += CRLF + QStringLiteral("Mancano i dettagli");
        return false;
    }
    if (ug().EVuoto(campo(ctx, "ContoFor"), 8)) {
        if (pbCreaFornitore && !cercaFornitore(ctx, psErrori))
            return false;
        if (ug().EVuoto(campo(ctx, "ContoFor"), 8)) {
            psErrori += CRLF + QStringLiteral("Manca il codice fornitore");
            return false;
        }
    }
    {
        db::AccessoDati lf;
        const QString h = lf.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                           QStringLiteral("Select * from Pianoconti Where Gruppo = ")
                                               + lit(campo(ctx, "GruppoFor"), 8) + QStringLiteral(" And Mastro = ")
                                               + lit(campo(ctx, "MastroFor"), 8) + QStringLiteral(" And Conto = ")
                                               + lit(campo(ctx, "ContoFor"), 8),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{lf, h};
        if (lf.NessunRecord(h)) {
            psErrori += CRLF + QStringLiteral("Fornitore ") + campo(ctx, "GruppoFor") + u'-' + campo(ctx, "MastroFor")
                + u'-' + campo(ctx, "ContoFor") + QStringLiteral(" inesistente");
            return false;
        }
        const auto c = [&](const char* nome) { return lf.LeggiCampo(h, QLatin1String(nome)).toString(); };
        const auto data = [&](const char* nome) {
            const vb::Variant v = lf.ValoreCampo(h, QLatin1String(nome));
            return v.IsNull() ? QString() : v.toDate().soloData().toString();
        };
        ctx.msIvaCassaDisabil = c("IvaCassaDisabil");
        ctx.msPartIvaFornitore = c("PartIva");
        ctx.msDataProcConcDa = data("DataProcConcDa");
        ctx.msDataProcConcA = data("DataProcConcA");
        ctx.msCFCollGruppo = c("GruppoCFColl");
        ctx.msCFCollMastro = c("MastroCFColl");
        ctx.msCFCollConto = c("ContoCFColl");
    }

    ctx.msCausale = campo(ctx, "Causale");
    if (ug().EVuoto(ctx.msCausale, 8))
        psErrori += CRLF + QStringLiteral("Manca la causale di contabilità");
    const vb::Variant ricezione = ValoreTestata(ctx, QStringLiteral("DataRicSdi"));
    ctx.mtDataDoc = LeggiTestata(ctx, QStringLiteral("DGD_Data")).toDate();
    ctx.mtDataReg = ricezione.IsNull() || ricezione.toDate().year() == 100 ? ctx.mtDataDoc
                                                                           : ricezione.toDate().soloData();
    ctx.mtDataProt = ctx.mtDataReg;
    ctx.miAnno = std::int16_t(ctx.mtDataReg.year());
    if (EsercizioContabile::AnnoContabile(ctx.mtDataReg, ctx.miAnno) != 0)
        psErrori += CRLF + QStringLiteral("Data registrazione non valida per anno contabile");
    const QString divisa = campo(ctx, "DGD_Divisa").trimmed();
    if (!divisa.isEmpty()) {
        const QString iso = isoDitta();
        if (!iso.isEmpty() && divisa.compare(iso, Qt::CaseInsensitive) != 0)
            psErrori += CRLF + QStringLiteral("Fattura in valuta ") + divisa
                + QStringLiteral(" diversa dalla moneta della ditta");
    }
    if (!psErrori.isEmpty())
        return false;

    ctx.miRitAccFornAutom = ug().ValoreIntero(Parametri::LeggiParPers(QStringLiteral("PN"), QStringLiteral("RitAccFornAutom"),
                                                                      vb::Variant(0)));
    ctx.msCassaPrevCreaReg = personale("Plimor", "CassaPrevCreaReg", "TC07");
    if (!ctx.msCassaPrevCreaReg.isEmpty() && !ctx.msCassaPrevCreaReg.endsWith(u','))
        ctx.msCassaPrevCreaReg += u',';
    ctx.msPagAutomNoData = personale("Plimor", "PagAutomNoData", "C");
    ctx.msCreaPagAut = personale("Plimor", "CreaPagAut", "A");
    ctx.msScadNoData = personale("Plimor", "ScadNoData", "N");
    ctx.mbDataRegRicezione = uguale(personale("Plimor", "FatPassDataReg", "P"), "R");

    ctx.muCassaPrevRitenuta = ctx.muRitenuta = vb::Currency();
    ctx.msPreDocOrig.clear();
    ctx.msNumDocOrig.clear();
    ctx.mtDataDocOrig = vb::Date::NessunaData();
    TabelleAvvio::InitTipiDatiGen();
    leggiCausaleEConti(ctx);
    return true;
}

// Inside the posting's transaction: the holder's check of every write of the invoice (a station
// may have taken the lock since this program took it: one that met a lost session of this program,
// or took it at the same moment). "" while the row is still this program's, else the refusal naming
// the holder or saying why not now.
QString tenutaAltrove(const ContestoContabilizzazione& ctx)
{
    const BloccoFattura::Verifica verifica = BloccoFattura::VerificaScrittura(ctx.miXmlAnno, ctx.mlXmlNumRif, true);
    switch (verifica.esito) {
    case BloccoFattura::Verifica::Esito::Libera:
        return {};
    case BloccoFattura::Verifica::Esito::InUso:
    case BloccoFattura::Verifica::Esito::InVerifica:
    case BloccoFattura::Verifica::Esito::NonFatta:
        return verifica.riga;
    }
    return {};
}

// Steps 13 to 16 inside the transaction. False when the rows failed (reason in the texts).
bool registra(ContestoContabilizzazione& ctx, QString& psErrori, QString& psAvvisi)
{
    ctx.msPreProt = UtilCont::ValoreSeVuoto(campo(ctx, "PreProt"), QStringLiteral("."), 8).toString();
    UtilCont::EsitoNumeratore esito;
    QString errore;
    ctx.mlNumProt = UtilCont::NumeratoreLibroIva(ctx.mtDataReg, ctx.msTipoReg, ctx.msPreProt, ctx.msSegnoPrinc,
                                                 ctx.mtDataProt, ctx.msTrasportatori, ctx.msAttivita,
                                                 ctx.msIvaPerCassaDa, ctx.msIvaPerCassaA, esito, errore);
    if (esito == UtilCont::EsitoNumeratore::Rinuncia) {
        psErrori += CRLF + QStringLiteral("Errore nell'aggiornamento dei numeratori - Impossibile contabilizzare la fattura");
        return false;
    }
    if (esito == UtilCont::EsitoNumeratore::Errore) {
        psErrori += CRLF + errore;
        return false;
    }
    // The invoice's lock, taken before the transaction, may have gone to another station since:
    // checked again before the registration and the mark are written. After the numerator, whose
    // question comes while the posting holds nothing, and whose counter goes back with the rollback.
    if (const QString rifiuto = tenutaAltrove(ctx); !rifiuto.isEmpty()) {
        psErrori += CRLF + rifiuto;
        return false;
    }
    // Posted once: another station may have posted it since the check.
    ConnessioneDitta::ggConnessioneDb().BloccaRisorsa(ConnessioneDitta::IdDb(),
                                                      risorsaFattura(ctx.miXmlAnno, ctx.mlXmlNumRif));
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                           QStringLiteral("Select Contabilizzato from FatXmlTest Where XmlAnno = ")
                                               + lit(ctx.miXmlAnno, 2) + QStringLiteral(" and XmlNumRif = ")
                                               + lit(ctx.mlXmlNumRif, 3),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        if (uguale(ad.LeggiCampo(h, QStringLiteral("Contabilizzato")).toString(), "S")) {
            psErrori += CRLF + QStringLiteral("Fattura già contabilizzata");
            return false;
        }
    }
    if (!ctx.mbDataRegRicezione && ctx.mtDataReg != ctx.mtDataProt) {
        ctx.mtDataReg = ctx.mtDataProt;
        std::int16_t anno = std::int16_t(ctx.mtDataReg.year());
        if (EsercizioContabile::AnnoContabile(ctx.mtDataReg, anno) != 0) {
            psErrori += CRLF + QStringLiteral("Data registrazione non valida per anno contabile");
            return false;
        }
        ctx.miAnno = anno;
    }
    std::int16_t annoEsercizio = EsercizioContabile::InizioMeseContabile(ctx.mtDataReg);
    ctx.msTipoContabilita = EsercizioContabile::LeggiEsercizio(QStringLiteral("TipoContabilita"), annoEsercizio).toString();
    ctx.mlNumReg = ComLock::ProssimoNumero(ctx.miAnno, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), 0);
    ctx.mlNumRegRit = ctx.mlNumRegRevCharge = ctx.mlNumRegGiro = 0;
    ctx.mlNumRegPag = QVector<std::int32_t>{0};
    ScriviTestata(ctx);
    return CreaRigheRegistrazione(ctx, psErrori, psAvvisi);
}

// Step 17, still inside the posting's transaction: every registration of the posting into the
// journal, the main one first, then the invoice's due dates. False at the first that fails, its
// reason in the texts: the whole posting is then rolled back.
bool trasferisci(ContestoContabilizzazione& ctx, QString& psErrori, QString& psAvvisi)
{
    std::int16_t numErrori = 0;
    QString dettaglio;
    if (!TrasferisciInPrimaNota(ctx, ctx.mlNumReg, numErrori, dettaglio, psErrori, ctx.miAnnoPn, ctx.mlNumRegPn)
        || numErrori > 0)
        return false;
    QVector<std::int32_t> laterali;
    laterali << ctx.mlNumRegRit << ctx.mlNumRegPag << ctx.mlNumRegRevCharge << ctx.mlNumRegGiro << ctx.mlNumRegOmaggi;
    for (std::int32_t n : laterali) {
        std::int16_t anno = 0;
        std::int32_t numero = 0;
        if (n > 0 && (!TrasferisciInPrimaNota(ctx, n, numErrori, dettaglio, psErrori, anno, numero) || numErrori > 0))
            return false;
    }
    return uguale(ctx.msScadNoData, "A") || AmbienteContabilizzazione::Programma().Seguiti().CreaScadenze(ctx, psAvvisi);
}

// The posting's COMMIT went out and its answer was lost: the server committed the posting whole or
// not at all. A new session takes the invoice's lock, which the posting's transaction held to its
// end, so the mark it then reads is the posting's outcome. Nothing when the server cannot tell (not
// reachable, or the user stopped waiting, or the time the wait states is over).
std::optional<bool> contabilizzataDopoConsolida(const db::AttesaDichiarata& attesa, std::int16_t anno,
                                                std::int32_t numero)
{
    return Transazioni::EsitoDopoConferma(attesa, Transazioni::Operazioni(), [&] {
        ConnessioneDitta::ggConnessioneDb().BloccaRisorsa(ConnessioneDitta::IdDb(), risorsaFattura(anno, numero));
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                           QStringLiteral("Select Contabilizzato from FatXmlTest Where XmlAnno = ")
                                               + lit(anno, 2) + QStringLiteral(" and XmlNumRif = ") + lit(numero, 3),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        return uguale(ad.LeggiCampo(h, QStringLiteral("Contabilizzato")).toString(), "S");
    });
}

const QString PrefissoConsolidaSenzaRisposta = QStringLiteral(
    "La connessione con il server del database si è interrotta durante la conferma della contabilizzazione: ");

// Commits the posting. When the COMMIT's answer is lost, its outcome is read again and told in the
// texts: posted, not posted, or not known.
EsitoContabilizzazione consolida(db::GuardiaTransazione& transazione, const ContestoContabilizzazione& ctx,
                                 std::optional<BloccoFattura::Guardia>& blocco, QString& psErrori, QString& psAvvisi)
{
    try {
        transazione.Consolida();
        return EsitoContabilizzazione::Registrata;
    } catch (const db::errore::ConsolidaSenzaRisposta&) {
        const db::AttesaDichiarata attesa(Transazioni::TestoVerificaEsito(QStringLiteral("la contabilizzazione della fattura"),
                                                                        QStringLiteral("la fattura")),
                                          Transazioni::AttesaEsitoMassima);
        const std::optional<bool> contabilizzata = contabilizzataDopoConsolida(attesa, ctx.miXmlAnno, ctx.mlXmlNumRif);
        // The invoice's lock is released within the same wait: after it, a server still away would
        // hold the release in the plain wait, which states no end. While the session that held the
        // posting's transaction lives, it may still commit: ComLock keeps the release until that
        // session has ended (or the server answers again), and lets the row go by itself then.
        blocco.reset();
        if (!contabilizzata) {
            psErrori += CRLF + PrefissoConsolidaSenzaRisposta
                + QStringLiteral("non è noto se la fattura sia stata contabilizzata. Quando il server sarà di nuovo "
                                 "raggiungibile, controllare la fattura prima di contabilizzarla di nuovo.");
            return EsitoContabilizzazione::Ignota;
        }
        if (*contabilizzata) {
            psAvvisi += CRLF + PrefissoConsolidaSenzaRisposta + QStringLiteral("la fattura risulta contabilizzata.");
            return EsitoContabilizzazione::Registrata;
        }
        psErrori += CRLF + PrefissoConsolidaSenzaRisposta + QStringLiteral("la fattura non risulta contabilizzata.");
        return EsitoContabilizzazione::Annullata;
    }
}

} // namespace

bool ContabilizzaFattura(std::int16_t piXmlAnno, std::int32_t plXmlNumRif, QString& psErrori, QString& psAvvisi,
                         const QString& psCausalePag, const QString& psContoCassa, const QString& psTipoContoCassa,
                         QString& psRiferimento, bool pbCreaFornitore, EsitoContabilizzazione* esito)
{
    // The lock wait and the questions run the event loop: no menu command may start inside the posting.
    menu::MenuClient::ComandiTrattenuti comandiTrattenuti;
    psErrori.clear();
    psAvvisi.clear();
    EsitoContabilizzazione risultato = EsitoContabilizzazione::Rifiutata;
    ContestoContabilizzazione ctx;
    ctx.miXmlAnno = piXmlAnno;
    ctx.mlXmlNumRif = plXmlNumRif;
    ctx.msCausalePag = psCausalePag;
    ctx.msContoCassa = psContoCassa;
    ctx.msTipoContoCassa = psTipoContoCassa;
    db::ChiusuraRecordset c1{ctx.mgAccessoDati, ctx.msHndFatXmlTest};
    db::ChiusuraRecordset c2{ctx.mgAccessoDati, ctx.msHndDettGruppi};
    db::ChiusuraRecordset c3{ctx.mgAccessoDati, ctx.msHndDatiGen};
    // Declared before the transaction guard: the invoice stays locked until the transaction ends.
    std::optional<BloccoFattura::Guardia> blocco;
    db::GuardiaTransazione transazione{Transazioni::Operazioni()};
    try {
        if (preparaContesto(ctx, psErrori, psRiferimento, pbCreaFornitore, blocco)) {
            // An error that a routine of the posting would show in its box comes here instead: the
            // report says it, once the transaction is rolled back.
            const frmMsgCom::ErroriAlChiamante nessunBox;
            transazione.Avvia();
            risultato = EsitoContabilizzazione::Annullata;
            const bool righe = registra(ctx, psErrori, psAvvisi);
            if (righe) {
                const db::ScritturaAmmessa ammessa(db::Modifiche, {"FatXmlTest"},
                                                   "the posting's own mark, under the invoice's lock, after the "
                                                   "holder's check inside the transaction");
                db::AccessoDati& ad = ctx.mgAccessoDati;
                ad.ModificaRecord(ctx.msHndFatXmlTest);
                ad.ScriviCampo(ctx.msHndFatXmlTest, QStringLiteral("Contabilizzato"), QStringLiteral("S"));
                ad.AggiornaRecord(ctx.msHndFatXmlTest);
            }
            if (righe && trasferisci(ctx, psErrori, psAvvisi)) {
                risultato = consolida(transazione, ctx, blocco, psErrori, psAvvisi);
            } else {
                // Its error, when the rollback fails, would hide the reason in the texts.
                (void)transazione.Annulla();
                // The caller relies on a line for every road that posts nothing; after the rows, the
                // reason alone (a transfer, the due dates) would not say that nothing stays.
                if (righe || psErrori.isEmpty())
                    psErrori += CRLF + QStringLiteral("Fattura non contabilizzata");
            }
        }
    } catch (const vb::ErroreVb& e) {
        // Rolled back before the texts reach anyone (the guard's rollback is quiet).
        (void)transazione.Annulla();
        psErrori += CRLF + QStringLiteral("Errore(") + ug().NumeroInTesto(vb::Variant(e.numero())) + QStringLiteral("): ")
            + SorgenteErrore::DescrizioneConSorgente(e);
    }
    if (esito)
        *esito = risultato;
    return false;
}

} // namespace ContFatPas
