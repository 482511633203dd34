/*
 * Exercises the form controls through both of their users: code that sets properties, and a person
 * who clicks, types and pastes through the test kit. Most tests add controls to the fixture's
 * form, attach handlers that write to a shared log, act, and compare the log and the properties
 * with what VB would give. Input from the user needs the form shown first, while many property
 * checks run before that. Errors are checked by VB number, and tables of cases cover text editing,
 * tab changes and pasting. Key codes and colours are tested without a form.
 */
#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/ComboBox.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/ListBox.h"
#include "platform/forms/controls/OptionButton.h"
#include "platform/forms/controls/ScrollBar.h"
#include "platform/forms/controls/StatusBar.h"
#include "platform/forms/controls/TabStrip.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/CodiciTasto.h"
#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace forms;

namespace {

using testkit::numeroErrore;

// Gives each test a fresh, hidden form and an empty log. The form is held by a QPointer because it
// can be destroyed before the fixture is; the pointer then reads null and TearDown leaves it
// alone.
class ControlliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = new Form(QStringLiteral("frmControlli"));
        f->setWidth(9000);
        f->setHeight(6000);
    }
    void TearDown() override
    {
        if (f)
            f->Unload();
        // Run even when the form is already gone, so that work the test left posted does not spill
        // into the next test.
        testkit::eseguiEventi();
    }

    QPointer<Form> f;
    // Handlers append here in the order they are raised, so one comparison checks which events
    // came, how many and in what order.
    QStringList registro;
};

// Translates Qt keys to virtual key codes and back, then key events to character codes. The keypad
// flag matters: a full stop is 190 on the main keys and 110 on the keypad.
TEST(CodiciTastoTest, QtKeysBecomeWindowsVirtualKeyCodes)
{
    struct Caso {
        int tasto;
        bool tastierino;
        int codice;
    };
    const Caso casi[] = {
        {Qt::Key_F1, false, 112},     {Qt::Key_F10, false, 121},    {Qt::Key_F12, false, 123},
        {Qt::Key_Delete, false, 46},  {Qt::Key_Escape, false, 27},  {Qt::Key_Return, false, 13},
        {Qt::Key_Enter, true, 13},    {Qt::Key_Period, true, 110},  {Qt::Key_Comma, true, 110},
        {Qt::Key_Period, false, 190}, {Qt::Key_1, false, 49},       {Qt::Key_6, false, 54},
        {Qt::Key_5, true, 101},       {Qt::Key_A, false, 65},       {Qt::Key_PageDown, false, 34},
        {Qt::Key_Control, false, 17}, {Qt::Key_Backslash, false, 220},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(CodiceTasto(c.tasto, c.tastierino), c.codice) << c.tasto;
        bool tastierino = false;
        const int indietro = TastoQtDaCodice(c.codice, &tastierino);
        // Compares codes and not Qt keys, because the way back is ambiguous: keypad full stop and
        // keypad comma both give 110, so either one is a right answer.
        EXPECT_EQ(CodiceTasto(indietro, tastierino), c.codice) << "round trip of " << c.codice;
    }
    // The three modifiers are separate bits, Shift 1, Ctrl 2 and Alt 4, which add up to 7.
    EXPECT_EQ(StatoShift(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);

    // KeyAscii: Windows-1252 characters, Ctrl+letters, Enter and Esc.
    EXPECT_EQ(CodiceCarattere(QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("€"))), 0x80);
    EXPECT_EQ(CodiceCarattere(QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("è"))), 0xE8);
    // Ctrl with a letter gives the letter's place in the alphabet, so C is 3 whatever text the
    // event carries.
    EXPECT_EQ(CodiceCarattere(QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"))), 3);
    EXPECT_EQ(CodiceCarattere(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"))), 13);
    // A key that produces no text has no character code and answers 0.
    EXPECT_EQ(CodiceCarattere(QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier)), 0);
    // The way back needs the Windows-1252 table too: 0x80 is the euro sign there, but a control
    // character in Unicode.
    EXPECT_EQ(TestoDaCarattere(0x80), QStringLiteral("€"));
}

TEST(ColoriTest, SystemColoursAreKeptAsVbNumbers)
{
    // 0x8000000F read as a signed 32-bit number is -2147483648 + 15 = -2147483633.
    EXPECT_EQ(vbButtonFace, -2147483633L);
    // The literal is positive where long has 64 bits, so it must be folded to the signed value
    // before two colours can be compared.
    EXPECT_EQ(NormalizzaColore(0x8000000FL), vbButtonFace) << "unsigned spelling and setting value agree";
    EXPECT_TRUE(EColoreDiSistema(vbWindowBackground));
    EXPECT_FALSE(EColoreDiSistema(255));
    EXPECT_EQ(RGB(255, 0, 0), 255);
    // Red is the lowest byte and blue the highest: 300 becomes 255, and 255 * 65536 + 128 * 256 +
    // 0 is 0xFF8000.
    EXPECT_EQ(RGB(0, 128, 300), 0xFF8000L) << "components clamped";
    EXPECT_EQ(ColoreQt(RGB(1, 2, 3)), QColor(1, 2, 3));
    // A system colour has no fixed RGB of its own; it is looked up in the application's palette.
    EXPECT_EQ(ColoreQt(vbWindowBackground), QApplication::palette().color(QPalette::Base));
}

// An event follows a change of value, not an assignment. The check box goes 0, 1, 1, 2 and raises
// two Clicks. Among the options only the one that becomes selected raises Click; the one switched
// off, by its neighbour or by code, stays silent.
TEST_F(ControlliTest, ValuesChangedByCodeRaiseTheEventsVbRaises)
{
    auto* che = f->Aggiungi<CheckBox>(QStringLiteral("Che"));
    ControlArray<OptionButton> opt(*f, QStringLiteral("Opt"));
    opt.Crea(0, {.Top = 600});
    opt.Crea(1, {.Top = 900});
    auto* txt = f->Aggiungi<TextBox>(QStringLiteral("txt"), {.Caption = QStringLiteral("iniziale")});
    che->eventi().Click = [&](int) { registro << QStringLiteral("Che_Click"); };
    opt.eventi().Click = [&](int i) { registro << QStringLiteral("Opt_Click(%1)").arg(i); };
    // Attached after the box was given its design text, so the log starts with what the code below
    // does.
    txt->eventi().Change = [&](int) { registro << QStringLiteral("txt_Change"); };

    EXPECT_EQ(txt->Text(), QStringLiteral("iniziale")) << "the design text raises no Change";
    che->setValue(vbChecked);
    che->setValue(vbChecked);
    che->setValue(vbGrayed);
    opt(1).setValue(true);
    opt(1).setValue(true);
    opt(0).setValue(true);
    opt(0).setValue(false);
    txt->setText(QStringLiteral("nuovo"));
    txt->setText(QStringLiteral("nuovo"));
    EXPECT_EQ(registro, (QStringList{QStringLiteral("Che_Click"), QStringLiteral("Che_Click"), QStringLiteral("Opt_Click(1)"),
                                     QStringLiteral("Opt_Click(0)"), QStringLiteral("txt_Change")}));
    EXPECT_FALSE(opt(0).Value());
    EXPECT_FALSE(opt(1).Value()) << "code may leave the group unselected";
    EXPECT_EQ(che->Value(), vbGrayed);
    // The values are 0, 1 and 2, and anything else is error 380. The check box keeps vbGrayed,
    // from which the click below starts.
    EXPECT_EQ(numeroErrore([&] { che->setValue(3); }), 380);

    // A click moves between unchecked and checked only.
    testkit::mostra(*f);
    testkit::clic(*che);
    EXPECT_EQ(che->Value(), vbUnchecked);
    testkit::clic(*che);
    EXPECT_EQ(che->Value(), vbChecked);
}

// Locked, a check box and an option take no click, Space nor arrow key of the user and raise
// nothing; code still sets them.
TEST_F(ControlliTest, LockedCheckAndOptionTakeNothingFromTheUser)
{
    auto* che = f->Aggiungi<CheckBox>(QStringLiteral("Che"));
    ControlArray<OptionButton> opt(*f, QStringLiteral("Opt"));
    opt.Crea(0, {.Top = 600});
    opt.Crea(1, {.Top = 900});
    che->eventi().Click = [&](int) { registro << QStringLiteral("Che_Click"); };
    opt.eventi().Click = [&](int i) { registro << QStringLiteral("Opt_Click(%1)").arg(i); };
    testkit::mostra(*f);
    // Selected while still unlocked. The Click this raises is dropped when the log is cleared
    // below.
    opt(0).setValue(true);
    // The casts give the braced list one element type; a check box and an option have no common
    // type that the loop could deduce by itself.
    for (Control* c : {static_cast<Control*>(che), static_cast<Control*>(&opt(0)), static_cast<Control*>(&opt(1))}) {
        c->setLocked(true);
        EXPECT_TRUE(c->Locked());
    }
    registro.clear();
    testkit::clic(*che);
    testkit::premi(*che, vbKeySpace);
    testkit::clic(opt(1));
    testkit::premi(opt(1), vbKeySpace);
    // In an unlocked group the down arrow would move the selection from the first option to the
    // second, so the lock has to stop that path as well as clicks and Space.
    testkit::premi(opt(0), vbKeyDown);
    EXPECT_EQ(che->Value(), vbUnchecked);
    EXPECT_TRUE(opt(0).Value());
    EXPECT_FALSE(opt(1).Value());
    EXPECT_TRUE(registro.isEmpty()) << registro.join('|').toStdString();

    che->setValue(vbChecked);
    opt(1).setValue(true);
    EXPECT_EQ(registro, (QStringList{QStringLiteral("Che_Click"), QStringLiteral("Opt_Click(1)")})) << "code still may";

    // Unlocks the same controls to show that the lock alone was stopping the user. The check box
    // was checked by code, so this click clears it.
    for (Control* c : {static_cast<Control*>(che), static_cast<Control*>(&opt(0)), static_cast<Control*>(&opt(1))})
        c->setLocked(false);
    testkit::clic(*che);
    testkit::clic(opt(0));
    EXPECT_EQ(che->Value(), vbUnchecked);
    EXPECT_TRUE(opt(0).Value());
}

// The three buttons share one caption and differ in room: the first is too narrow but tall enough
// for two lines, the second is as narrow and only 255 high, the third is wide enough for one line.
// Only the first may break the text.
TEST_F(ControlliTest, ButtonCaptionGoesOnToASecondLineOnlyWhereItHasRoom)
{
    const QString testo = QStringLiteral("Par ini Pdf/&Email");
    auto* alto = f->Aggiungi<CommandButton>(QStringLiteral("alto"), {120, 120, 1035, 615, testo});
    auto* basso = f->Aggiungi<CommandButton>(QStringLiteral("basso"), {120, 720, 1035, 255, testo});
    auto* largo = f->Aggiungi<CommandButton>(QStringLiteral("largo"), {120, 1200, 4000, 435, testo});
    testkit::mostra(*f);
    // Reads what the Qt button displays. Caption keeps answering the text as set, without the line
    // break added for display.
    auto mostrato = [](CommandButton* b) { return static_cast<QPushButton*>(b->widget())->text(); };
    EXPECT_EQ(alto->Caption(), testo);
    EXPECT_TRUE(mostrato(alto).contains(QLatin1Char('\n'))) << mostrato(alto).toStdString();
    // The break must take the place of a space, so that turning it back into one gives the
    // original caption, the mnemonic mark included.
    EXPECT_EQ(QString(mostrato(alto)).replace(QLatin1Char('\n'), QLatin1Char(' ')), testo);
    EXPECT_EQ(mostrato(basso), testo);
    EXPECT_EQ(mostrato(largo), testo);
    // Widened, the caption is back on one line.
    alto->setWidth(4000);
    // The break is worked out again when the size changes, not fixed when the button is made.
    EXPECT_EQ(mostrato(alto), testo);
}

// Selection positions are offsets into the string that Text() returns, line ends included,
// whatever the editor below uses to store a line break.
TEST_F(ControlliTest, MultiLineTextKeepsCrLfAndCountsItInTheSelection)
{
    auto* txt = f->Aggiungi<TextBox>(QStringLiteral("txtNote"));
    txt->setMultiLine(true);
    txt->setText(QStringLiteral("uno\r\ndue\r\ntre"));
    EXPECT_EQ(txt->Text(), QStringLiteral("uno\r\ndue\r\ntre"));
    // "uno" fills 0 to 2 and CR LF takes 3 and 4, so "due" begins at 5. Counting the line end as
    // one character would select "ue" and the CR.
    txt->setSelStart(5);
    txt->setSelLength(3);
    EXPECT_EQ(txt->SelText(), QStringLiteral("due"));
    EXPECT_EQ(txt->SelStart(), 5);
    txt->setSelText(QStringLiteral("DUE\r\nBIS"));
    EXPECT_EQ(txt->Text(), QStringLiteral("uno\r\nDUE\r\nBIS\r\ntre"));
    txt->setSelStart(0);
    txt->setSelLength(int(txt->Text().size()));
    EXPECT_EQ(txt->SelStart(), 0);
    EXPECT_EQ(txt->SelText(), txt->Text()) << "the whole text, from the start";
    // A stored text with a bare LF is counted as Text() gives it.
    txt->setText(QStringLiteral("uno\ndue"));
    // Here the line end is a bare LF, one character, so the same word begins at 4 instead of 5.
    txt->setSelStart(4);
    txt->setSelLength(3);
    EXPECT_EQ(txt->SelText(), QStringLiteral("due"));
    txt->setSelStart(0);
    txt->setSelLength(int(txt->Text().size()));
    EXPECT_EQ(txt->SelLength(), int(txt->Text().size())) << "wholly selected, as Enter asks";

    auto* riga = f->Aggiungi<TextBox>(QStringLiteral("txtRiga"), {.Caption = QStringLiteral("abcdef")});
    riga->setMaxLength(4);
    EXPECT_EQ(riga->Text(), QStringLiteral("abcdef")) << "MaxLength stops the user, not what code gave";
    riga->setSelStart(1);
    riga->setSelLength(2);
    EXPECT_EQ(riga->SelText(), QStringLiteral("bc"));
    // The failed call must leave the selection "bc" as it was, because the replacement below
    // relies on it.
    EXPECT_EQ(numeroErrore([&] { riga->setSelLength(-1); }), 380);
    riga->setLocked(true);
    // Replaces the selected "bc", giving "aXdef". That is five characters, still over the
    // MaxLength of 4, which does not bind code any more than the lock does.
    riga->setSelText(QStringLiteral("X"));
    EXPECT_EQ(riga->Text(), QStringLiteral("aXdef")) << "code writes into a locked box";
}

// What a user types into a multi-line box changes that and nothing else: the line breaks of the
// text keep their form (a bare LF, CR LF, a lone CR), a non-breaking space stays, and a line
// break typed or pasted takes the form the text mostly uses. MaxLength stops what the user puts
// in at that many characters as a column counts them (CR LF two, a character outside the basic
// plane one); code sets any text.
TEST_F(ControlliTest, AMultiLineEditChangesOnlyWhatIsTyped)
{
    const QString nbsp(QChar(0xA0));
    const QString faccina = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two UTF-16 units
    // Each case sets dato by code, lets azione act as the user, and compares the result with
    // atteso. A maxLength of 0 sets no limit.
    const struct {
        const char* nome;
        QString dato;
        int maxLength;
        std::function<void(TextBox&)> azione;
        QString atteso;
    } casi[] = {
        {"a word added keeps every other line end", QStringLiteral("uno\ndue\r\ntre\rquattro") + nbsp + QStringLiteral("cinque"), 0,
         [](TextBox& t) { testkit::premi(t, vbKeyEnd, vbCtrlMask); testkit::digita(t, QStringLiteral(" sei")); },
         QStringLiteral("uno\ndue\r\ntre\rquattro") + nbsp + QStringLiteral("cinque sei")},
        {"a line typed where LF prevails is an LF", QStringLiteral("uno\ndue\r\ntre\nquattro"), 0,
         [](TextBox& t) {
             // Ctrl+Home and then End put the caret after "uno" whatever position the box gave it.
             // LF makes two of the three line ends, so the Enter below adds an LF.
             testkit::premi(t, vbKeyHome, vbCtrlMask);
             testkit::premi(t, vbKeyEnd);
             testkit::premi(t, vbKeyReturn);
             testkit::digita(t, QStringLiteral("bis"));
         },
         QStringLiteral("uno\nbis\ndue\r\ntre\nquattro")},
        {"a line typed between two of other forms goes between them", QStringLiteral("uno\r\n\ndue"), 0,
         [](TextBox& t) {
             // Down reaches the empty second line, between the CR LF and the LF. The forms are one
             // each, and the new line end comes out as CR LF and must leave both neighbours as
             // they are.
             testkit::premi(t, vbKeyHome, vbCtrlMask);
             testkit::premi(t, vbKeyDown);
             testkit::premi(t, vbKeyReturn);
         },
         QStringLiteral("uno\r\n\r\n\ndue")},
        {"a line typed into a text without any is CR LF", QStringLiteral("uno"), 0,
         [](TextBox& t) { testkit::premi(t, vbKeyEnd, vbCtrlMask); testkit::premi(t, vbKeyReturn); testkit::digita(t, QStringLiteral("due")); },
         QStringLiteral("uno\r\ndue")},
        {"a line end deleted takes only itself", QStringLiteral("uno\ndue\ntre\r\nquattro"), 0,
         [](TextBox& t) { testkit::premi(t, vbKeyHome, vbCtrlMask); testkit::premi(t, vbKeyEnd); testkit::premi(t, vbKeyDelete); },
         QStringLiteral("unodue\ntre\r\nquattro")},
        {"typing stops at MaxLength", QStringLiteral("ab\ncd"), 6,
         [](TextBox& t) { testkit::premi(t, vbKeyEnd, vbCtrlMask); testkit::digita(t, QStringLiteral("efg")); },
         QStringLiteral("ab\ncde")},
        {"a CR LF typed counts two", QStringLiteral("ab"), 6,
         [](TextBox& t) { testkit::premi(t, vbKeyEnd, vbCtrlMask); testkit::premi(t, vbKeyReturn); testkit::digita(t, QStringLiteral("cdef")); },
         QStringLiteral("ab\r\ncd")},
        {"a paste is cut at MaxLength, a character outside the basic plane counting one", QStringLiteral("a"), 3,
         [faccina](TextBox& t) {
             // Three emoji are offered to a box holding one character with a limit of 3, so two go
             // in: three characters, though five UTF-16 units.
             QGuiApplication::clipboard()->setText(faccina + faccina + faccina);
             testkit::premi(t, vbKeyEnd, vbCtrlMask);
             testkit::premi(t, 'V', vbCtrlMask);
         },
         QStringLiteral("a") + faccina + faccina},
        {"code's text is taken whole", QStringLiteral("abcdefgh"), 3, [](TextBox&) {}, QStringLiteral("abcdefgh")},
        {"a line end deleted and given back by undo keeps its own form", QStringLiteral("C1 riga\nC1 seguito\r\nC2"), 0,
         [](TextBox& t) {
             testkit::premi(t, vbKeyHome, vbCtrlMask);
             testkit::premi(t, vbKeyEnd);
             testkit::premi(t, vbKeyDelete);
             // The undo must bring back the LF itself. With it deleted only a CR LF is left in the
             // text, so a line end made anew would take the wrong form.
             testkit::premi(t, 'Z', vbCtrlMask);
             testkit::premi(t, vbKeyEnd, vbCtrlMask);
             // One more edit after the undo shows that the restored line ends survive further
             // typing, not just the first reading.
             testkit::digita(t, QStringLiteral("X"));
         },
         QStringLiteral("C1 riga\nC1 seguito\r\nC2X")},
        {"the whole text deleted, given back by undo, then typed into", QStringLiteral("C1\r\nC2\r\nC3 a\nC3 b\nC3 c"), 0,
         [](TextBox& t) {
             // With the whole text gone no line end is left to copy the form from. The two CR LF
             // and the two LF can come back in their places only if the forms are remembered with
             // the deletion.
             testkit::premi(t, 'A', vbCtrlMask);
             testkit::premi(t, vbKeyDelete);
             testkit::premi(t, 'Z', vbCtrlMask);
             testkit::premi(t, vbKeyEnd, vbCtrlMask);
             testkit::digita(t, QStringLiteral(" fine"));
         },
         QStringLiteral("C1\r\nC2\r\nC3 a\nC3 b\nC3 c fine")},
        {"undo, redo and undo again", QStringLiteral("C1\r\nC2\r\nC3 a\nC3 b"), 0,
         [](TextBox& t) {
             testkit::premi(t, 'A', vbCtrlMask);
             testkit::premi(t, vbKeyDelete);
             testkit::premi(t, 'Z', vbCtrlMask);
             testkit::premi(t, 'Y', vbCtrlMask);
             // Typed into the box that the redo has emptied again. The first undo below takes back
             // this letter, the second the deletion, and the mixed line ends must still be right.
             testkit::digita(t, QStringLiteral("x"));
             testkit::premi(t, 'Z', vbCtrlMask);
             testkit::premi(t, 'Z', vbCtrlMask);
         },
         QStringLiteral("C1\r\nC2\r\nC3 a\nC3 b")},
        {"a line end deleted, undone and redone by Ctrl+Y", QStringLiteral("uno\ndue\r\ntre"), 0,
         [](TextBox& t) {
             testkit::premi(t, vbKeyHome, vbCtrlMask);
             testkit::premi(t, vbKeyEnd);
             testkit::premi(t, vbKeyDelete);
             testkit::premi(t, 'Z', vbCtrlMask);
             // Redoing the deletion takes the first LF away again, while the CR LF after "due"
             // must stay a CR LF.
             testkit::premi(t, 'Y', vbCtrlMask);
             testkit::premi(t, vbKeyEnd, vbCtrlMask);
             testkit::digita(t, QStringLiteral("X"));
         },
         QStringLiteral("unodue\r\ntreX")},
        {"redo by the display's own key gives a typed line end back in the text's form", QStringLiteral("uno\ndue\r\ntre\nquattro"), 0,
         [](TextBox& t) {
             testkit::premi(t, vbKeyEnd, vbCtrlMask);
             testkit::premi(t, vbKeyReturn);
             testkit::digita(t, QStringLiteral("cinque"));
             testkit::premi(t, 'Z', vbCtrlMask);
             testkit::premi(t, 'Z', vbCtrlMask);
             // The line end and the word were undone in two steps and are redone in two. LF
             // prevails in the text, two of three, so the redone line end must be an LF again.
             testkit::premiRifai(t);
             testkit::premiRifai(t);
         },
         QStringLiteral("uno\ndue\r\ntre\nquattro\ncinque")},
        {"the whole text cut and pasted back", QStringLiteral("C1\r\nC2\r\nC3 a\nC3 b"), 0,
         [](TextBox& t) {
             testkit::premi(t, 'A', vbCtrlMask);
             testkit::premi(t, 'X', vbCtrlMask);
             // The text is empty when this paste arrives, so the two forms can only come from what
             // was cut.
             testkit::premi(t, 'V', vbCtrlMask);
         },
         QStringLiteral("C1\r\nC2\r\nC3 a\nC3 b")},
        {"a copy pasted keeps its line ends, where another form prevails", QStringLiteral("a\nb\r\nc\r\nd"), 0,
         [](TextBox& t) {
             testkit::premi(t, vbKeyHome, vbCtrlMask);
             testkit::premi(t, vbKeyDown, vbShiftMask);  // "a" and its LF
             testkit::premi(t, 'C', vbCtrlMask);
             testkit::premi(t, vbKeyEnd, vbCtrlMask);
             // The copied "a" and LF go in after "d". CR LF prevails in the text, two of three,
             // yet the box's own copy keeps its LF.
             testkit::premi(t, 'V', vbCtrlMask);
         },
         QStringLiteral("a\nb\r\nc\r\nda\n")},
        {"a text pasted from elsewhere takes the text's form", QStringLiteral("uno\r\ndue"), 0,
         [](TextBox& t) {
             // Set straight on the clipboard, so it does not count as the box's own copy: its LF
             // becomes CR LF, the one form the text holds.
             QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"));
             testkit::premi(t, vbKeyEnd, vbCtrlMask);
             testkit::premi(t, 'V', vbCtrlMask);
         },
         QStringLiteral("uno\r\nduex\r\ny")},
        {"a paste of the box's own text stops at MaxLength too", QStringLiteral("ab\ncd"), 8,
         [](TextBox& t) {
             testkit::premi(t, 'A', vbCtrlMask);
             testkit::premi(t, 'C', vbCtrlMask);
             // End drops the selection, so the paste adds to the text instead of replacing it.
             // Five of the eight characters are taken, which leaves room for "ab" and the line
             // end.
             testkit::premi(t, vbKeyEnd, vbCtrlMask);
             testkit::premi(t, 'V', vbCtrlMask);
         },
         QStringLiteral("ab\ncdab\n")},
    };
    int n = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case has a box of its own, so no undo history or remembered line end passes from
        // one case to the next.
        auto* txt = f->Aggiungi<TextBox>(QStringLiteral("txtNote%1").arg(++n), {120, 120, 4000, 1500});
        txt->setMultiLine(true);
        // The limit is in force before the text is set, which is what lets the case with eight
        // characters and a limit of 3 prove that code is not cut.
        txt->setMaxLength(c.maxLength);
        txt->setText(c.dato);
        testkit::mostra(*f);
        QStringList cambi;
        // Attached after the text is set, so only the user's edits are recorded, with the text as
        // a handler would read it at that moment.
        txt->eventi().Change = [&](int) { cambi << txt->Text(); };
        c.azione(*txt);
        // The line ends by name, in a failure.
        const auto leggibile = [](QString t) {
            return t.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n")).toStdString();
        };
        EXPECT_EQ(leggibile(txt->Text()), leggibile(c.atteso));
        // Cases where the user does nothing raise no Change. For the others the last one must
        // already see the final text, line ends included.
        if (!cambi.isEmpty()) {
            EXPECT_EQ(leggibile(cambi.last()), leggibile(c.atteso)) << "the last Change saw another text";
        }
        txt->setSelStart(0);
        // The selection is counted in UTF-16 units, unlike MaxLength: "a" with two emoji is
        // selected by a length of 5.
        txt->setSelLength(int(c.atteso.size()));
        EXPECT_EQ(leggibile(txt->SelText()), leggibile(c.atteso)) << "the selection counts each line end as its form";
        // The boxes share one position, so each is hidden to leave the next one uncovered.
        txt->setVisible(false);
    }
}

// A single-line box's MaxLength counts characters as its column does (one outside the basic
// plane is one, not two UTF-16 units): a stored text of that many shows whole, and what the
// user types or pastes stops there, never inside a character.
TEST_F(ControlliTest, ASingleLineBoxCountsCharactersAsItsColumnDoes)
{
    const QString faccina = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two UTF-16 units
    const QString kg = QStringLiteral("KG") + faccina.repeated(8);     // 10 characters, 18 units
    const struct {
        const char* nome;
        QString dato;
        int maxLength;
        std::function<void(TextBox&)> azione;
        QString atteso;
    } casi[] = {
        {"a stored text as long as the limit shows whole", kg, 10, [](TextBox&) {}, kg},
        {"typing at the limit adds nothing", kg, 10,
         [](TextBox& t) { testkit::premi(t, vbKeyEnd); testkit::digita(t, QStringLiteral("X")); }, kg},
        {"a character taken out makes room for one", kg, 10,
         [](TextBox& t) {
             // Backspace must take out the whole emoji, both of its units. That frees one
             // character and not two: "À" goes in and "B" is refused.
             testkit::premi(t, vbKeyEnd);
             testkit::premi(t, vbKeyBack);
             testkit::digita(t, QStringLiteral("ÀB"));
         },
         QStringLiteral("KG") + faccina.repeated(7) + QStringLiteral("À")},
        {"typing stops at the limit", QString(), 4, [](TextBox& t) { testkit::digita(t, QStringLiteral("abcdef")); },
         QStringLiteral("abcd")},
        {"a paste stops at the limit, never inside a character", QStringLiteral("a"), 3,
         [faccina](TextBox& t) {
             // With "a" in the box and a limit of 3 there is room for two emoji. A limit counted
             // in units would cut the first one in two.
             QGuiApplication::clipboard()->setText(faccina.repeated(3));
             testkit::premi(t, vbKeyEnd);
             testkit::premi(t, 'V', vbCtrlMask);
         },
         QStringLiteral("a") + faccina + faccina},
        {"an emoji typed at the limit less one fits", QStringLiteral("abc"), 4,
         [faccina](TextBox& t) { testkit::premi(t, vbKeyEnd); testkit::digita(t, faccina + faccina); },
         QStringLiteral("abc") + faccina},
        {"an emoji deleted, undone by Ctrl+Z, deleted again by Ctrl+Y", kg, 10,
         [](TextBox& t) {
             testkit::premi(t, vbKeyEnd);
             testkit::premi(t, vbKeyBack);
             testkit::premi(t, 'Z', vbCtrlMask);
             // Redoes the deletion, so seven emoji remain. Undo and redo must move whole
             // characters just as the typing does.
             testkit::premi(t, 'Y', vbCtrlMask);
         },
         QStringLiteral("KG") + faccina.repeated(7)},
    };
    int n = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        auto* txt = f->Aggiungi<TextBox>(QStringLiteral("txtUm%1").arg(++n), {120, 120, 4000, 315});
        // Set before the text, so that a stored value of 10 characters and 18 units would be seen
        // to lose its end if the limit counted units.
        txt->setMaxLength(c.maxLength);
        txt->setText(c.dato);
        testkit::mostra(*f);
        c.azione(*txt);
        EXPECT_EQ(txt->Text(), c.atteso);
        txt->setVisible(false);
    }
}

// A value longer than its box reads from its start while the user is elsewhere; in the box
// being typed into, the caret stays where the typing is.
TEST_F(ControlliTest, ALongValueShowsItsStartOutsideTheBoxBeingTyped)
{
    auto* stretta = f->Aggiungi<TextBox>(QStringLiteral("txtStretta"), {120, 120, 900, 315});
    auto* altra = f->Aggiungi<TextBox>(QStringLiteral("txtAltra"), {120, 600, 900, 315});
    testkit::mostra(*f);
    // Puts the focus elsewhere, so that the text set below reaches a box the user is not typing
    // in.
    altra->SetFocus();
    stretta->setText(QStringLiteral("Forniture Dimostrative Srl"));
    auto* riga = stretta->widget()->findChild<QLineEdit*>();
    ASSERT_TRUE(riga);
    // The editor scrolls to keep its caret in view, so a caret at 0 is what shows the start of the
    // value.
    EXPECT_EQ(riga->cursorPosition(), 0);
    stretta->SetFocus();
    testkit::eseguiEventi();
    // Focus can arrive some time after it is asked for, and the caret rule depends on it, so the
    // test waits before setting the text again.
    ASSERT_TRUE(testkit::attendiFinche([&] { return riga->hasFocus(); }));
    stretta->setText(QStringLiteral("Forniture Dimostrative Srl."));
    // The new text has 27 characters: in the box with the focus the caret goes to the end, where
    // typing continues.
    EXPECT_EQ(riga->cursorPosition(), 27);
}

// Covers order and selection in a sorted list, then the rule that a combo box of style 2 takes
// only a text found among its items.
TEST_F(ControlliTest, ASortedListKeepsItemsInCaseBlindOrder)
{
    auto* lista = f->Aggiungi<ListBox>(QStringLiteral("lstOrdina"));
    lista->setSorted(true);
    // Each item is placed as it is added. "alfa" comes last and equals "Alfa" when case is
    // ignored, so it goes just after it, at index 1, which is what NewIndex answers below.
    for (const char* t : {"delta", "Alfa", "charlie", "bravo", "alfa"})
        lista->AddItem(QString::fromUtf8(t));
    QStringList voci;
    for (int i = 0; i < lista->ListCount(); ++i)
        voci << lista->List(i);
    EXPECT_EQ(voci, (QStringList{QStringLiteral("Alfa"), QStringLiteral("alfa"), QStringLiteral("bravo"),
                                 QStringLiteral("charlie"), QStringLiteral("delta")}));
    EXPECT_EQ(lista->NewIndex(), 1);
    EXPECT_EQ(lista->ListIndex(), -1);
    lista->eventi().Click = [&](int) { registro << lista->Text(); };
    // Selecting by code raises Click, and the handler already reads the new item, "bravo" at index
    // 2.
    lista->setListIndex(2);
    EXPECT_EQ(registro, QStringList{QStringLiteral("bravo")});
    // With five items the index equal to the count reads as an empty text, while one further out
    // is error 381.
    EXPECT_EQ(numeroErrore([&] { (void)lista->List(7); }), 381);
    EXPECT_EQ(lista->List(5), QString()) << "just past the end reads empty";

    auto* combo = f->Aggiungi<ComboBox>(QStringLiteral("cobStati"));
    combo->setStyle(2);
    combo->AddItem(QStringLiteral("Da inviare"));
    combo->AddItem(QStringLiteral("Inviata"));
    EXPECT_EQ(combo->ListIndex(), -1) << "nothing chosen until the code or the user chooses";
    combo->setText(QStringLiteral("Inviata"));
    EXPECT_EQ(combo->ListIndex(), 1);
    // Assigning a text selects the matching item, as "Inviata" did above. With no match there is
    // nothing to select, and the assignment fails with error 383.
    EXPECT_EQ(numeroErrore([&] { combo->setText(QStringLiteral("Altro")); }), 383);
}

// Two different refusals: 32768 does not fit a 16-bit number and is an overflow, error 6, while -1
// fits but lies below the minimum and is error 380.
TEST_F(ControlliTest, ScrollBarsAreSixteenBit)
{
    auto* barra = f->Aggiungi<VScrollBar>(QStringLiteral("vsbPagina"));
    barra->eventi().Change = [&](int) { registro << QString::number(barra->Value()); };
    barra->setMax(32767);
    barra->setValue(100);
    EXPECT_EQ(numeroErrore([&] { barra->setMax(32768); }), 6);
    EXPECT_EQ(numeroErrore([&] { barra->setValue(-1); }), 380);
    EXPECT_EQ(barra->Max(), 32767);
    // One entry only: setting Max raises no Change, and neither do the two assignments that
    // failed.
    EXPECT_EQ(registro, QStringList{QStringLiteral("100")});
}

// Follows a label into a frame and back to the form, with its caption's ampersands and its colour
// checked on the way.
TEST_F(ControlliTest, ContainersAndLabels)
{
    auto* fra = f->Aggiungi<Frame>(QStringLiteral("FraDati"), {.Left = 240, .Top = 240, .Width = 3000, .Height = 1500,
                                                                .Caption = QStringLiteral("Dati")});
    auto* lab = f->Aggiungi<Label>(QStringLiteral("lab"), {.Left = 120, .Top = 300, .Caption = QStringLiteral("A&&B &C"),
                                                           .Container = fra});
    EXPECT_EQ(lab->Container(), fra);
    EXPECT_EQ(lab->widget()->parentWidget(), fra->widget());
    // A doubled ampersand shows as one and a single one only marks the next letter, so "A&&B &C"
    // reads "A&B C".
    EXPECT_EQ(static_cast<QLabel*>(lab->widget())->text(), QStringLiteral("A&B C"));
    lab->setUseMnemonic(false);
    EXPECT_EQ(static_cast<QLabel*>(lab->widget())->text(), QStringLiteral("A&&B &C")) << "shown as written";
    // A label cannot hold other controls, so naming one as container is error 5.
    EXPECT_EQ(numeroErrore([&] { f->Aggiungi<Label>(QStringLiteral("x"), {.Container = lab}); }), 5);
    // A null container means the form itself, so the widget goes back under the form's window.
    lab->setContainer(nullptr);
    EXPECT_EQ(lab->widget()->parentWidget(), f->finestra());

    lab->setBackColor(vbButtonFace);
    EXPECT_EQ(lab->BackColor(), vbButtonFace);
    lab->setBackColor(0x8000000F);
    EXPECT_EQ(lab->BackColor(), vbButtonFace);
}

// As VB draws them, labels stay under the controls that have a window (they never hide a box's
// edge) and move only among themselves; a tab strip's client area lies under its tab row even
// before the form first shows.
TEST_F(ControlliTest, LabelsStayUnderWindowedControlsAndPagesUnderTheTabs)
{
    // Lists the controls by the order of the window's child widgets, which Qt keeps from bottom to
    // top. Widgets that belong to a control without being its main widget are skipped, so each
    // control appears once.
    const auto ordine = [&] {
        QStringList nomi;
        for (QObject* o : f->finestra()->children())
            if (const Control* c = Control::DaWidget(o); c && c->widget() == o)
                nomi << c->Name();
        return nomi.join(u' ').toStdString();
    };
    // Created first on purpose: the labels added after it would lie above it if creation order
    // alone decided.
    f->Aggiungi<TextBox>(QStringLiteral("txtDa"), {.Left = 1200, .Top = 120, .Width = 600, .Height = 315});
    auto* da = f->Aggiungi<Label>(QStringLiteral("labDa"), {.Left = 120, .Top = 120, .Width = 1200, .Caption = QStringLiteral("Pagine da:")});
    auto* a = f->Aggiungi<Label>(QStringLiteral("labA"), {.Left = 1500, .Top = 120, .Width = 400, .Caption = QStringLiteral("a:")});
    auto* cmd = f->Aggiungi<CommandButton>(QStringLiteral("cmdVai"), {.Left = 2000, .Top = 120, .Caption = QStringLiteral("Vai")});
    EXPECT_EQ(ordine(), "labDa labA txtDa cmdVai") << "bottom first";
    // To the front means in front of the other labels only: labDa passes labA and stays below the
    // text box.
    da->ZOrder(0);
    // To the back stops above the labels in the same way, so cmdVai goes under txtDa but not under
    // labDa.
    cmd->ZOrder(1);
    EXPECT_EQ(ordine(), "labA labDa cmdVai txtDa");
    a->ZOrder(1);
    EXPECT_EQ(ordine(), "labA labDa cmdVai txtDa");

    auto* schede = f->Aggiungi<TabStrip>(QStringLiteral("TasPagine"), {.Left = 120, .Top = 600, .Width = 6000, .Height = 3000});
    schede->AddTab(QStringLiteral("Uno"), QStringLiteral("(&1) Uno"));
    // Changed while the form is still hidden, so the client area read below must already follow
    // the new height.
    schede->setHeight(3600);
    const Scheda& uno = schede->Tabs(1);
    const int primaDiMostrare = schede->ClientTop();
    EXPECT_GE(primaDiMostrare, uno.Top() + uno.Height()) << "under the tab row";
    // The strip ends at 600 + 3600 = 4200 and the client area stops 30 twips short of it, at 4170,
    // wherever its top lies.
    EXPECT_EQ(schede->ClientHeight(), schede->Top() + schede->Height() - primaDiMostrare - 30);
    testkit::mostra(*f);
    // Code may place its pages from this value before the form appears, so showing the form must
    // not move it.
    EXPECT_EQ(schede->ClientTop(), primaDiMostrare);
}

// Checks the arguments of MouseDown, then which clicks raise Click and DblClick, on the elements
// of a control array, where the index comes first.
TEST_F(ControlliTest, MouseEventsCarryTheButtonShiftAndTwips)
{
    ControlArray<Label> lab(*f, QStringLiteral("LabCampi"));
    lab.Crea(101, {.Left = 300, .Top = 300, .Width = 1500, .Height = 300, .Caption = QStringLiteral("Campo")});
    lab.eventi().MouseDown = [&](int i, int b, int s, double x, double y) {
        registro << QStringLiteral("MouseDown(%1,%2,%3,%4,%5)").arg(i).arg(b).arg(s).arg(x).arg(y);
    };
    lab.eventi().Click = [&](int i) { registro << QStringLiteral("Click(%1)").arg(i); };
    lab.eventi().DblClick = [&](int i) { registro << QStringLiteral("DblClick(%1)").arg(i); };
    testkit::mostra(*f);
    testkit::clic(lab(101), vbRightButton, vbShiftMask);
    // Button 2 is the right one and shift 1 is Shift. The label is 100 by 20 pixels at 15 twips
    // each, and its middle pixel is (49, 9), giving 735 and 135, measured from the label's own
    // corner.
    EXPECT_EQ(registro, QStringList{QStringLiteral("MouseDown(101,2,1,735,135)")}) << "a right click raises no Click";
    registro.clear();
    testkit::clic(lab(101));
    EXPECT_EQ(registro, (QStringList{QStringLiteral("MouseDown(101,1,0,735,135)"), QStringLiteral("Click(101)")}));
    // Elsewhere, so the two clicks are not taken as one double click.
    lab.Load(102)->Move(300, 2000);
    // An element loaded at run time starts hidden, as in VB, so it must be shown before the user
    // can click it.
    lab(102).setVisible(true);
    registro.clear();
    testkit::doppioClic(lab(102));
    EXPECT_EQ(registro.count(QStringLiteral("DblClick(102)")), 1);
    EXPECT_LE(registro.count(QStringLiteral("Click(102)")), 1) << "the double click's release raises no second Click";
}

// Goes through the controls that keep collections: images, toolbar buttons, status panels and
// tabs. Their members are found by a key that ignores case or by an index that starts at 1.
TEST_F(ControlliTest, CommonControlsByKeyAndIndex)
{
    auto* immagini = f->Aggiungi<ImageList>(QStringLiteral("ImagePiccole"));
    QPixmap quadrato(16, 16);
    quadrato.fill(Qt::red);
    immagini->Add(quadrato, QStringLiteral("rosso"));
    EXPECT_EQ(immagini->IndexOf(QStringLiteral("ROSSO")), 1);
    // An image list is a control without that property, so reading it fails with 438 instead of
    // giving a default.
    EXPECT_EQ(numeroErrore([&] { (void)immagini->Enabled(); }), 438);

    auto* tol = f->Aggiungi<Toolbar>(QStringLiteral("tolTirsel"));
    tol->setImageList(immagini);
    tol->AddButton(QStringLiteral("Salva"), QStringLiteral("Salva"), 0, 1);
    tol->AddButton({}, {}, 3);
    tol->AddButton(QStringLiteral("Posiz"), {}, 4).setWidth(1200);
    tol->AddButton(QStringLiteral("Successivo"), QStringLiteral("Succ."));
    tol->ButtonClick = [&](PulsanteToolbar& b) { registro << b.Key(); };
    auto* sta = f->Aggiungi<StatusBar>(QStringLiteral("staMessaggi"));
    sta->AddPanel(QStringLiteral("DescrCampo")).setAutoSize(1);
    sta->AddPanel(QStringLiteral("Messaggio"), QStringLiteral("Pronto")).setWidth(2400);
    sta->AddPanel(QStringLiteral("Time"), {}, 5).setWidth(900);
    testkit::mostra(*f);

    EXPECT_EQ(tol->Buttons().Count(), 4);
    // The button without a key still counts in the numbering, so "Successivo" is the fourth.
    EXPECT_EQ(tol->Buttons(QStringLiteral("successivo")).Index(), 4);
    EXPECT_EQ(tol->Buttons(QStringLiteral("Posiz")).Width(), 1200);
    EXPECT_GT(tol->Buttons(QStringLiteral("Successivo")).Left(), tol->Buttons(QStringLiteral("Posiz")).Left());
    EXPECT_EQ(tol->Top(), 0);
    // The bar was given no position or size: it lines itself up with the form's top edge and
    // width.
    EXPECT_EQ(tol->Width(), f->ScaleWidth()) << "a top toolbar takes the form's width";
    EXPECT_EQ(sta->Top() + sta->Height(), f->ScaleHeight()) << "the status bar sits at the bottom";
    // A missing key and an index out of range are told apart: 35601 for the key, 35600 for the
    // index.
    EXPECT_EQ(numeroErrore([&] { (void)tol->Buttons(QStringLiteral("Nessuno")); }), 35601);
    EXPECT_EQ(numeroErrore([&] { (void)tol->Buttons(9); }), 35600);

    // Change follows the buttons' set: added, removed, shown or hidden; not a mere enabling.
    int cambi = 0;
    tol->Change = [&] { ++cambi; };
    tol->Buttons(QStringLiteral("Salva")).setVisible(false);
    tol->Buttons(QStringLiteral("Salva")).setVisible(false);
    tol->Buttons(QStringLiteral("Salva")).setVisible(true);
    tol->AddButton(QStringLiteral("Stampa"));
    // Index 5 is the "Stampa" button just added after the first four, so the set is back to what
    // it was.
    tol->RemoveButton(5);
    tol->Buttons(QStringLiteral("Posiz")).setEnabled(false);
    tol->Buttons(QStringLiteral("Posiz")).setEnabled(true);
    // Hiding, showing, adding and removing count one each. Hiding a button already hidden and
    // switching one off and on add nothing.
    EXPECT_EQ(cambi, 4);
    // The handler refers to a counter local to this test, so it is taken off before anything else
    // touches the bar.
    tol->Change = nullptr;

    tol->Buttons(QStringLiteral("Salva")).setEnabled(false);
    // Presses every tool button Qt has made for the bar, so a separator or a placeholder that
    // wrongly raised a click would show up in the log.
    for (QToolButton* b : tol->widget()->findChildren<QToolButton*>())
        b->click();
    EXPECT_EQ(registro, QStringList{QStringLiteral("Successivo")}) << "a disabled button raises nothing";

    EXPECT_EQ(sta->Panels(QStringLiteral("Messaggio")).Text(), QStringLiteral("Pronto"));
    EXPECT_EQ(sta->Panels(2).Width(), 2400);
    EXPECT_EQ(sta->Panels(QStringLiteral("Time")).Style(), 5);
    // This panel was given no width. It has AutoSize 1 and fills what the other two, 2400 and 900
    // wide, leave.
    EXPECT_GT(sta->Panels(1).Width(), 0) << "the spring panel takes the room left";

    auto* tas = f->Aggiungi<TabStrip>(QStringLiteral("TasPagine"), {.Left = 120, .Top = 600, .Width = 6000, .Height = 3000});
    tas->AddTab(QStringLiteral("Pag1"), QStringLiteral("Dati generali"));
    tas->AddTab(QStringLiteral("Pag2"), QStringLiteral("Pagamento"));
    tas->eventi().Click = [&](int) { registro << QStringLiteral("Tas_Click(%1)").arg(tas->SelectedItem()->Index()); };
    // The first tab is selected as soon as it exists, without any code choosing it.
    EXPECT_EQ(tas->SelectedItem()->Index(), 1);
    tas->Tabs(QStringLiteral("Pag2")).setSelected(true);
    EXPECT_EQ(registro.last(), QStringLiteral("Tas_Click(2)")) << "selecting by code acts as a click";
    EXPECT_GT(tas->ClientTop(), tas->Top());
    EXPECT_GE(tas->ClientLeft(), tas->Left());
    EXPECT_GT(tas->Tabs(2).Left(), tas->Tabs(1).Left());
}

// Every way of choosing a tab passes BeforeClick first, while the tab being left is still the
// selected one: Cancel keeps it (no Click, the bar shows it), otherwise the tab chosen is
// selected and Click raised. A tab selected by BeforeClick's handler itself goes straight.
TEST_F(ControlliTest, OgniCambioDiSchedaPassaPerBeforeClick)
{
    auto* tas = f->Aggiungi<TabStrip>(QStringLiteral("TasPagine"), {.Left = 120, .Top = 600, .Width = 6000, .Height = 3000});
    for (int i = 1; i <= 3; ++i)
        tas->AddTab(QStringLiteral("Pag%1").arg(i), QStringLiteral("Pagina %1").arg(i));
    auto* testo = f->Aggiungi<TextBox>(QStringLiteral("txtCampo"), {.Left = 120, .Top = 120, .Width = 1200, .Height = 315});
    testkit::mostra(*f);
    auto* barra = tas->widget()->findChild<QTabBar*>();
    ASSERT_NE(barra, nullptr);
    bool rifiuta = false;
    tas->BeforeClick = [&](bool& Cancel) {
        // Writes the selected tab and the one the bar displays, whose index starts at 0. "(1,1)"
        // therefore says that neither has moved while the handler is deciding.
        registro << QStringLiteral("BeforeClick(%1,%2)").arg(tas->SelectedItem()->Index()).arg(barra->currentIndex() + 1);
        Cancel = rifiuta;
    };
    tas->eventi().Click = [&](int) { registro << QStringLiteral("Click(%1)").arg(tas->SelectedItem()->Index()); };
    // The mouse, the keyboard and code reach the strip by different paths, and all three must lead
    // to the same log.
    const struct {
        const char* nome;
        std::function<void()> scegli;  // from tab 1 to tab 2
    } modi[] = {
        {"clic sulla scheda", [&] { testkit::clic(*tas, 2); }},
        {"freccia a destra nella riga delle schede", [&] {
             testkit::fuoco(*tas);
             QTest::keyClick(barra, Qt::Key_Right);
         }},
        {"da codice", [&] { tas->Tabs(2).setSelected(true); }},
    };
    for (const auto& m : modi)
        for (const bool r : {true, false}) {
            SCOPED_TRACE(std::string(m.nome) + (r ? ": rifiutato" : ": lasciato"));
            // Lowered first, because going back to tab 1 also passes through the handler and would
            // be refused after a refused round.
            rifiuta = false;
            tas->Tabs(1).setSelected(true);
            // Each round starts with the focus outside the strip, so the previous way of choosing
            // leaves no trace in the next.
            testkit::fuoco(*testo);
            registro.clear();
            rifiuta = r;
            m.scegli();
            testkit::eseguiEventi();
            const QStringList attesi = r ? QStringList{QStringLiteral("BeforeClick(1,1)")}
                                         : QStringList{QStringLiteral("BeforeClick(1,1)"), QStringLiteral("Click(2)")};
            EXPECT_EQ(registro, attesi);
            EXPECT_EQ(tas->SelectedItem()->Index(), r ? 1 : 2);
            // The bar is checked beside SelectedItem because Qt may move it on its own: after a
            // refusal it must be back on the tab that was kept.
            EXPECT_EQ(barra->currentIndex(), r ? 0 : 1);
        }

    // Sent to tab 3 by the handler: Click for tab 3 once, and the tab chosen is dropped.
    rifiuta = false;
    tas->Tabs(1).setSelected(true);
    registro.clear();
    tas->BeforeClick = [&](bool&) {
        registro << QStringLiteral("BeforeClick");
        // Runs inside the choice of tab 2. It raises no second BeforeClick, selects tab 3 and
        // gives its Click; on return the choice of tab 2 is given up, or Click(2) would follow.
        tas->Tabs(3).setSelected(true);
    };
    tas->Tabs(2).setSelected(true);
    EXPECT_EQ(registro, (QStringList{QStringLiteral("BeforeClick"), QStringLiteral("Click(3)")}));
    EXPECT_EQ(tas->SelectedItem()->Index(), 3);

    // A handler that failed decided nothing: its error is shown and the tab stays, whether the
    // error leaves the handler or its own trap caught it (the forms wrap their handlers' work in
    // Intercetta). What a wait inside the handler runs (posted work) is an action of its own: its
    // error is shown, and the handler's answer stands.
    int errori = 0;
    // Counts the errors instead of showing them. The previous handler is kept because this one
    // refers to a local counter and must be replaced before the test ends.
    const GestoreErrore precedente = ImpostaGestoreErrore([&](const std::exception&) { ++errori; });
    const auto solleva = [] { vb::SollevaErrore(5, QStringLiteral("BeforeClick")); };
    const struct {
        const char* nome;
        std::function<void()> gestore;
        bool resta;
    } fallimenti[] = {
        {"solleva", solleva, true},
        {"solleva nella propria trappola", [&] { Intercetta(solleva); }, true},
        {"un lavoro posticipato solleva durante un'attesa", [&] {
             bool fatto = false;
             Posticipa([&] {
                 // Set before the error is raised, since nothing after that would run. It ends the
                 // loop below and proves that the posted work ran inside the handler.
                 fatto = true;
                 solleva();
             });
             // At most 100 turns, so posted work that never runs makes the check below fail
             // instead of hanging the test.
             for (int giro = 0; giro < 100 && !fatto; ++giro)
                 DoEvents();
             EXPECT_TRUE(fatto);
         }, false},
    };
    for (const auto& c : fallimenti) {
        SCOPED_TRACE(c.nome);
        // Removed so that going back to tab 3 does not run the failing handler of the previous
        // case and get refused.
        tas->BeforeClick = nullptr;
        tas->Tabs(3).setSelected(true);
        errori = 0;
        registro.clear();
        tas->BeforeClick = [&](bool&) {
            registro << QStringLiteral("BeforeClick");
            c.gestore();
        };
        testkit::clic(*tas, 1);
        testkit::eseguiEventi();
        EXPECT_EQ(errori, 1);
        // Only the first entry is compared, because the case that does change tab also logs a
        // Click. value(0) gives an empty text if nothing was logged.
        EXPECT_EQ(registro.value(0), QStringLiteral("BeforeClick"));
        // An error of the handler's own keeps tab 3. One from work that merely ran during its wait
        // lets the click through to tab 1.
        EXPECT_EQ(tas->SelectedItem()->Index(), c.resta ? 3 : 1);
        EXPECT_EQ(barra->currentIndex(), c.resta ? 2 : 0);
    }
    ImpostaGestoreErrore(precedente);
}

// The test kit clicks as a user can: a button or a toolbar button that is off or hidden, or on
// a form not shown, fails the test and raises nothing.
TEST_F(ControlliTest, IlKitNonCliccaQuelloCheLUtenteNonPuo)
{
    // These are static because EXPECT_FATAL_FAILURE runs its statement in a function of its own,
    // from which the locals of the test cannot be reached.
    static QStringList* clic;
    static CommandButton* pulsante;
    static Toolbar* barra;
    QStringList registrati;
    clic = &registrati;
    pulsante = f->Aggiungi<CommandButton>(QStringLiteral("ComOk"), {120, 600, 1200, 435, QStringLiteral("&Ok")});
    pulsante->eventi().Click = [](int) { *clic << QStringLiteral("ComOk"); };
    barra = f->Aggiungi<Toolbar>(QStringLiteral("tolComandi"));
    barra->AddButton(QStringLiteral("Salva"), QStringLiteral("Salva"));
    barra->ButtonClick = [](PulsanteToolbar& b) { *clic << b.Key(); };

    // Tried before the form is shown: the button is visible and enabled by itself, but the user
    // has no form to click on.
    EXPECT_FATAL_FAILURE(testkit::clic(*pulsante), "not shown: ComOk");
    testkit::mostra(*f);
    testkit::clic(*pulsante);
    testkit::clic(*barra, QStringLiteral("Salva"));
    EXPECT_EQ(registrati, (QStringList{QStringLiteral("ComOk"), QStringLiteral("Salva")}));

    pulsante->setEnabled(false);
    barra->Buttons(QStringLiteral("Salva")).setEnabled(false);
    EXPECT_FATAL_FAILURE(testkit::clic(*pulsante), "off: ComOk");
    EXPECT_FATAL_FAILURE(testkit::doppioClic(*pulsante), "off: ComOk");
    EXPECT_FATAL_FAILURE(testkit::clic(*barra, QStringLiteral("Salva")), "off: tolComandi.Salva");
    // Enabled again before it is hidden, so that the failure expected next can only come from its
    // not being shown.
    pulsante->setEnabled(true);
    pulsante->setVisible(false);
    barra->Buttons(QStringLiteral("Salva")).setEnabled(true);
    barra->Buttons(QStringLiteral("Salva")).setVisible(false);
    EXPECT_FATAL_FAILURE(testkit::clic(*pulsante), "not shown: ComOk");
    EXPECT_FATAL_FAILURE(testkit::clic(*barra, QStringLiteral("Salva")), "not shown: tolComandi.Salva");
    // Still the two clicks made while both were usable: the refused ones failed the check and also
    // raised no event.
    EXPECT_EQ(registrati.size(), 2) << registrati.join(u' ').toStdString();
}

// A spreadsheet cell copied with its line break, pasted with Ctrl+V over what each editor holds:
// every single-line editor the runtime makes takes it up to the line break.
TEST_F(ControlliTest, SingleLineEditorsTakeAPasteUpToItsLineBreak)
{
    // Selects everything first, so the paste replaces the old value and the result cannot be a
    // mixture of the two codes.
    const auto incolla = [](QWidget* w) {
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    };
    // Declared outside the cases because the grid reads and writes it while its form lives.
    QStandardItemModel righe(1, 1);
    righe.setItem(0, 0, new QStandardItem(QStringLiteral("ART-1")));
    const struct {
        const char* nome;
        std::function<QString(Form&)> incollaE;  // pastes, and answers what the editor took
        const char* preso;
    } casi[] = {
        {"text box",
         [&](Form& form) {
             auto* txt = form.Aggiungi<TextBox>(QStringLiteral("txtArticolo"), {.Caption = QStringLiteral("ART-1")});
             testkit::mostra(form);
             testkit::fuoco(*txt);
             // The keys go to the widget that takes the focus, which need not be the control's
             // outer one.
             incolla(txt->widgetFuoco());
             return txt->Text();
         },
         "ART-9"},
        {"input box",
         [&](Form&) {
             // InputBox does not return until it is closed, so the user's part is connected
             // beforehand and runs when the dialog opens: paste, then press OK.
             const auto c = QObject::connect(&Modali::istanza(), &Modali::aperta, [&](QWidget* w) {
                 auto* testo = w->findChild<QLineEdit*>(QStringLiteral("testo"));
                 testo->setFocus();
                 incolla(testo);
                 w->findChild<QPushButton*>(QStringLiteral("ok"))->click();
             });
             const QString r = InputBox(QStringLiteral("Codice articolo"), {}, QStringLiteral("ART-1"));
             // Disconnected at once, so that a dialog opened later is not filled in and closed by
             // this handler.
             QObject::disconnect(c);
             return r;
         },
         "ART-9"},
        {"grid cell",
         [&](Form& form) {
             auto* g = form.Aggiungi<DataGrid>(QStringLiteral("dbgArticoli"), {.Left = 0, .Top = 0, .Width = 8000, .Height = 3000});
             g->setDataSource(&righe);
             testkit::mostra(form);
             // The double click opens the cell's editor, which then has the focus and is the
             // widget that receives the paste.
             testkit::doppioClic(*g, 0, 0);
             incolla(testkit::widgetConFuoco());
             // Tab leaves the cell, which writes the edited text into the model; the result is
             // read from there and not from the editor.
             testkit::premi(form, vbKeyTab);
             return righe.item(0, 0)->text();
         },
         "ART-9"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Set again for each case, with the line end a spreadsheet adds. What each editor takes
        // must stop before it, at "ART-9".
        QGuiApplication::clipboard()->setText(QStringLiteral("ART-9\r\n"));
        auto* form = new Form(QStringLiteral("frmIncolla"));
        form->setWidth(9000);
        form->setHeight(4000);
        EXPECT_EQ(c.incollaE(*form), QString::fromLatin1(c.preso));
        form->Unload();
        testkit::eseguiEventi();
    }
}

// The answers are queued before any dialog opens, because each call blocks until it is answered.
// They are used in the order given, so the queue must match the calls below.
TEST_F(ControlliTest, MessageAndInputBoxesAnswerVbConstants)
{
    testkit::RisposteModali risposte;
    risposte.msgBox(vbNo);
    risposte.msgBox(vbCancel);
    risposte.inputBox(QStringLiteral("2"));
    risposte.annullaInputBox();
    EXPECT_EQ(MsgBox(QStringLiteral("Continuare?"), vbYesNo + vbQuestion, QStringLiteral("Stampa a video")), vbNo);
    EXPECT_EQ(MsgBox(QStringLiteral("Testo non trovato"), vbOKCancel), vbCancel);
    EXPECT_EQ(InputBox(QStringLiteral("Scelta dell'INI"), QStringLiteral("Scelta dell'INI"), QStringLiteral("0")), QStringLiteral("2"));
    EXPECT_EQ(InputBox(QStringLiteral("Stringa da cercare")), QString()) << "Cancel answers an empty text";
    // For a message box the kit records its message, for an input box the text it opened with: "0"
    // for the first and nothing for the second.
    EXPECT_EQ(risposte.testi(), (QStringList{QStringLiteral("Continuare?"), QStringLiteral("Testo non trovato"),
                                              QStringLiteral("0"), QString()}));
    EXPECT_EQ(risposte.titoli().value(0), QStringLiteral("Stampa a video"));
    EXPECT_EQ(risposte.titoli().value(1), QStringLiteral("Plimor")) << "the application's title by default";
}

} // namespace
