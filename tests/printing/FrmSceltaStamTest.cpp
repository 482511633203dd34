/*
 * Drives the print-choice form through its destinations, printer grid, tray and paper lists, page
 * ranges, zoom, file options and saving to the INI. The fixture links one options object to the
 * form with ogOpzSta; the tests fill it in, open the form or call single handlers, then check both
 * the controls and that object, because the form writes the user's choices straight into it.
 * Answers to modal windows are queued in testkit::RisposteModali before the action that opens
 * them. The printer registry, win.ini path, menu client, INI paths and screen zoom factor are
 * program-wide, so they have to be set before the form reads them.
 */
#include "printing/FrmSceltaStam.h"

#include "common/StampaAttiva.h"
#include "common/frmMsgCom.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/ini/WinIni.h"
#include "platform/menu/MenuClientFinto.h"
#include "shell/Parametri.h"
#include "platform/print/Stampanti.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Keeps the form together with what it depends on. The form holds a link to opzioni, so the
// options have to stay alive until TearDown has unloaded the form.
class FrmSceltaStamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The menu client, win.ini and printer registry go in before the form is created and
        // loaded, so that loading already finds the fakes and not the machine's own printers.
        ggMenuClient = &menu;
        ini::WinIni::ImpostaFile(cartella.file(QStringLiteral("win.ini")));
        stampa::ImpostaRegistro(std::make_shared<stampa::RegistroStampantiFinto>(QList<stampa::CodaCups>{
            {QStringLiteral("Laser"), true, {QStringLiteral("T1/Cassetto 1"), QStringLiteral("T2/Cassetto 2")},
             {QStringLiteral("A4/A4"), QStringLiteral("A3/A3")}, 1},
            {QStringLiteral("Ufficio"), false, {}, {}, 0}}));
        f = new FrmSceltaStam;
        f->Load();
        f->ogOpzSta(&opzioni);
    }
    void TearDown() override
    {
        // QPointer turns null when the form object is destroyed, so a test that has already closed
        // its form skips this block.
        if (f) {
            // Unload runs the same checks as the close button. Destination 0 needs no file name,
            // and a first page of 0 cannot exceed the last page, so no message window opens here
            // without an answer queued.
            opzioni.oiStaVid = 0;
            opzioni.ImpostaOpzione(QStringLiteral("PaginaDa"), 2, 0);
            f->Unload();
        }
        stampa::ImpostaRegistro(nullptr);
        ini::WinIni::ImpostaFile({});
        ggMenuClient = nullptr;
    }

    testkit::CartellaTemp cartella;
    menu::MenuClientFinto menu;
    stampa::OpzioniStampa opzioni;
    QPointer<FrmSceltaStam> f;
};

TEST_F(FrmSceltaStamTest, RifiutaMentreUnaStampaEInCorso)
{
    // The answer must be queued before VisDecodOk, which shows the refusal as a modal message box.
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    StampaAttiva = 1;
    EXPECT_FALSE(f->VisDecodOk());
    // The flag is global: left at 1, it would make later tests find their forms refused as well.
    StampaAttiva = 0;
    EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("C'è una stampa in esecuzione. Non è possibile variare i parametri di stampa")});
    EXPECT_FALSE(f->Visible());
}

TEST_F(FrmSceltaStamTest, DestinazioniStampantiCassettiEPagine)
{
    // Set before VisDecodOk, so that the form finds the destination disabled when it opens.
    opzioni.DestinazioneDisabilitata[3] = true;
    ASSERT_TRUE(f->VisDecodOk());
    testkit::mostra(*f);
    EXPECT_FALSE(f->OptStampaSu(3).Enabled());
    EXPECT_EQ(f->GriPri->TextMatrix(0, 1), QStringLiteral("Nome"));
    EXPECT_EQ(f->labTotStamp->Caption(), QStringLiteral("4"));  // two queues and the two PDF printers
    testkit::clic(f->OptStampaSu(1));
    EXPECT_EQ(opzioni.oiStaVid, 1);
    EXPECT_TRUE(opzioni.VideoScelto);
    testkit::clic(f->OptStampaSu(0));

    // The grid's row takes the printer; tray and paper go back to 0 and the lists are rebuilt.
    opzioni.ImpostaOpzione(QStringLiteral("NumCassetto"), 2, 2);
    // Row 0 holds the column headings, so row 1 is the first printer, Laser.
    f->GriPri->setRow(1);
    f->ScegliStampante(false);
    EXPECT_EQ(opzioni.osNomeStampante, QStringLiteral("Laser"));
    EXPECT_EQ(opzioni.LeggiOpzione(QStringLiteral("NumCassetto")).toInt(), 0);
    // Laser has two trays and the list has three entries: entry 0 stands for no particular tray,
    // and tray n sits at index n. "T1/Cassetto 1" is shown as "1 - Cassetto 1", with the part
    // before the slash left out.
    ASSERT_EQ(f->cboCassetti->ListCount(), 3);
    EXPECT_EQ(f->cboCassetti->List(1), QStringLiteral("     1 - Cassetto 1"));
    EXPECT_EQ(f->cboTipoCarta->List(1), QStringLiteral("1 - A4 (ATTUALE)"));
    // The list index is stored as the tray number, so picking entry 2 gives NumCassetto 2.
    f->cboCassetti->setListIndex(2);
    EXPECT_EQ(opzioni.LeggiOpzione(QStringLiteral("NumCassetto")).toInt(), 2);
    testkit::fotografa(*f, QStringLiteral("FrmSceltaStam.png"));

    // A page typed on the printer page shows on the video page; 3 to nothing cannot close.
    testkit::digita(f->txt(10), QStringLiteral("3"));
    // Moving the focus away makes the form take over the typed page. Without it, neither the
    // option nor the twin box on the video page could be expected to hold 3.
    testkit::fuoco(f->txt(20));
    EXPECT_EQ(f->txt(30).Text(), QStringLiteral("3"));
    EXPECT_EQ(opzioni.LeggiOpzione(QStringLiteral("PaginaDa")).toInt(), 3);
    {
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        // The first page is 3 and the last is still 0, so 3 > 0 blocks the close. The form must
        // survive the refusal, which the null check on the pointer below confirms.
        testkit::clic(*f->ComChiudi);
        EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Selezione Pagina Da maggiore di Pagina A")});
        EXPECT_FALSE(f.isNull());
    }
    // With the page range valid again, the next refusal can come from the file name check alone.
    opzioni.ImpostaOpzione(QStringLiteral("PaginaDa"), 2, 0);
    testkit::clic(f->OptStampaSu(2));
    {
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        f->Unload();  // the window's own close runs the same checks
        EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("In caso di stampa su file è obbligatorio specificare il nome file.")});
    }
    // With a name present the same Unload goes through and returns true, which shows that the
    // missing name was what held the form open.
    opzioni.FileName = cartella.file(QStringLiteral("x.csv"));
    EXPECT_TRUE(f->Unload());
}

// A number beyond 16 bits in a number box is refused with a message: no run-time error, the
// option and the box keep their value; a number in range is taken.
TEST_F(FrmSceltaStamTest, NumeriOltreISediciBitRifiutatiConUnMessaggio)
{
    struct Caso {
        int pagina;  // the destination whose page holds the box
        // Both members are functions, so the box and the option are looked up at the moment of
        // use: valore is called once after the good number and again after the refused one.
        std::function<forms::TextBox&()> box;
        std::function<int()> valore;
    };
    // The boxes lie on three destination pages, and two of the values are read through
    // LeggiOpzione while the other two are plain members, so both kinds of storage are covered.
    const Caso casi[] = {
        {0, [&]() -> forms::TextBox& { return f->txt(10); }, [&] { return opzioni.LeggiOpzione(QStringLiteral("PaginaDa")).toInt(); }},
        {1, [&]() -> forms::TextBox& { return f->txt(40); }, [&] { return opzioni.LeggiOpzione(QStringLiteral("PaginaA")).toInt(); }},
        {3, [&]() -> forms::TextBox& { return *f->TxtFisColonne; }, [&] { return int(opzioni.FisColonne); }},
        {3, [&]() -> forms::TextBox& { return *f->TxtFisMrBas; }, [&] { return int(opzioni.FisMrBas); }},
    };
    ASSERT_TRUE(f->VisDecodOk());
    testkit::mostra(*f);
    // While this handler is installed, an exception that reaches the form layer's error handling
    // fails the test. The former handler is kept so that it can be put back after the loop.
    const forms::GestoreErrore precedente = forms::ImpostaGestoreErrore([](const std::exception& e) {
        ADD_FAILURE() << "error box: " << e.what();
    });
    for (const Caso& c : casi) {
        testkit::clic(f->OptStampaSu(c.pagina));
        forms::TextBox& box = c.box();
        testkit::fuoco(box);
        // Emptying the box first makes the typed digits the whole content, whatever the box showed
        // before.
        box.setText(QString());
        testkit::digita(box, QStringLiteral("4"));
        testkit::premi(*f, forms::vbKeyTab);
        // Establishes 4 as the last good value. The refusal below must fall back to exactly this
        // number, so going on without it would prove nothing.
        ASSERT_EQ(c.valore(), 4) << box.Name().toStdString();
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            // The refusal appears in the frmMsgCom form and not in a message box, so it is
            // answered by a handler that notes the text and presses the first button.
            risposte.form([&testi](forms::Form& m) {
                testi.append(static_cast<frmMsgCom&>(m).LabMessaggio->Caption());
                testkit::clic(static_cast<frmMsgCom&>(m).ComEsegui(0));
            });
            testkit::fuoco(box);
            box.setText(QString());
            // 99999 is above 32767, the top of the signed 16-bit range. The Tab that follows
            // leaves the box and sets off the check.
            testkit::digita(box, QStringLiteral("99999"));
            testkit::premi(*f, forms::vbKeyTab);
        }
        EXPECT_EQ(testi, QStringList{QStringLiteral("Numero non ammesso: il valore deve essere compreso tra -32768 e 32767")})
            << box.Name().toStdString();
        // Option and box are checked separately: restoring just one of them would leave the screen
        // showing a number other than the one used for printing.
        EXPECT_EQ(c.valore(), 4) << box.Name().toStdString();
        EXPECT_EQ(box.Text(), QStringLiteral("4")) << box.Name().toStdString();
        EXPECT_TRUE(f->Visible());
    }
    forms::ImpostaGestoreErrore(precedente);
    // The loop left 4 in both page options. They go back to 0 and the two printer-page boxes are
    // emptied, so options and boxes agree again before the form is closed.
    opzioni.ImpostaOpzione(QStringLiteral("PaginaA"), 2, 0);
    opzioni.ImpostaOpzione(QStringLiteral("PaginaDa"), 2, 0);
    f->txt(10).setText(QString());
    f->txt(20).setText(QString());
    testkit::clic(f->OptStampaSu(0));
}

} // namespace

#include "platform/ini/PrivateProfile.h"
#include "printing/UtilStampe.h"
#include "shell/ImpostazioniAvvio.h"

namespace {

TEST_F(FrmSceltaStamTest, OpzioniSalvateSiRileggonoUguali)
{
    gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
    // With no common INI path the choice between the two files falls away, and saving goes to the
    // terminal's own INI.
    gsFileIniDBase.clear();
    // The stored zoom leaves out this screen factor: 1.5 / 1.25 = 1.2 is written as "1,2", and
    // reading multiplies it back to 1.2 * 1.25 = 1.5.
    ImpostazioniAvvio::Programma().gdRisVidStaVid = 1.25;
    opzioni.CodSta = QStringLiteral("StFatPas");
    opzioni.oiStaVid = 3;
    // A tab and an empty qualifier are awkward as INI text, so they are stored as codes: the tab
    // as its character number 9, the empty string as -1.
    opzioni.SepCampi = QStringLiteral("\t");
    opzioni.DelimStr.clear();
    opzioni.Fatt = 1.5f;
    opzioni.FisFileName = QStringLiteral("łukasz/Fatture ő/fissa.txt");  // beyond the INI's code page
    opzioni.FisColonne = 132;
    opzioni.FisUtilComp = true;
    opzioni.osNomeStampante = QStringLiteral("Laser");
    opzioni.ImpostaOpzione(QStringLiteral("NumCassetto"), 2, 2);
    ASSERT_TRUE(f->VisDecodOk());
    testkit::mostra(*f);
    // This button opens the saving panel; nothing is checked in the INI until ComOk confirms it
    // and hides the panel again.
    testkit::clic(*f->ComSalOpz);
    EXPECT_FALSE(f->OptIniStd->Enabled());  // no common INI configured
    EXPECT_EQ(f->LabValParam(5).Caption(), QStringLiteral("Tab"));
    testkit::fotografa(*f, QStringLiteral("FrmSceltaStamSalva.png"));
    testkit::clic(*f->ComOk);
    EXPECT_FALSE(f->PicSalPar->Visible());
    const QString file = gsFileIni;
    // The default "?" marks a missing key, which lets the checks tell a key that was removed from
    // one written with a value.
    auto chiave = [&](const char* k) { return ini::PrivateProfile::GetString(QStringLiteral("StFatPas"), QString::fromLatin1(k), QStringLiteral("?"), file); };
    EXPECT_EQ(chiave("SepCampi"), QStringLiteral("9"));
    EXPECT_EQ(chiave("DelimStr"), QStringLiteral("-1"));
    EXPECT_EQ(chiave("Fatt"), QStringLiteral("1,2"));
    EXPECT_EQ(chiave("FileName"), QStringLiteral("?"));  // no file name: the key is removed
    EXPECT_EQ(chiave("PdfNomeAutom"), QStringLiteral("N"));

    // A fresh object is filled from the INI, so values still held by opzioni cannot hide a key
    // that was not saved or was read wrongly.
    stampa::OpzioniStampa letta;
    // The print code names the section to read; the form name "x" has no section here and
    // contributes nothing.
    UtilStampe::IniOpzSta(letta, QStringLiteral("x"), QStringLiteral("StFatPas"), {}, {}, {});
    EXPECT_EQ(letta.oiStaVid, 3);
    EXPECT_EQ(letta.SepCampi, QStringLiteral("\t"));
    EXPECT_TRUE(letta.DelimStr.isEmpty());
    EXPECT_FLOAT_EQ(letta.Fatt, 1.5f);
    EXPECT_EQ(letta.FisFileName, QStringLiteral("łukasz/Fatture ő/fissa.txt"));
    EXPECT_EQ(letta.FisColonne, 132);
    EXPECT_TRUE(letta.FisUtilComp);
    EXPECT_EQ(letta.osNomeStampante, QStringLiteral("Laser"));
    EXPECT_EQ(letta.LeggiOpzione(QStringLiteral("NumCassetto")).toInt(), 2);

    // Deleting everything in this terminal's INI removes the section, margins included.
    ini::PrivateProfile::WriteString(file, QStringLiteral("StFatPas"), QStringLiteral("MrSin"), QStringLiteral("5"));
    // ComOk confirms the deletion just as it confirmed the saving above; which of the two it does
    // depends on the button pressed before it.
    testkit::clic(*f->ComCancOpz);
    testkit::clic(*f->ComOk);
    EXPECT_EQ(chiave("MrSin"), QStringLiteral("?"));
    EXPECT_EQ(chiave("StaVid"), QStringLiteral("?"));
    // The screen factor belongs to the whole program and TearDown does not reset it, so the test
    // has to.
    ImpostazioniAvvio::Programma().gdRisVidStaVid = 0;
    opzioni.oiStaVid = 0;
}

} // namespace

#include "common/frmMsgCom.h"
#include "platform/forms/controls/CheckBox.h"
#include "platform/forms/controls/OptionButton.h"
#include "platform/forms/controls/ScrollBar.h"
#include "platform/forms/dialogs/CommonDialog.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/vb/ErroreVb.h"
#include "printing/frmVStaPar.h"

namespace {

// Printers that cannot be listed: the printer layer raises, and records whether the hourglass showed.
struct RegistroGuasto : stampa::RegistroStampanti {
    // The pointer has to be sampled inside the call: by the time the caller returns, the exception
    // has been handled and the hourglass is gone.
    bool clessidra = false;
    QList<stampa::CodaCups> Code() override
    {
        clessidra = forms::Screen::MousePointer() == forms::vbHourglass;
        throw vb::ErroreVb(53, QStringLiteral("Elenco delle stampanti non disponibile"));
    }
};

// Builds the answer for one error window: it adds the text to testi and presses the first button.
// The list is held by pointer and must outlive the queued answers.
std::function<void(forms::Form&)> registraErrore(QStringList* testi)
{
    return [testi](forms::Form& finestra) {
        auto* m = dynamic_cast<frmMsgCom*>(&finestra);
        // The ASSERT leaves the handler when another kind of window opens, so the pointer is not
        // used while null.
        ASSERT_NE(m, nullptr);
        // The message may sit in the label or in the text box, so an empty label means the text is
        // taken from the box.
        testi->append(m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
        testkit::clic(m->ComEsegui(0));
    };
}

TEST_F(FrmSceltaStamTest, ListeEStampantiCheNonSiPossonoLeggere)
{
    ASSERT_TRUE(f->VisDecodOk());
    // A tray choice refreshes the current-printer line.
    f->LabStaAttuale->setCaption(QStringLiteral("vecchia"));
    // The line was overwritten by hand just before, so the right text can come only from the
    // refresh. No printer is named in the options, so the line shows Laser, the default queue.
    f->cboCassetti->setListIndex(1);
    EXPECT_EQ(f->LabStaAttuale->Caption(), QStringLiteral("Stampante attuale: Laser"));
    f->LabStaAttuale->setCaption(QStringLiteral("vecchia"));
    f->cboTipoCarta->setListIndex(2);
    EXPECT_EQ(f->LabStaAttuale->Caption(), QStringLiteral("Stampante attuale: Laser"));

    // Copied while the printers can still be read, to compare with what the list holds after the
    // failure.
    const QStringList cassetti{f->cboCassetti->List(0), f->cboCassetti->List(1), f->cboCassetti->List(2)};
    auto guasto = std::make_shared<RegistroGuasto>();
    stampa::ImpostaRegistro(guasto);
    QStringList errori;
    testkit::RisposteModali risposte;
    // Three answers for three failing calls: the tray list, the paper list and the printer choice.
    for (int i = 0; i < 3; ++i)
        risposte.form(registraErrore(&errori));
    f->ImpostaCboCassetti();
    EXPECT_TRUE(guasto->clessidra);
    // The exception must not skip the step that puts the pointer back.
    EXPECT_NE(forms::Screen::MousePointer(), forms::vbHourglass);
    ASSERT_EQ(f->cboCassetti->ListCount(), 3);  // the list keeps what it held
    EXPECT_EQ(f->cboCassetti->List(2), cassetti[2]);
    f->ImpostaCboTipoCarta();
    EXPECT_NE(forms::Screen::MousePointer(), forms::vbHourglass);

    // A printer choice whose check fails: the error box, no hourglass left, the options untouched.
    guasto->clessidra = false;
    opzioni.osNomeStampante = QStringLiteral("Laser");
    // Row 2 is a printer other than Laser, so a choice stored before the failed check would show
    // in osNomeStampante.
    f->GriPri->setRow(2);
    f->ScegliStampante(false);
    EXPECT_TRUE(guasto->clessidra);
    EXPECT_NE(forms::Screen::MousePointer(), forms::vbHourglass);
    EXPECT_EQ(opzioni.osNomeStampante, QStringLiteral("Laser"));
    ASSERT_EQ(errori.size(), 3);
    for (const QString& e : errori)
        EXPECT_EQ(e, QStringLiteral("Errore(53): Elenco delle stampanti non disponibile")) << e.toStdString();
    // A registry that answers takes over before TearDown unloads the form.
    stampa::ImpostaRegistro(std::make_shared<stampa::RegistroStampantiFinto>());
}

TEST_F(FrmSceltaStamTest, PaginaVideoEFinestraDelloZoom)
{
    // The options hold the zoom multiplied by this factor, while the dialog works without it: 1.5
    // / 1.25 opens at 120, and choosing 100 gives 1.00 * 1.25 = 1.25, shown as 125.
    ImpostazioniAvvio::Programma().gdRisVidStaVid = 1.25;
    opzioni.Fatt = 1.5f;
    opzioni.MemVid = 1;
    ASSERT_TRUE(f->VisDecodOk());
    EXPECT_EQ(f->labFatt->Caption(), QStringLiteral("150"));  // the screen factor stays in
    testkit::mostra(*f);
    const char* pagine[] = {"Stampante", "Video", "File", "LunghezzaFissa"};
    // Counts down so that the form ends on destination 0, which asks for no file name when it
    // closes.
    for (int i = 3; i >= 0; --i) {
        f->OptStampaSu(i).setValue(true);
        testkit::fotografa(*f, QStringLiteral("FrmSceltaStam-%1.png").arg(QString::fromLatin1(pagine[i])));
    }

    // The zoom dialog opens at 120; its close box keeps what it shows.
    int aperto = 0;
    testkit::RisposteModali risposte;
    risposte.form([&](forms::Form& finestra) {
        auto& z = dynamic_cast<frmVStaPar&>(finestra);
        aperto = z.VsbProp->Value();
        z.VsbProp->setValue(100);
        // Closes the window without pressing CmdOk, the path on which the shown value must still
        // be taken over.
        z.finestra()->close();
    });
    f->ComOpz_Click(1);
    EXPECT_EQ(aperto, 120);
    EXPECT_NEAR(opzioni.Fatt, 1.25, 1e-6);
    EXPECT_EQ(opzioni.MemVid, 1);
    EXPECT_EQ(f->labFatt->Caption(), QStringLiteral("125"));

    // A zoom of 0 is 1: the dialog opens at 100 with the factor 1.
    ImpostazioniAvvio::Programma().gdRisVidStaVid = 1;
    // A stored zoom of 0 would otherwise open the dialog at 0 and print at no size.
    opzioni.Fatt = 0;
    risposte.form([&](forms::Form& finestra) {
        auto& z = dynamic_cast<frmVStaPar&>(finestra);
        aperto = z.VsbProp->Value();
        testkit::clic(*z.CmdOk);
    });
    f->ComOpz_Click(1);
    EXPECT_EQ(aperto, 100);
    EXPECT_FLOAT_EQ(opzioni.Fatt, 1);
    ImpostazioniAvvio::Programma().gdRisVidStaVid = 0;
}

TEST_F(FrmSceltaStamTest, PaginaFileSeparatoriEScelteDelFile)
{
    struct Caso {
        std::int16_t formato;
        QString sep, delim;
        int bottoneSep, bottoneDelim;  // the buttons on afterwards
        bool numeriAbilitati;
    };
    // In order: a separator and a qualifier that no button offers switch none on, so the buttons
    // of the case before stay as they were.
    const Caso casi[] = {{1, QStringLiteral(","), QStringLiteral("'"), 2, 1, true},
                         {1, QStringLiteral("|"), QStringLiteral("#"), 2, 1, true},
                         {0, QStringLiteral(";"), QStringLiteral("\""), 1, 0, false}};
    for (const Caso& c : casi) {
        opzioni.FileForm = c.formato;
        opzioni.SepCampi = c.sep;
        opzioni.DelimStr = c.delim;
        // Called directly, since the subject is how stored values map to buttons and not how the
        // form opens.
        f->MostraOpzFile();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f->OptSepCampi(i).Value(), i == c.bottoneSep) << c.sep.toStdString() << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f->OptDelimStr(i).Value(), i == c.bottoneDelim) << c.delim.toStdString() << i;
        EXPECT_EQ(f->CheNumNoForm->Enabled(), c.numeriAbilitati) << c.formato;
        EXPECT_EQ(opzioni.SepCampi, c.sep);  // a value no button offers is kept
    }

    // The two file answers are used in order: the first by button 2 for the delimited file, the
    // second by button 3 for the fixed-length one.
    testkit::RisposteModali risposte;
    risposte.file({cartella.file(QStringLiteral("stampa.txt"))});
    risposte.file({cartella.file(QStringLiteral("fissa.txt"))});
    f->ComOpz_Click(2);
    EXPECT_EQ(f->codFile->DialogTitle(), QStringLiteral("Nome del file di stampa"));
    EXPECT_EQ(f->codFile->Filter(), QStringLiteral("Compatibile Excel|*.csv;*.txt|Testo|*.txt"));
    // Cleared so that the second title check cannot pass on what the first click left there.
    f->codFile->setDialogTitle({});
    f->ComOpz_Click(3);
    EXPECT_EQ(f->codFile->DialogTitle(), QStringLiteral("Nome del file di stampa"));
    EXPECT_EQ(f->codFile->Filter(), QStringLiteral("Testo|*.txt"));
    EXPECT_EQ(opzioni.FisFileName, cartella.file(QStringLiteral("fissa.txt")));
}

// The file choosers open in the options' folder, else beside the file already named, else in the
// PDF folder of the INI files, else in the user's documents: never in the program's working folder.
TEST_F(FrmSceltaStamTest, LaSceltaDelFileSiApreNellaCartellaGiusta)
{
    gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
    // The folders have to exist, because canonicalPath returns an empty string for a path that
    // does not.
    for (const char* c : {"opzioni", "nominato", "pdf"})
        ASSERT_TRUE(QDir(cartella.percorso()).mkpath(QString::fromLatin1(c)));
    struct Caso {
        const char* percorsoOpzioni;
        const char* file;  // in the test's folder
        const char* dirPdf;
        QString attesa;
    };
    // Each row takes away the source that won in the row before, so the next one in the order has
    // to supply the folder.
    const Caso casi[] = {
        {"opzioni", "nominato/a.txt", "pdf", cartella.file(QStringLiteral("opzioni"))},
        {"", "nominato/a.txt", "pdf", cartella.file(QStringLiteral("nominato"))},
        {"", "", "pdf", cartella.file(QStringLiteral("pdf"))},
        {"", "", "", QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
    };
    // An empty name stays an empty string; passed through cartella.file it would no longer count
    // as missing.
    const auto nel = [this](const char* nome) { return *nome ? cartella.file(QString::fromLatin1(nome)) : QString(); };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.attesa.toStdString());
        opzioni.PathDefault = nel(c.percorsoOpzioni);
        ini::PrivateProfile::WriteString(gsFileIni, QStringLiteral("Base"), QStringLiteral("DirPdf"), nel(c.dirPdf));
        for (int pulsante : {2, 3}) {
            // Set again for both buttons, because button 2 looks at FileName and button 3 at
            // FisFileName.
            opzioni.FileName = opzioni.FisFileName = nel(c.file);
            testkit::RisposteModali risposte;
            risposte.annullaDialogo();
            f->ComOpz_Click(pulsante);
            EXPECT_EQ(QDir::cleanPath(f->codFile->InitDir()), QDir::cleanPath(c.attesa)) << pulsante;
            // The user's documents folder may be absent on the machine running the test; then only
            // the requested folder is compared, not the one the dialog really opened in.
            if (QFileInfo(c.attesa).isDir()) {
                EXPECT_EQ(QDir(risposte.cartellaFile()).canonicalPath(), QDir(c.attesa).canonicalPath()) << pulsante;
            }
        }
    }
    gsFileIni.clear();
}

} // namespace
