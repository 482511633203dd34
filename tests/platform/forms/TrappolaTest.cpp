/*
 * Checks that an exception thrown in an event handler is reported once and leaves the form open
 * and still answering. A table pairs each event with a function that arms one handler and one that
 * makes the event happen. The parameterised test runs each pair with a numbered error, with a
 * standard exception and with a handler that succeeds. The fixture installs an error handler that
 * records what a box would show; the last test takes it away to see the runtime's own box.
 */
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/FlexGrid.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/ScrollBar.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace forms;

namespace {

// A form whose handlers all run `colpo`: the case under test arms one of them.
class Bersaglio : public Form {
public:
    Bersaglio() : Form(QStringLiteral("frmBersaglio"))
    {
        setCaption(QStringLiteral("Bersaglio"));
        Move(0, 0, 7000, 5000);
        txt.Crea(1, {.Left = 120, .Top = 120, .Width = 1500, .Height = 315, .TabIndex = 0});
        txt.Crea(2, {.Left = 120, .Top = 600, .Width = 1500, .Height = 315, .TabIndex = 1});
        cmd = Aggiungi<CommandButton>(QStringLiteral("cmd"), {.Left = 120, .Top = 1080, .Caption = QStringLiteral("Prova")});
        lbl = Aggiungi<Label>(QStringLiteral("lbl"), {.Left = 1800, .Top = 120, .Caption = QStringLiteral("Etichetta")});
        scr = Aggiungi<VScrollBar>(QStringLiteral("scr"), {.Left = 4000, .Top = 120, .Width = 255, .Height = 1500});
        gri = Aggiungi<FlexGrid>(QStringLiteral("gri"), {.Left = 120, .Top = 1800, .Width = 3000, .Height = 1200});
        scr->setMax(100);
        scr->setLargeChange(10);
        // Three rows give the RowColChange case two rows, 1 and 2, to go back and forth between.
        gri->setRows(3);
        gri->setCols(2);
        tim = Aggiungi<Timer>(QStringLiteral("tim"));
    }

    ControlArray<TextBox> txt{*this, QStringLiteral("txt")};
    CommandButton* cmd;
    Label* lbl;
    VScrollBar* scr;
    FlexGrid* gri;
    Timer* tim;

    std::function<void()> colpo;  // what every armed handler does
    // The form's events are overrides and cannot be assigned like those of the controls, so a flag
    // arms each one. While a flag is false its event does nothing, which keeps the resizes of the
    // first showing out of the count.
    bool formKeyDown = false, formResize = false, formQueryUnload = false;
    void colpisci()
    {
        // Calling an empty std::function would itself throw, and that would be taken for the error
        // under test.
        if (colpo)
            colpo();
    }

protected:
    void Form_KeyDown(int&, int) override
    {
        if (formKeyDown)
            colpisci();
    }
    void Form_Resize() override
    {
        if (formResize)
            colpisci();
    }
    void Form_QueryUnload(int& Cancel, int) override
    {
        if (formQueryUnload) {
            // Set before the call, because colpisci may throw and skip whatever follows it.
            Cancel = 1;  // when the handler succeeds the form stays as well, so the case can run twice
            colpisci();
        }
    }
};

struct Caso {
    const char* evento;
    std::function<void(Bersaglio&)> arma;     // sets the one handler under test
    std::function<void(Bersaglio&)> provoca;  // makes the event happen as a user would
};

void colpisci(Bersaglio& f) { f.colpisci(); }

// `provoca` runs three times on the same form, so it must cause a real change each time: GotFocus
// first goes back to box 1, and the grid goes to whichever of rows 1 and 2 is not current. The
// tests on the index keep the other box from counting as well.
const Caso casi[] = {
    {"Click", [](Bersaglio& f) { f.cmd->eventi().Click = [&f](int) { colpisci(f); }; },
     [](Bersaglio& f) { testkit::clic(*f.cmd); }},
    {"Change", [](Bersaglio& f) { f.txt.eventi().Change = [&f](int) { colpisci(f); }; },
     [](Bersaglio& f) { testkit::digita(f.txt(1), QStringLiteral("7")); }},
    {"GotFocus", [](Bersaglio& f) { f.txt.eventi().GotFocus = [&f](int i) { if (i == 2) colpisci(f); }; },
     [](Bersaglio& f) { testkit::fuoco(f.txt(1)); testkit::fuoco(f.txt(2)); }},
    {"LostFocus", [](Bersaglio& f) { f.txt.eventi().LostFocus = [&f](int i) { if (i == 1) colpisci(f); }; },
     [](Bersaglio& f) { testkit::fuoco(f.txt(1)); testkit::premi(f, vbKeyTab); }},
    {"Validate", [](Bersaglio& f) { f.txt.eventi().Validate = [&f](int i, bool&) { if (i == 1) colpisci(f); }; },
     [](Bersaglio& f) { testkit::fuoco(f.txt(1)); testkit::premi(f, vbKeyTab); }},
    {"KeyDown", [](Bersaglio& f) { f.txt.eventi().KeyDown = [&f](int, int&, int) { colpisci(f); }; },
     [](Bersaglio& f) { testkit::premi(f.txt(1), vbKeyF2); }},
    {"KeyPress", [](Bersaglio& f) { f.txt.eventi().KeyPress = [&f](int, int&) { colpisci(f); }; },
     [](Bersaglio& f) { testkit::digita(f.txt(1), QStringLiteral("a")); }},
    {"KeyUp", [](Bersaglio& f) { f.txt.eventi().KeyUp = [&f](int, int&, int) { colpisci(f); }; },
     [](Bersaglio& f) { testkit::premi(f.txt(1), vbKeyF2); }},
    {"MouseDown", [](Bersaglio& f) { f.lbl->eventi().MouseDown = [&f](int, int, int, double, double) { colpisci(f); }; },
     [](Bersaglio& f) { testkit::clic(*f.lbl); }},
    {"DblClick", [](Bersaglio& f) { f.lbl->eventi().DblClick = [&f](int) { colpisci(f); }; },
     [](Bersaglio& f) { testkit::doppioClic(*f.lbl); }},
    {"Scroll Change", [](Bersaglio& f) { f.scr->eventi().Change = [&f](int) { colpisci(f); }; },
     [](Bersaglio& f) { testkit::clic(*f.scr); }},
    {"Grid RowColChange", [](Bersaglio& f) { f.gri->RowColChange = [&f] { colpisci(f); }; },
     [](Bersaglio& f) { f.gri->setRow(f.gri->Row() == 1 ? 2 : 1); }},
    {"Timer", [](Bersaglio& f) { f.tim->eventi().Timer = [&f](int) { f.tim->setEnabled(false); colpisci(f); }; },
     [](Bersaglio& f) {
         // The handler turns the timer off before it throws, so each run turns it on again and
         // gets one tick.
         f.tim->setInterval(1);
         f.tim->setEnabled(true);
     }},
    {"Form_KeyDown", [](Bersaglio& f) { f.setKeyPreview(true); f.formKeyDown = true; },
     [](Bersaglio& f) { testkit::premi(f.txt(1), vbKeyF2); }},
    {"Form_Resize", [](Bersaglio& f) { f.formResize = true; }, [](Bersaglio& f) { f.finestra()->resize(f.finestra()->width() + 20, f.finestra()->height()); }},
    {"Unload", [](Bersaglio& f) { f.formQueryUnload = true; }, [](Bersaglio& f) { f.finestra()->close(); }},
};

// The error as the box would show it.
struct Mostrato {
    // -1 when the exception is not an ErroreVb and so has no number.
    long numero;
    QString testo;
};

class TrappolaTest : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override
    {
        // The handler that was there is kept and put back in TearDown, since this one refers to
        // the fixture and must not outlive it.
        precedente_ = ImpostaGestoreErrore([this](const std::exception& e) {
            const auto* v = dynamic_cast<const vb::ErroreVb*>(&e);
            mostrati.push_back({v ? v->numero() : -1, v ? v->descrizione() : QString::fromLocal8Bit(e.what())});
        });
    }
    void TearDown() override { ImpostaGestoreErrore(precedente_); }

    // Waits (generously) until the handler has run `volte` times in all.
    static bool aspetta(const int& eseguiti, int volte)
    {
        // The counter is taken by reference, so the wait sees it grow as the handlers run.
        return testkit::attendiFinche([&] { return eseguiti >= volte; });
    }

    std::vector<Mostrato> mostrati;

private:
    GestoreErrore precedente_;
};

TEST_P(TrappolaTest, AnErrorInTheHandlerShowsOneBoxAndTheFormGoesOn)
{
    const Caso& caso = GetParam();
    // Turns null if the error brings the form down, which the checks below look for.
    QPointer<Bersaglio> f(new Bersaglio);
    testkit::mostra(*f);
    caso.arma(*f);

    int eseguiti = 0;
    // Counted before throwing, so a run that fails is still known to have happened.
    const std::function<void()> guasti[] = {
        [&] { ++eseguiti; throw vb::ErroreVb(6, QStringLiteral("Overflow")); },
        [&] { ++eseguiti; throw std::runtime_error("disco pieno"); },
    };
    const Mostrato attesi[] = {{6, QStringLiteral("Overflow")}, {-1, QStringLiteral("disco pieno")}};
    for (int k = 0; k < 2; ++k) {
        mostrati.clear();
        f->colpo = guasti[k];
        // Handlers may have run before, so the wait is for one more than the count so far.
        const int prima = eseguiti;
        caso.provoca(*f);
        ASSERT_TRUE(aspetta(eseguiti, prima + 1)) << caso.evento << ": the handler never ran";
        // Lets the events still queued run before the boxes are counted, so that a second one
        // would show.
        testkit::eseguiEventi();
        ASSERT_TRUE(f) << caso.evento << ": the form is gone";
        EXPECT_TRUE(f->Caricata()) << caso.evento;
        ASSERT_EQ(mostrati.size(), 1u) << caso.evento << ": one box per error";
        EXPECT_EQ(mostrati[0].numero, attesi[k].numero) << caso.evento;
        EXPECT_EQ(mostrati[0].testo, attesi[k].testo) << caso.evento;
    }

    // The next event reaches its handler as before.
    mostrati.clear();
    f->colpo = [&] { ++eseguiti; };
    const int prima = eseguiti;
    caso.provoca(*f);
    EXPECT_TRUE(aspetta(eseguiti, prima + 1)) << caso.evento << ": the next event was not handled";
    EXPECT_TRUE(mostrati.empty()) << caso.evento;

    // Otherwise the Unload case would set Cancel once more and the form would stay open.
    f->formQueryUnload = false;
    f->Unload();
    testkit::eseguiEventi();
}

INSTANTIATE_TEST_SUITE_P(OgniEvento, TrappolaTest, ::testing::ValuesIn(casi),
                         [](const ::testing::TestParamInfo<Caso>& i) {
                             std::string n = i.param.evento;
                             // GoogleTest does not accept spaces in a test's name: "Scroll Change"
                             // becomes "ScrollChange".
                             std::erase(n, ' ');
                             return n;
                         });

TEST(TrappolaSenzaGestore, WithoutTheProgramsHandlerTheRuntimesBoxShowsNumberAndText)
{
    const GestoreErrore precedente = ImpostaGestoreErrore({});
    testkit::RisposteModali risposte;
    risposte.msgBox(vbOK);
    Intercetta([] { throw vb::ErroreVb(13, QStringLiteral("Type mismatch")); });
    // Put back before the checks, because a failed ASSERT leaves the test at once and would skip
    // it.
    ImpostaGestoreErrore(precedente);
    ASSERT_EQ(risposte.testi().size(), 1);
    EXPECT_EQ(risposte.testi().at(0), QStringLiteral("Errore(13): Type mismatch"));
}

} // namespace
