/*
 * Reads the start-up settings into an ImpostazioniAvvio and checks the defaults, the overrides and
 * the values that are refused. Input comes from three places: menu parameters, an INI file and the
 * Monete table of a temporary company database. The fixture points the shared globals at its own
 * menu, file and connection, so a test changes a parameter or rewrites the INI, reads again and
 * compares. Many tests run a table of cases against one reader function. The last test needs no
 * fixture and checks two fixed start-up tables.
 */
#include "shell/ImpostazioniAvvio.h"

#include "common/ConnessioneDitta.h"
#include "common/ImportiIvaMonete.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/vb/ErroreVb.h"
#include "schema/CreaDatabase.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"
#include "support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using LetturaImpostazioni::InizializzaParametri;

// The run's company database (schema and two currencies), the fake menu and an INI of our own.
class ImpostazioniTest : public ::testing::Test {
protected:
    // The order matters: the database must exist before it is opened, and its id is published
    // through ConnessioneDitta before any settings are read.
    void SetUp() override
    {
        percorso = cartella.file(QStringLiteral("ditta.sqlite"));
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(percorso, schema::Contenuto::SoloSchema, &errore)) << errore.toStdString();
        idDb = connessione.ApriDatabase(percorso);
        ConnessioneDitta::IdDb() = idDb;
        // The three currencies have 2, 0 and 3 decimals, so giNumDec reveals which row was read.
        connessione.EseguiSql(idDb, QStringLiteral("INSERT INTO Monete (Moneta, NumDec, NumDecGest) VALUES ('Euro', 2, 2)"));
        connessione.EseguiSql(idDb, QStringLiteral("INSERT INTO Monete (Moneta, NumDec, NumDecGest) VALUES ('L.', 0, 0)"));
        connessione.EseguiSql(idDb, QStringLiteral("INSERT INTO Monete (Moneta, NumDec, NumDecGest) VALUES ('USD', 3, 3)"));
        // The readers find the menu and the INI through globals, not arguments; TearDown has to
        // reset them because the objects behind them die with the fixture.
        ggMenuClient = &menu;
        menu.ImpostaParametro(QStringLiteral("Mag.NumDecQta"), QStringLiteral("2"));
        menu.ImpostaNomeTerminale(QStringLiteral("PC2"));
        gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
        gsFileIniDBase.clear();
        // Writes to the path in gsFileIni, so that global must be set first.
        scriviIni("[Base]\r\nDriveDb=/srv\r\n");
    }
    void TearDown() override
    {
        // InizializzaParametri leaves a second connection in imp. Its id is empty in tests that
        // never called inizializza, and then there is nothing to close.
        if (!imp.ggDbAzienda.Id().isEmpty())
            connessione.ChiudiDatabase(imp.ggDbAzienda.Id());
        connessione.ChiudiDatabase(idDb);
        // Clears the shared id so that nothing later picks up a connection already closed.
        ConnessioneDitta::IdDb().clear();
        ggMenuClient = nullptr;
        gsFileIni.clear();
    }

    // Replaces the whole file: sections written by an earlier call are gone, which is how a test
    // returns a setting to its default.
    void scriviIni(const QByteArray& testo)
    {
        QFile f(gsFileIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(testo);
    }
    // Each reading opens the company database anew in imp, so the connection from the previous
    // reading is closed first.
    void inizializza()
    {
        if (!imp.ggDbAzienda.Id().isEmpty())
            connessione.ChiudiDatabase(imp.ggDbAzienda.Id());
        InizializzaParametri(imp, percorso);
    }

    // Declared before the connection and so destroyed after it: the folder outlives the object
    // that has the database open.
    testkit::CartellaTemp cartella;
    QString percorso;
    db::ConnessioneDb connessione;
    QString idDb;
    menu::MenuClientFinto menu;
    // The same object serves repeated readings, so a reading must overwrite the old values, not
    // just fill blank ones.
    ImpostazioniAvvio imp;
};

TEST_F(ImpostazioniTest, MoneteConPredefinitiEDecimaliDellaTabella)
{
    // The first three fields are the menu parameters, with an empty string standing for no
    // setting; the rest are the expected results. numDec belongs to the company currency: USD
    // gives 3, its value in Monete.
    struct Caso {
        const char* moneta;
        const char* codLira;
        const char* codEuro;
        const char* attesaMoneta;
        const char* attesaLira;
        int numDec;
    } casi[] = {
        {"", "", "", "Euro", "L.", 2},          // every default: euro company, lire with their 0 decimals
        {"l.", "L.", "", "l.", "L.", 0},        // the company keeps lire (case ignored)
        {"USD", "", "USD", "USD", "L.", 3},     // a third currency as the euro code
        {"Euro", "XYZ", "", "Euro", "XYZ", 2},  // a code missing from Monete has 2 decimals
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.moneta);
        menu.ImpostaParametro(QStringLiteral("Ditta.Moneta"), QString::fromUtf8(c.moneta));
        menu.ImpostaParametro(QStringLiteral("Ditta.CodLira"), QString::fromUtf8(c.codLira));
        menu.ImpostaParametro(QStringLiteral("Ditta.CodEuro"), QString::fromUtf8(c.codEuro));
        inizializza();
        EXPECT_EQ(imp.gsMoneta, QString::fromUtf8(c.attesaMoneta));
        EXPECT_EQ(imp.gsCodLira, QString::fromUtf8(c.attesaLira));
        EXPECT_EQ(imp.giNumDec, c.numDec);
    }
    EXPECT_EQ(imp.giNumDecLira, 2);  // XYZ is not in the table
    EXPECT_EQ(imp.gsOperCambio, QStringLiteral("/"));
    // The default rate is text with a decimal comma, not a number.
    EXPECT_EQ(imp.gsCambioLiraEuro, QStringLiteral("1936,27"));

    menu.ImpostaParametro(QStringLiteral("Ditta.OperCambio"), QStringLiteral("*"));
    menu.ImpostaParametro(QStringLiteral("Ditta.CambioLiraEuro"), QStringLiteral("2000"));
    menu.ImpostaParametro(QStringLiteral("DescAzie"), QStringLiteral("Rossi S.r.l."));
    inizializza();
    EXPECT_EQ(imp.gsOperCambio, QStringLiteral("*"));
    EXPECT_EQ(imp.gsCambioLiraEuro, QStringLiteral("2000"));
    EXPECT_EQ(imp.gsDescAzie, QStringLiteral("Rossi S.r.l."));
    // The company currency is still Euro from the last case, and its 2 decimals give the two zeros
    // after the point.
    EXPECT_EQ(imp.gsMascheraImporto, QStringLiteral("#,##0.00"));

    // TitoloConDitta takes no settings argument; it sees the company name only once imp has been
    // published.
    LetturaImpostazioni::PubblicaImpostazioni(imp);
    EXPECT_EQ(ImportiIvaMonete::TitoloConDitta(QStringLiteral("Stampa")), QStringLiteral("Stampa - Rossi S.r.l."));
}

TEST_F(ImpostazioniTest, DecimaliDelleQuantita)
{
    menu.ImpostaParametro(QStringLiteral("Mag.NumDecQta"), QStringLiteral("3"));
    inizializza();
    EXPECT_EQ(imp.giNumDecQta, 3);
    // The mask has one ^ for each decimal: 3 gives three, and 0 below drops the decimal point as
    // well.
    EXPECT_EQ(imp.gsMascheraQta, QStringLiteral("#,###.^^^"));

    // An empty setting takes its default instead of stopping the start-up.
    menu.ImpostaParametro(QStringLiteral("Mag.NumDecQta"), QString());
    inizializza();
    EXPECT_EQ(imp.giNumDecQta, 0);
    EXPECT_EQ(imp.gsMascheraQta, QStringLiteral("#,###"));

    // Empty means 0, but text that is no number is an error. The try block is used instead of
    // EXPECT_THROW because the error number, 13, is checked too.
    menu.ImpostaParametro(QStringLiteral("Mag.NumDecQta"), QStringLiteral("due"));
    try {
        inizializza();
        FAIL() << "un numero di decimali non numerico deve fermare l'avvio";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 13);
    }
}

TEST_F(ImpostazioniTest, ColoriDeiCampiEDellaForm)
{
    inizializza();
    EXPECT_EQ(imp.ColoreErrore, 255);
    EXPECT_EQ(imp.glColBackGotFocus, 0xFFFF80);
    // The value has its top bit set and does not fit a positive 32-bit integer, so the expected
    // side needs the cast to the same negative number.
    EXPECT_EQ(imp.glColBackLostFocus, std::int32_t(0x80000005u));
    EXPECT_EQ(imp.glColBackForm, 0);

    // Both notations are accepted: &H marks hexadecimal, and plain digits are decimal, 16777215
    // being 0xFFFFFF.
    menu.ImpostaParametro(QStringLiteral("ColBackGotFocus"), QStringLiteral("&HC0FFFF"));
    menu.ImpostaParametro(QStringLiteral("ColBacklostFocus"), QStringLiteral("16777215"));
    inizializza();
    EXPECT_EQ(imp.glColBackGotFocus, 0xC0FFFF);
    EXPECT_EQ(imp.glColBackLostFocus, 0xFFFFFF);

    struct {
        const char* testo;
        std::int32_t colore;
    } formCasi[] = {{"12632256", 12632256}, {"255 rosso", 255}, {"rosso", 0}, {"  &HFF00FF", 0xFF00FF}, {"", 0}};
    for (const auto& c : formCasi) {
        SCOPED_TRACE(c.testo);
        // Only the leading number counts: blanks before it are skipped, text after it is ignored,
        // and text with no number at the start gives 0.
        EXPECT_EQ(LetturaImpostazioni::NumeroIniziale(QString::fromUtf8(c.testo)), c.colore);
    }
    // The form colour goes through that tolerant reading, so the trailing x does no harm.
    menu.ImpostaParametroPersonale(QStringLiteral("Tutti"), QStringLiteral("ColBackForm"), QStringLiteral("8421504x"));
    inizializza();
    EXPECT_EQ(imp.glColBackForm, 8421504);

    menu.ImpostaParametro(QStringLiteral("ColBackGotFocus"), QStringLiteral("giallo"));
    // The focus colour is read strictly: a word that is no number stops the reading with an error
    // instead of becoming 0.
    EXPECT_THROW(inizializza(), vb::ErroreVb);
}

TEST_F(ImpostazioniTest, FormMassimizzatePerTerminale)
{
    // Items are separated by commas and compared whole, ignoring case and the blanks around them.
    // TUTTI covers every terminal only when it stands alone, with or without a trailing comma:
    // "tutti,PC1" does not match PC9.
    struct {
        const char* lista;
        const char* terminale;
        const char* tipo;
    } casi[] = {
        {"", "PC2", ""},           {"TUTTI", "PC2", "2"},  {"tutti,", "PC9", "2"},
        {"PC1,PC2", "PC2", "2"},   {"PC1,PC2", "C2", ""},   // whole items, not a substring
        {"PC1, PC2", "PC2", "2"},  {"PC12,PC2", "PC1", ""},
        {"PC1,PC2", "PC3", ""},    {"pc1,pc2,", "PC1", "2"}, {"tutti,PC1", "PC9", ""},
        {"PC1", "", ""},           {"", "", ""},             // a nameless terminal matches no list
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.lista) + " / " + c.terminale);
        EXPECT_EQ(LetturaImpostazioni::TipoForm(QString::fromUtf8(c.lista), QString::fromUtf8(c.terminale)),
                  QString::fromUtf8(c.tipo));
    }
    menu.ImpostaParametroPersonale(QStringLiteral("Tutti"), QStringLiteral("Massimizzato"), QStringLiteral("PC1,PC2"));
    inizializza();
    // The same rule through the full reading: the terminal name is the PC2 set in SetUp, and it is
    // in the list.
    EXPECT_EQ(imp.gsTipoForm, QStringLiteral("2"));
}

TEST_F(ImpostazioniTest, OpzioniPersonaliFormatoDataEDatabaseDao)
{
    // First reading with no personal options and no date format in the INI, so the checks below
    // show the defaults.
    inizializza();
    EXPECT_EQ(imp.gsArrotIvaEuro, QStringLiteral("A"));
    EXPECT_EQ(imp.gsTastierinoVirgola, QString());
    EXPECT_EQ(imp.gsDecodHelpAbil, QStringLiteral("N"));
    EXPECT_FALSE(imp.gbDecodHelpPersKey);
    EXPECT_EQ(imp.gsFormatoData, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(imp.gtDataLavoro, menu.DataLavoro());
    // The table is found whatever the capitals and answers with its stored name, which also shows
    // that the connection in imp is open.
    EXPECT_EQ(imp.ggDbAzienda.TableDefs(QStringLiteral("monete")).Name(), QStringLiteral("Monete"));

    // A lower-case s must count as yes for this option.
    menu.ImpostaParametroPersonale(QStringLiteral("Tutti"), QStringLiteral("DecodHelpPersKey"), QStringLiteral("s"));
    menu.ImpostaParametroPersonale(QStringLiteral("Tutti"), QStringLiteral("ArrotIvaEuro"), QStringLiteral("S"));
    scriviIni("[Configurazioni]\r\nFormatData=dd-mm-yy\r\n");
    inizializza();
    EXPECT_TRUE(imp.gbDecodHelpPersKey);
    EXPECT_EQ(imp.gsArrotIvaEuro, QStringLiteral("S"));
    EXPECT_EQ(imp.gsFormatoData, QStringLiteral("dd-mm-yy"));
}

TEST_F(ImpostazioniTest, FattoriDiScalaDelloSchermo)
{
    // Each row gives the INI lines and two of the resulting factors. Generale=-2 hands over to
    // PersBase, and if that is -2 or 0 the screen's own factor is used, as it is when Generale is
    // 0 or absent. Otherwise Generale applies to each factor without a value of its own:
    // "Generale=1,5" with "MsgCom=0,8" gives 1.5 and 0.8, while StaVid=-2 falls back to Generale.
    struct {
        const char* ini;
        double staVid;
        double msgCom;
    } casi[] = {
        {"Generale=-2\r\nPersBase=1,25\r\n", 1.25, 1.25},
        {"Generale=-2\r\nPersBase=-2\r\n", 1.6, 1.6},
        {"Generale=-2\r\nPersBase=0\r\n", 1.6, 1.6},
        {"Generale=1\r\nStaVid=-2\r\n", 1, 1},
        {"Generale=0\r\n", 1.6, 1.6},
        {"Generale=1,5\r\nMsgCom=0,8\r\n", 1.5, 0.8},
        {"", 1.6, 1.6},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.ini);
        scriviIni(QByteArray("[Risoluzione Video]\r\n") + c.ini);
        // The screen's factor comes from a function argument, so the fixed 1.6 makes the result
        // independent of the machine running the test.
        LetturaImpostazioni::LeggiFattoriVideo(imp, [] { return 1.6; });
        EXPECT_DOUBLE_EQ(imp.gdRisVidStaVid, c.staVid);
        EXPECT_DOUBLE_EQ(imp.gdRisVidMsgCom, c.msgCom);
    }
    scriviIni("[Risoluzione Video]\r\nGenerale=1,1\r\nPersBase=9\r\n");
    LetturaImpostazioni::LeggiFattoriVideo(imp, [] { return 1.6; });
    EXPECT_DOUBLE_EQ(imp.gdRisVidPersBase, 1.1);  // read only when Generale is -2
}

TEST_F(ImpostazioniTest, CartellaDelleImmaginiPerEmail)
{
    // DirImgEmail wins over DirImmagini. A relative folder is joined to DriveDB, an absolute one
    // is kept, and a path with a drive letter counts as absolute here too. With neither setting
    // the result is DriveDB itself.
    struct {
        const char* ini;
        const char* cartella;
    } casi[] = {
        {"DriveDB=/srv/dati\r\nDirImmagini=immagini\r\n", "/srv/dati/immagini"},
        {"DriveDB=/srv/dati\r\nDirImgEmail=/var/img\r\nDirImmagini=altro\r\n", "/var/img"},
        {"DriveDB=/srv/dati\r\nDirImgEmail=X:\\img\r\n", "X:\\img"},
        {"DriveDB=/srv/dati\r\n", "/srv/dati"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.ini);
        scriviIni(QByteArray("[Base]\r\n") + c.ini);
        LetturaImpostazioni::LeggiCartellaImgEmail(imp);
        EXPECT_EQ(imp.gsDirImgEmail, QString::fromUtf8(c.cartella));
    }
}

TEST_F(ImpostazioniTest, OpzioniDiAvvioEAccountHub)
{
    // These three readers are called directly, without inizializza, so nothing else has filled the
    // fields checked below.
    LetturaImpostazioni::LeggiOpzioniSuonoELista(imp);
    LetturaImpostazioni::LeggiDataMinima(imp);
    LetturaImpostazioni::LeggiAccountHub(imp);
    EXPECT_EQ(imp.gsBeepCome, QString());
    EXPECT_FALSE(imp.gbLisSpostaCurs);
    EXPECT_EQ(imp.gsDataMinima, QStringLiteral("01/01/1900"));
    EXPECT_EQ(imp.gsHubAzie, QStringLiteral("001"));
    EXPECT_EQ(imp.glHubTempoMassimo, 600);
    EXPECT_FALSE(imp.gbHubAttivo);

    // The truncating write also removes the [Base] section from SetUp; these readers do not need
    // it.
    scriviIni("[Parametri Generali]\r\nBeepCome=880;200\r\n[Config]\r\nLisSpostaCurs=s\r\nLisClickNoSel=N\r\n");
    menu.ImpostaParametroPersonale(QStringLiteral("Tutti"), QStringLiteral("DataMinima"), QStringLiteral("01/01/2000"));
    menu.ImpostaParametro(QStringLiteral("FEHubLogin"), QStringLiteral("utente"));
    menu.ImpostaParametro(QStringLiteral("FEHubPwd"), QStringLiteral("segreta"));
    menu.ImpostaParametro(QStringLiteral("Fat.FEHubAzie"), QStringLiteral("007"));
    menu.ImpostaParametro(QStringLiteral("FEHubUrl"), QStringLiteral("https://hub.example/"));
    // The blanks around the number must be ignored: the expected value is 90.
    menu.ImpostaParametro(QStringLiteral("FEHubTempoMassimo"), QStringLiteral(" 90 "));
    LetturaImpostazioni::LeggiOpzioniSuonoELista(imp);
    LetturaImpostazioni::LeggiDataMinima(imp);
    LetturaImpostazioni::LeggiAccountHub(imp);
    EXPECT_EQ(imp.gsBeepCome, QStringLiteral("880;200"));
    EXPECT_TRUE(imp.gbLisSpostaCurs);
    EXPECT_FALSE(imp.gbLisClickNoSel);
    EXPECT_EQ(imp.gsDataMinima, QStringLiteral("01/01/2000"));
    EXPECT_EQ(imp.gsHubAzie, QStringLiteral("007"));
    EXPECT_EQ(imp.gsHubUrl, QStringLiteral("https://hub.example/"));
    EXPECT_EQ(imp.glHubTempoMassimo, 90);
    EXPECT_TRUE(imp.gbHubAttivo);
    // No deadline, or one past a day, is no setting: the default holds.
    for (const char* scritto : {"0", "-5", "86401", "dieci", "1,5"}) {
        menu.ImpostaParametro(QStringLiteral("FEHubTempoMassimo"), QString::fromLatin1(scritto));
        LetturaImpostazioni::LeggiAccountHub(imp);
        // The previous accepted value was 90, so finding 600 proves that a bad value restores the
        // default instead of leaving the old one. 86401 is one second more than a day.
        EXPECT_EQ(imp.glHubTempoMassimo, 600) << scritto;
    }

    // Login and address are still set; losing the password alone is enough to make the account
    // inactive.
    menu.ImpostaParametro(QStringLiteral("FEHubPwd"), QString());
    LetturaImpostazioni::LeggiAccountHub(imp);
    EXPECT_FALSE(imp.gbHubAttivo);
}

TEST(TabelleAvvioTest, StatiEGeneriDiAltriDati)
{
    TabelleAvvio::CaricaStatiFE();
    TabelleAvvio::CaricaStatiFE();  // filling again changes nothing
    const auto& stati = TabelleAvvio::StatiFE();
    ASSERT_EQ(stati.size(), 23);
    QStringList codici;
    for (const auto& s : stati)
        codici << s.codice;
    // The order is part of the contract, since the checks below go by position: 6 is DN, 10 is IE,
    // 17 is RF and 21 is GT.
    EXPECT_EQ(codici.join(QLatin1Char(',')),
              QStringLiteral("DF,DI,DV,DC,DG,GP,DN,IC,AN,RN,IE,MC,CO,RI,SC,NR,RC,RF,AC,DT,SF,GT,RV"));
    EXPECT_EQ(stati[6].descrizione, QStringLiteral("Da inviare a SdI"));
    EXPECT_EQ(stati[10].lato, QStringLiteral("AP"));
    EXPECT_EQ(stati[21].descrizione, QStringLiteral("Lotto - gestito completamente"));
    EXPECT_EQ(stati[17].fase, QStringLiteral("F"));

    // Fills the table that TipoDatiGen reads by index, so it comes before the lookups.
    TabelleAvvio::InitTipiDatiGen();
    EXPECT_EQ(TabelleAvvio::TipoDatiGen(0), QStringLiteral("DatiOrdineAcquisto"));
    EXPECT_EQ(TabelleAvvio::TipoDatiGen(11), QStringLiteral("ART_ScontoMaggiorazione"));
    EXPECT_EQ(TabelleAvvio::TipoDatiGen(13), QStringLiteral("DatiRitenuta"));
    // Index 13 is the last valid one; the positions just outside either end must raise an error,
    // not return an empty name.
    EXPECT_THROW(TabelleAvvio::TipoDatiGen(14), vb::ErroreVb);
    EXPECT_THROW(TabelleAvvio::TipoDatiGen(-1), vb::ErroreVb);
}

} // namespace
