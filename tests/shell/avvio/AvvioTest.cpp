/*
 * Runs the program's start-up, Avvio::Main, against a fake menu and checks what the user, the menu
 * and the shared settings see of it. The fixture writes a temporary INI and two databases, loads
 * the fake menu with matching parameters, and each test then alters one thing before calling
 * avvia. A good start ends with the form named in the command line on screen; a failed one leaves
 * a message and a close that runs later, so the end of the run is checked only after attendiFine.
 */
#include "shell/ShellProva.h"

#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "platform/help/AiutoDecod.h"
#include "platform/help/EventiAiuto.h"
#include "platform/vb/ErroreVb.h"
#include "schema/CreaDatabase.h"
#include "shell/StatoAvvio.h"
#include "shell/TabelleAvvio.h"
#include "shell/scZubUtilPrg.h"

#include <QFile>

namespace {

// The start-up against the in-memory menu, with an INI and the two databases of our own.
class AvvioTest : public ShellProva {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so that whatever link it leaves is gone, after the two
        // resets below, when a test calls Avvio::Main.
        ShellProva::SetUp();
        // The start-up makes the link itself.
        OggettiProgramma::Azzera();
        ggMenuClient = nullptr;
        ditta = cartella.file(QStringLiteral("azienda.db"));
        const QString comune = cartella.file(QStringLiteral("comune.db"));
        ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo));
        ASSERT_TRUE(schema::CreaDatabaseComune(comune, schema::Contenuto::SoloSchema));
        ini = cartella.file(QStringLiteral("zubarno.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The INI names itself as OrdIniDBase, which is why the complete start-up expects
        // gsFileIniDBase to equal ini. LisClickNoSel=S is what later reads as gbLisClickNoSel
        // true.
        f.write("[Parametri Generali]\r\nOrdIniDBase=" + ini.toUtf8() + "\r\n[Menu]\r\nNomeDB=" + comune.toUtf8()
                + "\r\n[Config]\r\nLisClickNoSel=S\r\n");
        // Closing flushes the buffered text to disk before the start-up reads the file.
        f.close();
        menu.ImpostaNomeFileIni(ini);
        menu.ImpostaParametro(QStringLiteral("NomeDBAzie"), ditta);
        menu.ImpostaParametro(QStringLiteral("DescAzie"), QStringLiteral("Ditta Prova"));
        menu.ImpostaParametro(QStringLiteral("Mag.NumDecQta"), QStringLiteral("2"));
        menu.ImpostaParametro(QStringLiteral("Versione"), QStringLiteral("1.0"));
        menu.ImpostaParametro(QStringLiteral("DataVersione"), QStringLiteral("01/01/2026"));
        // The help file comes only from here: /Hplimor.chm gives gsFileHelp "plimor.chm", while
        // the lines passed to avvia carry no /H.
        menu.ImpostaDatiLancio(menu::DatiLancio{QStringLiteral("/FfrmFECarXML /Hplimor.chm"), {}, {}, {}, {}});
    }
    void avvia(const QString& riga = QStringLiteral("/Mmenu:123 /PFE01 W001 /FfrmFECarXML"))
    {
        Avvio::Main(riga, &menu);
    }
    // The start-up failed: the close runs at the next tick and no form of the program opens.
    void attendiChiusuraFallita()
    {
        // The failure is known as soon as Main returns, but the count of ended runs is reliable
        // only after attendiFine has let the delayed close happen.
        EXPECT_TRUE(Avvio::AvvioFallito());
        attendiFine();
        EXPECT_EQ(fineEsecuzione, 1);
        EXPECT_TRUE(forms::Forms().isEmpty());
        EXPECT_EQ(caricata(QStringLiteral("frmFECarXML")), nullptr);
    }

    testkit::CartellaTemp cartella;
    QString ditta;
    QString ini;
};

// The P switch splits at its first space only: "A B C" gives "A" and "B C". Without a space the
// second key is empty, and an empty switch gives two empty keys.
TEST_F(AvvioTest, SwitchP)
{
    struct {
        const char* p;
        const char* chiave;
        const char* seconda;
    } casi[] = {{"FE01 W001", "FE01", "W001"}, {"FE01", "FE01", ""}, {"A B C", "A", "B C"}, {"", "", ""}};
    for (const auto& c : casi) {
        const Avvio::ChiaviProgramma k = Avvio::DividiSwitchP(QString::fromUtf8(c.p));
        EXPECT_EQ(k.chiave, QString::fromUtf8(c.chiave)) << c.p;
        EXPECT_EQ(k.chiaveSecondaria, QString::fromUtf8(c.seconda)) << c.p;
    }
}

TEST_F(AvvioTest, AvvioCompletoApreLaFormDelLancio)
{
    // The two spaces before X must survive in the second key, while the space before /F belongs to
    // neither key.
    avvia(QStringLiteral("/Mmenu:123 /PFE01 W001  X /FfrmFECarXML"));
    EXPECT_FALSE(Avvio::AvvioFallito());
    EXPECT_TRUE(ui->Messaggi().isEmpty()) << ui->Messaggi().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(menu.SwitchM(), QStringLiteral("menu:123"));
    EXPECT_EQ(menu.ChiavePrg(), QStringLiteral("FE01"));
    EXPECT_EQ(menu.ChiaveSecPrg(), QStringLiteral("W001  X"));
    EXPECT_EQ(StatoAvvio::Programma().gsFileHelp, QStringLiteral("plimor.chm"));

    forms::Form* f = caricata(QStringLiteral("frmFECarXML"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->Caption(), QStringLiteral("Caricamento XML fatture passive - Ditta Prova"));
    // The second key travels from the command line through the menu to the opened form.
    EXPECT_EQ(contratto(QStringLiteral("frmFECarXML"))->osKeySec(), QStringLiteral("W001  X"));

    const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    EXPECT_EQ(imp.gsDescAzie, QStringLiteral("Ditta Prova"));
    EXPECT_EQ(imp.giNumDecLira, 0);
    EXPECT_TRUE(imp.gbLisClickNoSel);
    EXPECT_EQ(imp.gsHubAzie, QStringLiteral("001"));
    EXPECT_EQ(TabelleAvvio::StatiFE().size(), 23);
    EXPECT_EQ(TabelleAvvio::TipoDatiGen(13), QStringLiteral("DatiRitenuta"));
    EXPECT_EQ(gsFileIniDBase, ini);
    EXPECT_FALSE(StatoAvvio::Programma().gsIdDbMenu.isEmpty());
    // Two menu parameters make one text: Versione "1.0" and DataVersione "01/01/2026" are joined
    // with a bar.
    EXPECT_EQ(ui->DiTipo(QStringLiteral("Versione"))[0].testo, QStringLiteral("Versione 1.0|del 01/01/2026"));

    help::AiutoDecod* aiuto = OggettiProgramma::ZubAiuto();
    ASSERT_NE(aiuto, nullptr);
    EXPECT_EQ(aiuto->IdDb(), ConnessioneDitta::IdDb());
    EXPECT_EQ(aiuto->LeggiProprieta(QStringLiteral("PathDbMenu")).toString(), StatoAvvio::Programma().gsNomeDbMenu);
    // The searches must use the very object the program holds, so the pointers are compared.
    EXPECT_EQ(RicercheAiuto::ImpostazioniCorrenti().ggZubAiuto, aiuto);

    // The help object's events reach the program.
    emit aiuto->Eventi()->LanciaKeyPrim(QStringLiteral("PRIMA"));
    // The event leaves the key with the program; the menu fetches it with a command of its own.
    EXPECT_EQ(menu.SollevaComando(QStringLiteral("keyprgprim")).toString(), QStringLiteral("PRIMA"));
    // The handler answers through these arguments, so it has to run before emit returns: the
    // results are read on the next lines.
    vb::Variant valore, soloDecod, sqlNoFiltro, ritorno;
    emit aiuto->Eventi()->ClsPrepDecod(QStringLiteral("1"), QStringLiteral("Tipo"), QStringLiteral("Campo"), valore,
                                       soloDecod, sqlNoFiltro, ritorno);
    EXPECT_TRUE(ritorno.toBool());
    // The type is checked apart from the value, so an answer holding 113 in another type is caught
    // too.
    EXPECT_EQ(sqlNoFiltro.tipo(), vb::TipoVar::Long);
    EXPECT_EQ(sqlNoFiltro.toLong(), 113);

    // Closing the form hands control back to the menu and ends the run.
    f->Unload();
    // Unloading the last form only sets the close going; the counts below hold once the run has
    // ended. One form was open, so control goes back to the menu once.
    attendiFine();
    EXPECT_EQ(fineEsecuzione, 1);
    EXPECT_EQ(chiamate(QStringLiteral("MostraMenu")), 1);
    EXPECT_EQ(chiamate(QStringLiteral("Disconnetti")), 1);
    EXPECT_TRUE(forms::Forms().isEmpty());
}

TEST_F(AvvioTest, SenzaMenuNonApreNulla)
{
    menu.ImpostaErrore(QStringLiteral("Connetti"), 5);
    avvia();
    EXPECT_EQ(ui->Messaggi(), QStringList{QStringLiteral("Il menu principale non è in esecuzione\r\n"
                                                         "Questo programma non può essere eseguito autonomamente")});
    EXPECT_EQ(ui->DiTipo(QStringLiteral("MsgCom"))[0].pulsanti, QStringList{QStringLiteral("&Ok")});
    attendiChiusuraFallita();
}

TEST_F(AvvioTest, DatiDiLancioIllegibili)
{
    // The same number 5 as for a missing menu, but raised one step later, so the user reads a
    // different message.
    menu.ImpostaErrore(QStringLiteral("DatiLancio"), 5);
    avvia();
    EXPECT_EQ(ui->Messaggi(), QStringList{QStringLiteral("Problemi col collegamento col menù\r\n"
                                                         "Forse questo programma non è stato lanciato correttamente")});
    attendiChiusuraFallita();
}

TEST_F(AvvioTest, DatabaseNonApertoChiudeSenzaAltriMessaggi)
{
    // Replaces the path given by SetUp with a file that does not exist; the opening then reports
    // 3024 itself and the start-up must add no box of its own.
    menu.ImpostaParametro(QStringLiteral("NomeDBAzie"), cartella.file(QStringLiteral("manca.db")));
    avvia();
    // Only the opening's own error box.
    const auto errori = ui->DiTipo(QStringLiteral("MsgErrfrm"));
    ASSERT_EQ(errori.size(), 1);
    EXPECT_EQ(errori[0].numero, 3024);
    EXPECT_TRUE(ui->DiTipo(QStringLiteral("MsgBox")).isEmpty());
    attendiChiusuraFallita();
}

// Errors met while reading the menu's settings: the number and the source together choose the
// text. Number 5 from "MenuClient" means the menu is not running, whereas 5 from "Menu" gets the
// general text and style 0.
TEST_F(AvvioTest, ErroriDelleImpostazioni)
{
    struct {
        const char* membro;
        long numero;
        const char* sorgente;
        const char* messaggio;
        int stile;
    } casi[] = {
        {"DataLavoro", 7, "MenuClient", "Memoria esaurita\r\nChiudere qualche programma e riprovare", 16},
        {"NomeTerminale", 5, "MenuClient",
         "Il menu principale non è in esecuzione\r\nQuesto programma non può essere eseguito autonomamente", 16},
        // An error 5 that is not the menu's absence (here the menu's own refusal) shows its text.
        {"NomeTerminale", 5, "Menu",
         "Errore (5): Chiamata di routine o argomento non validi\r\nProbabilmente il menù non è stato avviato correttamente", 0},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.membro);
        // The cases share one fixture, so the recorded messages, the end count and the start-up's
        // state are cleared each time. Both errors are removed as well, or the DataLavoro one of
        // the first case would still strike in the second.
        ui->voci.clear();
        fineEsecuzione = 0;
        Avvio::Azzera();
        menu.TogliErrore(QStringLiteral("DataLavoro"));
        menu.TogliErrore(QStringLiteral("NomeTerminale"));
        menu.ImpostaErrore(QString::fromUtf8(c.membro), c.numero, QString::fromLatin1(c.sorgente));
        avvia();
        ASSERT_EQ(ui->DiTipo(QStringLiteral("MsgBox")).size(), 1);
        EXPECT_EQ(ui->DiTipo(QStringLiteral("MsgBox"))[0].testo, QString::fromUtf8(c.messaggio));
        EXPECT_EQ(ui->DiTipo(QStringLiteral("MsgBox"))[0].stile, c.stile);
        attendiChiusuraFallita();
    }
    menu.TogliErrore(QStringLiteral("DataLavoro"));
    menu.TogliErrore(QStringLiteral("NomeTerminale"));

    ui->voci.clear();
    fineEsecuzione = 0;
    Avvio::Azzera();
    // A number of decimals that is not a number: "due" instead of "2" gives a type mismatch, error
    // 13.
    menu.ImpostaParametro(QStringLiteral("Mag.NumDecQta"), QStringLiteral("due"));
    avvia();
    const auto box = ui->DiTipo(QStringLiteral("MsgBox"));
    ASSERT_EQ(box.size(), 1);
    // Only the two ends of the text are fixed here; the description between them is left free.
    EXPECT_TRUE(box[0].testo.startsWith(QStringLiteral("Errore (13): ")));
    EXPECT_TRUE(box[0].testo.endsWith(QStringLiteral("\r\nProbabilmente il menù non è stato avviato correttamente")));
    EXPECT_EQ(box[0].stile, 0);
    attendiChiusuraFallita();
}

TEST_F(AvvioTest, FormDelLancioInesistente)
{
    avvia(QStringLiteral("/Mm /PFE01 /FfrmFEPassTestLis"));
    // An unknown form is not a failed start-up: the flag stays false, yet the run ends because no
    // form is left open.
    EXPECT_FALSE(Avvio::AvvioFallito());
    EXPECT_EQ(ui->Messaggi(), QStringList{QStringLiteral("La form richiesta e' inesistente")});
    attendiFine();
    EXPECT_EQ(fineEsecuzione, 1);
    EXPECT_TRUE(forms::Forms().isEmpty());
}

} // namespace
