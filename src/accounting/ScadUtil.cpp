/*
 * Splits a document's net amount and VAT into dated instalments, following a row of payment terms
 * and the excluded months of an account. CalcolaScadenze reads both rows, fixes the start date and
 * calls Calcolo::passo once per instalment in rising order, because each step moves the date the
 * next one starts from. Amounts are rounded one by one and the last instalment takes the
 * difference. Errors collect in one static list, emptied when a computation starts, so the
 * functions that read it speak of the latest computation plus whatever was queued after it.
 */
#include "accounting/ScadUtil.h"
#include "accounting/UtilContComune.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/vb/ErroreVb.h"

namespace ScadUtil {

using namespace UtilCont::interno;

namespace {

struct ListaErrori {
    std::int16_t miNumErrori = 0;
    QString msTestoErrori;
    QString msProcedura = QStringLiteral("Calcolo scadenze");
};

ListaErrori& lista()
{
    static ListaErrori l;
    return l;
}

// Errors 1 to 30 keep their text, the 31st adds a row of dots, and later ones are only counted.
constexpr int MassimoErrori = 30;

// The payment terms and the account, and the running state of one computation.
struct Calcolo {
    QString decorrenza, periodicita, trattamIva;
    std::int16_t giornoFisso = 0, numGGMM = 0;
    std::int16_t meseNoEf1 = 0, meseNoEf2 = 0, gioMesSucc1 = 0, gioMesSucc2 = 0;
    QVector<std::int16_t> periodo;
    QVector<double> percentuale;
    vb::Date d;           // running date
    vb::Date salvata;     // unmoved date of an excluded month
    bool ripristina = false;

    // With these starts and no fixed day the due dates stick to the end of the month. Adding
    // months alone would drift: 31 January gives 28 February, then 28 March, which has to be
    // brought back to 31 March.
    bool fineMeseFissa() const
    {
        return (uguale(decorrenza, "F") || uguale(decorrenza, "S")) && giornoFisso == 0;
    }

    // One step for instalment i: the running date advances, the due date comes back.
    vb::Date passo(int i)
    {
        // The previous instalment was moved to a substitute day out of an excluded month; counting
        // resumes from the date it had before the move, so the exception does not shift the rest
        // of the plan.
        if (ripristina) {
            ripristina = false;
            d = salvata;
        }
        // Periods add up, each counted from the previous date. M and T count months, G and A days;
        // M and G use the same step throughout, T and A the instalment's own period. Any other
        // code leaves the date where it is.
        if (uguale(periodicita, "M") || uguale(periodicita, "T")) {
            d = d.addMonths(uguale(periodicita, "M") ? numGGMM : periodo[i]);
            if (fineMeseFissa())
                d = d.fineMese();
        } else if (uguale(periodicita, "G")) {
            d = d.addDays(numGGMM);
        } else if (uguale(periodicita, "A")) {
            d = d.addDays(periodo[i]);
        }
        vb::Date e = d;
        const int mese = d.month();
        // A month left at 0 excludes nothing, since months run from 1 to 12. If both fields name
        // the same month, the first one's day is used.
        if (mese == meseNoEf1 || mese == meseNoEf2) {
            e = d.addMonths(1);
            const bool primo = mese == meseNoEf1;
            int giorno = 0;
            bool daSuccessivo = false;
            // The account's own day wins over the fixed day of the payment terms. With neither,
            // giorno stays 0 and the day reached by adding a month is kept.
            if (giornoFisso > 0) {
                giorno = giornoFisso;
                if (primo && gioMesSucc1 > 0) {
                    giorno = gioMesSucc1;
                    daSuccessivo = true;
                } else if (!primo && gioMesSucc2 > 0) {
                    giorno = gioMesSucc2;
                    daSuccessivo = true;
                }
            } else {
                giorno = primo ? gioMesSucc1 : gioMesSucc2;
                daSuccessivo = true;
            }
            // Example with monthly steps, fixed day 15, August excluded and substitute day 10: 15
            // August becomes 10 September, 15 August is saved, and the next instalment falls on 15
            // September. Without a substitute day it would be 15 September and then 15 October, as
            // nothing is saved.
            if (daSuccessivo && giorno > 0) {
                salvata = d;
                ripristina = true;
            }
            if (giorno != 0)
                e = vb::Date::DateSerial(e.year(), e.month(), giorno);
            d = e;
        }
        return e;
    }
};

// The number of decimals is passed with its sign reversed: 2 decimals go in as -2.
vb::Currency R(vb::Currency x, int decimali)
{
    return ug().Arrotonda(vb::Variant(x), QStringLiteral("A"), 1, -decimali).toCurrency();
}

std::int16_t intero(db::AccessoDati& ad, const QString& h, const QString& campo)
{
    return ad.LeggiCampo(h, campo).toInt();
}

} // namespace

void AccodaErroreScadenze(long numero, const QString& testo)
{
    ListaErrori& l = lista();
    if (l.miNumErrori < MassimoErrori)
        l.msTestoErrori += QStringLiteral("Errore n°") + ug().NumeroInTesto(vb::Variant(numero)) + QStringLiteral(" : ")
            + testo + QStringLiteral(" in ") + l.msProcedura + QStringLiteral("\r\n");
    else if (l.miNumErrori == MassimoErrori)
        l.msTestoErrori += QStringLiteral("..............");
    // Stops at the largest 16-bit value, so a long run of errors cannot wrap the count to a
    // negative number.
    if (l.miNumErrori < 32767)
        ++l.miNumErrori;
}

std::int16_t NumeroErroriScadenze() { return lista().miNumErrori; }
QString TestoErroriScadenze() { return lista().msTestoErrori; }

// A bound of zero or less means no bound. With minimum 10 and maximum 0, an amount of 4 becomes 10
// and one of 500 stays as it is. The minimum is tested first, so it wins if the two bounds cross.
vb::Currency LimitaImporto(vb::Currency minimo, vb::Currency massimo, vb::Currency importo)
{
    if (minimo > vb::Currency() && importo < minimo)
        return minimo;
    if (massimo > vb::Currency() && importo > massimo)
        return massimo;
    return importo;
}

void CalcolaScadenze(const vb::Date& DataDocumento, vb::Currency ImportoNetto, vb::Currency ImportoIva,
                     const QString& Pagamento, const QString& Gruppo, const QString& Mastro, const QString& Conto,
                     std::int16_t NumDecimali, QVector<vb::Date>& DateScadenze, QVector<vb::Currency>& ImportiScadenze,
                     std::int16_t& NumRate, std::int16_t& NumErrori, QString& TestoErrori, Addebito& modo,
                     vb::Date& DataDecorrenza)
{
    ListaErrori& l = lista();
    l.miNumErrori = 0;
    l.msTestoErrori.clear();
    l.msProcedura = QStringLiteral("Calcolo scadenze");
    // Raised outside the try block, so this one reaches the caller as an exception instead of
    // joining the error list.
    if (modo.Modo != 0)
        vb::SollevaErrore(5, QStringLiteral("CalcolaScadenze"),
                          QStringLiteral("Addebito sulle rate non gestito (modo %1)").arg(modo.Modo));
    if (Pagamento.isEmpty()) {
        NumRate = 0;
        DateScadenze = QVector<vb::Date>(1);
        ImportiScadenze = QVector<vb::Currency>(1);
        return;
    }

    db::AccessoDati ad;
    QString hPag, hConto;
    db::ChiusuraRecordset c1{ad, hPag}, c2{ad, hConto};
    try {
        hPag = ad.ApriRecordset(conn(), idDb(), QString(),
                                QStringLiteral("Select * From Pagamenti Where Pagamenti.Pagamento = ") + lit(Pagamento, 8),
                                false, db::AccessoDati::Snapshot);
        if (ad.NessunRecord(hPag)) {
            NumErrori = l.miNumErrori;
            TestoErrori = l.msTestoErrori;
            return;
        }
        hConto = ad.ApriRecordset(conn(), idDb(), QString(),
                                  QStringLiteral("Select * From PianoConti Where PianoConti.Gruppo = ") + lit(Gruppo, 8)
                                      + QStringLiteral(" And PianoConti.Mastro = ") + lit(Mastro, 8)
                                      + QStringLiteral(" And PianoConti.Conto = ") + lit(Conto, 8),
                                  false, db::AccessoDati::Snapshot);
        // A missing account is queued with number 0, the mark of an error found here and not
        // raised by a call.
        if (ad.NessunRecord(hConto)) {
            AccodaErroreScadenze(0, QStringLiteral("Manca il cliente con codice :") + Gruppo + u'-' + Mastro + u'-'
                                        + Conto);
            NumErrori = l.miNumErrori;
            TestoErrori = l.msTestoErrori;
            return;
        }
        Calcolo c;
        c.decorrenza = ad.LeggiCampo(hPag, QStringLiteral("Decorrenza")).toString();
        c.periodicita = ad.LeggiCampo(hPag, QStringLiteral("Periodicita")).toString();
        c.trattamIva = ad.LeggiCampo(hPag, QStringLiteral("TrattamIva")).toString();
        c.giornoFisso = intero(ad, hPag, QStringLiteral("GiornoFisso"));
        c.numGGMM = intero(ad, hPag, QStringLiteral("NumGGMM"));
        const std::int16_t numScad = intero(ad, hPag, QStringLiteral("NumScad"));
        c.meseNoEf1 = intero(ad, hConto, QStringLiteral("MeseNoEf1"));
        c.meseNoEf2 = intero(ad, hConto, QStringLiteral("MeseNoEf2"));
        c.gioMesSucc1 = intero(ad, hConto, QStringLiteral("GioMesSucc1"));
        c.gioMesSucc2 = intero(ad, hConto, QStringLiteral("GioMesSucc2"));
        NumRate = numScad;
        if (numScad < 0)
            return;
        // Terms without instalments mean a single payment of the full amount on the document date,
        // reported as one instalment.
        if (numScad == 0) {
            NumRate = 1;
            DateScadenze = QVector<vb::Date>(2);
            ImportiScadenze = QVector<vb::Currency>(2);
            ImportiScadenze[1] = R(ImportoNetto + ImportoIva, NumDecimali);
            DateScadenze[1] = DataDocumento;
            DataDecorrenza = DataDocumento;
            return;
        }
        const int n = NumRate;
        // VAT on an instalment of its own would leave none for the net amount, and the share below
        // would divide by zero. As P the VAT is added to the only instalment.
        if (n == 1 && uguale(c.trattamIva, "U"))
            c.trattamIva = QStringLiteral("P");
        // One element more than needed: index 0 stays unused, so positions match the numbered
        // columns Periodo1, Percentuale1 and so on.
        DateScadenze = QVector<vb::Date>(n + 1);
        ImportiScadenze = QVector<vb::Currency>(n + 1);
        c.periodo = QVector<std::int16_t>(n + 1);
        c.percentuale = QVector<double>(n + 1);
        for (int i = 1; i <= n; ++i) {
            c.periodo[i] = intero(ad, hPag, QStringLiteral("Periodo") + QString::number(i));
            c.percentuale[i] = ad.LeggiCampo(hPag, QStringLiteral("Percentuale") + QString::number(i)).toDouble();
        }

        // Start date.
        vb::Date s = DataDocumento;
        // For a document of 10 March and fixed day 10, F starts from 31 March and gives 10 April,
        // while S starts from 30 April and gives 10 May.
        if (uguale(c.decorrenza, "F") || uguale(c.decorrenza, "S")) {
            s = (uguale(c.decorrenza, "F") ? DataDocumento : DataDocumento.addMonths(1)).fineMese();
            if (c.giornoFisso > 0)
                s = s.addDays(c.giornoFisso);
        } else if (uguale(c.decorrenza, "D") && c.giornoFisso > 0) {
            // The fixed day must not fall before the document: with day 15, a document of 20 March
            // starts on 15 April, one of 10 March on 15 March.
            s = vb::Date::DateSerial(DataDocumento.year(), DataDocumento.month(), c.giornoFisso);
            if (DataDocumento.day() > c.giornoFisso)
                s = s.addMonths(1);
        }
        // Handed back before the first step, so it includes neither the first period nor a move
        // out of an excluded month.
        DataDecorrenza = s;
        c.d = s;

        // VAT treatment.
        vb::Currency base = ImportoNetto + ImportoIva;
        int primaRata = 1;
        // U puts the VAT alone on the first instalment, which also uses up the first step of the
        // dates. P keeps it aside for the end; with any other code it is spread together with the
        // net amount.
        if (uguale(c.trattamIva, "U")) {
            DateScadenze[1] = c.passo(1);
            ImportiScadenze[1] = R(ImportoIva, NumDecimali);
            base = ImportoNetto;
            primaRata = 2;
        } else if (uguale(c.trattamIva, "P")) {
            base = ImportoNetto;
        }

        // Spread, the remainder on the last instalment.
        const bool uguali = uguale(c.periodicita, "M") || uguale(c.periodicita, "G");
        const bool percentuali = uguale(c.periodicita, "T") || uguale(c.periodicita, "A");
        if (uguali || percentuali) {
            const int k = n - primaRata + 1;
            // Equal share over the instalments that remain: 100.00 over 3 gives 33.33 each.
            const vb::Currency quota = R(base * (1.0 / k), NumDecimali);
            vb::Currency resto = base;
            for (int i = primaRata; i <= n; ++i) {
                DateScadenze[i] = c.passo(i);
                // A percentage of 0 counts as not given and takes the equal share.
                if (uguali || c.percentuale[i] == 0)
                    ImportiScadenze[i] = quota;
                else
                    ImportiScadenze[i] = R(base * (c.percentuale[i] / 100.0), NumDecimali);
                resto -= ImportiScadenze[i];
            }
            // Whatever rounding or percentages leave over goes here, so the spread always adds up
            // to the base: 33.33, 33.33 and 33.34 for 100.00, or 30, 30 and 40 for three
            // instalments at 30 percent.
            ImportiScadenze[n] = R(ImportiScadenze[n] + resto, NumDecimali);
        }
        // Added after the remainder is settled, so the VAT does not disturb the spread: net 100.00
        // and VAT 22.00 over 3 give 55.33, 33.33 and 33.34.
        if (uguale(c.trattamIva, "P"))
            ImportiScadenze[1] = R(ImportiScadenze[1] + ImportoIva, NumDecimali);
    } catch (const vb::ErroreVb& e) {
        // An error raised while reading or computing becomes an entry of the list and does not
        // leave the function; dates and amounts already written stay in the arrays, so NumErrori
        // has to be looked at first.
        AccodaErroreScadenze(e.numero(), e.descrizione());
    }
    NumErrori = l.miNumErrori;
    TestoErrori = l.msTestoErrori;
}

} // namespace ScadUtil
