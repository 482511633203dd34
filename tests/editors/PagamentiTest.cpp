/*
 * Drives the payments form, frmFEPassPagam, as a user would and checks what its controls show. The
 * fixture opens the form through the editor base class, and the tests then move between rows,
 * click options, press keys and change focus. Events are run after such steps, before the
 * resulting state is read. Settings the form depends on, such as the starting position or the
 * minimum date, are set before it is opened.
 */
#include "ProvaEditori.h"

#include "platform/forms/runtime/Costanti.h"

using namespace provaeditori;

namespace {

class Pagamenti : public ProvaEditori {
protected:
    frmFEPassPagam* apriPagamenti() { return apri<frmFEPassPagam>(TipoEditore::Pagamenti); }
    void successiva(frmFEPassPagam& e)
    {
        // Focus goes to txt(30) before the command, and the events run afterwards, so the caller
        // reads the controls of the next row.
        testkit::fuoco(e.txt(30));
        e.ButtonComando(QStringLiteral("Successiva"));
        testkit::eseguiEventi();
    }
};

TEST_F(Pagamenti, RateInOrdineECondizioniNeiDueSensi)
{
    frmFEPassPagam* e = apriPagamenti();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->DatRiga->Recordset()->RecordCount(), 3);
    for (const char* k : {"Nuovo", "Cancella", "Duplica"})
        EXPECT_FALSE(e->tolVorten->Buttons(QString::fromLatin1(k)).Visible()) << k;
    EXPECT_EQ(e->dbgRiga->Columns(QStringLiteral("AFETipPag")).Caption(), QStringLiteral("Cod.AssoSoftware"));
    // Rows by XmlRigDet, NumCond: "tp02" (any case) selects "Completo"; "TP01"; "XX" clears the group.
    const struct {
        const char* cond;
        int opzione;
    } righe[] = {{"1", 1}, {"2", 0}, {"1", -1}};
    // The number restarts at 1 on the third row because XmlRigDet sorts before NumCond. An opzione
    // of -1 matches no index, so all three buttons must be off.
    for (const auto& r : righe) {
        EXPECT_EQ(e->txt(7).Text(), QString::fromLatin1(r.cond));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(e->OptCondizioniPagamento(i).Value(), i == r.opzione) << r.cond << " " << i;
        // The row with -1 is also the last, so the form advances just twice and stays on the
        // third.
        if (r.opzione != -1)
            successiva(*e);
    }
    // Screen to code.
    for (int i : {2, 0, 1}) {
        // The third row starts with no option chosen, so each click is a real change. Index 2
        // gives TP03, 0 gives TP01 and 1 gives TP02.
        testkit::clic(e->OptCondizioniPagamento(i));
        EXPECT_EQ(e->txt(10).Text(), QStringLiteral("TP0%1").arg(i + 1));
    }
    testkit::fotografa(*e, QStringLiteral("frmFEPassPagam.png"));
}

TEST_F(Pagamenti, SchedeEPosizione)
{
    // Position 9 is beyond the three rows, and the form must settle on the last one.
    chiamante->posPag = 9;
    frmFEPassPagam* e = apriPagamenti();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->txtRiga->Text(), QStringLiteral("3 / 3"));
    testkit::premi(*e, '3', forms::vbAltMask);
    testkit::eseguiEventi();
    EXPECT_EQ(e->TasPagine->SelectedItem()->Index(), 3);
    EXPECT_EQ(testkit::controlloConFuoco(), &e->txt(210));
    testkit::premi(*e, '4', forms::vbAltMask);
    testkit::eseguiEventi();
    // Alt+4 leaves the selection on the third tab.
    EXPECT_EQ(e->TasPagine->SelectedItem()->Index(), 3);
}

TEST_F(Pagamenti, DataTroppoPiccolaNelPannello)
{
    ImpostazioniAvvio::Programma().gsDataMinima = QStringLiteral("01/01/2000");
    frmFEPassPagam* e = apriPagamenti();
    ASSERT_NE(e, nullptr);
    {
        testkit::RisposteModali nessuna;
        testkit::fuoco(e->txt(50));
        testkit::digita(e->txt(50), QStringLiteral("01/01/1990"));
        // Leaving the field is what triggers the date check; 1990 lies before the minimum of 2000.
        testkit::fuoco(e->txt(30));
    }
    EXPECT_EQ(e->Messaggio(), QStringLiteral("Data troppo piccola"));
    EXPECT_EQ(e->txt(50).BackColor(), 255);
    // The setting is shared by the whole program, so it is emptied for the tests that follow.
    ImpostazioniAvvio::Programma().gsDataMinima.clear();
}

// campo is an index into the txt controls, shift the modifier mask passed with F2, and apre
// whether a search form must open.
struct CasoRicerca {
    int campo;
    int shift;
    bool apre;
};

class RicerchePagamenti : public Pagamenti, public ::testing::WithParamInterface<CasoRicerca> {};

TEST_P(RicerchePagamenti, SoloNeiCampiDeiCodici)
{
    const CasoRicerca& c = GetParam();
    frmFEPassPagam* e = apriPagamenti();
    ASSERT_NE(e, nullptr);
    testkit::RisposteModali risposte;
    int aperte = 0;
    if (c.apre)
        risposte.form([&aperte](forms::Form& f) {
            ++aperte;
            // Closes the search form at once, so that the call that opened it can return.
            f.Unload();
        });
    int tasto = forms::vbKeyF2;
    e->txt_KeyUp(c.campo, tasto, c.shift);
    testkit::eseguiEventi();
    EXPECT_EQ(aperte, c.apre ? 1 : 0);
}

// Field 40 appears with and without Shift, so the modifier alone decides the difference; 30 and 80
// must ignore a plain F2.
INSTANTIATE_TEST_SUITE_P(Pagamenti, RicerchePagamenti,
                         ::testing::Values(CasoRicerca{20, 0, true}, CasoRicerca{40, 0, true}, CasoRicerca{100, 0, true},
                                           CasoRicerca{40, forms::vbShiftMask, false}, CasoRicerca{30, 0, false},
                                           CasoRicerca{80, 0, false}));

} // namespace
