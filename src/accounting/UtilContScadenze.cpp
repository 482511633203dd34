/*
 * Writes and looks up the due dates of accounting registrations in the Scadenze table.
 * CreaScadenzeRegistrazione computes dates and amounts from the payment terms, lets the
 * instalments stored with the invoice replace them when there are any, and then adds one row for
 * each non-zero instalment under one transaction guard. The direction and sign of those rows come
 * from segnoScadenza. The other functions read single facts about an account or a causale for the
 * transfer code, or put a registration number on due dates that already exist.
 */
#include "accounting/ScadUtil.h"
#include "accounting/UtilCont.h"
#include "accounting/UtilContComune.h"

#include "common/ComLock.h"
#include "common/ImportiIvaMonete.h"
#include "common/Transazioni.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Parametri.h"

namespace UtilCont {

using namespace interno;

namespace {

// The handle is valid only together with the ad that opened it, so callers keep both in the same
// scope and bind them to a ChiusuraRecordset. Snapshot suits the reads; adding rows needs Dynaset.
QString apri(db::AccessoDati& ad, const QString& sql, int tipo = db::AccessoDati::Snapshot)
{
    return ad.ApriRecordset(conn(), idDb(), QString(), sql, false, tipo);
}

// EntrataUscita, RagRB and the sign of the amount of a due-date row by "NotaCredInvSegno".
struct SegnoScadenza {
    QString entrataUscita;
    QString ragRB;
    // Asks the caller to flip the amount; the flip is not done here.
    bool nega = false;
};

// Under rule "N", also the default, the direction follows psSegno and the amount keeps its sign.
// Under other rules the direction follows the type and the sign moves into the amount. For type 3,
// sign "-" and amount 100, rule "N" gives U with 100, another rule gives E with -100.
SegnoScadenza segnoScadenza(const ParametriScadenze& p)
{
    const QString regola =
        Parametri::LeggiParPers(QStringLiteral("Scadenze"), QStringLiteral("NotaCredInvSegno"), vb::Variant(QStringLiteral("N")))
            .toString();
    SegnoScadenza s;
    const QString tipo = p.pvTipo.toString();
    if (uguale(regola, "N")) {
        s.entrataUscita = uguale(p.psSegno, "+") ? QStringLiteral("E") : QStringLiteral("U");
        s.ragRB = p.psRagRB;
        return s;
    }
    s.entrataUscita = uguale(tipo, "3") ? QStringLiteral("E") : QStringLiteral("U");
    // Type 3 is inverted by "-" and type 2 by "+", the sign opposite to the one each normally
    // carries.
    s.nega = (uguale(tipo, "3") && uguale(p.psSegno, "-")) || (uguale(tipo, "2") && uguale(p.psSegno, "+"));
    s.ragRB = uguale(regola, "T") ? QStringLiteral("S") : p.psRagRB;
    return s;
}

} // namespace

// Returns false and leaves every output as it was when the invoice has no stored instalments;
// CreaScadenzeRegistrazione relies on this to keep its computed ones. The lists count from 1, with
// a filler in slot 0.
bool LeggiScadenzeFattura(std::int16_t piAnnoFat, std::int32_t plNumRifFat, QVector<vb::Date>& DateScadenze,
                          QVector<vb::Currency>& ImportiScadenze, QStringList& TipiPagamento, std::int16_t& NumRate,
                          const QString& psScadValuta)
{
    db::AccessoDati ad;
    const QString h = apri(ad, QStringLiteral("Select FatScadenze.* from FatScadenze Where Anno = ") + lit(piAnnoFat, 2)
                                   + QStringLiteral(" And NumRif = ") + lit(plNumRifFat, 3)
                                   + QStringLiteral(" Order by Rata"));
    db::ChiusuraRecordset chiusura{ad, h};
    if (ad.NessunRecord(h))
        return false;
    const long n = ad.ContaRecord(h);
    // NumRate is a 16-bit integer, so a larger count raises error 6, the VB overflow, instead of
    // wrapping in the cast below.
    if (n > 32767)
        vb::SollevaErrore(6, QStringLiteral("LeggiScadenzeFattura"));
    // Read whole before anything is replaced: a partial list must never become due dates.
    QVector<vb::Date> date(n + 1);
    QVector<vb::Currency> importi(n + 1);
    QStringList tipi;
    tipi << QString();
    const QString colonna = uguale(psScadValuta, "N") ? QStringLiteral("ImportoEuro") : QStringLiteral("Importo");
    for (int i = 1; !ad.FineRecordset(h); ad.RecordSuccessivo(h), ++i) {
        date[i] = ad.LeggiCampo(h, QStringLiteral("DataScad")).toDate();
        importi[i] = ad.LeggiCampo(h, colonna).toCurrency();
        tipi << ad.LeggiCampo(h, QStringLiteral("PagTipo")).toString();
    }
    DateScadenze = date;
    ImportiScadenze = importi;
    TipiPagamento = tipi;
    NumRate = std::int16_t(n);
    return true;
}

// Computation errors are added to the caller's count and text, and the function returns before any
// row is written. Database errors are not caught here and reach the caller.
void CreaScadenzeRegistrazione(const ParametriScadenze& p, std::int16_t& piNumErrori, QString& psTestoErrori)
{
    QVector<vb::Date> date;
    QVector<vb::Currency> importi;
    std::int16_t numRate = 0;
    std::int16_t numErrori = 0;
    QString testoErrori;
    ScadUtil::Addebito addebito{p.modo, p.percAddebito, p.addebiti, p.unitaArrotAddebito, p.tipoArrotAddebito,
                                p.addebitoMinimo, p.addebitoMassimo};
    vb::Date decorrenza;
    const vb::Currency iva = p.pbSenzaIva ? vb::Currency() : p.pdImportoIva;
    // The net amount and the VAT are passed apart, and pbSenzaIva clears just the second. With 122
    // to split and VAT 22, the call gets 100 and 22, or 100 and 0.
    ScadUtil::CalcolaScadenze(p.pvDataDoc.toDate(), p.pdImportoRate - p.pdImportoIva, iva, p.psPagamento,
                              p.psGruppoScad, p.psMastroScad, p.psContoScad, p.piNumDec, date, importi, numRate,
                              numErrori, testoErrori, addebito, decorrenza);
    if (numErrori > 0) {
        piNumErrori = std::int16_t(piNumErrori + numErrori);
        psTestoErrori += QStringLiteral("Errori nel calcolo scadenze: \r\n") + testoErrori;
        return;
    }
    // One blank type for each computed instalment, plus slot 0. A blank makes the row fall back to
    // psPagTipo below.
    QStringList tipi;
    for (int i = 0; i <= std::max<int>(numRate, 0); ++i)
        tipi << QString();
    // The result can be ignored: on false the computed dates and amounts are still in place, on
    // true all four variables now describe the stored instalments.
    LeggiScadenzeFattura(p.piAnnoFat, p.plNumRifFat, date, importi, tipi, numRate, p.psScadValuta);

    db::AccessoDati ad;
    QString h = apri(ad, QStringLiteral("Select * from Scadenze where 1 = 0"), db::AccessoDati::Dynaset);
    db::ChiusuraRecordset chiusura{ad, h};
    // The original document's data are used when the setting, the flag, a valid date and a filled
    // prefix are all there; otherwise all three document fields come from the registration itself.
    const bool usaOrigine = uguale(p.psDocOrig, "S") && p.pbDocOrig && p.pvDataDocOrig.IsDate()
        && !ug().EVuoto(p.psPrefissoOrig, 8);
    const bool senzaDataProt = p.pvDataProt.IsNull() || p.pvDataProt.IsEmpty() || p.pvDataProt.toDate().isNessunaData();
    db::GuardiaTransazione transazione{Transazioni::Operazioni()};
    transazione.Avvia();
    for (int i = 1; i <= numRate && i < importi.size(); ++i) {
        // A zero amount writes no row, yet the index moves on, so Rata keeps the position in the
        // plan: 50, 0, 50 gives Rata 1 and 3.
        if (importi[i] == vb::Currency())
            continue;
        std::int32_t numProg = ComLock::ProssimoNumero(p.piAnno, QStringLiteral("Scadenze"), QStringLiteral("NumProg"), 0);
        ad.NuovoRecord(h);
        const auto scrivi = [&](const char* campo, const vb::Variant& v) { ad.ScriviCampo(h, QLatin1String(campo), v); };
        scrivi("Anno", p.piAnno);
        scrivi("NumProg", numProg);
        scrivi("Tipo", p.pvTipo);
        scrivi("GruppoScad", p.psGruppoScad);
        scrivi("MastroScad", p.psMastroScad);
        scrivi("ContoScad", p.psContoScad);
        scrivi("DataScad", date[i]);
        scrivi("Pagamento", p.psPagamento);
        scrivi("PagTipo", i < tipi.size() && !ug().EVuoto(tipi[i], 8) ? tipi[i] : p.psPagTipo);
        scrivi("BancaCF", p.psBancaCF);
        scrivi("CCorrente", p.psCCorrente);
        if (p.plNumReg != 0)
            scrivi("NumReg", p.plNumReg);
        scrivi("AnnoReg", p.piAnnoReg);
        scrivi("Prefisso", usaOrigine ? p.psPrefissoOrig : p.psPrefisso);
        scrivi("NumDoc", usaOrigine ? p.psNumDocOrig : p.psNumDoc);
        scrivi("DataDoc", usaOrigine ? p.pvDataDocOrig : p.pvDataDoc);
        scrivi("PreProt", p.psPreProt);
        scrivi("NumProt", ug().EVuoto(p.psNumProt, 3) ? vb::Variant::Null() : vb::Variant(ug().ValoreLungo(p.psNumProt)));
        scrivi("DataProt", senzaDataProt ? vb::Variant::Null() : p.pvDataProt);
        scrivi("Causale", p.psCausale);
        scrivi("Rata", std::int16_t(i));
        scrivi("Moneta", p.psMoneta);
        scrivi("Cambio", p.pdCambio);
        const SegnoScadenza segno = segnoScadenza(p);
        scrivi("RagRB", segno.ragRB);
        scrivi("EntrataUscita", segno.entrataUscita);
        // Flipped before the conversion, so that ImportoScad and its lire and euro values carry
        // the same sign.
        if (segno.nega)
            importi[i] = -importi[i];
        scrivi("ImportoScad", importi[i]);
        double lire = 0, euro = 0, terza = 0;
        QString operatore = p.psOperCambio;
        ImportiIvaMonete::ConvertiLireEuro(vb::Variant(importi[i]), p.pdCambio, operatore, p.psMoneta, lire, euro, terza,
                                           0, 0, 0, std::nullopt, std::nullopt, std::nullopt, 0, 0, QStringLiteral("E"),
                                           QStringLiteral("E"), 0);
        scrivi("ImportoScadLire", vb::Currency::fromDouble(lire));
        scrivi("ImportoScadEuro", vb::Currency::fromDouble(euro));
        scrivi("ImportoFatt", p.pdImportoFatt);
        scrivi("ImpPagato", vb::Currency());
        scrivi("Insoluto", p.pbInsoluto ? QStringLiteral("S") : QStringLiteral("N"));
        scrivi("Manuale", QStringLiteral("N"));
        scrivi("CIG", p.psCIG);
        scrivi("CUP", p.psCUP);
        UpdateNoKeyDoppia(ad, h, QStringLiteral("NumProg"), numProg);
    }
    // Reached only after the last instalment, so the plan is committed whole.
    transazione.Consolida();
}

bool LeggiBeneServizio(const QString& gruppo, const QString& mastro, const QString& conto)
{
    db::AccessoDati ad;
    const QString h = apri(ad, QStringLiteral("Select BeneServizio from Pianoconti Where Gruppo = ") + lit(gruppo, 8)
                                   + QStringLiteral(" And Mastro = ") + lit(mastro, 8) + QStringLiteral(" And Conto = ")
                                   + lit(conto, 8));
    db::ChiusuraRecordset chiusura{ad, h};
    return uguale(ad.LeggiCampo(h, QStringLiteral("BeneServizio")).toString(), "C");
}

// Flags use -1 for true and 0 for false, and the result repeats piNonVendita. A causale that is
// not found leaves both at 0, the same answer as a "V" causale with a counterpart group.
bool LeggiTipoCausale(const QString& causale, std::int16_t& piNonVendita, std::int16_t& piSenzaGruppo)
{
    piNonVendita = 0;
    piSenzaGruppo = 0;
    db::AccessoDati ad;
    const QString h = apri(ad, QStringLiteral("Select * from causali Where Causale = ") + lit(causale, 8));
    db::ChiusuraRecordset chiusura{ad, h};
    if (!ad.NessunRecord(h)) {
        piNonVendita = uguale(ad.LeggiCampo(h, QStringLiteral("TipoCausale")).toString(), "V") ? 0 : -1;
        piSenzaGruppo = ug().EVuoto(ad.ValoreCampo(h, QStringLiteral("CoPartGruppo")), 8) ? -1 : 0;
    }
    return piNonVendita != 0;
}

// Finds the due dates by year and protocol, not by their old number, so all the instalments
// sharing that protocol are relinked at once.
void AggiornaNumRegScadenze(std::int16_t anno, const QString& preProt, std::int32_t numProt, const vb::Variant& dataProt,
                            std::int32_t numReg)
{
    conn().EseguiSql(idDb(), QStringLiteral("UPDATE Scadenze SET NumReg = ") + lit(numReg, 3)
                                 + QStringLiteral(" where AnnoReg = ") + lit(anno, 2) + QStringLiteral(" and PreProt = ")
                                 + lit(preProt, 8) + QStringLiteral(" and NumProt = ") + lit(numProt, 3)
                                 + QStringLiteral(" and DataProt = ") + lit(dataProt, 7));
}

} // namespace UtilCont
