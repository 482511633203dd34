/*
 * Checks the instalment calculator of ScadUtil: dates, amounts, and the list of errors it
 * collects. A test stores payment terms and, where needed, excluded months on the account, then
 * calcola runs the calculation and turns its output arrays into one line of text to compare. The
 * error list belongs to ScadUtil and not to a caller's object, so it lasts between calls until a
 * calculation resets it.
 */
#include "Registrazioni.h"
#include "accounting/ScadUtil.h"
#include "accounting/UtilCont.h"
#include "common/Transazioni.h"

using namespace provacont;

namespace {

// The lists fill the numbered columns Periodo1, Periodo2 and so on, and Percentuale1 onwards;
// columns beyond the length of a list are left out of the insert.
struct Termini {
    const char* decorrenza;
    const char* periodicita;
    int numScad;
    const char* trattamIva;
    int giornoFisso;
    int numGGMM;
    std::initializer_list<int> periodi = {};
    std::initializer_list<double> percentuali = {};
};

class Scadenze : public ::testing::Test {
protected:
    void termini(const char* codice, const Termini& t)
    {
        // Both texts grow in step, each piece starting with a comma, so they can follow the fixed
        // columns and values directly and may be empty.
        QString colonne, valori;
        int i = 1;
        for (int p : t.periodi) {
            colonne += s(", Periodo%1").arg(i);
            valori += s(", %1").arg(p);
            ++i;
        }
        i = 1;
        for (double p : t.percentuali) {
            colonne += s(", Percentuale%1").arg(i);
            valori += s(", %1").arg(p);
            ++i;
        }
        azienda.esegui(s("INSERT INTO Pagamenti (Pagamento, PagTipo, Decorrenza, Periodicita, NumScad, TrattamIva, "
                         "GiornoFisso, NumGGMM%1) VALUES ('%2', 'RD', '%3', '%4', %5, '%6', %7, %8%9)")
                           .arg(colonne, s(codice), s(t.decorrenza), s(t.periodicita))
                           .arg(t.numScad)
                           .arg(s(t.trattamIva))
                           .arg(t.giornoFisso)
                           .arg(t.numGGMM)
                           .arg(valori));
    }
    void mesiEsclusi(int mese1, int giorno1, int mese2 = 0)
    {
        // All three columns are rewritten on each call, so passing zeros removes the exclusions of
        // the previous case.
        azienda.esegui(s("UPDATE PianoConti SET MeseNoEf1 = %1, GioMesSucc1 = %2, MeseNoEf2 = %3 WHERE Gruppo = '40' "
                         "AND Mastro = '01' AND Conto = '0001'")
                           .arg(mese1)
                           .arg(giorno1)
                           .arg(mese2));
    }
    // "dd/mm/yyyy amount" per instalment, the start date first.
    QString calcola(const char* codice, vb::Date documento, int netto, int iva, std::int16_t* errori = nullptr,
                    QString* testo = nullptr)
    {
        QVector<vb::Date> date;
        QVector<vb::Currency> importi;
        // The error counter starts from the caller's value, which lets a test see whether the
        // calculation reset it or left it alone.
        std::int16_t numRate = -99, numErrori = errori ? *errori : 0;
        QString testoErrori;
        ScadUtil::Addebito modo;
        vb::Date decorrenza;
        ScadUtil::CalcolaScadenze(documento, vb::Currency(netto), vb::Currency(iva), s(codice), s("40"), s("01"),
                                  s("0001"), 2, date, importi, numRate, numErrori, testoErrori, modo, decorrenza);
        if (errori)
            *errori = numErrori;
        if (testo)
            *testo = testoErrori;
        const auto data = [](const vb::Date& d) { return d == vb::Date() ? s("-") : d.toString(); };
        QStringList r{data(decorrenza)};
        // Dates and amounts are read from index 1 up to the returned number of instalments; index
        // 0 is not used.
        for (int i = 1; i <= numRate; ++i)
            r << data(date[i]) + u' ' + vb::Variant(importi[i]).toString();
        return r.join(s(" | "));
    }

    AziendaDemo azienda;
};

TEST_F(Scadenze, InstalmentsFollowTheTermsAndTheCalendar)
{
    struct Caso {
        const char* nome;
        Termini termini;
        vb::Date documento;
        int mese1 = 0, giorno1 = 0, mese2 = 0;
        const char* atteso;
    };
    // Each case splits 1000 net plus 220 VAT. Three equal parts of 1220 are 406,67 twice and
    // 406,66 last, so the total holds. From 31 January, F stays on month ends, while D falls to 28
    // February and then keeps day 28. With percentages, 30% under P is 300 + 220 = 520 and the
    // last takes the other 700; a 0% share beside 50% counts as a third, 406,67. An excluded
    // August moves 10/08 to 05/09 and the next stays 10/09, but when moved to the fixed day the
    // following one slips to 10/10.
    const Caso casi[] = {
        {"single payment", {"F", "M", 0, "U", 5, 1}, vb::Date(2024, 1, 15), 0, 0, 0, "15/01/2024 | 15/01/2024 1220"},
        {"end of month, remainder on the last", {"F", "M", 3, "", 0, 1}, vb::Date(2024, 1, 15), 0, 0, 0,
         "31/01/2024 | 29/02/2024 406,67 | 31/03/2024 406,67 | 30/04/2024 406,66"},
        {"document date without the month-end rule", {"D", "M", 3, "", 0, 1}, vb::Date(2023, 1, 31), 0, 0, 0,
         "31/01/2023 | 28/02/2023 406,67 | 28/03/2023 406,67 | 28/04/2023 406,66"},
        {"end of next month, days, VAT on the first", {"S", "G", 2, "P", 0, 30}, vb::Date(2024, 1, 15), 0, 0, 0,
         "29/02/2024 | 30/03/2024 720 | 29/04/2024 500"},
        {"fixed day, VAT alone first", {"D", "T", 3, "U", 10, 0, {1, 1, 1}, {0, 50, 50}}, vb::Date(2024, 5, 20), 0, 0,
         0, "10/06/2024 | 10/07/2024 220 | 10/08/2024 500 | 10/09/2024 500"},
        {"excluded month moved to a day of the next, then restored", {"D", "T", 3, "U", 10, 0, {1, 1, 1}, {0, 50, 50}},
         vb::Date(2024, 5, 20), 8, 5, 0, "10/06/2024 | 10/07/2024 220 | 05/09/2024 500 | 10/09/2024 500"},
        {"excluded month moved to the fixed day, not restored", {"D", "T", 3, "U", 10, 0, {1, 1, 1}, {0, 50, 50}},
         vb::Date(2024, 5, 20), 8, 0, 0, "10/06/2024 | 10/07/2024 220 | 10/09/2024 500 | 10/10/2024 500"},
        {"a moved date is not tested again", {"X", "G", 1, "", 0, 16}, vb::Date(2024, 7, 15), 7, 0, 8,
         "15/07/2024 | 31/08/2024 1220"},
        {"percentages with equal shares", {"X", "A", 3, "", 0, 0, {10, 10, 10}, {50, 0, 0}}, vb::Date(2024, 1, 1), 0, 0,
         0, "01/01/2024 | 11/01/2024 610 | 21/01/2024 406,67 | 31/01/2024 203,33"},
        {"percentages not adding to 100", {"X", "T", 2, "P", 0, 0, {1, 1}, {30, 30}}, vb::Date(2024, 1, 1), 0, 0, 0,
         "01/01/2024 | 01/02/2024 520 | 01/03/2024 700"},
        {"one instalment with U is P", {"X", "M", 1, "U", 0, 2}, vb::Date(2024, 1, 10), 0, 0, 0,
         "10/01/2024 | 10/03/2024 1220"},
        {"unknown periodicity", {"X", "Z", 3, "U", 0, 1}, vb::Date(2024, 1, 10), 0, 0, 0,
         "10/01/2024 | 10/01/2024 220 | - 0 | - 0"},
    };
    int n = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A new code per case avoids a clash with the terms already inserted.
        const QString codice = s("P%1").arg(++n);
        termini(codice.toUtf8().constData(), c.termini);
        mesiEsclusi(c.mese1, c.giorno1, c.mese2);
        std::int16_t errori = 0;
        EXPECT_EQ(calcola(codice.toUtf8().constData(), c.documento, 1000, 220, &errori), s(c.atteso));
        // Even the unknown periodicity is not an error: it gives the VAT on the start date, then
        // empty dates with zero amounts.
        EXPECT_EQ(errori, 0);
    }
}

TEST_F(Scadenze, MissingTermsAccountAndTheErrorListCap)
{
    std::int16_t errori = -1;
    QString testo = s("prima");
    EXPECT_EQ(calcola("", vb::Date(2024, 1, 1), 1, 0, &errori, &testo), s("-"));  // no instalment
    EXPECT_EQ(errori, -1);                                                                // left as passed
    // Unknown terms also give no instalment, but unlike an empty code they reset the counter to 0.
    EXPECT_EQ(calcola("NESSUNO", vb::Date(2024, 1, 1), 1, 0, &errori, &testo), s("-"));
    EXPECT_EQ(errori, 0);
    termini("M1", {"F", "M", 2, "", 0, 1});
    // The terms exist now, so the missing account is the only cause of the error.
    azienda.esegui("DELETE FROM PianoConti WHERE Gruppo = '40' AND Mastro = '01' AND Conto = '0001'");
    calcola("M1", vb::Date(2024, 1, 1), 1, 0, &errori, &testo);
    EXPECT_EQ(errori, 1);
    // The 0 is the error's own number, not its position in the list. The earlier "prima" is gone
    // because calcola collects the text in a fresh string.
    EXPECT_EQ(testo, s("Errore n°0 : Manca il cliente con codice :40-01-0001 in Calcolo scadenze\r\n"));

    QVector<vb::Date> d;
    QVector<vb::Currency> i;
    std::int16_t rate = 0, numErrori = 0;
    ScadUtil::Addebito modo;
    vb::Date dec;
    // Mode 1 must be refused with error 5; calcola passes a default Addebito, so this needs a
    // direct call.
    modo.Modo = 1;
    EXPECT_EQ(numeroErrore([&] {
                  ScadUtil::CalcolaScadenze(vb::Date(2024, 1, 1), 1, 0, s("M1"), s(""), s(""), s(""), 2, d, i, rate,
                                            numErrori, testo, modo, dec);
              }),
              5);
}

TEST(LimitaImporto, Bounds)
{
    // 15 stays above the third value, 10, because the second is 0. In the other calls the amount
    // is raised to the second value, 0 to 8, and held at the third: 5 would become 20 but stops at
    // 10.
    EXPECT_EQ(ScadUtil::LimitaImporto(15, 0, 10), vb::Currency(15));
    EXPECT_EQ(ScadUtil::LimitaImporto(0, 8, 10), vb::Currency(8));
    EXPECT_EQ(ScadUtil::LimitaImporto(5, 20, 10), vb::Currency(10));
}

TEST_F(Scadenze, ErrorListStopsAtThirtyLines)
{
    termini("M1", {"F", "M", 2, "", 0, 1});
    std::int16_t errori = 0;
    calcola("M1", vb::Date(2024, 1, 1), 1, 0, &errori);  // resets the list and queues nothing
    ASSERT_EQ(errori, 0);
    for (int k = 1; k <= 32; ++k)
        ScadUtil::AccodaErroreScadenze(k, s("x"));
    const QString testo = ScadUtil::TestoErroriScadenze();
    EXPECT_EQ(ScadUtil::NumeroErroriScadenze(), 32);
    EXPECT_EQ(testo.count(s("\r\n")), 30);
    EXPECT_TRUE(testo.startsWith(s("Errore n°1 : x in Calcolo scadenze\r\n")));
    EXPECT_TRUE(testo.endsWith(s("Errore n°30 : x in Calcolo scadenze\r\n..............")));
}

} // namespace
