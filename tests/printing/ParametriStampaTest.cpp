/*
 * Checks how print settings are resolved: margins and zoom through IniParamStampa, a print's
 * options through IniOpzSta, plus printer names, automatic PDF names and e-mail data. The usual
 * path is to write small INI files, call one function, and compare the job or options it filled
 * with values that come from the print's own section, the shared "Opzioni Stampa" section, the
 * caller or the defaults. The functions also depend on globals such as gsFileIni,
 * StampanteCambiata, the session number and the printer registry, so the fixture resets these
 * before each test. OpzioniFormTest reuses that fixture for the tests on IniOpzSta.
 */
#include "printing/UtilStampe.h"

#include "common/frmMsgCom.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/ini/WinIni.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/print/Stampanti.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/StatoAvvio.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace UtilStampe;

namespace {

// Gives the tests two INI paths, three fake queues and a job tied to opzioni. The job holds the
// address of opzioni, which is declared first and therefore destroyed after it.
class ParametriStampaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
        gsFileIniDBase = cartella.file(QStringLiteral("comune.ini"));
        ini::WinIni::ImpostaFile(cartella.file(QStringLiteral("win.ini")));
        // Laser is the default queue, "Laser (sessione 5)" is one that belongs to a terminal
        // session, and Ufficio is an ordinary second choice.
        stampa::ImpostaRegistro(std::make_shared<stampa::RegistroStampantiFinto>(QList<stampa::CodaCups>{
            {QStringLiteral("Laser"), true, {}, {QStringLiteral("A4/A4")}, 1},
            {QStringLiteral("Laser (sessione 5)"), false, {}, {}, 0},
            {QStringLiteral("Ufficio"), false, {}, {}, 0}}));
        ggMenuClient = &menu;
        // These globals survive from one test to the next, so they are reset here and not left to
        // the test that changed them.
        StampanteCambiata = 0;
        glNumSessione = 0;
        gsTermSessAggNome.clear();
        ImpostazioniAvvio::Programma().gdRisVidStaVid = 0;
        // A fixed clock keeps results that contain the date or time the same on every run.
        ImpostaOrologio([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5)); });
        job.ogOpzSta = &opzioni;
        job.obMsgErrori = true;
    }
    void TearDown() override
    {
        ggMenuClient = nullptr;
        stampa::ImpostaRegistro(nullptr);
        ini::WinIni::ImpostaFile({});
        // An empty function removes the fixed clock, so it does not reach tests outside this
        // fixture.
        ImpostaOrologio({});
    }
    // Replaces the whole file with the given bytes, so the test supplies the line ends and
    // encoding itself. The file is closed on return, before the code under test opens it.
    void scrivi(const QString& file, const QByteArray& testo)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }

    testkit::CartellaTemp cartella;
    menu::MenuClientFinto menu;
    stampa::OpzioniStampa opzioni;
    stampa::MotoreStampa job;
};

TEST_F(ParametriStampaTest, MarginiDallaSezioneDaOpzioniStampaODalChiamante)
{
    opzioni.oiStaVid = 2;
    // MrSin stands in both sections and the print's own wins with 5. MrDes is only in the shared
    // section, so its 3 beats the 0.2 passed by the caller.
    scrivi(gsFileIni, "[StFatPas]\r\nMrSin=5\r\n[Opzioni Stampa]\r\nMrSin=3\r\nMrDes=3\r\nForzaVert=-1\r\n");
    IniParamStampa(QStringLiteral("StFatPas"), job, vb::Variant(0.2), vb::Variant(0.2), vb::Variant(0));
    EXPECT_FLOAT_EQ(job.MrSin, 5);
    EXPECT_FLOAT_EQ(job.MrDes, 3);
    // Neither section has this margin, so the caller's 0 holds: an explicit 0 is a value, not a
    // missing argument. The bottom margin was not passed at all and gets the default 10.
    EXPECT_FLOAT_EQ(job.MrAlt, 0);
    EXPECT_FLOAT_EQ(job.MrBas, 10);
    EXPECT_FLOAT_EQ(job.Dx, 1);
    EXPECT_EQ(job.ForzaVert, -1);
    EXPECT_EQ(job.CodSta, QStringLiteral("StFatPas"));
    // Preparing a job also makes it the current one, which code without a job argument relies on.
    EXPECT_EQ(StampaCorrente.data(), &job);
}

TEST_F(ParametriStampaTest, ValoreErratoUsaIValoriDelChiamanteEIlFattoreVideo)
{
    opzioni.oiStaVid = 2;
    ImpostazioniAvvio::Programma().gdRisVidStaVid = 1.25;
    // One unreadable number discards the file's values as a whole. The valid MrSin=5 and Fatt=2
    // are ignored too, so a job does not end up with half of its settings from the file.
    scrivi(gsFileIni, "[StFatPas]\r\nMrSin=5\r\nMrAlt=abc\r\nFatt=2\r\n[Laser]\r\nMrSin=2\r\n");
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    IniParamStampa(QStringLiteral("StFatPas"), job, vb::Variant(0.2), {}, {}, {}, vb::Variant(0.8));
    EXPECT_EQ(risposte.titoli(), QStringList{QStringLiteral("Errore file ini")});
    EXPECT_FLOAT_EQ(job.MrSin, 0.2f);  // no correction of the printer either
    EXPECT_FLOAT_EQ(job.MrAlt, 10);
    // The caller's zoom is still multiplied by the screen factor: 0.8 * 1.25 = 1.
    EXPECT_FLOAT_EQ(job.Fatt, 1);
}

TEST_F(ParametriStampaTest, CorrezioneDelleStampanteNonSiSommaTraLavori)
{
    opzioni.oiStaVid = 2;
    opzioni.osNomeStampante = QStringLiteral("Laser");
    scrivi(gsFileIni, "[Laser]\r\nMrSin=2\r\n");
    // The printer's own section holds a correction that is added to the margin: 1 + 2 = 3.
    IniParamStampa(QStringLiteral("StFatPas"), job, vb::Variant(1));
    EXPECT_FLOAT_EQ(job.MrSin, 3);
    stampa::MotoreStampa secondo;
    secondo.ogOpzSta = &opzioni;
    IniParamStampa(QStringLiteral("StFatPas"), secondo, vb::Variant(1));
    // A second job for the same printer also gets 1 + 2 = 3. A result of 5 would mean the
    // correction had been carried over from the first job.
    EXPECT_FLOAT_EQ(secondo.MrSin, 3);
    opzioni.osNomeStampante = QStringLiteral("Ufficio");  // no key: the correction comes off
    // The job remembers the correction it received, so changing printer first takes it off: 3 - 2
    // = 1.
    CorreggiMarginiStampante(secondo);
    EXPECT_FLOAT_EQ(secondo.MrSin, 1);
}

TEST_F(ParametriStampaTest, NomePdfAutomaticoConSegnapostoEValoriOstili)
{
    opzioni.CodSta = QStringLiteral("StFatPas");
    // The title holds path separators, a colon and a leading dot. Each of these becomes an
    // underscore, so "../..\\x:y" turns into "_._.._x_y"; dots further in are kept.
    opzioni.ImpostaOpzione(QStringLiteral("StampaCaption"), 12, QStringLiteral("../..\\x:y"));
    menu.ImpostaNomeTerminale(QStringLiteral("T1/a"));
    const QDateTime ora(QDate(2026, 3, 7), QTime(9, 5));
    struct Caso { QString modello, atteso; };
    // Cleaning applies to the values put in place of the placeholders. The template's own slashes
    // stay, which is why "/srv/pdf/" can still name a folder.
    const Caso casi[] = {
        {QStringLiteral("§CodSta§ §DataRov§ §Ora§"), QStringLiteral("StFatPas 20260307 0905")},
        {QStringLiteral("/srv/pdf/§Data§-§DataLong§"), QStringLiteral("/srv/pdf/07032026-07 marzo 2026")},
        {QStringLiteral("§DataAbb§"), QStringLiteral("07 mar 2026")},
        {QStringLiteral("nessun segnaposto"), QStringLiteral("nessun segnaposto")},
        {QStringLiteral("§Titolo§_§Terminale§"), QStringLiteral("_._.._x_y_T1_a")},  // no separator survives
    };
    for (const Caso& c : casi)
        EXPECT_EQ(NomePdfAutomatico(c.modello, opzioni, ora), c.atteso) << c.modello.toStdString();
}

TEST_F(ParametriStampaTest, StampanteSessioniEProfilo)
{
    // The pattern describes how a session's number is added to a queue name, with "%§" standing
    // where the number goes.
    gsTermSessAggNome = QStringLiteral(" (sessione %§)");
    glNumSessione = 5;
    EXPECT_EQ(NomeStampanteSessione(QStringLiteral("Laser (sessione %§)")), QStringLiteral("Laser (sessione 5)"));
    // The reverse step: the number gives way to the placeholder, so a saved name fits whatever
    // session opens it next.
    EXPECT_EQ(NomeStampanteGenerico(QStringLiteral("Laser (sessione 5)")), QStringLiteral("Laser (sessione %§)"));
    struct Caso { const char* nome; bool altra; };
    // The comparison ignores case, the session's own number does not count as another's, and
    // neither does 31 or a name without the suffix.
    const Caso casi[] = {{"Laser (sessione 7)", true}, {"LASER (SESSIONE 7)", true}, {"Laser (sessione 5)", false},
                         {"Laser (sessione 31)", false}, {"Laser", false}};
    for (const Caso& c : casi)
        EXPECT_EQ(StampanteAltraSessione(QString::fromUtf8(c.nome), 5), c.altra) << c.nome;
    // For session 1 not even a queue numbered 7 is treated as another session's.
    EXPECT_FALSE(StampanteAltraSessione(QStringLiteral("Laser (sessione 7)"), 1));

    QString driver, porta;
    SeparaDriverPorta(QStringLiteral("winspool,Ne01:,15,45"), driver, porta);
    EXPECT_EQ(driver + QLatin1Char('|') + porta, QStringLiteral("winspool|Ne01:"));
    // The port is recognised only when a further comma follows it. Here there is none, so it comes
    // back empty, and the port left by the previous call is cleared.
    SeparaDriverPorta(QStringLiteral("winspool,Ne01:"), driver, porta);
    EXPECT_EQ(driver + QLatin1Char('|') + porta, QStringLiteral("winspool|"));

    // The profile entry holds name, driver and port in that order, and the name and port are
    // returned as written when the queue exists.
    ini::WinIni::WriteProfileString(QStringLiteral("windows"), QStringLiteral("device"), QStringLiteral("Ufficio,winspool,Ne02:"));
    QString nome, mancante;
    ASSERT_TRUE(LeggiStampantePredefinita(nome, mancante, porta).has_value());
    EXPECT_EQ(nome + QLatin1Char('|') + porta, QStringLiteral("Ufficio|Ne02:"));
    ini::WinIni::WriteProfileString(QStringLiteral("windows"), QStringLiteral("device"), QStringLiteral("HP Laser,winspool,Ne02:"));
    // A default the process cannot use reads as the system's default queue.
    ASSERT_TRUE(LeggiStampantePredefinita(nome, mancante, porta).has_value());
    // "HP Laser" is not among the queues, so Laser takes its place, and its port is the queue name
    // itself. Nothing is reported as missing, because a usable default was found.
    EXPECT_EQ(nome + QLatin1Char('|') + porta, QStringLiteral("Laser|Laser"));
    EXPECT_TRUE(mancante.isEmpty());
    // The ports of the profile: the queues and the PDF writer.
    EXPECT_EQ(LeggiPortaStampante(QStringLiteral("Ufficio"), driver), QStringLiteral("Ufficio"));
    EXPECT_EQ(driver, QStringLiteral("cups"));
    EXPECT_EQ(LeggiPortaStampante(QStringLiteral("PDFCreator"), driver), stampa::PortaPdf);
    EXPECT_EQ(driver, QStringLiteral("pdf"));
}

TEST_F(ParametriStampaTest, ImpostaStampante)
{
    EXPECT_TRUE(ImpostaStampante(opzioni, -1));  // empty name: nothing changes
    EXPECT_EQ(StampanteCambiata, 0);
    // The lower-case name has to find the queue, and the current printer then carries the queue's
    // own spelling.
    opzioni.osNomeStampante = QStringLiteral("ufficio");
    EXPECT_TRUE(ImpostaStampante(opzioni, -1));
    EXPECT_EQ(StampanteCambiata, 1);
    EXPECT_EQ(stampa::Printer().DeviceName, QStringLiteral("Ufficio"));
    opzioni.osNomeStampante = QStringLiteral("Sconosciuta");
    testkit::RisposteModali risposte;
    // One answer for one warning window, which the unknown name opens; Return closes it.
    risposte.form([](forms::Form& f) { testkit::premi(f, forms::vbKeyReturn); });
    EXPECT_FALSE(ImpostaStampante(opzioni, -1));
    // A failed change leaves the printer set before in place.
    EXPECT_EQ(stampa::Printer().DeviceName, QStringLiteral("Ufficio"));
    QString d = QStringLiteral("Sconosciuta");
    EXPECT_TRUE(ImpostaStampanteDaNome(QString(), 0, {}));
    // No further answer is queued, so with false as the last argument this failure is expected to
    // stay silent.
    EXPECT_FALSE(ImpostaStampanteSalvata(d, opzioni, false));
    d = QStringLiteral("Laser");
    EXPECT_TRUE(ImpostaStampanteSalvata(d, opzioni, false));
    // Restoring a saved printer also records its name in the options, so that the form shows the
    // printer in use.
    EXPECT_EQ(opzioni.osNomeStampante, QStringLiteral("Laser"));
}

TEST_F(ParametriStampaTest, EmailSenzaDatiNecessari)
{
    opzioni.ImpostaOpzione(QStringLiteral("EmailInvia"), 12, true);
    // PreparaInvioEmail takes no argument: it finds the job, and through it the options, by way of
    // this global.
    StampaCorrente = &job;
    menu.ImpostaParametro(QStringLiteral("EmailLogin"), QStringLiteral("studio"));
    menu.ImpostaParametro(QStringLiteral("EmailPwd"), QStringLiteral("segreta"));
    try {
        PreparaInvioEmail();
        // Reached only if nothing was thrown, which would mean that sending goes ahead without the
        // data it needs.
        FAIL();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), -123);
        // The message says whether a password is filled in, but the password itself must not
        // appear in it.
        EXPECT_TRUE(e.descrizione().contains(QStringLiteral(" - pwd compilata: Sì")));
        EXPECT_FALSE(e.descrizione().contains(QStringLiteral("segreta")));
    }
    EXPECT_TRUE(opzioni.LeggiOpzione(QStringLiteral("EmailTo")).IsEmpty());
    EXPECT_FALSE(RichiediDatiEmail());  // no destination dialog registered
}

} // namespace

namespace {

// Adds nothing to the fixture; it gives the tests on a print's options a suite name of their own.
class OpzioniFormTest : public ParametriStampaTest {};

TEST_F(OpzioniFormTest, NessunaChiaveTieneIValoriDellOggetto)
{
    ImpostazioniAvvio::Programma().gdRisVidStaVid = 1.5;
    stampa::OpzioniStampa o;
    // Set beforehand to show that IniOpzSta clears the printer when no key names one, while the
    // other defaults stay.
    o.osNomeStampante = QStringLiteral("Laser");
    IniOpzSta(o, QStringLiteral("frmFEStFtPass"), {}, {}, {}, {});
    EXPECT_EQ(o.oiStaVid, 0);
    EXPECT_EQ(o.FisRighe, 66);
    EXPECT_EQ(o.SepCampi, QStringLiteral(";"));
    EXPECT_EQ(o.DelimStr, QStringLiteral("\""));
    EXPECT_TRUE(o.osNomeStampante.isEmpty());
    // The default zoom of 1 is multiplied by the screen factor: 1 * 1.5 = 1.5.
    EXPECT_FLOAT_EQ(o.Fatt, 1.5f);
    // Without a print code the section name is built from the program key followed by the form's
    // name.
    EXPECT_EQ(o.CodSta, StatoAvvio::Programma().gsChiavePrg + QStringLiteral("frmFEStFtPass"));
    EXPECT_EQ(o.LeggiOpzione(QStringLiteral("StampaCaption")).toString(), QString());
}

TEST_F(OpzioniFormTest, SezioneDellaStampaOpzioniStampaEdEsclusioni)
{
    // StaVid is in both sections and the print's own 1 wins over the shared 0. SepCampi=9 is read
    // as the tab character and DelimStr=-1 as an empty string.
    scrivi(gsFileIni, "[StFatPas]\r\nStaVid=1\r\nSepCampi=9\r\nDelimStr=-1\r\nFisStampante=S\r\nNomeStampante=Laser (sessione %§)\r\n"
                      "Cassetto=2\r\n"
                      "[Opzioni Stampa]\r\nStaVid=0\r\nFileForm=0\r\nFisUtilComp=S\r\nFisColonne=132\r\nMemVid=0\r\n");
    gsTermSessAggNome.clear();
    menu.ImpostaParametroPersonale(QStringLiteral("Stampanti"), QStringLiteral("TermSessAggNome"), QStringLiteral(" (sessione %§)"));
    stampa::OpzioniStampa o;
    // The exclusion list starts with a comma. A key named in it is skipped in the shared section,
    // so FileForm keeps its default of 1 although the file says 0.
    IniOpzSta(o, QStringLiteral("x"), QStringLiteral("StFatPas"), {}, QStringLiteral(",FileForm"), {});
    EXPECT_EQ(o.oiStaVid, 1);
    EXPECT_EQ(o.SepCampi, QStringLiteral("\t"));
    EXPECT_TRUE(o.DelimStr.isEmpty());
    EXPECT_TRUE(o.FisStampante);
    EXPECT_EQ(o.FileForm, 1);     // excluded from "Opzioni Stampa"
    EXPECT_FALSE(o.FisUtilComp);  // "S" counts only in the print's own section
    EXPECT_EQ(o.FisColonne, 132);
    EXPECT_EQ(o.MemVid, 0);
    // The INI key is called Cassetto, while the option it fills is NumCassetto.
    EXPECT_EQ(o.LeggiOpzione(QStringLiteral("NumCassetto")).toInt(), 2);
    EXPECT_EQ(o.CodSta, QStringLiteral("StFatPas"));
}

// The profile may write a printer's name in another case than its queue: it is the same printer.
TEST_F(OpzioniFormTest, NomiDelleStampantiSenzaRiguardoAlleMaiuscole)
{
    scrivi(gsFileIni, "[StFatPas]\r\nNomeStampante=Laser\r\n");
    ini::WinIni::WriteProfileString(QStringLiteral("windows"), QStringLiteral("device"), QStringLiteral("ufficio,cups,Ufficio"));
    // A value of 1 says that an earlier print changed the printer, so opening the options goes
    // back to the default, "ufficio" in the profile.
    StampanteCambiata = 1;
    testkit::RisposteModali risposte;  // any message window would be a failure
    stampa::OpzioniStampa o;
    IniOpzSta(o, QStringLiteral("x"), QStringLiteral("StFatPas"), {}, {}, {});
    EXPECT_EQ(risposte.testi(), QStringList());
    EXPECT_EQ(stampa::Printer().DeviceName, QStringLiteral("Ufficio"));
    QString salvata;
    // Read from the file again: had the default been taken for a missing printer, the saved name
    // would have been cleared.
    Parametri::LeggiIni(QStringLiteral("StFatPas"), QStringLiteral("NomeStampante"), QString(), salvata);
    EXPECT_EQ(salvata, QStringLiteral("Laser"));

    // Restoring the saved printer and checking a chosen one compare names the same way.
    o.osNomeStampante = QStringLiteral("LASER");
    QString nome = QStringLiteral("laser");
    EXPECT_TRUE(ImpostaStampanteSalvata(nome, o, true));
    EXPECT_EQ(o.osNomeStampante, QStringLiteral("Laser"));
}

// After "PDFCreator" was chosen, every opening of a print's options goes back to the default
// printer: one named but not among the printers gives the warning and clears the printer saved
// for the print; a system with no default printer at all has nothing missing.
TEST_F(OpzioniFormTest, PredefinitaMancanteSoloSeNominata)
{
    struct Caso {
        const char* nome;
        QString device;  // "" none
        QStringList avvisi;
        QString salvata;
    };
    const Caso casi[] = {
        {"predefinita assente", QStringLiteral("Assente,cups,Assente"),
         {QStringLiteral("Nella lista delle stampanti non è disponibile la stampante predefinita Assente\r\n"
                         "Uscire dal programma e rientrare per avere impostato la stampante predefinita")},
         QString()},
        {"nessuna predefinita", QString(), {}, QStringLiteral("PDFCreator")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The single queue is not marked as default, so the system offers no fallback for a name
        // that is missing from the list.
        stampa::ImpostaRegistro(std::make_shared<stampa::RegistroStampantiFinto>(
            QList<stampa::CodaCups>{{QStringLiteral("Ufficio"), false, {}, {}, 0}}));
        // For the second case win.ini is emptied, so the entry of the case before cannot remain.
        scrivi(ini::WinIni::File(), c.device.isEmpty() ? QByteArray() : "[windows]\r\ndevice=" + c.device.toLatin1() + "\r\n");
        scrivi(gsFileIni, "[StFatPas]\r\nNomeStampante=PDFCreator\r\n");
        StampanteCambiata = 0;
        stampa::OpzioniStampa scelta;
        scelta.osNomeStampante = QStringLiteral("PDFCreator");
        // PDFCreator is accepted although the registry lists only Ufficio. Selecting it creates
        // the changed state from which the openings below have to go back.
        ASSERT_TRUE(ImpostaStampante(scelta, 0));
        // The form opened twice: the second opening finds the printer saved as the first left it.
        for (int apertura = 1; apertura <= 2; ++apertura) {
            QStringList avvisi;
            testkit::RisposteModali risposte;
            // One answer for each expected warning; in the case without a default printer none is
            // queued.
            for (int i = 0; i < c.avvisi.size(); ++i)
                risposte.form([&avvisi](forms::Form& f) {
                    auto& m = dynamic_cast<frmMsgCom&>(f);
                    avvisi << m.LabMessaggio->Caption();
                    testkit::clic(m.ComEsegui(0));
                });
            // A new object for each opening, so that what passes from the first to the second is
            // the INI file and the global printer state.
            stampa::OpzioniStampa o;
            IniOpzSta(o, QStringLiteral("x"), QStringLiteral("StFatPas"), {}, {}, {});
            // The warning is expected on both openings: it depends on the missing default, not on
            // the saved name, which the first opening has already cleared.
            EXPECT_EQ(avvisi, c.avvisi) << apertura;
            EXPECT_EQ(o.osNomeStampante, c.salvata) << apertura;
            QString salvata;
            Parametri::LeggiIni(QStringLiteral("StFatPas"), QStringLiteral("NomeStampante"), QString(), salvata);
            EXPECT_EQ(salvata, c.salvata) << apertura;
        }
    }
}

TEST_F(OpzioniFormTest, PdfAutomaticoSoloConUnaStampantePdfConfigurata)
{
    scrivi(gsFileIni, "[StFatPas]\r\nPdfNomeAutom=S\r\nInviaEmail=1\r\nCassetto=3\r\n");
    stampa::OpzioniStampa o;
    IniOpzSta(o, QStringLiteral("x"), QStringLiteral("StFatPas"), {}, {}, {});
    // The file asks for an automatic PDF name and for e-mail, but without the UsaPdfCreator
    // parameter neither is switched on.
    EXPECT_FALSE(o.LeggiOpzione(QStringLiteral("PdfAutomAbil")).toBool());
    EXPECT_FALSE(o.LeggiOpzione(QStringLiteral("EmailInvia")).toBool());

    menu.ImpostaParametro(QStringLiteral("UsaPdfCreator"), QStringLiteral("S"));
    // A second object, so that nothing read before the parameter was set can influence the result.
    stampa::OpzioniStampa p;
    IniOpzSta(p, QStringLiteral("x"), QStringLiteral("StFatPas"), {}, {}, {});
    EXPECT_TRUE(p.LeggiOpzione(QStringLiteral("PdfAutomAbil")).toBool());
    EXPECT_EQ(p.osNomeStampante, QStringLiteral("PDFCreator"));
    EXPECT_EQ(p.NomePorta, stampa::PortaPdf);
    // The Cassetto=3 in the file is dropped, because the print now goes to the PDF printer and not
    // to the one the tray was chosen for.
    EXPECT_EQ(p.LeggiOpzione(QStringLiteral("NumCassetto")).toInt(), 0);
    EXPECT_TRUE(p.LeggiOpzione(QStringLiteral("EmailInvia")).toBool());
}

} // namespace

#include "common/RicercheAiuto.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/help/AiutoDecod.h"

namespace {

TEST_F(ParametriStampaTest, IndirizziEmailContoPreparaLeColonneESenzaRicercaNonTocca)
{
    help::AiutoDecod aiuto;
    // The global points at a local object, so it has to be set back to null before the function
    // ends.
    RicercheAiuto::ImpostazioniCorrenti().ggZubAiuto = &aiuto;
    // Supplies the heading of column 2, while column 3 has no such parameter and keeps its
    // built-in heading.
    menu.ImpostaParametroPersonale(QStringLiteral("Clienti"), QStringLiteral("DescEmailAmm"), QStringLiteral("Ufficio amm."));
    forms::Form form(QStringLiteral("frmProva"));
    forms::ControlArray<forms::TextBox> txt{form, QStringLiteral("txt")};
    // The box needs some text beforehand: if the search yields no address, this text must remain
    // and not be replaced by an empty string.
    txt.Crea(1520)->setText(QStringLiteral("invariato"));
    EXPECT_EQ(IndirizziEmailConto(form, 1520, 117, QStringLiteral("x1")), QString());
    EXPECT_EQ(txt(1520).Text(), QStringLiteral("invariato"));
    // The columns are prepared before the search is attempted, so they can be checked even though
    // no address came back.
    EXPECT_EQ(aiuto.OggettoOpzioni().ovLeggiPar(QStringLiteral("NomeCol4")).toString(), QStringLiteral("Email4"));
    EXPECT_EQ(aiuto.OggettoOpzioni().ovLeggiPar(QStringLiteral("DescCol2")).toString(), QStringLiteral("Ufficio amm."));
    EXPECT_EQ(aiuto.OggettoOpzioni().ovLeggiPar(QStringLiteral("DescCol3")).toString(), QStringLiteral("Commerciale"));
    RicercheAiuto::ImpostazioniCorrenti().ggZubAiuto = nullptr;
}

} // namespace
