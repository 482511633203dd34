/*
 * Drives a live form, its controls and the modal and screen state of the forms runtime, and
 * compares what happened with the VB rules. The fixture shows a fresh ModuloProva for each test.
 * That form writes its events into the list registro as text such as "GotFocus(2)", so a test
 * usually clears the list, acts through testkit, and compares names, arguments and order. Hooks on
 * the form, such as rifiutaValidate, annullaScarica and tastoPremuto, make its handlers refuse or
 * alter an event. Deletion of an unloaded form is deferred, so the lifetime tests watch forms
 * through QPointer and run the posted events before checking that they are gone.
 */
#include "ModuloProva.h"

#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace forms;

namespace {

// Tests act on the shared form f and may also create forms of their own, which they unload
// themselves. Forms() and Screen are global, so a form left loaded would show up in the tests that
// follow.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = new ModuloProva;
        testkit::mostra(*f);
        // Showing the form logs its load, activation and first focus. Dropping those entries lets
        // a test compare the whole list with just what it caused.
        f->registro.clear();
    }
    void TearDown() override
    {
        // A test may have unloaded and deleted the form already, in which case the pointer is
        // null.
        if (f) {
            // A test that stops early can leave the refusal on, and Unload would then keep the
            // form loaded into the next test.
            f->annullaScarica = 0;
            f->Unload();
        }
        // Unload only posts the deletion, so the events have to run here for the form to be really
        // gone.
        testkit::eseguiEventi();
    }

    // Becomes null by itself when the form is deleted, which lets tests check for deletion and
    // lets TearDown run after it.
    QPointer<ModuloProva> f;
};

TEST_F(FormTest, LoadRaisesLoadOnceAndShowActivatesAndFocusesTheFirstTabStop)
{
    auto* g = new ModuloProva;
    g->Load();
    // The second call must add nothing to the log: a form that is already loaded does not raise
    // Form_Load again.
    g->Load();
    EXPECT_EQ(g->registro, QStringList{QStringLiteral("Form_Load")});
    EXPECT_TRUE(Forms().contains(g));
    // f was loaded in SetUp, so the later g must have the higher position.
    EXPECT_GT(Forms().indexOf(g), Forms().indexOf(f.data())) << "forms are kept in load order";
    testkit::mostra(*g);
    // Only the first three entries are compared, because their order is the point: load, then
    // activation, then focus on the first tab stop.
    EXPECT_EQ(g->registro.mid(0, 3),
              (QStringList{QStringLiteral("Form_Load"), QStringLiteral("Form_Activate"), QStringLiteral("GotFocus(1)")}));
    EXPECT_EQ(Screen::ActiveForm(), g);
    EXPECT_EQ(Screen::ActiveControl(), &g->txt(1));
    g->Unload();
}

// Code that shows a form and sends the focus to a control at once keeps it there, however late
// the window manager activates the window.
TEST_F(FormTest, AFocusGivenBeforeTheActivationArrivesIsKept)
{
    auto* g = new ModuloProva;
    g->Show();
    // The focus is requested before the events that activate the window have been waited for. An
    // activation that then chose the first tab stop would move the focus to box 1 and log
    // GotFocus(1), which the checks below rule out.
    g->txt(2).SetFocus();
    testkit::mostra(*g);  // waits for the activation
    EXPECT_EQ(testkit::controlloConFuoco(), &g->txt(2));
    EXPECT_EQ(Screen::ActiveControl(), &g->txt(2));
    EXPECT_FALSE(g->registro.contains(QStringLiteral("GotFocus(1)"))) << g->registro.join(QLatin1Char(' ')).toStdString();
    g->Unload();
}

TEST_F(FormTest, TabFollowsTabIndexAndSkipsControlsThatCannotTakeTheFocus)
{
    // Order 3, 1, 2 with the buttons after them.
    f->txt(3).setTabIndex(0);
    // Moving box 3 from position 2 to 0 pushes box 1 from 0 to 1 and box 2 from 1 to 2. The label
    // stays at 3, since the gap box 3 left behind is closed before it.
    EXPECT_EQ(f->txt(3).TabIndex(), 0);
    EXPECT_EQ(f->txt(1).TabIndex(), 1) << "setting one tab index shifts the others";
    EXPECT_EQ(f->lblNota->TabIndex(), 3);

    testkit::fuoco(f->txt(3));
    testkit::premi(*f, vbKeyTab);
    EXPECT_EQ(testkit::controlloConFuoco(), &f->txt(1));

    // From box 1 the next positions are box 2, now disabled, and the label, so one Tab must land
    // on cmdOk.
    f->txt(2).setEnabled(false);
    testkit::premi(*f, vbKeyTab);
    EXPECT_EQ(testkit::controlloConFuoco(), f->cmdOk) << "disabled box and label passed over";

    // Box 2 is enabled again but hidden, so each way of being skipped is tested on its own. Tab
    // from cmdOk passes cmdAnnulla, which has no tab stop, and wraps to box 3 at position 0.
    f->txt(2).setEnabled(true);
    f->txt(2).setVisible(false);
    f->cmdAnnulla->setTabStop(false);
    testkit::premi(*f, vbKeyTab);
    EXPECT_EQ(testkit::controlloConFuoco(), &f->txt(3)) << "no tab stop, then round to the start";

    testkit::premi(*f, vbKeyTab, vbShiftMask);
    EXPECT_EQ(testkit::controlloConFuoco(), f->cmdOk) << "Shift+Tab goes back";
}

TEST_F(FormTest, FocusEventsComeInVbOrderAndValidateCanKeepTheFocus)
{
    testkit::fuoco(f->txt(1));
    f->registro.clear();
    testkit::fuoco(f->txt(2));
    // Validate comes before LostFocus, so a handler can still refuse while the old control has the
    // focus.
    EXPECT_EQ(f->registro, (QStringList{QStringLiteral("Validate(1)"), QStringLiteral("LostFocus(1)"),
                                        QStringLiteral("GotFocus(2)")}));

    f->registro.clear();
    // Box 2 now refuses to let go. The click on box 3 must log Validate(2) alone, with neither
    // LostFocus nor GotFocus, and leave the focus where it was.
    f->rifiutaValidate = 2;
    testkit::clic(f->txt(3));
    EXPECT_EQ(f->registro, QStringList{QStringLiteral("Validate(2)")});
    EXPECT_EQ(testkit::controlloConFuoco(), &f->txt(2));
    EXPECT_EQ(f->ActiveControl(), &f->txt(2));

    f->registro.clear();
    // No box has the index -100, so nothing is refused any more.
    f->rifiutaValidate = -100;
    // It is the property of the control receiving the focus that decides whether the one losing it
    // is validated.
    f->txt(3).setCausesValidation(false);
    testkit::fuoco(f->txt(3));
    EXPECT_EQ(f->registro, (QStringList{QStringLiteral("LostFocus(2)"), QStringLiteral("GotFocus(3)")}))
        << "no Validate when the new control does not cause validation";
}

TEST_F(FormTest, SetFocusOnAControlThatCannotTakeItRaisesFiveAndLabelsLackFocusMembers)
{
    f->txt(2).setVisible(false);
    try {
        f->txt(2).SetFocus();
        FAIL() << "no error";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 5);
    }
    // The unary plus turns each captureless lambda into a plain function pointer, giving the three
    // the common type that the braced list needs.
    for (auto membro : {+[](Control& c) { c.SetFocus(); }, +[](Control& c) { (void)c.TabStop(); },
                        +[](Control& c) { (void)c.Text(); }}) {
        try {
            membro(*f->lblNota);
            // ADD_FAILURE lets the loop go on to the remaining members, where FAIL would leave the
            // test at the first one.
            ADD_FAILURE() << "no error";
        } catch (const vb::ErroreVb& e) {
            // Error 438 says that the object lacks the member, unlike the 5 above, where the box
            // has SetFocus but cannot take the focus now.
            EXPECT_EQ(e.numero(), 438);
        }
    }
    EXPECT_NO_THROW((void)f->lblNota->TabIndex()) << "a label has a tab index";
}

TEST_F(FormTest, ControlArrayEventsCarryTheIndexAndRunTimeElementsShareThem)
{
    f->txt(2).setText(QStringLiteral("abc"));
    // Setting the text from code raises Change just as typing does.
    EXPECT_EQ(f->registro, QStringList{QStringLiteral("Change(2)")});

    // Text and colour are changed on box 1 at run time, so finding them on the new element shows
    // that Load copies the current values and not the design ones.
    f->txt(1).setText(QStringLiteral("modello"));
    f->txt(1).setBackColor(255);
    TextBox* nuovo = f->txt.Load(7);
    EXPECT_FALSE(nuovo->Visible()) << "a loaded element starts hidden";
    EXPECT_EQ(nuovo->Text(), QStringLiteral("modello"));
    EXPECT_EQ(nuovo->BackColor(), 255);
    EXPECT_EQ(nuovo->Index(), 7);
    // The six controls before it hold the tab indexes 0 to 5.
    EXPECT_EQ(nuovo->TabIndex(), 6) << "placed last in the tab order";
    EXPECT_EQ(f->txt.UBound(), 7);
    // The lookup by name ignores case: "TXT" finds the array named txt.
    EXPECT_EQ(f->Controllo(QStringLiteral("TXT"), 7), nuovo);

    f->registro.clear();
    // The element starts hidden and a hidden box cannot take the focus, so it must be shown before
    // typing into it.
    nuovo->setVisible(true);
    testkit::digita(*nuovo, QStringLiteral("x"));
    EXPECT_TRUE(f->registro.contains(QStringLiteral("GotFocus(7)")));
    EXPECT_TRUE(f->registro.contains(QStringLiteral("Change(7)")));

    // Returns the number of the VB error that the action raises, or 0 if it raises none. Both
    // return statements must have the same type for the return type to be deduced, hence 0L to
    // match numero().
    const auto numero = [](auto azione) {
        try {
            azione();
        } catch (const vb::ErroreVb& e) {
            return e.numero();
        }
        return 0L;
    };
    // 360 is raised for an index already loaded, 362 for unloading an element made at design time,
    // and 340 for an index that does not exist.
    EXPECT_EQ(numero([&] { f->txt.Load(7); }), 360);
    EXPECT_EQ(numero([&] { f->txt.Unload(1); }), 362) << "design elements stay";
    EXPECT_EQ(numero([&] { (void)f->txt(9); }), 340);
    f->txt.Unload(7);
    EXPECT_FALSE(f->txt.Esiste(7));
    EXPECT_EQ(f->Controllo(QStringLiteral("txt"), 7), nullptr);
}

TEST_F(FormTest, ATimerWithIntervalOneRunsOnceTheLoopRuns)
{
    f->timVarie->setInterval(1);
    f->timVarie->setEnabled(true);
    // The timer is already enabled here, but its event can only come from the event loop, which
    // has not run yet.
    EXPECT_TRUE(f->registro.isEmpty()) << "never inside the statement that starts it";
    ASSERT_TRUE(testkit::attendiFinche([&] { return !f->registro.isEmpty(); }));
    EXPECT_EQ(f->registro, QStringList{QStringLiteral("timVarie_Timer")});
}

TEST_F(FormTest, UnloadCancelledKeepsTheFormAndTheCloseBoxRunsTheSamePath)
{
    f->annullaScarica = 1;
    // A refused Unload returns false and must leave the form loaded and visible. modoScarica holds
    // the reason passed to the handler, here code and below the close box.
    EXPECT_FALSE(f->Unload());
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Caricata());
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->modoScarica, vbFormCode);

    f->finestra()->close();
    // Runs whatever the close may have posted, so a deletion wrongly queued despite the refusal
    // would show in the next check.
    testkit::eseguiEventi();
    ASSERT_TRUE(f) << "the close box asked and was refused";
    EXPECT_EQ(f->modoScarica, vbFormControlMenu);

    f->annullaScarica = 0;
    f->finestra()->close();
    // The form leaves Forms() during the close itself, while the object lives on until the events
    // run.
    EXPECT_FALSE(Forms().contains(f.data()));
    testkit::eseguiEventi();
    EXPECT_FALSE(f) << "an unloaded form is deleted";
}

// A handler that waits in a nested loop (a Hub call, a lock wait, DoEvents) while the form is
// unloaded by the close box, by code, or by another form's handler (the menu's close command).
// Work the form posted for later (Posticipa) waits under the same rule.
TEST_F(FormTest, AFormUnloadedWhileItsHandlerWaitsIsDeletedOnlyOnceTheHandlerReturns)
{
    enum class Modo { BoxDiChiusura, Codice, AltroGestore };
    struct Caso {
        const char* nome;
        Modo modo;
        bool doEvents;
        bool posticipata = false;  // the wait is in work the click posted, not in the click
    };
    const Caso casi[] = {
        {"close box, nested loop", Modo::BoxDiChiusura, false},
        {"close box, DoEvents", Modo::BoxDiChiusura, true},
        {"Unload from code, nested loop", Modo::Codice, false},
        {"another form's handler, nested loop", Modo::AltroGestore, false},
        {"another form's handler, DoEvents", Modo::AltroGestore, true},
        {"posted work, another form's handler, nested loop", Modo::AltroGestore, false, true},
        {"posted work, another form's handler, DoEvents", Modo::AltroGestore, true, true},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        auto* g = new ModuloProva;
        testkit::mostra(*g);
        // g is a raw pointer and would dangle after a deletion, so pg is what tells whether the
        // form still exists.
        QPointer<ModuloProva> pg(g);
        auto* altro = new ModuloProva;
        altro->cmdOk->eventi().Click = [&](int) { g->Unload(); };
        testkit::mostra(*altro);

        // Both flags start at the failing value, so a wait that never reaches its checks cannot
        // pass.
        bool vivaDopoLAttesa = false;
        bool caricataDopoLAttesa = true;
        bool scaricata = false;
        bool finita = false;
        qsizetype tickAlloScarico = 0;
        g->timVarie->eventi().Timer = [&](int) { g->registra(QStringLiteral("tick")); };
        const auto attendi = [&, g] {
            // Runs inside the wait begun below, so the unload happens while the handler of g is
            // still on the stack.
            QTimer::singleShot(0, g, [&, g] {
                switch (caso.modo) {
                case Modo::BoxDiChiusura: g->finestra()->close(); break;
                case Modo::Codice: g->Unload(); break;
                case Modo::AltroGestore: testkit::clic(*altro->cmdOk); break;
                }
                // Counted right after the unload. Any tick that arrives during the rest of the
                // wait would make the later count larger.
                tickAlloScarico = g->registro.count(QStringLiteral("tick"));
                scaricata = true;
            });
            if (caso.doEvents) {
                ASSERT_TRUE(testkit::attendiFinche([&] {
                    DoEvents();
                    return scaricata;
                }));
                // More rounds after the unload give a deletion posted by it the chance to run too
                // early, while the handler still waits.
                for (int i = 0; i < 20; ++i)
                    DoEvents();
            } else {
                QEventLoop attesa;
                QTimer::singleShot(50, &attesa, &QEventLoop::quit);
                attesa.exec();
            }
            // The wait is over: the form is gone for the user but still here for its handler.
            vivaDopoLAttesa = pg != nullptr;
            // Set before the early return, so the outer wait ends even if the form was deleted,
            // and the failure is reported through vivaDopoLAttesa.
            finita = true;
            // Everything below reads g, which must not be touched once the form is deleted.
            if (!pg)
                return;
            caricataDopoLAttesa = g->Caricata();
            EXPECT_EQ(g->registro.count(QStringLiteral("tick")), tickAlloScarico) << "an unloaded form's timer ticks no more";
            EXPECT_FALSE(Forms().contains(g));
            EXPECT_TRUE(g->registro.contains(QStringLiteral("Form_Unload")));
            EXPECT_FALSE(g->finestra()->isVisible()) << "hidden at once";
        };
        g->cmdOk->eventi().Click = [&, g](int) {
            if (caso.posticipata)
                Posticipa(*g, attendi);
            else
                attendi();
        };
        g->timVarie->setInterval(1);
        g->timVarie->setEnabled(true);
        // The timer must be seen ticking first. Without this the counts could both be 0 and the
        // check on the stopped timer would prove nothing.
        ASSERT_TRUE(testkit::attendiFinche([&] { return g->registro.contains(QStringLiteral("tick")); }));
        testkit::clic(*g->cmdOk);
        // Posted work may start only after the click has returned, so the end of the wait is
        // awaited and not assumed.
        ASSERT_TRUE(testkit::attendiFinche([&] { return finita; }));

        EXPECT_TRUE(vivaDopoLAttesa) << "deleted under its own handler";
        EXPECT_FALSE(caricataDopoLAttesa);
        // Back in the event loop (the kit's clicks post from outside any loop).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(pg) << "released once its handler returned";
        altro->Unload();
        testkit::eseguiEventi();
    }
}

// Work posted with a raw timer runs outside the trap: a form unloaded by another form's handler
// while that work waits is released inside the wait, where the work may resume in it. The
// runtime says so in the log (the kit's main fails the running test on it; here the warning is
// caught to be looked at). The same release with nothing waiting says nothing.
TEST_F(FormTest, AReleaseInsideAWaitOutsideTheTrapIsLogged)
{
    // A Qt message handler is a plain function pointer, so its lambda cannot capture anything and
    // the list has to be static. Being static it outlives a run of the test, hence the clear.
    static QStringList avvisi;
    avvisi.clear();
    // Restores the previous handler in its destructor, so it is put back even when an ASSERT
    // leaves the test early.
    struct Cattura {
        QtMessageHandler prima = qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& testo) {
            if (tipo == QtWarningMsg)
                avvisi << testo;
        });
        ~Cattura() { qInstallMessageHandler(prima); }
    } cattura;
    enum class Attesa { Nessuna, CicloAnnidato, DoEvents };
    // The expected line is the runtime's own constant followed by the form's name, and it must
    // appear exactly once.
    const QStringList avviso{QString::fromLatin1(AvvisoRilascioFuoriDaiGestori) + QStringLiteral(": frmProva")};
    const struct {
        const char* nome;
        Attesa attesa;
        QStringList attesi;
    } casi[] = {
        {"nothing waits", Attesa::Nessuna, {}},
        {"nested loop", Attesa::CicloAnnidato, avviso},
        {"DoEvents", Attesa::DoEvents, avviso},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QPointer<ModuloProva> g(new ModuloProva);
        testkit::mostra(*g);
        auto* altro = new ModuloProva;
        altro->cmdOk->eventi().Click = [&](int) { g->Unload(); };
        testkit::mostra(*altro);
        bool finita = false;
        // A raw timer is used on purpose, where Posticipa would bring the work under the trap that
        // protects a waiting form.
        QTimer::singleShot(0, [&] {
            if (caso.attesa == Attesa::Nessuna) {
                testkit::clic(*altro->cmdOk);
            } else {
                // Queued before the wait starts, so the click that unloads g is handled inside it.
                QTimer::singleShot(0, [&] { testkit::clic(*altro->cmdOk); });
                if (caso.attesa == Attesa::CicloAnnidato) {
                    QEventLoop attesa;
                    QTimer::singleShot(50, &attesa, &QEventLoop::quit);
                    attesa.exec();
                } else {
                    QDeadlineTimer scadenza(30000);
                    // g is tested first because the form may be deleted during DoEvents. The
                    // deadline of 30 seconds keeps a failed unload from looping for ever.
                    while (g && g->Caricata() && !scadenza.hasExpired())
                        DoEvents();
                }
            }
            finita = true;
        });
        ASSERT_TRUE(testkit::attendiFinche([&] { return finita; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(g);
        EXPECT_EQ(avvisi, caso.attesi);
        avvisi.clear();
        altro->Unload();
        testkit::eseguiEventi();
    }
}

// Covers both moments at which a form can be loaded again after Unload: before its handler
// returns, and after, when the release is already waiting in the queue. Either way the old release
// must not delete it.
TEST_F(FormTest, AFormShownAgainAfterItsUnloadIsKept)
{
    struct Caso {
        const char* nome;
        bool nelGestore;
    };
    for (const Caso caso : {Caso{"in the handler that unloaded it", true}, Caso{"after a release posted", false}}) {
        SCOPED_TRACE(caso.nome);
        QPointer<ModuloProva> g(new ModuloProva);
        testkit::mostra(*g);
        g->cmdOk->eventi().Click = [&](int) {
            g->Unload();
            if (caso.nelGestore)
                g->Show();
        };
        testkit::clic(*g->cmdOk);
        if (!caso.nelGestore) {
            // The handler has returned, but the posted deletion has not run, so the object is
            // still there to be shown.
            ASSERT_TRUE(g);
            EXPECT_FALSE(g->Caricata());
            g->Show();  // the release is already posted
        }
        // Delivers the deferred deletions explicitly. If the release from the first Unload still
        // stood, the form would go here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(g) << "deleted while loaded again";
        EXPECT_TRUE(g->Caricata());
        EXPECT_TRUE(g->finestra()->isVisible());
        EXPECT_TRUE(Forms().contains(g.data()));
        g->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(g);
    }
}

TEST_F(FormTest, AModalShowRunsANestedLoopThatTheKitAnswers)
{
    auto* dialogo = new ModuloProva;
    // Hide ends the modal loop without unloading the form, which is why it can be examined and
    // shown again afterwards.
    dialogo->cmdOk->eventi().Click = [dialogo](int) { dialogo->Hide(); };
    QPointer<ModuloProva> d(dialogo);
    {
        testkit::RisposteModali risposte;
        // The answer has to be registered before the modal Show, since that call does not return
        // until the form is hidden or unloaded.
        risposte.form([&](Form& m) {
            EXPECT_EQ(&m, dialogo);
            EXPECT_TRUE(Modali::istanza().formModaleAperta());
            EXPECT_TRUE(dialogo->InMostraModale());
            // A modeless show while a modal form is open raises 401.
            auto* altro = new ModuloProva;
            try {
                altro->Show();
                ADD_FAILURE() << "no error";
            } catch (const vb::ErroreVb& e) {
                EXPECT_EQ(e.numero(), 401);
            }
            altro->Unload();
            testkit::clic(*dialogo->cmdOk);
        });
        dialogo->Show(vbModal);
    }
    ASSERT_TRUE(d);
    EXPECT_FALSE(dialogo->Visible());
    EXPECT_FALSE(Modali::istanza().formModaleAperta());
    EXPECT_TRUE(dialogo->registro.contains(QStringLiteral("Form_Activate")));

    // The form is now visible and modeless, and asking for it as modal in that state raises 400.
    dialogo->Show();
    try {
        dialogo->Show(vbModal);
        ADD_FAILURE() << "no error";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 400);
    }
    dialogo->Unload();
}

TEST_F(FormTest, WhenAModalFormClosesItsCallerIsActiveAgainWithItsFocus)
{
    testkit::fuoco(f->txt(2));
    // The log is cleared before the dialog opens, so the comparison at the end covers the whole
    // trip: box 2 gets neither LostFocus on the way out nor GotFocus on the way back.
    f->registro.clear();
    auto* dialogo = new ModuloProva;
    dialogo->cmdOk->eventi().Click = [dialogo](int) { dialogo->Unload(); };
    {
        testkit::RisposteModali risposte;
        risposte.form([&](Form&) {
            EXPECT_EQ(Screen::ActiveForm(), dialogo);
            testkit::clic(*dialogo->cmdOk);
        });
        dialogo->Show(vbModal);
    }
    EXPECT_EQ(Screen::ActiveForm(), f.data()) << "at once, before any event runs";
    // On a real display the window system gives the activation back when it gets to it.
    EXPECT_TRUE(testkit::attendiFinche([&] { return testkit::controlloConFuoco() == &f->txt(2); }));
    EXPECT_EQ(f->registro, QStringList{QStringLiteral("Form_Activate")}) << "no focus events on the way back";
}

TEST_F(FormTest, KeyPreviewSeesKeysFirstAndCanDropOrChangeThem)
{
    f->setKeyPreview(true);
    testkit::fuoco(f->txt(1));
    f->registro.clear();
    testkit::premi(*f, vbKeyF2, vbShiftMask);
    // The Shift key itself comes first, as a key of its own.
    EXPECT_EQ(f->registro, (QStringList{QStringLiteral("Form_KeyDown(16,1)"), QStringLiteral("KeyDown(1,16,1)"),
                                        QStringLiteral("Form_KeyDown(113,1)"), QStringLiteral("KeyDown(1,113,1)"),
                                        QStringLiteral("KeyUp(1,113,1)"), QStringLiteral("KeyUp(1,16,0)")}));

    // The keypad's decimal key turned into a comma by the form.
    f->tastoPremuto = [](int& a) {
        if (a == '.')
            a = ',';
    };
    f->registro.clear();
    testkit::premi(*f, vbKeyDecimal);
    EXPECT_EQ(f->txt(1).Text(), QStringLiteral(","));
    EXPECT_EQ(f->registro.first(), QStringLiteral("Form_KeyDown(110,0)"));
    EXPECT_TRUE(f->registro.contains(QStringLiteral("KeyPress(1,44)")));

    // A zeroed KeyAscii types nothing; a zeroed KeyCode keeps Delete from the box.
    f->tastoPremuto = [](int& a) { a = 0; };
    testkit::premi(*f, vbKeyA);
    EXPECT_EQ(f->txt(1).Text(), QStringLiteral(","));
    // The caret goes before the comma, where Delete would remove it. The same key pressed again
    // without the hook does remove it, which shows that the zeroed code was what stopped it.
    f->txt(1).setSelStart(0);
    f->tastoGiu = [](int& k, int) { k = 0; };
    testkit::premi(*f, vbKeyDelete);
    EXPECT_EQ(f->txt(1).Text(), QStringLiteral(","));
    f->tastoGiu = nullptr;
    testkit::premi(*f, vbKeyDelete);
    EXPECT_EQ(f->txt(1).Text(), QString());

    // Alt with a letter reaches KeyDown but is never typed, though X11 gives the event its text.
    f->tastoPremuto = nullptr;
    f->registro.clear();
    // Sent straight to the focus widget because the event must carry the text "z" together with
    // Alt. The log then shows 90 for the Z key and 4 for Alt.
    QTest::sendKeyEvent(QTest::Press, f->txt(1).widgetFuoco(), Qt::Key_Z, QStringLiteral("z"), Qt::AltModifier);
    EXPECT_EQ(f->txt(1).Text(), QString());
    EXPECT_TRUE(f->registro.contains(QStringLiteral("Form_KeyDown(90,4)"))) << f->registro.join(QLatin1Char(' ')).toStdString();
}

TEST_F(FormTest, EnterPressesTheDefaultButtonAndEscTheCancelButton)
{
    f->cmdOk->setDefault(true);
    f->cmdAnnulla->setCancel(true);
    testkit::fuoco(f->txt(1));
    f->registro.clear();
    testkit::premi(*f, vbKeyReturn);
    testkit::premi(*f, vbKeyEscape);
    // The click replaces the KeyDown and KeyPress of the box, but the focus never moves to the
    // button, so box 1 still gets the KeyUp.
    EXPECT_EQ(f->registro, (QStringList{QStringLiteral("cmdOk_Click"), QStringLiteral("KeyUp(1,13,0)"),
                                        QStringLiteral("cmdAnnulla_Click"), QStringLiteral("KeyUp(1,27,0)")}));

    // A focused button takes Enter itself.
    testkit::fuoco(*f->cmdAnnulla);
    f->registro.clear();
    testkit::premi(*f, vbKeyReturn);
    // cmdOk is still the default button here, so a click on cmdAnnulla shows that the focused
    // button comes first.
    EXPECT_EQ(f->registro.first(), QStringLiteral("cmdAnnulla_Click"));

    f->cmdAnnulla->setDefault(true);
    EXPECT_FALSE(f->cmdOk->Default()) << "one default button per form";
}

TEST_F(FormTest, GeometryIsKeptInTwipsAndTheInnerAreaExcludesTheBorders)
{
    f->Move(300, 450, 7500, 5010);
    EXPECT_EQ(f->Left(), 300);
    EXPECT_EQ(f->Width(), 7500);
    EXPECT_EQ(f->Height(), 5010);
    EXPECT_LT(f->ScaleWidth(), f->Width());
    EXPECT_LT(f->ScaleHeight(), f->Height());
    // The client width in pixels times the twips per pixel must give ScaleWidth exactly.
    EXPECT_EQ(f->finestra()->width() * Screen::TwipsPerPixelX(), f->ScaleWidth());
    f->setHeight(Screen::Height() * 3);
    EXPECT_EQ(f->Height(), Screen::Height()) << "no taller than the screen";

    f->txt(1).Move(150, 300, 1515, 315);
    EXPECT_EQ(f->txt(1).Left(), 150);
    // At 15 twips per pixel, 150 and 300 become 10 and 20, and the size of 1515 by 315 becomes 101
    // by 21.
    EXPECT_EQ(f->txt(1).widget()->geometry(), QRect(10, 20, 101, 21));
    f->lblNota->setAutoSize(true);
    EXPECT_EQ(f->lblNota->Width(), f->TextWidth(QStringLiteral("Nota"))) << "auto-size fits the caption";
}

TEST_F(FormTest, TheHourglassPointerIsKeptAsANumber)
{
    Screen::setMousePointer(vbHourglass);
    EXPECT_EQ(Screen::MousePointer(), vbHourglass);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen::setMousePointer(vbDefault);
    // The default pointer removes the override altogether, leaving each widget its own cursor, and
    // does not just set an arrow over it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

TEST_F(FormTest, AKeyABoxInAPictureBoxLeavesReachesTheFormOnce)
{
    f->setKeyPreview(true);
    auto* pic = f->Aggiungi<forms::PictureBox>(QStringLiteral("picDati"), {.Left = 2000, .Top = 120, .Width = 3000, .Height = 1200});
    // The box now has the picture box between it and the form. A key it does not use passes up
    // through that parent, and the form must not see it both by preview and again on the way up.
    f->txt(3).setContainer(pic);
    testkit::fuoco(f->txt(3));
    f->registro.clear();
    testkit::premi(*f, vbKeyPageDown, vbAltMask);
    // 34 is Page Down and 4 is Alt. The Alt key itself logs a different entry, so it does not
    // disturb the count.
    EXPECT_EQ(f->registro.count(QStringLiteral("Form_KeyDown(34,4)")), 1) << f->registro.join(' ').toStdString();
}
