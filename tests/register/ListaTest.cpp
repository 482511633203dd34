/*
 * Exercises the invoice list that opens from the invoice card: its criteria, the statement it
 * builds, the choice of a row, its layout and its errors. The usual path stores invoices, opens
 * the card, gives "Lista", gives "Ricerca" and then reads the rows from the recordset held by the
 * list's engine. Tests about the statement or the caption positions build the list form directly,
 * with no card behind it. Effects may arrive through the event queue, so the tests run
 * testkit::eseguiEventi() before checking what a command or key led to. Settings shared by the
 * whole program are put back by the test that changes them.
 */
#include "ProvaScheda.h"

#include "platform/db/public/Field.h"
#include "platform/engines/CampoFiltro.h"
#include "platform/engines/MotoreElenco.h"
#include "register/frmFEPassTestLis.h"

#include <QHeaderView>
#include <QTableView>

using namespace provascheda;

namespace {

// Fixture for the list tests. The helpers build on each other: listaCercata() calls fatture() and
// apriLista(), and numeriElencati() turns the resulting rows into invoice numbers that can be
// compared in order.
class Lista : public ProvaScheda {
protected:
    // Three invoices of 2024 received in the order 3, 1, 2, and one of 2023.
    void fatture()
    {
        // The dates are chosen so that reception order (5, 10 and 31 January) differs from number
        // order; a test expecting 3, 1, 2 therefore also checks the sort.
        fattura(2024, 1, QStringLiteral(", DataRicSdi = '2024-01-10 09:00:00', Contabilizzato = 'N'"));
        // The only invoice here with a supplier account, so a supplier criterion must single it
        // out. Its afternoon time on 31 January is what tests the inclusive end of a date range.
        fattura(2024, 2, QStringLiteral(", DataRicSdi = '2024-01-31 15:30:00', GruppoFor = '40', MastroFor = '01', ContoFor = '0007', Contabilizzato = 'N'"));
        fattura(2024, 3, QStringLiteral(", DataRicSdi = '2024-01-05 08:00:00', Contabilizzato = 'S'"));
        fattura(2023, 9, QStringLiteral(", DataRicSdi = '2023-12-20 08:00:00'"));
    }
    // The card open, its list shown by "Lista".
    frmFEPassTestLis* apriLista(frmFEPassTest*& scheda)
    {
        // The card goes back through the reference even when the list is not found, so a caller
        // can drive both forms.
        scheda = apri();
        if (!scheda)
            return nullptr;
        scheda->ButtonComando(QStringLiteral("Lista"));
        testkit::eseguiEventi();
        // The list is looked up among the open forms by type. Caricata() is checked too, so a form
        // object that exists without being loaded is not taken for the open list.
        for (forms::Form* f : forms::Forms())
            if (auto* l = dynamic_cast<frmFEPassTestLis*>(f); l && l->Caricata())
                return l;
        // Callers assert on the pointer before using it, so a list that did not open fails the
        // test instead of crashing it.
        return nullptr;
    }
    // The invoices, the list opened from the card and searched with its default criteria.
    frmFEPassTestLis* listaCercata()
    {
        // The invoices are stored before the card opens, so they are there when the card and then
        // the list first read the table.
        fatture();
        frmFEPassTest* scheda = nullptr;
        frmFEPassTestLis* l = apriLista(scheda);
        if (l)
            l->ButtonComando(QStringLiteral("Ricerca"));
        return l;
    }
    // Returns the invoice numbers in list order. It reads column 1 of each row by index rather
    // than by moving the current record; with no recordset the loop does not run and the result is
    // empty.
    static QStringList numeriElencati(frmFEPassTestLis& l)
    {
        QStringList n;
        db::RecordsetModel* rs = l.Motore()->LeggiRecordset();
        for (long i = 0; rs && i < rs->RecordCount(); ++i)
            n << rs->data(rs->index(int(i), 1)).toString();
        return n;
    }
};

TEST_F(Lista, DallaSchedaSceltaRigaEScorrimento)
{
    fatture();
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->Visible());
    for (const char* k : {"Lista", "ListaInd", "ListaAvanti"})
        EXPECT_TRUE(s->tolTirsel->Buttons(QString::fromUtf8(k)).Visible()) << k;
    // The year criteria start at the card's year, so the first search lists that year.
    EXPECT_EQ(l->txt(10).Text(), QStringLiteral("2024"));
    EXPECT_EQ(l->txt(20).Text(), QStringLiteral("2024"));
    l->ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_EQ(numeriElencati(*l), (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));

    // Positions count from zero: in the order 3, 1, 2, position 1 is the second row, invoice 1,
    // which the card must show after "Seleziona".
    l->Motore()->LeggiRecordset()->SetAbsolutePosition(1);
    l->ButtonComando(QStringLiteral("Seleziona"));
    testkit::eseguiEventi();
    // Choosing a row hides the list. The steps that follow still move along its rows, from the
    // card.
    EXPECT_FALSE(l->Visible());
    EXPECT_EQ(s->txt(20).Text(), QStringLiteral("2024"));
    EXPECT_EQ(s->txt(10).Text(), QStringLiteral("1"));
    s->ButtonComando(QStringLiteral("ListaAvanti"));
    testkit::eseguiEventi();
    EXPECT_EQ(s->txt(10).Text(), QStringLiteral("2"));
    s->ButtonComando(QStringLiteral("ListaInd"));
    // Two steps back from invoice 2 pass over invoice 1 and end on invoice 3, the first row; the
    // steps follow the list's order, not the invoice numbers.
    s->ButtonComando(QStringLiteral("ListaInd"));
    testkit::eseguiEventi();
    EXPECT_EQ(s->txt(10).Text(), QStringLiteral("3"));

    // Closing the card closes its list.
    QPointer<frmFEPassTestLis> lp = l;
    s->ButtonComando(QStringLiteral("Chiudi"));
    testkit::eseguiEventi();
    // Either outcome is accepted: the form destroyed, which makes the QPointer null, or still
    // existing but unloaded. The raw pointer could dangle here, so it is not used.
    EXPECT_TRUE(!lp || !lp->Caricata());
}

// Tries one criterion at a time against the rows it must leave. The year boxes keep their 2024
// default throughout, which is why invoice 9 of 2023 is missing from every expected list, even
// those for "N".
TEST_F(Lista, CriteriFornitoreFlagEGiornoIntero)
{
    fatture();
    // Neither flag ever written; printed in lower case.
    fattura(2024, 5, QStringLiteral(", DataRicSdi = '2024-02-01 10:00:00', Stampato = 's'"));
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    struct Caso {
        int casella;
        const char* valore;
        QStringList attesi;
    };
    // The supplier is accepted with or without dashes. A flag criterion of "N" must also find
    // invoices where the flag was not written, such as 5 for box 120, and "S" must find a
    // lower-case 's', such as 5 for box 110.
    const Caso casi[] = {
        {90, "40-01-0007", {QStringLiteral("2")}},
        {90, "40010007", {QStringLiteral("2")}},
        {120, "S", {QStringLiteral("3")}},
        {120, "N", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}},
        {110, "S", {QStringLiteral("5")}},
        {110, "N", {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}},
        // Received at 15:30 of the last day of the range: still listed.
        {60, "31/01/2024", {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}},
        {60, "30/01/2024", {QStringLiteral("3"), QStringLiteral("1")}},
        {50, "01/02/2024", {QStringLiteral("5")}},
    };
    for (const Caso& c : casi) {
        l->txt(c.casella).setText(QString::fromUtf8(c.valore));
        l->ButtonComando(QStringLiteral("Ricerca"));
        EXPECT_EQ(numeriElencati(*l), c.attesi) << c.casella << " " << c.valore;
        // The box is emptied so that the next case is filtered by its own criterion alone.
        l->txt(c.casella).setText({});
    }
}

TEST_F(Lista, IstruzioneEOrdine)
{
    frmFEPassTestLis l;
    // With an empty condition the statement must have no where clause at all, while the ordering
    // is still appended.
    const QString base = l.PrepSql({});
    EXPECT_FALSE(base.contains(QStringLiteral(" where ")));
    // Invoices with no SdI reception first, on either engine.
    EXPECT_TRUE(base.endsWith(QStringLiteral(" Order by FatXmlTest.DataRicSdi NULLS FIRST, FatXmlTest.XmlNumRif")));
    EXPECT_TRUE(base.contains(QStringLiteral("FatXmlTest.DataRicSdi as DataRicez")));
    EXPECT_TRUE(l.PrepSql(QStringLiteral("A = 1")).contains(QStringLiteral(" FROM FatXmlTest where A = 1 Order by ")));
    // osSql() keeps the last statement prepared. The line above prepared the same condition, so
    // the comparison holds whichever of the two arguments is evaluated first.
    EXPECT_EQ(l.osSql(), l.PrepSql(QStringLiteral("A = 1")));
    struct Caso {
        const char* ordine;
        const char* attesa;
    };
    // An ordering is used as written when it is made of accepted columns, with or without the
    // table name, each optionally followed by a direction. A second statement, an expression or
    // the name NomeFile makes the whole ordering fall back to the default, not just the offending
    // piece.
    const Caso casi[] = {
        {"NumDoc DESC", "NumDoc DESC"},
        {"FatXmlTest.XmlAnno, XmlNumRif asc", "FatXmlTest.XmlAnno, XmlNumRif asc"},
        {"XmlAnno; DROP TABLE FatXmlTest", "FatXmlTest.DataRicSdi NULLS FIRST, FatXmlTest.XmlNumRif"},
        {"1=1", "FatXmlTest.DataRicSdi NULLS FIRST, FatXmlTest.XmlNumRif"},
        {"NomeFile", "FatXmlTest.DataRicSdi NULLS FIRST, FatXmlTest.XmlNumRif"},
    };
    for (const Caso& c : casi) {
        l.msListaOrdin = QString::fromUtf8(c.ordine);
        EXPECT_TRUE(l.PrepSql({}).endsWith(QStringLiteral(" Order by ") + QString::fromUtf8(c.attesa))) << c.ordine;
    }
}

// Checks that VerSelez() accepts the criteria the list opens with and refuses each range whose
// start lies after its end.
TEST_F(Lista, VerSelezIntervalli)
{
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->VerSelez());
    // Each entry is a pair of boxes, start then end, with the values reversed: for example boxes
    // 30 and 40 get 9 and 2, a range that can hold no number.
    const std::pair<int, const char*> rovesciati[][2] = {
        {{10, "2025"}, {20, "2024"}},
        {{30, "9"}, {40, "2"}},
        {{50, "02/02/2024"}, {60, "01/02/2024"}},
        {{70, "02/02/2024"}, {80, "01/02/2024"}},
    };
    for (const auto& coppia : rovesciati) {
        for (const auto& [i, v] : coppia)
            l->txt(i).setText(QString::fromUtf8(v));
        EXPECT_FALSE(l->VerSelez()) << coppia[0].first;
        // Both ends are emptied before the next pair; otherwise the old reversed range would still
        // cause the refusal and hide a pair that is wrongly accepted.
        l->txt(coppia[0].first).setText({});
        l->txt(coppia[1].first).setText({});
    }
}

TEST_F(Lista, SceltaConClicDoppioClicEInvio)
{
    fatture();
    struct Caso {
        bool clickNoSel;
        int gesto;  // 0 click, 1 double click, 2 Enter
        bool sceglie;
    };
    // With the setting off, all three gestures choose the row. With it on, only the double click
    // does, and a click or Enter leaves the list open.
    const Caso casi[] = {{false, 0, true}, {false, 1, true}, {false, 2, true},
                         {true, 0, false}, {true, 1, true},  {true, 2, false}};
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    l->ButtonComando(QStringLiteral("Ricerca"));
    for (const Caso& c : casi) {
        ImpostazioniAvvio::Programma().gbLisClickNoSel = c.clickNoSel;
        // A case that chose a row has hidden the list, so it is shown again from the card. After a
        // case that chose nothing it is still open and is used as it is.
        if (!l->Visible()) {
            s->ButtonComando(QStringLiteral("Lista"));
            testkit::eseguiEventi();
        }
        ASSERT_TRUE(l->Visible());
        if (c.gesto == 0)
            testkit::clic(*l->dbgRiga);
        else if (c.gesto == 1)
            testkit::doppioClic(*l->dbgRiga);
        else
            testkit::premi(*l->dbgRiga, forms::vbKeyReturn);
        testkit::eseguiEventi();
        // The list hiding itself is the sign that the gesture chose a row, so its visibility must
        // be the opposite of the expected choice.
        EXPECT_EQ(!l->Visible(), c.sceglie) << c.clickNoSel << " " << c.gesto;
    }
    // The last case leaves the setting on; it belongs to the whole program, so it is put back.
    ImpostazioniAvvio::Programma().gbLisClickNoSel = false;
}

// A click on a column heading makes the list ignore the next click on the grid, so sorting does
// not choose a row by accident. Only one click is swallowed: the second one chooses and hides the
// list.
TEST_F(Lista, TitoloDiColonnaSaltaLaSceltaSeguente)
{
    frmFEPassTestLis* l = listaCercata();
    ASSERT_TRUE(l);
    l->dbgRiga->HeadClick(0);
    testkit::clic(*l->dbgRiga);
    testkit::eseguiEventi();
    EXPECT_TRUE(l->Visible());
    testkit::clic(*l->dbgRiga);
    testkit::eseguiEventi();
    EXPECT_FALSE(l->Visible());
}

TEST_F(Lista, CaselleAStatoTriplo)
{
    fatture();
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    // The boxes start at 2, the grayed state that sets no condition; 1 writes "S" and 0 writes "N"
    // into the text box of the same index, which is what the search reads.
    EXPECT_EQ(l->Che(110).Value(), 2);
    EXPECT_EQ(l->Che(120).Value(), 2);
    l->Che(120).setValue(1);
    EXPECT_EQ(l->txt(120).Text(), QStringLiteral("S"));
    l->ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_EQ(numeriElencati(*l), QStringList{QStringLiteral("3")});
    // The right button grays the box and drops the condition.
    testkit::clic(l->Che(120), forms::vbRightButton);
    EXPECT_EQ(l->Che(120).Value(), 2);
    EXPECT_EQ(l->txt(120).Text(), QString());
    l->ButtonComando(QStringLiteral("Ricerca"));
    // With the condition gone, the three invoices of 2024 are back; the year criteria still
    // exclude the one of 2023.
    EXPECT_EQ(numeriElencati(*l).size(), 3);
    l->Che(110).setValue(0);
    EXPECT_EQ(l->txt(110).Text(), QStringLiteral("N"));
    // The Delete key does for the focused box what the right button does: back to gray, with the
    // text emptied.
    testkit::premi(l->Che(110), forms::vbKeyDelete);
    EXPECT_EQ(l->Che(110).Value(), 2);
    EXPECT_EQ(l->txt(110).Text(), QString());
    // A plain click on a grayed box never leaves it grayed, and writes what it then shows.
    for (int clic = 0; clic < 2; ++clic) {
        testkit::clic(l->Che(110));
        const int valore = l->Che(110).Value();
        // Which of the two states a click gives is left open; what matters is that it is not gray
        // and that the letter written agrees with it.
        EXPECT_NE(valore, 2) << clic;
        EXPECT_EQ(l->txt(110).Text(), valore == 1 ? QStringLiteral("S") : QStringLiteral("N")) << clic;
    }
}

// As a user: the list from the card's toolbar, a range typed, Alt+R, down one row in the grid and
// Enter; the card shows that invoice.
TEST_F(Lista, DallaSchedaFiltroEScelta)
{
    fatture();
    frmFEPassTest* s = apri();
    ASSERT_NE(s, nullptr);
    // The toolbar button itself is clicked here, instead of calling ButtonComando() as apriLista()
    // does, so the path from the mouse to the command is tested as well.
    testkit::clic(*s->tolTirsel, QStringLiteral("Lista"));
    testkit::eseguiEventi();
    frmFEPassTestLis* l = nullptr;
    for (forms::Form* f : forms::Forms())
        if (auto* x = dynamic_cast<frmFEPassTestLis*>(f); x && x->Caricata())
            l = x;
    ASSERT_TRUE(l && l->Visible());
    testkit::fuoco(l->txt(30));
    testkit::digita(l->txt(30), QStringLiteral("2"));
    testkit::fuoco(l->txt(40));
    testkit::digita(l->txt(40), QStringLiteral("3"));
    testkit::premi(*l, 'R', forms::vbAltMask);
    testkit::eseguiEventi();
    // The range 2 to 3 drops invoice 1, and reception order puts 3 before 2. One step down
    // therefore reaches invoice 2, shown as "2 / 2", and Enter must bring that one to the card.
    EXPECT_EQ(numeriElencati(*l), (QStringList{QStringLiteral("3"), QStringLiteral("2")}));
    testkit::fuoco(*l->dbgRiga);
    testkit::premi(*l->dbgRiga, forms::vbKeyDown);
    testkit::eseguiEventi();
    EXPECT_EQ(l->txtRiga->Text(), QStringLiteral("2 / 2"));
    testkit::premi(*l->dbgRiga, forms::vbKeyReturn);
    testkit::eseguiEventi();
    EXPECT_FALSE(l->Visible());
    EXPECT_EQ(s->txt(20).Text(), QStringLiteral("2024"));
    EXPECT_EQ(s->txt(10).Text(), QStringLiteral("2"));
}

// The arrow keys outside the grid move the list; an Alt letter runs its visible button only.
TEST_F(Lista, TastiDellaLista)
{
    frmFEPassTestLis* l = listaCercata();
    ASSERT_TRUE(l);
    // The focus is put on a criterion box so that the arrow keys do not reach the grid, which
    // would move the row by itself.
    testkit::fuoco(l->txt(30));
    EXPECT_EQ(l->txtRiga->Text(), QStringLiteral("1 / 3"));
    testkit::premi(*l, forms::vbKeyDown);
    testkit::premi(*l, forms::vbKeyDown);
    testkit::premi(*l, forms::vbKeyUp);
    testkit::eseguiEventi();
    // Two steps down and one up from row 1 pass through 2 and 3 and end on 2.
    EXPECT_EQ(l->txtRiga->Text(), QStringLiteral("2 / 3"));
    testkit::premi(*l, 'F', forms::vbAltMask);
    testkit::eseguiEventi();
    EXPECT_EQ(l->txtRiga->Text(), QStringLiteral("3 / 3"));
    testkit::premi(*l, 'P', forms::vbAltMask);  // "Punta" is hidden
    testkit::eseguiEventi();
    // A bookmark would show that the hidden button's command had run through its Alt letter.
    EXPECT_TRUE(l->ovfrmBookmark().toString().isEmpty());
}

// A command given from a criterion box runs the box's exit first and comes back into it after.
TEST_F(Lista, ComandoDaUnaCasellaUscitaERientro)
{
    fatture();
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    testkit::fuoco(l->txt(90));
    testkit::digita(l->txt(90), QStringLiteral("40010001"));
    l->ButtonComando(QStringLiteral("Fine"));
    // Checked before the queued events run: the exit has already formatted the account and looked
    // up its name. The return into the box comes with the events and restores the form without
    // dashes used for editing.
    EXPECT_EQ(l->txt(90).Text(), QStringLiteral("40-01-0001"));
    EXPECT_EQ(l->lab(90).Caption(), QStringLiteral("ALPHA SRL"));
    testkit::eseguiEventi();
    EXPECT_EQ(l->txt(90).Text(), QStringLiteral("40010001"));
    // A date box left with a wrong date turns red and stays so.
    testkit::fuoco(l->txt(50));
    testkit::digita(l->txt(50), QStringLiteral("31/02/2024"));
    testkit::fuoco(l->txt(60));
    EXPECT_EQ(l->txt(50).BackColor(), ImpostazioniAvvio::Programma().ColoreErrore);
}

// One key press in a criterion box: the box, the key with its shift mask, and whether a search
// form must open.
struct CasoRicerca {
    int casella;
    int tasto;
    int shift;
    bool apre;
};

// Adds the parameter to the list fixture, so each case runs as a separate test with a newly opened
// list.
class RicercheLista : public Lista, public ::testing::WithParamInterface<CasoRicerca> {};

TEST_P(RicercheLista, SoloFornitoreECausale)
{
    const CasoRicerca& c = GetParam();
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    testkit::fuoco(l->txt(c.casella));
    testkit::RisposteModali risposte;
    int aperte = 0;
    // The answer is registered only when a form is expected. It counts the form and unloads it,
    // because an open modal form would keep the key handler from returning.
    if (c.apre)
        risposte.form([&aperte](forms::Form& f) {
            ++aperte;
            f.Unload();
        });
    // The parameter is const, so the handler is given a local copy of the key.
    int tasto = c.tasto;
    l->txt_KeyUp(c.casella, tasto, c.shift);
    testkit::eseguiEventi();
    EXPECT_EQ(aperte, c.apre ? 1 : 0);
}

// F2, F5, Shift+F12 and Ctrl+Alt+F11 (written as F12 - 1, the key codes being consecutive) open a
// search from boxes 90 and 100. Shift+F3 and F10 do not, and F2 does nothing in box 10, a year.
INSTANTIATE_TEST_SUITE_P(Caselle, RicercheLista,
                         ::testing::Values(CasoRicerca{90, forms::vbKeyF2, 0, true}, CasoRicerca{100, forms::vbKeyF5, 0, true},
                                           CasoRicerca{90, forms::vbKeyF12, forms::vbShiftMask, true},
                                           CasoRicerca{100, forms::vbKeyF12 - 1, forms::vbCtrlMask | forms::vbAltMask, true},
                                           CasoRicerca{90, forms::vbKeyF3, forms::vbShiftMask, false},
                                           CasoRicerca{100, forms::vbKeyF10, 0, false},
                                           CasoRicerca{10, forms::vbKeyF2, 0, false}));

TEST_F(Lista, IlPulsanteAccantoApreLaRicercaDellaSuaCasella)
{
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    QStringList aperte;
    testkit::RisposteModali risposte;
    // Records which control is active at the moment the search opens. It must be box 100 and not
    // the button clicked, so the focus has to move to the box before the search starts.
    risposte.form([&aperte, l](forms::Form& f) {
        aperte << (l->ActiveControl() ? QStringLiteral("%1(%2)").arg(l->ActiveControl()->Name()).arg(l->ActiveControl()->Index()) : QString());
        f.Unload();
    });
    testkit::clic(l->ComHlp(100));
    testkit::eseguiEventi();
    EXPECT_EQ(aperte, QStringList{QStringLiteral("txt(100)")});
}

// With the mouse follow on, the row under the pointer becomes current; the first move after a
// key only clears the key flag.
TEST_F(Lista, IlCursoreSegueIlMouse)
{
    frmFEPassTestLis* l = listaCercata();
    ASSERT_TRUE(l);
    forms::DataGrid& g = *l->dbgRiga;
    // The pointer is aimed at the third row, so that row must be on screen for its position to
    // mean anything.
    ASSERT_GE(g.VisibleRows(), 3);
    // The middle of the third row, since rows count from zero; half a row height keeps the point
    // away from the borders.
    const double terza = g.RowTop(2) + g.RowHeight() / 2.0;
    auto muovi = [&](double y) {
        g.eventi().MouseMove(-1, 0, 0, 100, y);
        testkit::eseguiEventi();
    };
    // With the setting still off, moving the mouse must leave the first row current.
    muovi(terza);
    EXPECT_EQ(l->txtRiga->Text(), QStringLiteral("1 / 3"));
    ImpostazioniAvvio::Programma().gbLisSpostaCurs = true;
    // Any key sets the flag. The identical move is then made twice: the first leaves row 1
    // current, the second goes to row 3.
    testkit::premi(g, forms::vbKeyShift);
    muovi(terza);
    EXPECT_EQ(l->txtRiga->Text(), QStringLiteral("1 / 3"));
    muovi(terza);
    EXPECT_EQ(l->txtRiga->Text(), QStringLiteral("3 / 3"));
    ImpostazioniAvvio::Programma().gbLisSpostaCurs = false;
}

// No caption lies over a criterion box (a caption over a box hides what is typed there).
TEST_F(Lista, LeDidascalieNonCopronoLeCaselle)
{
    frmFEPassTestLis l;
    for (int e = 10; e <= 100; e += 10) {
        forms::Control* didascalia = l.Controllo(QStringLiteral("lblSel%1").arg(e));
        ASSERT_TRUE(didascalia) << e;
        const QRect d(didascalia->Left(), didascalia->Top(), didascalia->Width(), didascalia->Height());
        // Each caption is compared with every box, not only its own, because a wide caption can
        // also reach a neighbouring one.
        for (int b = 10; b <= 100; b += 10) {
            const forms::TextBox& t = l.txt(b);
            EXPECT_FALSE(d.intersects(QRect(t.Left(), t.Top(), t.Width(), t.Height()))) << "lblSel" << e << " su txt(" << b << ")";
        }
        // A negative left edge would cut off the start of the caption, which can happen when
        // captions are moved left to clear the boxes.
        EXPECT_GE(d.left(), 0) << e;
    }
}

TEST_F(Lista, StampaSenzaDialogoRegistrato)
{
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    QStringList testi;
    l->ButtonComando(QStringLiteral("Ricerca"));
    l->ButtonComando(QStringLiteral("Stampa"));  // an empty list: nothing
    // The invoices are added while the list is open, so it has to be searched again before
    // "Stampa" finds rows.
    fatture();
    l->ButtonComando(QStringLiteral("Ricerca"));
    testkit::RisposteModali risposte;
    risposte.form(rispondi(&testi));
    l->ButtonComando(QStringLiteral("Stampa"));
    EXPECT_EQ(testi, QStringList{QStringLiteral("Impossibile aprire il programma richiesto")});
}

} // namespace

// On a screen larger than the design one the list's columns widen with the rest of the form.
TEST_F(Lista, LeColonneSeguonoIlFattoreDelloSchermo)
{
    fatture();
    double& generale = ImpostazioniAvvio::Programma().gdRisVidGenerale;
    const double prima = generale;
    // The factor is raised only while the card and the list open, and is put back before the
    // assertion so that a failure cannot leave it changed. The search comes later, yet the columns
    // must still be 700 * 1.5 = 1050 wide, within 15.
    generale = 1.5;
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    generale = prima;
    ASSERT_TRUE(l);
    l->ButtonComando(QStringLiteral("Ricerca"));
    ASSERT_GT(l->dbgRiga->ColumnsCount(), 1);
    EXPECT_NEAR(l->dbgRiga->Columns(0).Width(), 700 * 1.5, 15) << "Anno";
    EXPECT_NEAR(l->dbgRiga->Columns(1).Width(), 700 * 1.5, 15) << "Numero";
}

namespace {

// A data error of the list's recordset, through its data control: one message of the engine,
// and the grid is not told again.
TEST_F(Lista, UnErroreDeiDatiPassaDalControlloDatiAlMotore)
{
    frmFEPassTestLis* l = listaCercata();
    ASSERT_TRUE(l);
    ASSERT_TRUE(l->DatRiga->Recordset());
    messaggiMotore.clear();
    int griglia = 0;
    // The grid's error handler is replaced by a counter; it must stay at zero, because the data
    // control has already passed the error to the engine.
    l->dbgRiga->Error = [&griglia](int, int&) { ++griglia; };
    // The signal is emitted by hand, so the error's route is tested without needing a real data
    // failure.
    emit l->DatRiga->Recordset()->ErroreDati(3021, QStringLiteral("Nessun record corrente."));
    EXPECT_EQ(messaggiMotore.size(), 1);
    EXPECT_TRUE(!messaggiMotore.isEmpty() && messaggiMotore.first().contains(QStringLiteral("3021")));
    EXPECT_EQ(griglia, 0);
}

// A toolbar that changes lays the list out again, at the width it had.
TEST_F(Lista, UnaBarraCambiataRidisponeLaLista)
{
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    testkit::eseguiEventi();
    const int larghezza = l->Width();
    int ridisposizioni = 0;
    // The original handler is kept and called from the counting one, so the layout is really
    // redone and the width check below means something.
    auto ridisponi = l->timResize->eventi().Timer;
    l->timResize->eventi().Timer = [&](int i) {
        ++ridisposizioni;
        ridisponi(i);
    };
    l->tolParsel->Buttons(QStringLiteral("Stampa")).setVisible(false);
    // The new layout comes from a timer, so the test waits for it instead of checking at once.
    EXPECT_TRUE(testkit::attendiFinche([&] { return ridisposizioni > 0; }));
    EXPECT_EQ(l->Width(), larghezza);
}

// The refresh icon reads again the rows shown (the criteria typed since wait for "Ricerca"), and
// the totals read as every figure of the program.
TEST_F(Lista, AggiornaRileggeLeRigheMostrateETotaliFormattati)
{
    fatture();
    // The three amounts differ in their decimals and thousands, so the check covers padding (463.6
    // shown as 463,60), grouping (1220 as 1.220,00) and a value that needs neither.
    esegui(QStringLiteral("UPDATE FatXmlTest SET DGD_ImportoTotaleDocumento = CASE XmlNumRif WHEN 1 THEN 1220 "
                          "WHEN 2 THEN 107.97 ELSE 463.6 END"));
    frmFEPassTest* s = nullptr;
    frmFEPassTestLis* l = apriLista(s);
    ASSERT_TRUE(l);
    // No search has been made yet, so here the refresh has to run the first one with the default
    // criteria.
    testkit::clic(*l->tolParsel, QStringLiteral("Aggiorna"));
    ASSERT_EQ(numeriElencati(*l), (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
    // The column is found by its field name, so the test does not depend on where it stands in the
    // grid.
    int totale = -1;
    for (int i = 0; i < l->dbgRiga->ColumnsCount(); ++i)
        if (l->dbgRiga->Columns(i).DataField() == QLatin1String("TotaleDoc"))
            totale = i;
    ASSERT_GE(totale, 0);
    QStringList mostrati;
    for (int r = 0; r < 3; ++r) {
        // A column's Text() gives the value of the current row, so the recordset is moved to each
        // row before reading.
        l->Motore()->LeggiRecordset()->SetAbsolutePosition(r);
        mostrati << l->dbgRiga->Columns(totale).Text();
    }
    EXPECT_EQ(mostrati, (QStringList{QStringLiteral("463,60"), QStringLiteral("1.220,00"), QStringLiteral("107,97")}));
    // A refresh after a change reads the same selection again, on the row it was on.
    l->Motore()->LeggiRecordset()->SetAbsolutePosition(2);
    esegui(QStringLiteral("DELETE FROM FatXmlTest WHERE XmlNumRif = 1"));
    // Keeps the statement of the rows shown. The years typed next must not get into it through a
    // refresh, only through "Ricerca".
    const QString istruzione = l->osSql();
    l->txt(10).setText(QStringLiteral("2023"));
    l->txt(20).setText(QStringLiteral("2023"));
    testkit::clic(*l->tolParsel, QStringLiteral("Aggiorna"));
    EXPECT_EQ(numeriElencati(*l), (QStringList{QStringLiteral("3"), QStringLiteral("2")}));
    EXPECT_EQ(l->osSql(), istruzione);
    // Invoice 2 was the current one, in third place. With invoice 1 deleted it is second of two,
    // so the refresh has to find the record again rather than its old position.
    EXPECT_EQ(l->txtRiga->Text(), QStringLiteral("2 / 2"));
    testkit::clic(*l->tolParsel, QStringLiteral("Ricerca"));
    EXPECT_EQ(numeriElencati(*l), (QStringList{QStringLiteral("9")}));
}

// What the engines ask of a grid column's field; any error answers the attribute's default.
TEST_F(Lista, AttributiDelCampoDiUnaColonna)
{
    frmFEPassTestLis* l = listaCercata();
    ASSERT_TRUE(l);
    ASSERT_GE(l->dbgRiga->ColumnsCount(), 3);
    const db::Field anno = l->DatRiga->Recordset()->Fields(QStringLiteral("XmlAnno"));
    struct Caso {
        int colonna;
        const char* attributo;
        vb::Variant atteso;
    };
    // Attribute names are matched without regard to case, and an unknown one gives an empty
    // Variant. For a column out of range, above or below, each known attribute gives its own
    // default, of the same type as a real answer.
    const Caso casi[] = {
        {0, "type", vb::Variant(std::int16_t(anno.Type()))},
        {0, "TYPE", vb::Variant(std::int16_t(anno.Type()))},
        {2, "Type", vb::Variant(std::int16_t(db::dbDate))},
        {0, "Name", vb::Variant(QStringLiteral("XmlAnno"))},
        {2, "name", vb::Variant(QStringLiteral("DataRicez"))},
        {0, "size", vb::Variant(std::int32_t(anno.Size()))},
        {0, "colore", vb::Variant()},
        // a column the grid does not have: the defaults
        {99, "type", vb::Variant(std::int16_t(10))},
        {99, "name", vb::Variant(QString())},
        {99, "sourcefield", vb::Variant(QString())},
        {99, "sourcetable", vb::Variant(QString())},
        {99, "dataupdatable", vb::Variant(false)},
        {99, "size", vb::Variant(std::int32_t(0))},
        {99, "fieldsize", vb::Variant(std::int32_t(0))},
        {-1, "TYPE", vb::Variant(std::int16_t(10))},
        {99, "colore", vb::Variant()},
    };
    for (const Caso& c : casi) {
        const vb::Variant v = l->ovField(c.colonna, QString::fromLatin1(c.attributo));
        // The Variant's type is compared as well as its text, because a 16-bit and a 32-bit number
        // with the same value read the same.
        EXPECT_EQ(v.tipo(), c.atteso.tipo()) << c.colonna << " " << c.attributo;
        EXPECT_EQ(v.toString(), c.atteso.toString()) << c.colonna << " " << c.attributo;
    }
}

// A title that cannot sort says so and leaves the list as it was; one that can sorts it.
TEST_F(Lista, TitoloCheNonOrdina)
{
    frmFEPassTestLis* l = listaCercata();
    ASSERT_TRUE(l);
    const QStringList prima = numeriElencati(*l);
    const QString istruzione = l->osSql();
    {
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        // There is no column 99, so this takes the path of a title that cannot sort; rows and
        // statement are compared afterwards with the copies taken above.
        l->dbgRiga->HeadClick(99);
        EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Impossibile ordinare su questo campo")});
    }
    EXPECT_EQ(numeriElencati(*l), prima);
    EXPECT_EQ(l->osSql(), istruzione);
    {
        // No answer is registered here, since a title that sorts has nothing to ask or tell.
        testkit::RisposteModali nessuna;
        l->dbgRiga->HeadClick(1);
    }
    // Column 1 is the invoice number, so the order changes from 3, 1, 2 by reception to 1, 2, 3.
    EXPECT_EQ(numeriElencati(*l), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

// The two flag columns are headed, each wide enough for its heading as the header paints it.
TEST_F(Lista, TitoliDeiFlagLeggibili)
{
    frmFEPassTestLis* l = listaCercata();
    ASSERT_TRUE(l);
    auto* vista = qobject_cast<QTableView*>(l->dbgRiga->widget());
    ASSERT_TRUE(vista);
    QFont grassetto = vista->horizontalHeader()->font();
    // The text is measured in bold, the way the header paints it; the normal weight is narrower
    // and could let a clipped title pass.
    grassetto.setBold(true);
    for (const char* titolo : {"Stampato", "Contabilizzato"}) {
        int c = -1;
        for (int i = 0; i < l->dbgRiga->ColumnsCount(); ++i)
            if (l->dbgRiga->Columns(i).Caption() == QLatin1String(titolo))
                c = i;
        ASSERT_GE(c, 0) << titolo;
        const int testo = QFontMetrics(grassetto).horizontalAdvance(QString::fromLatin1(titolo));
        // The 12 pixels beyond the text leave room for the margins around the heading.
        EXPECT_GE(vista->columnWidth(c), testo + 12) << titolo;
    }
}
} // namespace
