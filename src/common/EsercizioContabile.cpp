/*
 * Places dates in accounting years and reads the yearly records of the company database.
 * AnnoContabile and InizioMeseContabile work from the CoGe parameters alone, while LeggiEsercizio
 * and LeggiIvaRiep open a snapshot for one year and hand back column values. Several arguments
 * carry data both ways: `anno` is a request on entry and a result on return, and `colonne` goes in
 * as names and can come back as values. Database errors in the two readers end in a message and an
 * empty string.
 */
#include "common/EsercizioContabile.h"

#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "common/RecordETabelle.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Parametri.h"

namespace EsercizioContabile {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

vb::Date aggiungiAnni(const vb::Date& d, int anni)
{
    return d.addMonths(12 * anni);
}

} // namespace

// The result classifies the date and `anno` receives its year. Passing -1 asks for the year to be
// counted even when it is far from the current one; with other values such dates leave 0.
std::int16_t AnnoContabile(const vb::Date& data, std::int16_t& anno)
{
    // Must be read before the next line resets `anno`.
    const bool contaAnni = anno == -1;
    anno = 0;
    try {
        const int corrente = ug().ValoreIntero(Parametri::LeggiParametro(QStringLiteral("CoGe.AnnoCorr")), false);
        const vb::Date inizio = Parametri::LeggiParametro(QStringLiteral("CoGe.DataInizCont")).toDate().soloData();
        const vb::Date fine = Parametri::LeggiParametro(QStringLiteral("CoGe.DataFineCont")).toDate().soloData();
        const vb::Date d = data.soloData();

        if (inizio <= d && d <= fine) {
            anno = std::int16_t(corrente);
            return AnnoValido;
        }
        if (d < inizio) {
            if (d < aggiungiAnni(inizio, -1)) {
                if (contaAnni) {
                    // With 2024 running from 1 January, 15 March 2022 fails n = 1 (1 January 2023)
                    // and passes n = 2 (1 January 2022), giving 2022. Past 1000 steps `anno` stays
                    // 0.
                    for (int n = 1; n <= 1000; ++n) {
                        if (d >= aggiungiAnni(inizio, -n)) {
                            anno = std::int16_t(corrente - n);
                            break;
                        }
                    }
                }
                return AnnoPrecedente;
            }
            // Within one year before the start the year is known without counting, so it is set
            // whatever the caller passed; the parameter only decides whether that year still
            // accepts dates.
            anno = std::int16_t(corrente - 1);
            const QString aperto = Parametri::LeggiParametro(QStringLiteral("CoGe.ApertoPrec")).toString();
            return aperto.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0 ? AnnoValido : AnnoPrecChiuso;
        }
        if (contaAnni) {
            // Counts forward from the closing date: with 31 December 2024, 10 February 2026 passes
            // at n = 2 and gives 2026.
            for (int n = 1; n <= 1000; ++n) {
                if (d <= aggiungiAnni(fine, n)) {
                    anno = std::int16_t(corrente + n);
                    break;
                }
            }
        }
        return AnnoSuccessivo;
    } catch (const vb::ErroreVb&) {
        anno = 0;  // no menu, or a parameter that is not a year or a date
        return AnnoErrore;
    }
}

// Returns a year: the one in which the accounting year containing the date began. With a start on
// 1 July, 15 March 2024 gives 2023 and 1 July 2024 gives 2024. Errors reach the caller.
std::int16_t InizioMeseContabile(const vb::Date& data)
{
    const vb::Date inizio = Parametri::LeggiParametro(QStringLiteral("CoGe.DataInizCont")).toDate();
    const int anno = data.year();
    const vb::Date costruita = ug().DataDa(inizio.day(), inizio.month(), anno);
    return std::int16_t(data.soloData() < costruita ? anno - 1 : anno);
}

vb::Variant LeggiEsercizio(const QString& colonna,
                           std::int16_t& anno)
{
    // The caller's 0 is replaced by the current year and stays so after the call. This read is
    // outside the try, so its errors propagate.
    if (anno == 0)
        anno = ug().ValoreIntero(Parametri::LeggiParametro(QStringLiteral("CoGe.AnnoCorr")), false);
    if (anno == 0 || colonna.isEmpty())
        return QString();
    try {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                           QStringLiteral("SELECT * FROM TabEseCoge WHERE Anno = ")
                                               + ug().FormattaSql(anno, 2),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        if (ad.NessunRecord(h))
            return QString();
        return ad.LeggiCampo(h, colonna);
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
        return QString();
    }
}

// With `flagValore` 0 the answer is whether the record exists and the values go into `colonne`;
// otherwise the answer is the value itself, "" when there is none.
vb::Variant LeggiIvaRiep(vb::Variant& colonne,
                         std::int16_t anno, const QString& ditAttivita, std::int16_t flagValore)
{
    const vb::Variant predefinito = flagValore != 0 ? vb::Variant(QString()) : vb::Variant(false);
    if (anno == 0 || ug().EVuoto(ditAttivita, 8) || (!colonne.IsArray() && ug().EVuoto(colonne, 8)))
        return predefinito;
    try {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                           QStringLiteral("SELECT * FROM IvaRiep WHERE Anno = ")
                                               + ug().FormattaSql(anno, 2) + QStringLiteral(" AND DitAttivita = ")
                                               + ug().FormattaSql(ditAttivita, 8),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        if (ad.NessunRecord(h)) {
            if (flagValore != 0)
                return QString();
            RecordETabelle::PulisciArray(colonne);
            return false;
        }
        if (flagValore == 0) {
            RecordETabelle::LeggiCampiRs(colonne, ad, h);
            return true;
        }
        // For an array of names all values are filled in and the first is returned; a single name
        // is only read, leaving `colonne` unchanged.
        if (colonne.IsArray()) {
            RecordETabelle::LeggiCampiRs(colonne, ad, h);
            return colonne.toArray().isEmpty() ? vb::Variant(QString()) : colonne.toArray().first();
        }
        return ad.LeggiCampo(h, colonne.toString());
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
        return QString();
    }
}

} // namespace EsercizioContabile
