/*
 * Prints whole invoices through the normal run, reads the texts back from the PDF and checks where
 * they stand on the page. A test loads a named data set, prints it, asserts the number of pages
 * and then compares lists of texts with the fields they belong to. Positions are in millimetres on
 * the page as the printing class sees it; where a test measures by itself, it uses a header label
 * as its reference point.
 */
#include "ProvaPagina.h"

using namespace provapagina;

namespace {

// Top of body row k (0 = the first, at 72 mm) and of a footer position.
constexpr double riga(int k) { return 72.5 + 4 * k; }
// The footer starts at 219, so piede(43) is 262; the last body row, riga(36), has its text at
// 216.5.
constexpr double piede(double y) { return 219 + y; }

class Layout : public ::testing::Test {
protected:
    // Prints the fixture through the run and reads the PDF back.
    QList<Testo> stampa(const char* fixture)
    {
        // An empty list stands for both a tool that is not available and a data set that did not
        // load. Fatal assertions cannot be used here, because the function returns a value.
        if (!strumento("pdftotext") || !amb.carica(fixture))
            return {};
        StFatPas st;
        pdf = amb.stampa(st);
        EXPECT_EQ(st.TestoErrori, QString());
        return testiPdf(pdf);
    }
    Ambiente amb;
    QString pdf;
};

// The amounts hang together: 10 x 5,00 is 50,00 on the first row, 4 % of 1.250,50 is 50,02 for the
// fund, and 172,00 is 100,00 taxable plus 22,00 VAT plus 50,00 exempt. The 10,5 for transport and
// the 2,00 amounts in the footer have their own boxes and are not part of that sum.
TEST_F(Layout, OrdinaryInvoiceHeaderBlocksAndFooter)
{
    const QList<Testo> t = stampa("ordinaria");
    // The rows below give a text, its alignment letter, then left edge, width and top of the
    // field. Changing a column in the printing class means changing its title and its values here.
    ASSERT_EQ(pagine(t), 1);
    // Header: labels, column titles, supplier and customer blocks, values, payment row.
    controllaPosti(t, {
        {"PARTITA IVA CLIENTE", 'S', 25, 25, 51.5}, {"COD. FISCALE CLIENTE", 'S', 51, 25, 51.5},
        {"CODICE CLIENTE", 'S', 90, 25, 51.5}, {"NR. FATTURA", 'S', 115, 25, 51.5}, {"DATA FATTURA", 'S', 159, 25, 51.5},
        {"NR. PAGINA", 'S', 180, 15, 51.5}, {"C. PAG.", 'S', 2, 13, 59.5}, {"DESCRIZIONE PAGAMENTO", 'S', 18, 60, 59.5},
        {"BANCA D'APPOGGIO", 'S', 90, 60, 59.5},
        {"COD. ARTICOLO", 'C', 1, 23, 68.5}, {"DESCRIZIONE (NATURA E QUALITA)", 'C', 26, 63, 68.5}, {"U.M.", 'C', 91, 7, 68.5},
        {"QUANTITA'", 'C', 100, 20, 68.5}, {"PREZZO UN.", 'C', 122, 23, 68.5}, {"% SC.", 'C', 147, 16, 68.5},
        {"IMPORTO", 'C', 165, 22, 68.5}, {"% IVA", 'C', 189, 6, 68.5},
        {"ALFA SRL", 'S', 10, 150, 5}, {"Via Roma 1", 'S', 10, 90, 11}, {"20100 Milano MI", 'S', 10, 90, 15},
        {"Tel. 02 1234 Fax02 5678", 'S', 10, 90, 19}, {"C. F. e P.IVA 01234567890 R.E.A. MI 456", 'S', 10, 90, 23},
        {"email: info@alfa.it", 'S', 10, 90, 27}, {"Socio Unico In Liquidazione", 'S', 10, 90, 31},
        {"RIF-AMM", 'S', 10, 90, 35}, {"Fattura", 'S', 5, 95, 43},
        {"SPETT.LE", 'S', 108, 30, 20}, {"BETA SPA", 'S', 106, 90, 24}, {"Corso Italia 5", 'S', 106, 90, 28},
        {"00100 Roma RM", 'S', 106, 90, 32}, {"Ufficio acquisti", 'S', 106, 90, 36},
        {"02/03/2024", 'C', 2, 19, 55}, {"09876543210", 'S', 25, 24, 55}, {"BTTGRG70A01H501X", 'S', 51, 45, 55},
        {"40-1-25", 'S', 90, 45, 55}, {"FT/123", 'S', 115, 45, 55}, {"01/03/2024", 'C', 158, 19, 55}, {"1", 'C', 179, 15, 55},
        {"MP05", 'C', 1, 13, 63}, {"bonifico", 'S', 16, 71, 63}, {"Banca Prova", 'S', 89, 105, 63},
    });
    // Lines: an "ID" line leaves its row empty, a "DE" line carries its pension-fund values, a
    // zero line shows its description only, other data each on a row of its own.
    controllaPosti(t, {
        {"ART01", 'S', 1, 23, riga(0)}, {"Viti inox", 'S', 26, 63, riga(0)}, {"PZ", 'S', 91, 7, riga(0)},
        {"10,00", 'D', 100, 20, riga(0)}, {"5,00", 'D', 122, 23, riga(0)}, {"50,00", 'D', 165, 22, riga(0)},
        {"22", 'C', 187.5, 8, riga(0)},
        {"Spese sanitarie: TK01", 'S', 26, 63, riga(2)},
        {"Contributo integrativo", 'S', 26, 63, riga(3)}, {"4", 'D', 100, 20, riga(3)}, {"12,34", 'D', 165, 22, riga(3)},
        {"Riga a zero", 'S', 26, 63, riga(4)},
        {"Spesa accessoria", 'S', 26, 63, riga(5)}, {"7,00", 'D', 165, 22, riga(5)},
        {"32,00", 'D', 122, 23, riga(6)}, {"2,00", 'C', 147, 16, riga(6)}, {"30,00", 'D', 165, 22, riga(6)},
        {"Dadi", 'S', 26, 63, riga(7)}, {"101", 'C', 187.5, 8, riga(7)},
        {"Rondelle", 'S', 26, 63, riga(8)}, {"Lotto:L123", 'S', 26, 63, riga(9)}, {"Quantità: 3", 'S', 26, 63, riga(10)},
        {"Data scadenza: 30/06/2024", 'S', 26, 63, riga(11)}, {"Prezzo lordo", 'S', 26, 63, riga(12)},
        {"60,5", 'D', 122, 23, riga(12)}, {"XYZ:abc", 'S', 26, 63, riga(13)}, {"Numero: 5", 'S', 26, 63, riga(14)},
        {"Data: 03/03/2024", 'S', 26, 63, riga(15)}, {"N2.2", 'C', 187.5, 8, riga(16)},
        {"Prima causale", 'S', 26, 63, riga(17)}, {"Seconda causale", 'S', 26, 63, riga(18)},
        {"Cassa Previdenza", 'S', 26, 63, riga(20)}, {"INPS", 'S', 26, 63, riga(21)}, {"4,00%", 'D', 100, 20, riga(21)},
        {"1.250,50", 'D', 122, 23, riga(21)}, {"50,02", 'D', 165, 22, riga(21)},
        {"RT01 D1 con causale pagamento: D2", 'S', 26, 63, riga(22)}, {"20,00%", 'D', 100, 20, riga(22)},
        {"30,00", 'D', 165, 22, riga(22)},
    });
    // Nothing of the stamp-duty, transport and collection lines in the body; the second
    // pension-fund row of the descriptive line is not printed.
    EXPECT_TRUE(trova(t, s("Trasporto")).isEmpty());
    EXPECT_TRUE(trova(t, s("Bollo")).isEmpty());
    EXPECT_TRUE(trova(t, s("9")).isEmpty());
    // Footer: totals, expenses, VAT summary with its note, uniform instalments under the frame.
    controllaPosti(t, {
        {"TOTALE MERCE", 'S', 2, 37, piede(2.5)}, {"TOTALE SPESE ACCESSORIE", 'S', 63, 41, piede(2.5)},
        {"TRASPORTO/IMBALLO", 'S', 108, 28, piede(2.5)}, {"VARIE", 'S', 136, 28, piede(2.5)},
        {"SPESE INCASSO EFFETTI", 'S', 168, 26, piede(2.5)}, {"ANNOTAZIONI - VARIAZIONI", 'S', 2, 101, piede(10.5)},
        {"COD.IVA", 'C', 117, 12, piede(11)}, {"% IVA", 'C', 134, 11, piede(11)}, {"IMPONIBILE", 'C', 147, 23, piede(11)},
        {"IMPORTO IVA", 'C', 172, 22, piede(11)}, {"TOTALE IMPONIBILE", 'S', 2, 21, piede(39.5)},
        {"TOTALE IVA", 'S', 27, 21, piede(39.5)}, {"TOT. ESENTE", 'S', 47, 24, piede(39.5)},
        {"BOLLI EFFETTI", 'S', 75, 16, piede(39.5)}, {"TOTALE FATTURA", 'S', 94, 24, piede(39.5)},
        {"TOT. PAGARE", 'S', 171, 24, piede(39.5)},
        {"150,00", 'D', 1, 39, piede(6)}, {"10,5", 'D', 106, 26, piede(6)}, {"2,00", 'D', 167, 28, piede(6)},
        {"2,00", 'D', 74, 18, piede(43)}, {"172,00", 'D', 94, 25, piede(43)}, {"172,00", 'D', 171, 24, piede(43)},
        {"22 (Imm)", 'S', 117, 23, piede(15)}, {"22", 'D', 134, 10, piede(15)}, {"100,00", 'D', 145, 23, piede(15)},
        {"22,00", 'D', 172, 22, piede(15)}, {"N2.2", 'S', 117, 23, piede(19)}, {"50,00", 'D', 145, 23, piede(19)},
        {"N2.2=Non soggetta", 'S', 1, 113, piede(15)},
        {"100,00", 'D', 1, 23, piede(43)}, {"22,00", 'D', 26, 18, piede(43)}, {"50,00", 'D', 46, 26, piede(43)},
        {"Scadenze bonifico - Iban: IT60X0542811101000000123456 Banca Prova", 'S', 1, 190, 266},
    });
    const QList<Testo> rate = trova(t, s("il 30/04/2024 di 50,00"));
    ASSERT_EQ(rate.size(), 1);
    // The label belongs at 51.5, so its measured top less 51.5 is the vertical shift of the page
    // in the PDF. Adding 270 gives the place of the first instalment, one 4 mm row under the
    // heading at 266.
    EXPECT_NEAR(rate.at(0).y1, trova(t, s("DATA RICEZIONE")).at(0).y1 - 51.5 + 270, 0.5);
    EXPECT_EQ(trova(t, s("il 30/06/2024 di 62,00")).size(), 1u);
    EXPECT_TRUE(trova(t, s("SEGUE")).isEmpty());
}

TEST_F(Layout, LongInvoiceBreaksPagesWithSegueAndTheHeaderOnEveryPage)
{
    const QList<Testo> t = stampa("lunga");
    ASSERT_EQ(pagine(t), 3);
    for (int p = 1; p <= 3; ++p) {
        controllaPosti(t, {{"TOTALE MERCE", 'S', 2, 37, piede(2.5)}, {"L-1", 'S', 115, 45, 55},
                           {"GAMMA SRL", 'S', 10, 150, 5}, {"COD. ARTICOLO", 'C', 1, 23, 68.5}},
                       p);
        const char* numero[] = {"1", "2", "3"};
        controllaPosti(t, {{numero[p - 1], 'C', 179, 15, 55}}, p);
        if (p < 3) {
            controllaPosti(t, {{"SEGUE", 'C', 71, 24, piede(43)}}, p);
            // These are totals of the whole invoice, so they must wait for the last page; until
            // then SEGUE stands in the place of the invoice total.
            EXPECT_TRUE(trova(t, s("80,00"), p).isEmpty()) << p;
            EXPECT_TRUE(trova(t, s("97,60"), p).isEmpty()) << p;
        }
    }
    EXPECT_TRUE(trova(t, s("SEGUE"), 3).isEmpty());
    controllaPosti(t, {{"Riga 1", 'S', 26, 63, riga(0)}, {"1,00", 'D', 100, 20, riga(0)}, {"Riga 36", 'S', 26, 63, riga(35)},
                       {"C37", 'S', 1, 23, riga(36)}},
                   1);
    // The description of line 37 starts on the last row of page 1 and goes on at 72.
    const QList<Testo> inizio = trova(t, s("C37"), 1);
    ASSERT_EQ(inizio.size(), 1);
    QString descrizione;
    for (const Testo& x : t)
        if ((x.pagina == 1 && std::abs(x.y1 - inizio.at(0).y1) < 0.2 && x.x1 > inizio.at(0).x1 + 20 && x.x1 < inizio.at(0).x1 + 40) ||
            (x.pagina == 2 && x.y1 < inizio.at(0).y1 - 137 && x.y1 > inizio.at(0).y1 - 146 && x.x1 < inizio.at(0).x1 + 40 &&
             x.x1 > inizio.at(0).x1 + 20))
            descrizione += x.testo + u' ';
    // The pieces were joined in list order, so this also needs the list to run down page 1 before
    // page 2.
    EXPECT_EQ(descrizione.trimmed(), s("Inizio della descrizione lunga che va a capo, prosegue sulla pagina seguente, occupa ancora una riga intera e finisce soltanto qui"));
    // A page break leaves the description's alignment as it was.
    controllaPosti(t, {{"prosegue sulla pagina seguente, occupa", 'S', 26, 63, riga(0)}}, 2);
    controllaPosti(t, {{"Riga 38", 'S', 26, 63, riga(2)}, {"Riga 72", 'S', 26, 63, riga(36)}}, 2);
    controllaPosti(t, {{"Riga 73", 'S', 26, 63, riga(0)}, {"Riga 80", 'S', 26, 63, riga(7)}, {"80,00", 'D', 1, 39, piede(6)},
                       {"97,60", 'D', 94, 25, piede(43)}, {"0,00", 'D', 171, 24, piede(43)}},
                   3);
}

// Bucket a1 gathers 10,00 + 20,00 with VAT 2,20 + 4,40, giving 30,00 and 6,60. With bucket 0 that
// makes 40,00 taxable and 8,80 VAT; b2 is the exempt 10,00, and the total is 50,00 + 8,80 = 58,80.
TEST_F(Layout, SimplifiedInvoiceBucketsAndPaymentTypeText)
{
    const QList<Testo> t = stampa("semplificata");
    ASSERT_EQ(pagine(t), 1);
    controllaPosti(t, {
        {"IMPORTO", 'C', 122, 23, 68.5}, {"IMPOSTA", 'C', 165, 22, 68.5},
        {"FGHI", 'C', 1, 13, 63}, {"ABCDE", 'S', 16, 71, 63},
        {"Prima", 'S', 26, 63, riga(0)}, {"10,00", 'D', 122, 23, riga(0)}, {"2,20", 'D', 165, 22, riga(0)},
        {"22", 'C', 187.5, 8, riga(0)}, {"0,00", 'D', 165, 22, riga(1)}, {"0", 'C', 187.5, 8, riga(1)},
        {"20,00", 'D', 122, 23, riga(2)}, {"4,40", 'D', 165, 22, riga(2)},
        {"Quarta", 'S', 26, 63, riga(3)}, {"10,00", 'D', 122, 23, riga(3)}, {"2,2", 'C', 187.5, 8, riga(3)},
        // Bucket 0 (VAT as an amount) at y 15 without a code, then a1 (A1 and a1) and b2.
        {"0", 'D', 134, 10, piede(15)}, {"10,00", 'D', 145, 23, piede(15)}, {"2,20", 'D', 172, 22, piede(15)},
        {"a1", 'S', 117, 23, piede(19)}, {"22", 'D', 134, 10, piede(19)}, {"30,00", 'D', 145, 23, piede(19)},
        {"6,60", 'D', 172, 22, piede(19)}, {"b2", 'S', 117, 23, piede(23)}, {"10,00", 'D', 145, 23, piede(23)},
        {"0=Esente art. 10", 'S', 1, 113, piede(15)},
        {"50,00", 'D', 1, 39, piede(6)}, {"40,00", 'D', 1, 23, piede(43)}, {"8,80", 'D', 26, 18, piede(43)},
        {"10,00", 'D', 46, 26, piede(43)}, {"58,80", 'D', 94, 25, piede(43)},
    });
    // On a simplified invoice the column at 122 is headed IMPORTO, in the place of the unit price.
    EXPECT_TRUE(trova(t, s("PREZZO UN.")).isEmpty());
    EXPECT_TRUE(trova(t, s("A1")).isEmpty());
}

// An empty row parts the blocks in the body: goods on row 0, the VAT overflow from row 2, payments
// from row 5. The taxable 400,00, VAT 41,00 and exempt 60,00 make 501,00, the same as the
// instalments 100,00 + 100,00 + 301,00.
TEST_F(Layout, PaymentsInTheBodyAndVatRowsBeyondTheBand)
{
    const QList<Testo> t = stampa("pagamenti");
    ASSERT_EQ(pagine(t), 2);
    controllaPosti(t, {
        {"Merce varia", 'S', 26, 63, riga(0)},
        // Seven summary rows: six in the footer, the seventh in the body before the payments.
        {"Riepilogo IVA (segue)", 'S', 26, 63, riga(2)}, {"42 (Dif)", 'S', 26, 63, riga(3)},
        {"4", 'D', 100, 20, riga(3)}, {"100,00", 'D', 122, 23, riga(3)}, {"4,00", 'D', 165, 22, riga(3)},
        {"Scadenze", 'S', 26, 63, riga(5)}, {"contanti", 'S', 26, 63, riga(6)},
        {"il 30/04/2024 di 100,00", 'S', 26, 63, riga(7)}, {"bonifico", 'S', 26, 63, riga(8)},
        {"Iban: IBAN1", 'S', 26, 63, riga(9)}, {"il 31/05/2024 di 100,00", 'S', 26, 63, riga(10)},
        {"Iban: IBAN2", 'S', 26, 63, riga(11)}, {"il 30/06/2024 di 301,00", 'S', 26, 63, riga(12)},
        {"N1", 'S', 117, 23, piede(15)}, {"5 (Split)", 'S', 117, 23, piede(35)},
        {"N1=Escluso", 'S', 1, 113, piede(15)}, {"N3.1=Non imponibile", 'S', 1, 113, piede(23)},
        {"400,00", 'D', 1, 23, piede(43)}, {"41,00", 'D', 26, 18, piede(43)}, {"60,00", 'D', 46, 26, piede(43)},
        {"501,00", 'D', 171, 24, piede(43)},
    });
    // Nothing drawn over the totals band.
    for (const Testo& x : t) {
        // Uses the page shift measured on the label: a text below 255 must also be below 258. The
        // sixth VAT row is at piede(35) and the labels of the totals at piede(39.5); a seventh
        // row, at piede(39), is what this keeps out.
        if (x.pagina == 1 && x.y1 > trova(t, s("DATA RICEZIONE")).at(0).y1 - 51.5 + piede(36)) {
            EXPECT_TRUE(x.y1 > trova(t, s("DATA RICEZIONE")).at(0).y1 - 51.5 + piede(39)) << x.testo.toStdString();
        }
    }
    // Nine uniform instalments go to the body too: heading with the method, the bank once.
    controllaPosti(t, {{"Scadenze bonifico", 'S', 26, 63, riga(2)}, {"Iban: IBANZ", 'S', 26, 63, riga(3)},
                       {"il 01/02/2024 di 10,00", 'S', 26, 63, riga(4)}, {"il 01/10/2024 di 10,00", 'S', 26, 63, riga(12)},
                       {"90,00", 'D', 171, 24, piede(43)}},
                   2);
    // Printed for the group and not for the single instalment, otherwise it would be found nine
    // times.
    EXPECT_EQ(trova(t, s("Iban: IBANZ"), 2).size(), 1u);
}

// Two invoices by two copies give four pages, with the copies of an invoice next to each other.
// Sums kept from the first copy would double in the second: a1 would read 60,00 instead of 30,00.
// The page number also starts again from 1.
TEST_F(Layout, EveryCopyStartsFromTheFirstInstalmentAndEmptyBuckets)
{
    // Both data sets go into the same environment, so a single run prints both invoices.
    ASSERT_TRUE(amb.carica("ordinaria"));
    ASSERT_TRUE(amb.carica("semplificata"));
    StFatPas st;
    st.oiNumCopie = 2;
    const QList<Testo> t = testiPdf(amb.stampa(st));
    EXPECT_EQ(st.TestoErrori, QString());
    ASSERT_EQ(pagine(t), 4);
    for (int p : {1, 2})
        controllaPosti(t, {{"MP05", 'C', 1, 13, 63}, {"Banca Prova", 'S', 89, 105, 63}, {"172,00", 'D', 171, 24, piede(43)},
                           {"150,00", 'D', 1, 39, piede(6)}, {"1", 'C', 179, 15, 55}},
                       p);
    for (int p : {3, 4})
        controllaPosti(t, {{"a1", 'S', 117, 23, piede(19)}, {"30,00", 'D', 145, 23, piede(19)},
                           {"40,00", 'D', 1, 23, piede(43)}, {"50,00", 'D', 1, 39, piede(6)}},
                       p);
}

TEST_F(Layout, DataThatCannotBeSplitOrShortenedPrintAndTheBatchGoesOn)
{
    const QList<Testo> t = stampa("varie");
    ASSERT_EQ(pagine(t), 2);
    controllaPosti(t, {{"ABC", 'C', 1, 13, 63}, {"Scadenze Rimessa diretta", 'S', 1, 190, 266},
                       {"122,00", 'D', 171, 24, piede(43)}, {"100,00", 'D', 1, 23, piede(43)}},
                   1);
    // The all-zero VAT row is hidden with its expenses; no total, no negative stamp duty.
    EXPECT_TRUE(trova(t, s("N1")).isEmpty());
    EXPECT_TRUE(trova(t, s("5,00")).isEmpty());
    // Found once, in the amount to pay: the box of the invoice total stays empty.
    EXPECT_EQ(trova(t, s("122,00")).size(), 1u);
    EXPECT_TRUE(trova(t, s("-2,00")).isEmpty());
    // Neither due date nor code: the list is " di " and the amount (its blank before "di").
    controllaPosti(t, {{"Scadenze", 'S', 1, 190, 266}, {"di 10,00", 'S', 1.9, 190, 270}, {"10,00", 'D', 94, 25, piede(43)}}, 2);
}

TEST_F(Layout, ZeroVatRowsShowWhenTheSettingAsksForThem)
{
    // Has to come before stampa(), which loads and prints in one go. With this value the all-zero
    // VAT row is printed, and its 5,00 of expenses with it.
    amb.azienda.menu.ImpostaParametro(s("Personal.Plimor.§RigaZeroDescr"), s("N"));
    const QList<Testo> t = stampa("varie");
    // N1 is the second VAT row, at piede(19), but its note is the first one and stands at
    // piede(15): rows without a note take no line among the notes.
    controllaPosti(t, {{"N1", 'S', 117, 23, piede(19)}, {"0,00", 'D', 145, 23, piede(19)},
                       {"N1=Escluso", 'S', 1, 113, piede(15)}, {"5,00", 'D', 64, 39, piede(6)}},
                   1);
}

} // namespace
