/*
 * Checks the GestioneForm services on test forms: preparation and completion of a load, keyboard
 * handling, find and replace, focus colours and code formatting. A form is opened with apri(),
 * with fake engines chosen by a Motori value; keys then go through the keyboard with
 * testkit::premi or straight to GestisciTasti and TastiNavigazione, where the key code is passed
 * by reference. The form logs the commands it receives in comandi, while help calls and menu
 * requests end in lists of the fixture. Program settings and the loading window are shared state,
 * so they are set before the call that reads them.
 */
#include "FormServizi.h"

#include "common/AiutoContestuale.h"
#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/Costanti.h"
#include "shell/frmConn.h"
#include "support/FormsKit.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QFile>

using namespace forms;

namespace {

// Records the calls to the help viewer.
class VisoreRegistra : public AiutoContestuale::VisoreAiuto {
public:
    // Keeps a reference to the caller's list, which must outlive the viewer.
    explicit VisoreRegistra(QStringList& chiamate) : chiamate_(chiamate) {}
    // Stores one call as file|command|data, for example guida.chm|15|31520. The folder is dropped
    // because the tests keep the help file in a temporary one.
    void HtmlHelp(Form*, const QString& percorso, int comando, const vb::Variant& dato) override
    {
        chiamate_ << QStringLiteral("%1|%2|%3").arg(QFileInfo(percorso).fileName()).arg(comando).arg(dato.toString());
    }

private:
    QStringList& chiamate_;
};

// Adds a recording help viewer and a scripted menu service to the base fixture.
class GestioneFormTest : public ServiziFormTest {
protected:
    void SetUp() override
    {
        ServiziFormTest::SetUp();
        AiutoContestuale::ImpostaVisore(std::make_unique<VisoreRegistra>(aiuto));
    }
    void TearDown() override
    {
        // The viewer writes into aiuto, a member of this fixture, so it has to be removed before
        // the fixture is destroyed.
        AiutoContestuale::ImpostaVisore(nullptr);
        ServiziFormTest::TearDown();
    }

    // The answers of the menu's "TastiCtrl" service, by key code; the codes asked are recorded.
    void tastiCtrl(QHash<long, QString> risposte)
    {
        // The service keeps its own copy of the answers but reaches the fixture through this. A
        // code without an entry is answered "0", so a test lists just the keys it cares about.
        menu.ImpostaServizio(QStringLiteral("TastiCtrl"), [this, risposte](const vb::Variant& p) {
            codiciChiesti << p.toLong();
            return vb::Variant(risposte.value(p.toLong(), QStringLiteral("0")));
        });
    }

    // Filled by the recording viewer; tests clear it between key presses to read each group alone.
    QStringList aiuto;
    QList<long> codiciChiesti;
};

// ---- preparation

TEST_F(GestioneFormTest, CaptionWithCompanyLabelsWithoutAccessKeysAndKeyPreview)
{
    FormServizi& f = apri();
    // The company name is appended to the form's own caption. Key preview lets the form see a key
    // before the focused control does, and without access keys an ampersand in a label is shown as
    // it is.
    EXPECT_EQ(f.Caption(), QStringLiteral("Prova servizi - Ditta Prova Srl"));
    EXPECT_TRUE(f.KeyPreview());
    EXPECT_FALSE(f.lblCodice->UseMnemonic());
}

TEST_F(GestioneFormTest, ReadOnlySwitchSetsTheFormAndItsEngines)
{
    // Both engines are switched on, because the right to write must reach each of them as well as
    // the form.
    const GestioneForm::Motori motori{.scheda = true, .righe = true};
    struct Caso {
        const char* param;
        std::int16_t atteso;
    };
    // 0 stands for read-only and 1 for writing. The switch is recognised in either case and after
    // other switches, as in "/X123 /ro"; another switch alone, "/X123", leaves writing on.
    for (const Caso& c : {Caso{"/RO", 0}, Caso{"/X123 /ro", 0}, Caso{"", 1}, Caso{"/X123", 1}}) {
        FormServizi& f = apri(motori, QString::fromLatin1(c.param));
        EXPECT_EQ(f.oiAbilRW, c.atteso) << c.param;
        EXPECT_EQ(f.scheda.abilRW, c.atteso) << c.param;
        EXPECT_EQ(f.righe.abilRW, c.atteso) << c.param;
        f.Unload();
    }
}

TEST_F(GestioneFormTest, LineGridRowCounterAndScreenFactorHandedToTheEngines)
{
    // Built by hand rather than with apri(), because the row and the row count must be in the
    // engine before Load() writes "3 / 10" into txtRiga.
    auto* f = new FormServizi({.righe = true, .pannelloElenco = true});
    f->righe.riga = 3;
    f->righe.righe = 10;
    f->Load();
    EXPECT_EQ(f->txtRiga->Text(), QStringLiteral("3 / 10"));
    // Scaling switched off: the engines are told the factor 1 and that the fitting was done.
    for (MotoreFinto* m : {&f->righe, &f->pannello, &f->elenco}) {
        EXPECT_EQ(m->opzioni.value(QStringLiteral("RisVid")).toDouble(), 1.0);
        EXPECT_TRUE(m->opzioni.value(QStringLiteral("RisVidFatta")).toBool());
    }
    // The record card was not asked for in the Motori value, so no option may reach it. The single
    // pannelloElenco flag, instead, covers both the panel and the list.
    EXPECT_TRUE(f->scheda.opzioni.isEmpty());
}

TEST_F(GestioneFormTest, FormColourOnlyOnButtonFaceControlsNotExcluded)
{
    // The form is not loaded here: PreparaForm is called directly, twice, to compare its work
    // without and with a form colour.
    FormServizi f;
    f.fraDati->setBackColor(vbButtonFace);
    f.cmdOk->setBackColor(vbButtonFace);
    const long testo = f.txtNote->BackColor();

    GestioneForm::PreparaForm(f, {.senzaFinestraCaricamento = true});
    EXPECT_EQ(f.fraDati->BackColor(), vbButtonFace) << "no form colour set";

    ImpostazioniAvvio::Programma().glColBackForm = 0xC0FFC0;
    // The excluded names form a list closed by a comma and are matched ignoring case, so "CMDOK,"
    // spares cmdOk. Its button-face colour would otherwise be replaced like that of fraDati. The
    // text box keeps its colour because it was not button face to begin with.
    GestioneForm::PreparaForm(f, {.senzaFinestraCaricamento = true, .controlliEsclusi = QStringLiteral("CMDOK,")});
    EXPECT_EQ(f.BackColor(), 0xC0FFC0);
    EXPECT_EQ(f.fraDati->BackColor(), 0xC0FFC0);
    EXPECT_EQ(f.cmdOk->BackColor(), vbButtonFace);
    EXPECT_EQ(f.txtNote->BackColor(), testo);
}

TEST_F(GestioneFormTest, DisplayModeAndLoadingWindow)
{
    // A form type of "2" asks for a maximised form; the empty setting further down leaves it
    // normal. The state is applied by CompletaForm, not by PreparaForm.
    ImpostazioniAvvio::Programma().gsTipoForm = QStringLiteral("2");
    FormServizi f;
    GestioneForm::PreparaForm(f, {});
    ASSERT_NE(frmConn::Aperta(), nullptr);
    EXPECT_EQ(frmConn::Aperta()->Caption(), QStringLiteral("Caricamento maschera"));
    EXPECT_EQ(frmConn::Aperta()->txtNomeDb->Text(), QStringLiteral("Caricamento maschera Prova servizi"));

    // The first completion is told to keep the loading window, so the state of the form and the
    // closing of the window can be checked apart. The second one, without the option, closes it.
    GestioneForm::CompletaForm(f, {.mantieniFinestraCaricamento = true});
    EXPECT_NE(frmConn::Aperta(), nullptr);
    EXPECT_EQ(f.WindowState(), vbMaximized);
    GestioneForm::CompletaForm(f, {});
    EXPECT_EQ(frmConn::Aperta(), nullptr);

    ImpostazioniAvvio::Programma().gsTipoForm.clear();
    FormServizi g;
    GestioneForm::CompletaForm(g, {});
    EXPECT_EQ(g.WindowState(), vbNormal);
}

// The loading window names the longest of the program's forms whole.
TEST_F(GestioneFormTest, LoadingWindowShowsTheWholeNameOfTheForm)
{
    FormServizi f;
    f.setCaption(QStringLiteral("Gestione archivio trasferimento fatture elettroniche passive"));
    GestioneForm::PreparaForm(f, {});
    ASSERT_NE(frmConn::Aperta(), nullptr);
    // Events are run before measuring, so that the widget has its final size and text layout.
    testkit::eseguiEventi();
    TextBox& nome = *frmConn::Aperta()->txtNomeDb;
    EXPECT_EQ(nome.Text(), QStringLiteral("Caricamento maschera Gestione archivio trasferimento fatture elettroniche passive"));
    QWidget* w = nome.widgetFuoco();
    // Starts false, so a widget of neither kind handled below fails the test instead of passing
    // unmeasured.
    bool intero = false;
    // A single-line widget shows the whole name when the text is narrower than its contents. A
    // multi-line one does when neither scroll bar has anywhere to go, that is when both maximums
    // are 0.
    if (auto* riga = qobject_cast<QLineEdit*>(w))
        intero = riga->fontMetrics().horizontalAdvance(riga->text()) < riga->contentsRect().width();
    else if (auto* area = qobject_cast<QPlainTextEdit*>(w))
        intero = area->verticalScrollBar()->maximum() == 0 && area->horizontalScrollBar()->maximum() == 0;
    EXPECT_TRUE(intero) << "the name is cut";
    testkit::fotografa(*frmConn::Aperta(), QStringLiteral("frmConn-caricamento.png"));
}

// The window stands for one form's load: a form that refuses to open unloads without
// CompletaForm and takes it away; a form unloading meanwhile leaves another form's window.
TEST_F(GestioneFormTest, LoadingWindowGoesWithAFormThatRefusesToOpen)
{
    auto* rifiuta = new FormServizi;
    rifiuta->Load();
    GestioneForm::PreparaForm(*rifiuta, {});
    ASSERT_NE(frmConn::Aperta(), nullptr);
    rifiuta->Unload();  // as the dispatcher unloads a form that answers oiLoadOk -1
    EXPECT_EQ(frmConn::Aperta(), nullptr) << "the window stays on screen after the refusal";

    // This form is already open when the next one starts loading. Its unload must see that the
    // window belongs to the other form, whose own CompletaForm then closes it.
    FormServizi& aperta = apri();
    auto* inCaricamento = new FormServizi;
    inCaricamento->Load();
    GestioneForm::PreparaForm(*inCaricamento, {});
    aperta.Unload();
    EXPECT_NE(frmConn::Aperta(), nullptr) << "another form's load keeps its window";
    GestioneForm::CompletaForm(*inCaricamento, {});
    EXPECT_EQ(frmConn::Aperta(), nullptr);
}

// ---- keys

TEST_F(GestioneFormTest, F1OpensThePageOfTheFocusedFieldItsFrameOrTheForm)
{
    testkit::CartellaTemp cartella;
    // The setting names guida.hlp, yet the calls recorded below carry guida.chm, which stands
    // beside it. An empty folder of that name is enough, since the recording viewer opens nothing.
    QDir().mkpath(cartella.file(QStringLiteral("guida.chm")));
    StatoAvvio::Programma().gsFileHelp = cartella.file(QStringLiteral("guida.hlp"));

    FormServizi& f = apri();
    f.setHelpContextID(31500);
    f.fraDati->setHelpContextID(31520);
    f.txt(1).setHelpContextID(31510);

    // txtNote has no page of its own, so it takes 31520 from its frame. Two calls are recorded for
    // one key press: command 1 without data, then command 15 with the page.
    testkit::premi(*f.txtNote, vbKeyF1);
    EXPECT_EQ(aiuto, (QStringList{QStringLiteral("guida.chm|1|0"), QStringLiteral("guida.chm|15|31520")}));
    aiuto.clear();
    // With the frame at 0 the search goes on to the form, 31500. txt(1) has its own page and does
    // not look further, with F1 alone or with Ctrl+Shift.
    f.fraDati->setHelpContextID(0);
    testkit::premi(*f.txtNote, vbKeyF1);
    testkit::premi(f.txt(1), vbKeyF1);
    testkit::premi(f.txt(1), vbKeyF1, vbCtrlMask | vbShiftMask);
    // The filter keeps the page calls alone, since how often command 1 is repeated does not matter
    // here.
    EXPECT_EQ(aiuto.filter(QStringLiteral("|15|")),
              (QStringList{QStringLiteral("guida.chm|15|31500"), QStringLiteral("guida.chm|15|31510"),
                           QStringLiteral("guida.chm|15|31510")}));
    aiuto.clear();
    // Ctrl or Alt alone asks for no page: Ctrl+F1 gives command 1 and Alt+F1 command 2, both
    // without the field's context number.
    testkit::premi(f.txt(1), vbKeyF1, vbCtrlMask);
    testkit::premi(f.txt(1), vbKeyF1, vbAltMask);
    EXPECT_EQ(aiuto, (QStringList{QStringLiteral("guida.chm|1|0"), QStringLiteral("guida.chm|2|0")}));

    // Without a help file F1 stays with the form.
    aiuto.clear();
    StatoAvvio::Programma().gsFileHelp.clear();
    // The key code is passed by reference: left at F1 together with a false or 0 answer, it tells
    // the caller that nobody used the key.
    int tasto = vbKeyF1;
    EXPECT_FALSE(AiutoContestuale::TastoHelp(tasto, 0, f));
    EXPECT_EQ(tasto, vbKeyF1);
    EXPECT_EQ(GestioneForm::GestisciTasti(tasto, vbCtrlMask, f), 0);
    EXPECT_TRUE(aiuto.isEmpty());
}

TEST_F(GestioneFormTest, EnterAndShiftEnterMoveBetweenFields)
{
    FormServizi& f = apri();
    testkit::premi(f.txt(1), vbKeyReturn);
    EXPECT_EQ(testkit::controlloConFuoco(), &f.txt(2));
    // Enter must move the focus without leaving a character in the field it came from.
    EXPECT_EQ(f.txt(1).Text(), QString());
    // Sent to the form rather than to a field, so the key goes to whichever control has the focus
    // after the previous step.
    testkit::premi(f, vbKeyReturn, vbShiftMask);
    EXPECT_EQ(testkit::controlloConFuoco(), &f.txt(1));
    testkit::premi(f, vbKeyReturn, vbShiftMask);
    EXPECT_EQ(testkit::controlloConFuoco(), f.cmdOk) << "from the first field back to the last";
}

TEST_F(GestioneFormTest, EnterInAMultiLineBoxStartsALineUnlessItsTextIsWhollySelected)
{
    FormServizi& f = apri();
    TextBox& note = f.txt(4);
    // Empty: Enter moves on.
    testkit::premi(note, vbKeyReturn);
    EXPECT_EQ(testkit::controlloConFuoco(), f.txtNote);

    note.setText(QStringLiteral("abc"));
    testkit::fuoco(note);
    // The caret is at the end with nothing selected, so Enter belongs to the text and adds a line
    // break, stored as carriage return and line feed.
    note.setSelStart(3);
    note.setSelLength(0);
    testkit::premi(f, vbKeyReturn);
    EXPECT_EQ(testkit::controlloConFuoco(), &note);
    EXPECT_EQ(note.Text(), QStringLiteral("abc\r\n"));

    // Selected through the editor: the runtime's SelStart 0 lands on 1 in a multi-line box.
    qobject_cast<QPlainTextEdit*>(note.widgetFuoco())->selectAll();
    testkit::premi(f, vbKeyReturn);
    EXPECT_EQ(testkit::controlloConFuoco(), f.txtNote);
    // The text is the same as before: with everything selected, an Enter reaching the editor would
    // have replaced it all.
    EXPECT_EQ(note.Text(), QStringLiteral("abc\r\n"));
}

TEST_F(GestioneFormTest, KeyFilterKeypadCommaEnterAndEsc)
{
    FormServizi& f = apri();
    struct Caso {
        const char* impostazione;
        int codice;
        int shift;
        const char* atteso;
    };
    // The setting counts in either case, and just for the keypad key without Shift. "N" and an
    // empty setting both leave the full stop.
    const Caso casi[] = {
        {"S", vbKeyDecimal, 0, ","},   // the keypad's decimal key types the comma
        {"s", vbKeyDecimal, 0, ","},
        {"S", 190, 0, "."},            // the main keyboard's full stop stays
        {"S", vbKeyDecimal, vbShiftMask, "."},
        {"N", vbKeyDecimal, 0, "."},
        {"", vbKeyDecimal, 0, "."},
    };
    for (const Caso& c : casi) {
        ImpostazioniAvvio::Programma().gsTastierinoVirgola = QString::fromLatin1(c.impostazione);
        // Emptied for each row, since the expected value is the whole text of the field.
        f.txt(1).setText({});
        testkit::premi(f.txt(1), c.codice, c.shift);
        EXPECT_EQ(f.txt(1).Text(), QString::fromLatin1(c.atteso)) << c.impostazione << " " << c.codice;
    }
    // Esc is turned into 0, which cancels the character, while an ordinary letter passes
    // unchanged.
    EXPECT_EQ(GestioneForm::FiltraTasto(vbKeyEscape), 0);
    EXPECT_EQ(GestioneForm::FiltraTasto('a'), 'a');
}

TEST_F(GestioneFormTest, CtrlKeysOfferedToTheMenuService)
{
    // Codes are negative when Shift is held, so 84 and -84 are two separate entries for the same
    // key. The first letter of an answer says what to do with the rest, and "d" works like "D".
    tastiCtrl({{71, QStringLiteral("1")},
               {-84, QStringLiteral("N  Buongiorno ")},
               {84, QStringLiteral("dciao")},
               {75, QStringLiteral("Xyz")}});
    FormServizi& f = apri();

    // "1": the menu used the key.
    int tasto = 71;
    EXPECT_EQ(GestioneForm::GestisciTasti(tasto, vbCtrlMask, f), 1);
    // A code set to 0 marks the key as used, so that nothing else acts on it.
    EXPECT_EQ(tasto, 0);

    // "N...": the rest replaces the text of a single-line field.
    f.txt(1).setText(QStringLiteral("vecchio"));
    testkit::premi(f.txt(1), 84, vbCtrlMask | vbShiftMask);
    // The spaces around the answer's text are trimmed: "N  Buongiorno " leaves "Buongiorno" in
    // place of the old content.
    EXPECT_EQ(f.txt(1).Text(), QStringLiteral("Buongiorno"));

    // "D...": typed at the caret of a multi-line field.
    f.txt(4).setText(QStringLiteral("uno due"));
    testkit::fuoco(f.txt(4));
    // The caret stands after "uno" with nothing selected, so "ciao" goes in between and gives
    // "unociao due". A selection left there would change the result.
    f.txt(4).setSelStart(3);
    f.txt(4).setSelLength(0);
    testkit::premi(f, 84, vbCtrlMask);
    EXPECT_EQ(f.txt(4).Text(), QStringLiteral("unociao due"));

    // Not a txt field: nothing typed, the key still taken.
    f.txtNote->setText(QStringLiteral("nota"));
    tasto = 84;
    testkit::fuoco(*f.txtNote);
    EXPECT_EQ(GestioneForm::GestisciTasti(tasto, vbCtrlMask, f), 1);
    EXPECT_EQ(f.txtNote->Text(), QStringLiteral("nota"));

    // Any other answer leaves the key to the form.
    tasto = 75;
    EXPECT_EQ(GestioneForm::GestisciTasti(tasto, vbCtrlMask, f), 0);
    EXPECT_EQ(tasto, 75);

    // Ctrl alone is offered too, negative with Shift; keys without Ctrl are not.
    codiciChiesti.clear();
    // Five shift states are tried but just two reach the service: Ctrl gives 17 and Ctrl+Shift
    // gives -17. Ctrl+Alt is not offered either, which keeps those combinations free for find and
    // replace.
    for (int shift : {vbCtrlMask, vbCtrlMask | vbShiftMask, 0, vbShiftMask, vbCtrlMask | vbAltMask}) {
        tasto = vbKeyControl;
        GestioneForm::GestisciTasti(tasto, shift, f);
    }
    EXPECT_EQ(codiciChiesti, (QList<long>{17, -17}));
}

TEST_F(GestioneFormTest, RecordCardNavigationThroughItsToolbar)
{
    FormServizi& f = apri({.scheda = true});
    // The toolbar button decides whether a navigation key works: a disabled one stops the command
    // before it reaches the form.
    f.tolTirsel->Buttons(QStringLiteral("Successivo")).setEnabled(false);
    testkit::premi(f.txt(1), vbKeyPageDown, vbAltMask);
    EXPECT_TRUE(f.comandi.isEmpty()) << "the button is disabled";
    f.tolTirsel->Buttons(QStringLiteral("Successivo")).setEnabled(true);
    testkit::premi(f, vbKeyPageDown, vbAltMask);
    testkit::premi(f, vbKeyHome, vbAltMask);
    EXPECT_EQ(f.comandi, (QStringList{QStringLiteral("Successivo"), QStringLiteral("Inizio")}));

    // Other Alt keys through the engine's TastoPremuto, when the button is visible and enabled.
    f.comandi.clear();
    // The fake engine translates a key code into a button name. Of the three presses that follow,
    // the first runs, the second finds the button hidden and the third has no entry, so a single
    // command is logged.
    f.scheda.tastiAlt.insert(68, QStringLiteral("Dettaglio"));
    testkit::premi(f, 68, vbAltMask);
    f.tolTirsel->Buttons(QStringLiteral("Dettaglio")).setVisible(false);
    testkit::premi(f, 68, vbAltMask);
    testkit::premi(f, 69, vbAltMask);  // not the engine's
    EXPECT_EQ(f.comandi, (QStringList{QStringLiteral("Dettaglio")}));

    // A command of the form's own letters runs the same way.
    f.comandi.clear();
    // Shown again first, since the form's own letters run through the same button.
    f.tolTirsel->Buttons(QStringLiteral("Dettaglio")).setVisible(true);
    f.lettereDellaForm.insert(76, QStringLiteral("Dettaglio"));
    testkit::premi(f, 76, vbAltMask);
    EXPECT_EQ(f.comandi, (QStringList{QStringLiteral("Dettaglio")}));
}

TEST_F(GestioneFormTest, F10SearchesOrSavesByTheOperationInProgress)
{
    // One row describes the state before F10 and the commands expected from it, in order.
    struct Caso {
        std::int16_t operazione;
        std::int16_t dopo;  // the operation once saved
        bool salvaAbilitato;
        const char* chiaveDati;
        bool ricercaDopoSalva;
        QStringList attesi;
    };
    const QString salva = QStringLiteral("Salva");
    const QString ricerca = QStringLiteral("Ricerca");
    // With operation 0, or with the save button disabled, F10 searches. Otherwise it saves, and a
    // search follows when the operation has become 1, the data key is empty and the caller wants
    // it. Thus {2, 1} gives Salva and Ricerca, while {2, 2} stops at Salva because the operation
    // is still 2 afterwards; a key of "0001" stops it too.
    const Caso casi[] = {
        {0, 0, true, "", true, {ricerca}},
        {1, 1, true, "", true, {salva, ricerca}},
        {1, 1, true, "", false, {salva}},
        {1, 1, true, "0001", true, {salva}},
        {1, 1, false, "", true, {ricerca}},
        {2, 1, true, "", true, {salva, ricerca}},
        {2, 2, true, "", true, {salva}},
    };
    for (const Caso& c : casi) {
        FormServizi& f = apri({.scheda = true});
        f.scheda.flagOpe = c.operazione;
        // The fake engine moves to this operation once saved, so it must be set before the key is
        // handled.
        f.scheda.flagDopoSalva = c.dopo;
        f.scheda.chiaveDati = QString::fromLatin1(c.chiaveDati);
        f.tolTirsel->Buttons(salva).setEnabled(c.salvaAbilitato);
        int tasto = vbKeyF10;
        QString primo, secondo;
        // Called directly because the last argument, the search after saving, is the caller's
        // choice and varies by row.
        GestioneForm::TastiNavigazione(tasto, 0, f, {.scheda = true}, primo, secondo, c.ricercaDopoSalva);
        EXPECT_EQ(tasto, 0);
        EXPECT_EQ(f.comandi, c.attesi) << c.operazione << " " << c.dopo << " " << c.salvaAbilitato << " "
                                       << c.chiaveDati << " " << c.ricercaDopoSalva;
        f.Unload();
    }

    // Through the keyboard, F10 on the record card.
    FormServizi& f = apri({.scheda = true});
    testkit::premi(f.txt(1), vbKeyF10);
    EXPECT_EQ(f.comandi, (QStringList{ricerca}));
}

TEST_F(GestioneFormTest, ListAndLineGridNavigationKeys)
{
    FormServizi& lista = apri({.pannelloElenco = true});
    lista.pannello.tastiAlt.insert(83, QStringLiteral("Stampa"));
    testkit::premi(lista.txt(1), vbKeyDown);
    testkit::premi(lista, vbKeyUp);
    testkit::premi(lista, vbKeyUp, vbShiftMask);  // with Shift: not a navigation key
    testkit::premi(lista, 83, vbAltMask);
    // Four keys are pressed and three commands logged: the arrows work without Alt in a list form,
    // and Shift+Up adds nothing.
    EXPECT_EQ(lista.comandi,
              (QStringList{QStringLiteral("Successiva"), QStringLiteral("Precedente"), QStringLiteral("Stampa")}));
    lista.Unload();

    FormServizi& righe = apri({.righe = true});
    righe.righe.tastiAlt.insert(67, QStringLiteral("Cancella"));
    testkit::premi(righe.txt(1), vbKeyPageDown);
    testkit::premi(righe, vbKeyPageUp);
    testkit::premi(righe, vbKeyDown);
    testkit::premi(righe, 67, vbAltMask);
    // In a multi-line field whose text is not wholly selected the arrows are the field's.
    righe.txt(4).setText(QStringLiteral("uno\r\ndue"));
    // The caret is placed at the start of a two-line text with no selection, so Down has a line to
    // move to. That press must add no command, which is why "Successiva" appears once in the list
    // below.
    testkit::fuoco(righe.txt(4));
    righe.txt(4).setSelStart(0);
    righe.txt(4).setSelLength(0);
    testkit::premi(righe, vbKeyDown);
    EXPECT_EQ(righe.comandi, (QStringList{QStringLiteral("PageDown"), QStringLiteral("PageUp"),
                                          QStringLiteral("Successiva"), QStringLiteral("Cancella")}));
    righe.Unload();

    // A form without engines: the navigation does nothing.
    FormServizi& semplice = apri();
    // With no engine in the Motori value F10 is left as it was, code included, so the form can
    // still use it.
    int tasto = vbKeyF10;
    QString primo, secondo;
    EXPECT_EQ(GestioneForm::TastiNavigazione(tasto, 0, semplice, {}, primo, secondo), 0);
    EXPECT_EQ(tasto, vbKeyF10);
    EXPECT_TRUE(semplice.comandi.isEmpty());
}

// ---- find and replace

class TrovaSostituisciTest : public GestioneFormTest {
protected:
    // Opens a form with the given text in txt(1), focused and with the caret at 0 and nothing
    // selected, the starting point the offsets in these tests count from.
    FormServizi& campo(const QString& testo)
    {
        FormServizi& f = apri();
        f.txt(1).setText(testo);
        testkit::fuoco(f.txt(1));
        f.txt(1).setSelStart(0);
        f.txt(1).setSelLength(0);
        return f;
    }
    // Sends a Ctrl+Alt key, with Shift on request, and returns the handler's answer. It also
    // checks on each call that the code was set to 0, except for 92, which changes the comparison
    // mode but is left to the form.
    int comando(FormServizi& f, int codice, bool conShift = false)
    {
        int tasto = codice;
        const int r = GestioneForm::GestisciTasti(tasto, vbCtrlMask | vbAltMask | (conShift ? vbShiftMask : 0), f);
        EXPECT_EQ(tasto, codice == 92 ? 92 : 0);
        return r;
    }
    // Writes the selection as start+length, so "5+4" means four characters from offset 5, counted
    // from 0.
    static QString selezione(FormServizi& f) { return QStringLiteral("%1+%2").arg(f.txt(1).SelStart()).arg(f.txt(1).SelLength()); }

    testkit::RisposteModali risposte;
};

TEST_F(TrovaSostituisciTest, PageDownBeforeAnySearchDoesNothingButTakesTheKey)
{
    FormServizi& f = campo(QStringLiteral("alfa beta"));
    // The answer is 1 although there is no text to look for: the key is reserved for the search
    // and must not reach the field or the navigation.
    EXPECT_EQ(comando(f, vbKeyPageDown), 1);
    EXPECT_EQ(comando(f, vbKeyPageUp, true), 1);
    EXPECT_EQ(f.txt(1).Text(), QStringLiteral("alfa beta"));
    EXPECT_TRUE(risposte.testi().isEmpty());
}

TEST_F(TrovaSostituisciTest, FindFirstLastNextAndPreviousIgnoringCaseUntilExactIsAsked)
{
    // The four-letter word occurs at offsets 5, 16 and 27 in three different spellings, so each
    // step of the search, and the effect of case, can be told from the selection alone.
    FormServizi& f = campo(QStringLiteral("alfa Beta gamma beta delta BETA"));
    risposte.inputBox(QStringLiteral("beta"));
    EXPECT_EQ(comando(f, 'F'), 1);
    EXPECT_EQ(selezione(f), QStringLiteral("5+4"));
    comando(f, vbKeyPageDown);
    EXPECT_EQ(selezione(f), QStringLiteral("16+4"));
    comando(f, vbKeyPageDown);
    EXPECT_EQ(selezione(f), QStringLiteral("27+4"));
    comando(f, vbKeyPageUp);
    EXPECT_EQ(selezione(f), QStringLiteral("16+4"));

    risposte.inputBox(QStringLiteral("beta"));
    comando(f, 'F', true);
    EXPECT_EQ(selezione(f), QStringLiteral("27+4")) << "with Shift the last occurrence";
    // The box offers the last search text (the kit records what the box shows).
    EXPECT_EQ(risposte.testi(), (QStringList{QString(), QStringLiteral("beta")}));

    // Exact comparison: the upper-case occurrences are not found any more.
    EXPECT_EQ(comando(f, 92, true), 0);
    risposte.inputBox(QStringLiteral("beta"));
    // F starts again from the beginning of the text, not from the selection at 27, so the exact
    // "beta" at 16 is found. PageDown goes forward from there, meets just "BETA" and does not
    // wrap, so the message appears and the selection stays.
    comando(f, 'F');
    EXPECT_EQ(selezione(f), QStringLiteral("16+4"));
    risposte.msgBox(vbOK);
    comando(f, vbKeyPageDown);
    EXPECT_EQ(risposte.testi().last(), QStringLiteral("Testo non trovato"));
    EXPECT_EQ(selezione(f), QStringLiteral("16+4"));
    comando(f, 92);
    comando(f, vbKeyPageDown);
    EXPECT_EQ(selezione(f), QStringLiteral("27+4"));
}

TEST_F(TrovaSostituisciTest, ReplaceFindsReplacesAndGoesOn)
{
    FormServizi& f = campo(QStringLiteral("abab x ab"));
    // The selection is not an occurrence: the first one found is replaced and left selected.
    risposte.inputBox(QStringLiteral("AB"));
    risposte.inputBox(QStringLiteral("cd"));
    EXPECT_EQ(comando(f, 'S'), 1);
    EXPECT_EQ(f.txt(1).Text(), QStringLiteral("cdab x ab"));
    EXPECT_EQ(selezione(f), QStringLiteral("0+2"));

    // Shift+PageDown with an occurrence selected: replaced at once, the next one selected.
    comando(f, vbKeyPageDown);
    EXPECT_EQ(selezione(f), QStringLiteral("2+2"));
    comando(f, vbKeyPageDown, true);
    EXPECT_EQ(f.txt(1).Text(), QStringLiteral("cdcd x ab"));
    EXPECT_EQ(selezione(f), QStringLiteral("7+2"));

    // S with the occurrence selected: replaced, then the next one is looked for.
    risposte.inputBox(QStringLiteral("ab"));
    risposte.inputBox(QStringLiteral("cd"));
    // The replacement of the last "ab", at 7, leaves none to find, and the search that follows
    // ends in a message box that needs an answer.
    risposte.msgBox(vbOK);
    comando(f, 'S');
    EXPECT_EQ(f.txt(1).Text(), QStringLiteral("cdcd x cd"));
    // The boxes offered the last texts; nothing is left after the last replacement.
    EXPECT_EQ(risposte.testi(), (QStringList{QString(), QString(), QStringLiteral("AB"), QStringLiteral("cd"),
                                             QStringLiteral("Testo non trovato")}));
}

TEST_F(TrovaSostituisciTest, NothingToReplaceLeavesTheTextAndCancelEndsTheCommand)
{
    FormServizi& f = campo(QStringLiteral("alfa beta"));
    // Both texts are asked for before the search starts. "eta" does occur in the field, but as the
    // replacement it is not looked for.
    risposte.inputBox(QStringLiteral("zeta"));
    risposte.inputBox(QStringLiteral("eta"));
    risposte.msgBox(vbOK);
    comando(f, 'S');
    EXPECT_EQ(risposte.testi().last(), QStringLiteral("Testo non trovato"));
    EXPECT_EQ(f.txt(1).Text(), QStringLiteral("alfa beta"));

    risposte.inputBox(QStringLiteral("beta"));
    // Cancelling the second box drops the whole command, even though "beta" would be found. The
    // key still counts as taken.
    risposte.annullaInputBox();
    EXPECT_EQ(comando(f, 'S'), 1);
    EXPECT_EQ(f.txt(1).Text(), QStringLiteral("alfa beta"));
}

// A locked box (a read-only form) is searched, never written: its replace keys find and select
// the occurrence without asking what to put there, and a text of the menu's Ctrl keys goes nowhere.
TEST_F(TrovaSostituisciTest, UnaCasellaBloccataSiCercaMaNonSiScrive)
{
    // The menu's answer would replace the text of a single-line field, so the last step shows that
    // the lock also holds against it.
    tastiCtrl({{84, QStringLiteral("Ntesto del menu")}});
    FormServizi& f = campo(QStringLiteral("abab x ab"));
    f.txt(1).setLocked(true);
    risposte.inputBox(QStringLiteral("ab"));
    testkit::premi(f.txt(1), 'S', vbCtrlMask | vbAltMask);
    EXPECT_EQ(selezione(f), QStringLiteral("0+2"));
    // In a writable field this key would replace the selected occurrence; here it moves on to the
    // next one, at 2.
    testkit::premi(f.txt(1), vbKeyPageDown, vbCtrlMask | vbAltMask | vbShiftMask);
    EXPECT_EQ(selezione(f), QStringLiteral("2+2"));
    // One box in all, the one for the text to find: neither S nor Shift+PageDown may ask for a
    // replacement.
    EXPECT_EQ(risposte.testi().size(), 1) << risposte.testi().join('|').toStdString();
    testkit::premi(f.txt(1), 84, vbCtrlMask);
    EXPECT_EQ(f.txt(1).Text(), QStringLiteral("abab x ab"));
}

// ---- focus colours and codes

TEST_F(GestioneFormTest, FocusColoursClearTheOldFieldAndSpareAFieldInError)
{
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    imp.glColBackGotFocus = 0xFFFF80;
    imp.glColBackLostFocus = 0xFFFFFF;
    FormServizi& f = apri();
    GestioneForm::ColoreFuoco(f.txt(1));
    EXPECT_EQ(f.txt(1).BackColor(), 0xFFFF80);
    // ColorePerdiFuoco is not called for txt(1) on purpose: colouring a new field must by itself
    // clear the one coloured before.
    GestioneForm::ColoreFuoco(f.txt(2));
    EXPECT_EQ(f.txt(1).BackColor(), 0xFFFFFF) << "left coloured by an earlier focus";
    EXPECT_EQ(f.txt(2).BackColor(), 0xFFFF80);

    // 255 is the colour of a field in error. Taking and losing the focus both leave it, so the
    // mark is not lost while the user moves around.
    f.txt(3).setBackColor(255);
    GestioneForm::ColoreFuoco(f.txt(3));
    EXPECT_EQ(f.txt(3).BackColor(), 255);
    GestioneForm::ColorePerdiFuoco(f.txt(3));
    EXPECT_EQ(f.txt(3).BackColor(), 255);
    // The second argument forces the focus colour over the error mark. The field then no longer
    // counts as in error, and losing the focus gives it the normal colour.
    GestioneForm::ColoreFuoco(f.txt(3), true);
    EXPECT_EQ(f.txt(3).BackColor(), 0xFFFF80);
    GestioneForm::ColorePerdiFuoco(f.txt(3));
    EXPECT_EQ(f.txt(3).BackColor(), 0xFFFFFF);
}

TEST(NormalizzaCodiceTest, NumbersPaddedOtherTextsUpperCase)
{
    // Texts are trimmed first, then a number is brought to at least two digits: " 7 " gives "07"
    // while "123" stays whole. Anything with a letter is just put in upper case, and an empty text
    // stays empty. Both functions must agree on each row.
    const std::pair<const char*, const char*> casi[] = {
        {" 7 ", "07"}, {"12", "12"}, {"123", "123"}, {" ab ", "AB"}, {"a1", "A1"}, {"", ""}};
    for (const auto& [testo, atteso] : casi) {
        EXPECT_EQ(GestioneForm::NormalizzaCodice(QString::fromLatin1(testo)), QString::fromLatin1(atteso)) << testo;
        EXPECT_EQ(GestioneForm::NormalizzaCodice2(QString::fromLatin1(testo)), QString::fromLatin1(atteso)) << testo;
    }
}

} // namespace
