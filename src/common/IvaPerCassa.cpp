/*
 * Decides whether a document falls under cash VAT, answering "S" or "N" for an invoice from its
 * date, the period and the exclusions. A note, marked by a non-zero flagNota, passes further date
 * checks and then takes the answer stored with the invoice it refers to. If that invoice is not
 * found, the invoice rule is applied to the note itself. A vb::ErroreVb raised on the way is shown
 * in the error box and gives "N".
 */
#include "common/IvaPerCassa.h"

#include "common/CodiciConto.h"
#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

namespace IvaPerCassa {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool si(const QString& s)
{
    return s.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

QString regolaFattura(const vb::Date& dataTest, const QString& periodoDa, const QString& periodoA, bool esclusa)
{
    // A period without a start means the scheme is not in use, whatever its end says.
    if (ug().EVuoto(periodoDa, 8) || esclusa)
        return QStringLiteral("N");
    // The time is dropped so that a document of the last day still counts: both ends belong to the
    // period, and an empty end leaves it open.
    const vb::Date d = dataTest.soloData();
    if (d >= ug().ValoreData(periodoDa, true)
        && (ug().EVuoto(periodoA, 8) || d <= ug().ValoreData(periodoA, true)))
        return QStringLiteral("S");
    return QStringLiteral("N");
}

} // namespace

QString IvaPerCassaDoc(const QString& esclusioneFornitore,
                       const QString& partitaIva, const QString& esclusione1, const QString& revCharge,
                       const QString& esclusione2, const QString& esclusione3, const QString& fattDett,
                       const QString& regimeMargine, const vb::Date& dataTest, const QString& periodoDa,
                       const QString& periodoA, std::int16_t flagNota, std::int16_t numeroEsclusione,
                       const QString& contoFornitore, const QString& prefissoRif, const QString& numeroRif,
                       const vb::Date& dataRif, const QString& proceduraDa, const QString& proceduraA)
{
    // Tested before the kind of document, so it holds for notes as well as invoices.
    if (si(esclusioneFornitore) || ug().EVuoto(partitaIva, 8))
        return QStringLiteral("N");
    try {
        // For a note these exclusions count only when the invoice is not found.
        const bool esclusa = si(esclusione1) || si(esclusione2) || si(esclusione3) || si(fattDett) || si(regimeMargine)
            || si(revCharge) || revCharge.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0
            || numeroEsclusione != 0;
        if (flagNota == 0)
            return regolaFattura(dataTest, periodoDa, periodoA, esclusa);

        const vb::Date d = dataTest.soloData();
        // Tested only when both ends are given; a note dated on either end, or outside them, gives
        // "N".
        if (!ug().EVuoto(periodoDa, 8) && !ug().EVuoto(periodoA, 8)
            && (d <= ug().ValoreData(periodoDa, true) || d >= ug().ValoreData(periodoA, true)))
            return QStringLiteral("N");

        // From one year after the invoice, a note needs a procedure that began by that anniversary
        // and had not ended before the note's date. For an invoice of 10 May, a note of 9 May next
        // year skips this test and one of 10 May undergoes it.
        const vb::Date anniversario = vb::Date::DateSerial(dataRif.year() + 1, dataRif.month(), dataRif.day());
        if (anniversario <= d) {
            if (ug().EVuoto(proceduraDa, 8))
                return QStringLiteral("N");
            // An empty end is a procedure still open.
            if (ug().ValoreData(proceduraDa, true) > anniversario
                || (!ug().EVuoto(proceduraA, 8) && ug().ValoreData(proceduraA, true) < d))
                return QStringLiteral("N");
        }

        QString gruppo, mastro, conto;
        // The movement lines keep the account in three columns, so the supplier's code is split to
        // match them.
        CodiciConto::DividiConto(contoFornitore, gruppo, mastro, conto);
        const QString sql = QStringLiteral("Select MovPnTes.IvaPerCassa from MovPnTes inner Join MovPnDett"
                                           " on MovPnTes.Anno = MovPnDett.Anno and MovPnTes.NumReg = MovPnDett.NumReg"
                                           " Where MovPnTes.PreDoc = ")
            + ug().FormattaSql(prefissoRif, 8) + QStringLiteral(" And MovPnTes.NumDoc = ") + ug().FormattaSql(numeroRif, 8)
            + QStringLiteral(" And MovPnTes.DataDoc = ") + ug().FormattaSql(dataRif, 7)
            + QStringLiteral(" And MovPnDett.GruppoPartita = ") + ug().FormattaSql(gruppo, 8)
            + QStringLiteral(" And MovPnDett.MastroPartita = ") + ug().FormattaSql(mastro, 8)
            + QStringLiteral(" And MovPnDett.ContoPartita = ") + ug().FormattaSql(conto, 8)
            + QStringLiteral(" And MovPnDett.RigReg = 1");
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), sql, false, db::AccessoDati::Snapshot);
        QString risposta;
        try {
            // The stored value is returned as it is, without being checked against "S" or "N".
            risposta = ad.NessunRecord(h) ? regolaFattura(dataTest, periodoDa, periodoA, esclusa)
                                          : ad.LeggiCampo(h, QStringLiteral("MovPnTes.IvaPerCassa")).toString();
        } catch (...) {
            // Closes the recordset before the error reaches the outer handler, which catches only
            // vb::ErroreVb; other exceptions go on to the caller.
            ad.ChiudiRecordset(h);
            throw;
        }
        ad.ChiudiRecordset(h);
        return risposta;
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
        return QStringLiteral("N");
    }
}

} // namespace IvaPerCassa
