/*
 * Drives the FunVarie helpers on loaded forms and reads focus, colours and pointer back from the
 * forms runtime. A form test opens a FormServizi with apri(), puts the focus, texts or settings
 * where the case starts, calls the helper and checks both its answer and what it changed on the
 * controls. Answers to message boxes are queued before the call that shows them. Settings, loaded
 * forms and the mouse pointer are shared by the whole program, so a test can meet what an earlier
 * step left there. The value helpers at the end need no form and use plain tests.
 */
#include "FormServizi.h"

#include "common/FunVarie.h"
#include "platform/forms/controls/OptionButton.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/runtime/Colori.h"
#include "support/FormsKit.h"

#include <limits>

using namespace forms;

namespace {

class FunVarieTest : public ServiziFormTest {
protected:
    // Gives the answers to modal boxes in place of a user and keeps the texts shown, which testi()
    // returns in order.
    testkit::RisposteModali risposte;
};

// ---- focus

TEST_F(FunVarieTest, NextFieldWrapsAndPassesOverFieldsThatCannotTakeTheFocus)
{
    FormServizi& f = apri();
    testkit::fuoco(f.txt(1));
    EXPECT_TRUE(FunVarie::FuocoSuccessivo(1));
    EXPECT_EQ(testkit::controlloConFuoco(), &f.txt(2));

    // Three fields after txt(2) are ruled out for three different reasons: disabled, hidden, no
    // tab stop. One step forward therefore lands on txtRiga, and the same step with Shift comes
    // back to txt(2).
    f.txt(3).setEnabled(false);
    f.txt(4).setVisible(false);
    f.txtNote->setTabStop(false);
    EXPECT_TRUE(FunVarie::FuocoSuccessivo(1));
    EXPECT_EQ(testkit::controlloConFuoco(), f.txtRiga);
    EXPECT_TRUE(FunVarie::FuocoSuccessivo(1, vbShiftMask)) << "Shift goes back";
    EXPECT_EQ(testkit::controlloConFuoco(), &f.txt(2));

    testkit::fuoco(*f.cmdOk);
    EXPECT_TRUE(FunVarie::FuocoSuccessivo(1, 0));
    EXPECT_EQ(testkit::controlloConFuoco(), &f.txt(1)) << "past the last field, the first";
    // A step of -1 goes back without Shift, and from the first field it wraps round to the last,
    // cmdOk.
    EXPECT_TRUE(FunVarie::FuocoSuccessivo(-1));
    EXPECT_EQ(testkit::controlloConFuoco(), f.cmdOk);
}

TEST_F(FunVarieTest, NextFieldStopsAfterOneRound)
{
    FormServizi& f = apri();
    auto* figura = f.Aggiungi<PictureBox>(QStringLiteral("picLogo"), {.Left = 6000, .Top = 3000, .Width = 600, .Height = 600});
    (void)figura;
    // The field with the focus is no tab stop and comes after every other: no other field can
    // take the focus, and the search never meets the start again.
    testkit::fuoco(*f.cmdOk);
    // A control that raises an error on setEnabled is passed over, otherwise the first of them
    // would end the loop and leave later fields able to take the focus.
    for (Control* c : f.Controls())
        if (c != f.cmdOk)
            try {
                c->setEnabled(false);
            } catch (const vb::ErroreVb&) {
            }
    f.cmdOk->setTabStop(false);
    EXPECT_FALSE(FunVarie::FuocoSuccessivo(1));
    EXPECT_EQ(testkit::controlloConFuoco(), f.cmdOk);

    // No tab stop at all.
    for (Control* c : f.Controls())
        try {
            c->setTabStop(false);
        } catch (const vb::ErroreVb&) {
        }
    EXPECT_FALSE(FunVarie::FuocoSuccessivo(1));
}

TEST_F(FunVarieTest, SelectTextAndGoToFieldOpeningItsLookup)
{
    FormServizi& f = apri();
    f.txt(2).setText(QStringLiteral("ABC123"));
    testkit::fuoco(f.txt(2));
    FunVarie::SelezionaTesto();
    EXPECT_EQ(f.txt(2).SelLength(), 6);
    testkit::fuoco(*f.cmdOk);
    FunVarie::SelezionaTesto();  // a button has no selection: passed over

    // F2 is key code 113 and the form logs a released key as index:code:shift, hence 3:113:0. With
    // 1 as the last argument the call needs a txtAppo control, and its absence is raised as an
    // error.
    FunVarie::VaiACampo(f, 3, vbKeyF2, 0);
    EXPECT_EQ(testkit::controlloConFuoco(), &f.txt(3));
    EXPECT_EQ(f.tastiRilasciati, (QStringList{QStringLiteral("3:113:0")}));
    EXPECT_THROW(FunVarie::VaiACampo(f, 3, vbKeyF2, 1), vb::ErroreVb) << "no txtAppo on the form";
}

// ---- field checks

TEST_F(FunVarieTest, DateBeforeTheMinimumIsMarked)
{
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    FormServizi& f = apri();
    TextBox& data = f.txt(1);
    // Normalised first, so that the setting can be compared with what BackColor() returns.
    const long sfondo = NormalizzaColore(imp.ColoreSfondo);

    // The two dates stand on either side of the minimum in force: 31/12/1899 is refused with
    // -657434, 01/01/1900 is accepted. The field is the same, so the second call also shows that a
    // good date takes the mark away.
    data.setText(QStringLiteral("31/12/1899"));
    vb::Variant messaggio;
    EXPECT_EQ(FunVarie::ControllaData(data, -2, FunVarie::MARCA_COLORE, std::nullopt, &messaggio), -657434);
    EXPECT_EQ(messaggio.toString(), QStringLiteral("Data troppo piccola"));
    EXPECT_EQ(data.BackColor(), 255);

    data.setText(QStringLiteral("01/01/1900"));
    EXPECT_GT(FunVarie::ControllaData(data, -2, FunVarie::MARCA_COLORE), 0);
    EXPECT_EQ(data.BackColor(), sfondo);

    // No minimum: the check is off.
    imp.gsDataMinima.clear();
    data.setText(QStringLiteral("01/01/1800"));
    // The colour passed here is used for the accepted field in place of the background setting.
    EXPECT_NE(FunVarie::ControllaData(data, -4, FunVarie::MARCA_COLORE, 0xFFFFFF), -657434);
    EXPECT_EQ(data.BackColor(), 0xFFFFFF);

    // With the show flag the message is shown, and mode 3 also gives the field the focus.
    imp.gsDataMinima = QStringLiteral("01/01/2000");
    data.setText(QStringLiteral("15/06/1999"));
    testkit::fuoco(f.txt(2));
    // Queued before the check, because the box opens and must be answered inside that call.
    risposte.msgBox(vbOK);
    EXPECT_EQ(FunVarie::ControllaData(data, -2, FunVarie::MARCA_COLORE_FUOCO, std::nullopt, nullptr, true), -657434);
    EXPECT_EQ(risposte.testi(), (QStringList{QStringLiteral("Data troppo piccola")}));
    // Pending events are run first, so that a focus change still in the queue counts.
    testkit::eseguiEventi();
    EXPECT_EQ(testkit::controlloConFuoco(), &data);

    // Not a date: the utility's answer, the field marked.
    data.setBackColor(sfondo);
    data.setText(QStringLiteral("32/13/2001"));
    EXPECT_EQ(FunVarie::ControllaData(data, -2, FunVarie::MARCA_COLORE), -2);
    EXPECT_EQ(data.BackColor(), 255);
}

TEST_F(FunVarieTest, TimeCheckMarksByModeAndWritesTheTime)
{
    FormServizi& f = apri();
    TextBox& ora = f.txt(2);
    testkit::fuoco(f.txt(1));
    // The expected result is text because the check answers either a negative code or the
    // formatted time. testoDopo is what the field must hold afterwards.
    struct Caso {
        const char* testo;
        int modo;
        const char* risultato;
        const char* messaggio;
        long colore;
        const char* testoDopo;
    };
    const long sfondo = NormalizzaColore(ImpostazioniAvvio::Programma().ColoreSfondo);
    // The two 25:99 rows differ in the mode alone: mode 1 colours the field, mode 0 gives the same
    // code and message but no colour. In the last row 930 is read as hours and minutes and written
    // back as 09:30:00.
    const Caso casi[] = {
        {"", 1, "-3", "Ora Obbligatoria", 255, ""},
        {"25:99", 1, "-2", "Ora non valida", 255, "25:99"},
        {"25:99", 0, "-2", "Ora non valida", sfondo, "25:99"},
        {"930", 1, "09:30:00", "", sfondo, "09:30:00"},
    };
    for (const Caso& c : casi) {
        ora.setText(QString::fromLatin1(c.testo));
        // Reset for each row, or the colour of a refused row would carry over to the next.
        ora.setBackColor(sfondo);
        vb::Variant messaggio = QString();
        const vb::Variant r =
            FunVarie::ControllaOra(ora, QStringLiteral("hh:mm:ss"), 0, c.modo, 2, 0, std::nullopt, &messaggio, 0, 0);
        EXPECT_EQ(r.toString(), QString::fromLatin1(c.risultato)) << c.testo;
        EXPECT_EQ(messaggio.toString(), QString::fromLatin1(c.messaggio)) << c.testo;
        EXPECT_EQ(ora.BackColor(), c.colore) << c.testo;
        EXPECT_EQ(ora.Text(), QString::fromLatin1(c.testoDopo)) << c.testo;
    }
    EXPECT_EQ(testkit::controlloConFuoco(), &f.txt(1)) << "mode 1 leaves the focus where it is";
}

// ---- forms, pointer, options

TEST_F(FunVarieTest, LoadedFormsByNameAndCaption)
{
    FormServizi& uno = apri();
    auto* due = new FormServizi();
    due->setCaption(QStringLiteral("Stampa Fatture Passive"));
    due->Load();
    // Positions are taken from the list itself, so the test does not depend on how many forms were
    // loaded before.
    const int primo = int(forms::Forms().indexOf(&uno));
    const int secondo = int(forms::Forms().indexOf(due));

    EXPECT_TRUE(FunVarie::FormCaricata(QStringLiteral("FRMSERVIZI")));
    EXPECT_FALSE(FunVarie::FormCaricata(QStringLiteral("frmAltra")));
    // The name is compared ignoring case, and without a caption the first form of that name wins.
    // The caption argument may be just a part, in any case: "fatture" is found inside "Stampa
    // Fatture Passive", while "Contabil" is in neither caption and gives -1.
    EXPECT_EQ(FunVarie::IndiceForm(QStringLiteral("frmservizi")), primo);
    EXPECT_EQ(FunVarie::IndiceForm(QStringLiteral("frmServizi"), QStringLiteral("fatture")), secondo);
    EXPECT_EQ(FunVarie::IndiceForm(QStringLiteral("frmServizi"), QStringLiteral("Contabil")), -1);
    EXPECT_EQ(FunVarie::IndiceForm(QStringLiteral("frmAltra")), -1);
}

TEST_F(FunVarieTest, HourglassCallsDoNotNest)
{
    Screen::setMousePointer(vbArrow);
    FunVarie::Clessidra(true);
    EXPECT_EQ(Screen::MousePointer(), vbHourglass);
    // Two calls turn the hourglass on and one turns it off: no count is kept, so an inner routine
    // that ends its own wait ends the caller's too.
    FunVarie::Clessidra(true);
    FunVarie::Clessidra(false);
    EXPECT_EQ(Screen::MousePointer(), vbArrow);
    // The pointer belongs to the screen and outlives the test, so it is put back by hand.
    Screen::setMousePointer(vbDefault);
}

TEST_F(FunVarieTest, HelpHidesTheFormsThatAskForIt)
{
    FormServizi& resta = apri();
    FormServizi& nascosta = apri();
    nascosta.oiNoHelp = 1;
    FunVarie::NascondiFormAiuto();
    EXPECT_TRUE(resta.Visible());
    EXPECT_FALSE(nascosta.Visible());
    // The flag moves from 1 to 2, which tells a form already hidden for the help from one still
    // asking for it.
    EXPECT_EQ(nascosta.oiNoHelp, 2);
}

TEST_F(FunVarieTest, ClearOptionsOfAnArrayOrOneButton)
{
    FormServizi& f = apri();
    ControlArray<OptionButton> opt{f, QStringLiteral("Opt")};
    for (int i = 0; i < 3; ++i)
        opt.Crea(i, {.Left = 5000, .Top = 2200 + 300 * i, .Width = 1500, .Height = 255});
    opt(1).setValue(true);
    FunVarie::AzzeraOpzioni(opt);
    for (OptionButton* o : opt.Elementi())
        EXPECT_FALSE(o->Value());

    opt(2).setValue(true);
    // The button passed is not the one that is set: opt(0) stands for its whole array, and opt(2)
    // must be cleared through it.
    FunVarie::AzzeraOpzioni(opt(0));
    for (OptionButton* o : opt.Elementi())
        EXPECT_FALSE(o->Value());
}

// ---- values

TEST(ConfrontaValoriTest, ComparesAtTheGivenDecimals)
{
    const vb::Variant null = vb::Variant::Null();
    struct Caso {
        vb::Variant primo, secondo, esponente;
        std::int16_t atteso;
    };
    // The exponent gives the decimals that count, -8 for eight and -2 for two. Currency holds
    // ten-thousandths, so raw 100050 is 10.005, which equals 10.01 at two decimals, as -0.004
    // equals 0. A Null second value equals an empty string but is less than 5. A Null first value
    // gives 1 in both its rows, even against another Null.
    const Caso casi[] = {
        {1.000000001, 1.0, -8, 0},  // differs from the ninth decimal only
        {1.00000001, 1.0, -8, 1},
        {2, 1, -8, 1},
        {1, 2, -8, -1},
        {vb::Currency::fromRaw(100050), 10.01, -2, 0},
        {QString(), null, -8, 0},
        {5, null, -8, 1},
        {null, null, -8, 1},
        {null, 3, -8, 1},
        {-0.004, 0, -2, 0},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(FunVarie::ConfrontaValori(c.primo, c.secondo, c.esponente), c.atteso)
            << c.primo.toString().toStdString() << " vs " << (c.secondo.IsNull() ? "Null" : c.secondo.toString().toStdString());
}

TEST(VeroFalsoTest, OnlyMinusOneIsTrue)
{
    // True in Visual Basic is -1, so a plain 1 counts as false here.
    EXPECT_EQ(FunVarie::VeroFalso(-1), -1);
    EXPECT_EQ(FunVarie::VeroFalso(1), 0);
    EXPECT_EQ(FunVarie::VeroFalso(0), 0);
}

} // namespace
