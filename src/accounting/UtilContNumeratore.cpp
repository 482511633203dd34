/*
 * Hands out the next protocol number of a VAT register from its LibriIva row, which keeps separate
 * counters and last dates for invoices and credit notes. NumeratoreLibroIva takes the register's
 * lock and runs passata, which reads the row, asks SequenzaNumeratore which counter applies and
 * writes the new number back. Errors raised in a pass return to the loop, which repeats the whole
 * pass, asks the user or gives up with an outcome in `esito`. The work belongs to the caller's
 * transaction, as nothing here commits or rolls back.
 */
#include "accounting/UtilCont.h"
#include "accounting/UtilContComune.h"

#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Parametri.h"

namespace UtilCont {

using namespace interno;

namespace {

// Counted over the whole call and not reset by a lock failure: the eleventh such error is no
// longer retried and ends as EsitoNumeratore::Errore.
constexpr int MassimoRiavvii = 10;
// Lock failures one to four are retried at once without a word; the fifth reaches the question or,
// with `puoChiedere` false, the error.
constexpr int TentativiSilenziosi = 4;

// These errors restart the pass from its first read, so the number is worked out again from the
// row as it now stands. The numbers in bloccato are counted separately, as failures to get the
// lock.
bool cambiatoAltrove(long n) { return n == 3021 || n == 3167 || n == 3197; }
bool bloccato(long n) { return n == 3186 || n == 3219 || n == 3260; }

// A null column gives the text of the zero date, the same text a new register gets, so callers
// need not tell the two apart. A time of day is dropped.
QString testoData(const vb::Variant& v)
{
    return v.IsNull() ? vb::Date::NessunaData().toString() : v.toDate().soloData().toString();
}

// Holds references, so passata writes straight into the variables of NumeratoreLibroIva's caller.
// It must not outlive that call.
struct Richiesta {
    const vb::Date& dataReg;
    const QString& tipoReg;
    const QString& pref;
    const QString& segno;
    vb::Date& dataProt;
    const QString& trasportatori;
    QString& attivita;
    QString& ivaPerCassaDa;
    QString& ivaPerCassaA;
};

// One pass of the numbering under the register's lock: read the row, choose the sequence,
// write the new number. Answers the number, 0 when no sequence applies.
std::int32_t passata(Richiesta& r)
{
    const std::int16_t anno = std::int16_t(r.dataReg.year());
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(conn(), idDb(), QString(),
                                       QStringLiteral("Select * from LibriIva Where Anno = ") + lit(anno, 2)
                                           + QStringLiteral(" And TipoReg = ") + lit(r.tipoReg, 8)
                                           + QStringLiteral(" And Pref = ") + lit(r.pref, 8),
                                       false, db::AccessoDati::Dynaset);
    db::ChiusuraRecordset chiusura{ad, h};
    const bool nuovo = ad.NessunRecord(h);
    // The activity and the two dates are filled in before the sequence is chosen, so the caller
    // receives them even when no number is given.
    if (nuovo) {
        r.attivita = QStringLiteral(".");
        r.ivaPerCassaDa = r.ivaPerCassaA = vb::Date::NessunaData().toString();
    } else {
        r.attivita = ad.LeggiCampo(h, QStringLiteral("Attivita")).toString();
        r.ivaPerCassaDa = testoData(ad.ValoreCampo(h, QStringLiteral("IvaPerCassaDa")));
        r.ivaPerCassaA = testoData(ad.ValoreCampo(h, QStringLiteral("IvaPerCassaA")));
    }
    const SequenzaLibroIva sequenza = SequenzaNumeratore(r.tipoReg, r.segno);
    // Leaves before anything is written: a missing register row is not created for a registration
    // that takes no number.
    if (sequenza == SequenzaLibroIva::Nessuna)
        return 0;
    const QString colNumero = sequenza == SequenzaLibroIva::Fatture ? QStringLiteral("NumDoc") : QStringLiteral("NumDocNC");
    const QString colData =
        sequenza == SequenzaLibroIva::Fatture ? QStringLiteral("DataUltDoc") : QStringLiteral("DataUltDocNC");

    // The column holds the last number given: 41 on the row yields 42, and a register without a
    // row starts at 1.
    const std::int32_t numero = nuovo ? 1 : ad.LeggiCampo(h, colNumero).toLong() + 1;
    if (!nuovo) {
        // Keeps dates from running backwards as numbers rise: if the last document is of the 15th
        // and `dataProt` of the 10th, `dataProt` becomes the 15th. As it is the caller's variable,
        // a repeated pass starts from the raised value.
        const vb::Variant ultima = ad.ValoreCampo(h, colData);
        if (!ultima.IsNull() && ultima.toDate() > r.dataProt)
            r.dataProt = ultima.toDate();
    }
    if (nuovo) {
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, QStringLiteral("Anno"), anno);
        ad.ScriviCampo(h, QStringLiteral("TipoReg"), r.tipoReg);
        ad.ScriviCampo(h, QStringLiteral("Pref"), r.pref);
        ad.ScriviCampo(h, QStringLiteral("Intestazione"), QString());
        ad.ScriviCampo(h, QStringLiteral("Attivita"), QStringLiteral("."));
        ad.ScriviCampo(h, QStringLiteral("Trasportatori"), r.trasportatori);
    } else {
        ad.ModificaRecord(h);
    }
    const vb::Variant ultimaOra = nuovo ? vb::Variant::Null() : ad.ValoreCampo(h, colData);
    if (ultimaOra.IsNull() || !(ultimaOra.toDate() > r.dataProt)) {
        ad.ScriviCampo(h, colNumero, numero);
        ad.ScriviCampo(h, colData, r.dataProt);
    }
    ad.AggiornaRecord(h);
    return numero;
}

} // namespace

SequenzaLibroIva SequenzaNumeratore(const QString& tipoReg, const QString& segno)
{
    // Unless the parameter is "S", this answers before looking at the type or the sign, so even an
    // unknown register type is numbered from the invoice counter.
    if (!uguale(Parametri::LeggiParametro(QStringLiteral("Ditta.NumNcSepar")).toString(), "S"))
        return SequenzaLibroIva::Fatture;
    // Both are false for an empty or unknown sign, which gives Nessuna for "V" and "A"; type "C"
    // ignores the sign.
    const bool dare = uguale(segno, "D");
    const bool avere = uguale(segno, "A");
    if (uguale(tipoReg, "V"))
        return dare ? SequenzaLibroIva::Fatture : avere ? SequenzaLibroIva::NoteCredito : SequenzaLibroIva::Nessuna;
    if (uguale(tipoReg, "A"))
        return dare ? SequenzaLibroIva::NoteCredito : avere ? SequenzaLibroIva::Fatture : SequenzaLibroIva::Nessuna;
    if (uguale(tipoReg, "C"))
        return SequenzaLibroIva::Fatture;
    return SequenzaLibroIva::Nessuna;
}

QString RisorsaLibroIva(std::int16_t anno, const QString& tipoReg, const QString& pref)
{
    // Upper case makes spellings that differ only in case share one lock: 2024, " v " and "b" give
    // "LIBRIIVA|2024|V|B". The type is trimmed but the prefix is not, so a space in the prefix
    // makes a different lock.
    return (QStringLiteral("LibriIva|") + QString::number(anno) + u'|' + tipoReg.trimmed() + u'|' + pref).toUpper();
}

std::int32_t NumeratoreLibroIva(const vb::Date& dataReg, const QString& tipoReg, const QString& pref,
                                const QString& segno, vb::Date& dataProt, const QString& trasportatori,
                                QString& attivita, QString& ivaPerCassaDa, QString& ivaPerCassaA,
                                EsitoNumeratore& esito, QString& errore, bool puoChiedere)
{
    esito = EsitoNumeratore::Numero;
    errore.clear();
    Richiesta r{dataReg, tipoReg, pref, segno, dataProt, trasportatori, attivita, ivaPerCassaDa, ivaPerCassaA};
    const QString risorsa = RisorsaLibroIva(std::int16_t(dataReg.year()), tipoReg, pref);
    int riavvii = 0;
    int tentativiBlocco = 0;
    for (;;) {
        try {
            // The lock comes before the first read: the counter and its date are read as
            // the last station to number this register committed them.
            conn().BloccaRisorsa(idDb(), risorsa);
            const std::int32_t numero = passata(r);
            if (numero == 0)
                esito = EsitoNumeratore::NessunaSequenza;
            return numero;
        } catch (const vb::ErroreVb& e) {
            if (cambiatoAltrove(e.numero()) && ++riavvii <= MassimoRiavvii) {
                // The lock was obtained in this pass, so the count of lock failures starts afresh.
                tentativiBlocco = 0;
                continue;
            }
            if (bloccato(e.numero())) {
                if (++tentativiBlocco <= TentativiSilenziosi)
                    continue;
                if (!puoChiedere) {
                    esito = EsitoNumeratore::Errore;
                    errore = QStringLiteral("Tabella numeratore in uso");
                    return 0;
                }
                // The counter is not reset after a yes, so the next lock failure asks again at
                // once instead of allowing four more silent attempts.
                if (frmMsgCom::msgCom(QStringLiteral("Tabella numeratore in uso: riprovo?"), QStringLiteral("&Si"),
                                      QStringLiteral("&No"), std::nullopt, std::nullopt, 80, false, 600,
                                      std::nullopt, 1) == 1)
                    continue;
                esito = EsitoNumeratore::Rinuncia;
                return 0;
            }
            esito = EsitoNumeratore::Errore;
            errore = QStringLiteral("Errore(") + QString::number(e.numero()) + QStringLiteral("): ") + e.descrizione();
            return 0;
        }
    }
}

vb::Variant ValoreSeVuoto(const vb::Variant& valore, const vb::Variant& predefinito, int tipo)
{
    return ug().EVuoto(valore, tipo, 1, false) ? predefinito : valore;
}

} // namespace UtilCont
