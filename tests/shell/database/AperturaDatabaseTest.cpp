/*
 * Checks how the program finds its INI files and opens the company and common databases, including
 * what it tells the user when something fails. The fixture points the search at temporary folders
 * and replaces the user interface with one that records every box and plays back queued answers.
 * Most tests set the INI text and the answers, call the opening, then read the return value, the
 * id and the recorded entries. Return value and id say different things: an opening can return 0
 * and still leave an "Err: " id. Global state is reset before and after each test, because the
 * opening works through it.
 */
#include "shell/AperturaDatabase.h"

#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/vb/ErroreVb.h"
#include "schema/CreaDatabase.h"
#include "shell/InterfacciaProva.h"
#include "shell/Parametri.h"
#include "shell/StatoAvvio.h"
#include "support/AltroProcesso.h"
#include "support/FileConNocase.h"
#include "support/FileSystemFinto.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <iostream>
#include <gtest/gtest.h>
#include <linux/magic.h>

namespace {

using AperturaDatabase::LuoghiIni;

// Replaces the whole file, so a test can rewrite the same INI between calls. A failed ASSERT here
// leaves only this helper: the failure is recorded, but the calling test goes on.
void scrivi(const QString& percorso, const QByteArray& testo)
{
    // The etc and bin folders of the search need not exist beforehand; they are made when a test
    // first puts a file there.
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed when f goes out of scope, so the text is on disk before the caller's next
    // line.
    f.write(testo);
}

// A connection whose opens fail with the numbers queued, then succeed.
class ConnessioneCheRifiuta : public db::ConnessioneDb {
public:
    // Consumed from the front, one number for each opening; once empty, openings succeed.
    QList<long> errori;
    QStringList aperture;
    QString ApriDatabase(const QString& nome, int, const vb::Variant&, bool, const QString&) override
    {
        // Recorded before the refusal, so the list counts attempts: two refusals and a success
        // make three.
        aperture << nome;
        // The description carries a password on purpose, so that a test can check that it never
        // reaches the user.
        if (!errori.isEmpty())
            throw vb::ErroreVb(errori.takeFirst(), QStringLiteral("Accesso negato (PWD=segreta)"),
                               QStringLiteral("ConnessioneDb"));
        return QStringLiteral("99");
    }
};

// Fixture with a real company database, a fake menu and a recording interface. The globals point
// at its members, so TearDown has to detach them before the members are destroyed.
class AperturaDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto ui = std::make_unique<InterfacciaProva>();
        // The plain pointer is taken before ownership moves to InterfacciaShell; tests use it to
        // read entries and queue answers.
        this->ui = ui.get();
        InterfacciaShell::Imposta(std::move(ui));
        ggMenuClient = &menu;
        gsFileIni.clear();
        gsFileIniDBase.clear();
        StatoAvvio::Programma() = StatoAvvio();
        // All the places searched lie in the temporary folder, so an INI installed on the machine
        // cannot change the result.
        luoghi.cartellaSistema = cartella.file(QStringLiteral("etc"));
        luoghi.cartellaProgramma = cartella.file(QStringLiteral("bin"));
        luoghi.iniInstallazione = cartella.file(QStringLiteral("etc/ZubarnoInst.ini"));
        ditta = cartella.file(QStringLiteral("azienda.db"));
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::SoloSchema, &errore)) << errore.toStdString();
        // The company to open is taken from this state, not from an argument of the opening.
        StatoAvvio::Programma().gsNomeDbAzie = ditta;
    }
    void TearDown() override
    {
        // idDb may be empty or hold an "Err: " text instead of an id; only a real id is closed. A
        // test that has already closed its database clears idDb first.
        if (!idDb.isEmpty() && !idDb.startsWith(QLatin1String("Err")))
            connessione.ChiudiDatabase(idDb);
        InterfacciaShell::Imposta(nullptr);
        ggMenuClient = nullptr;
        gsFileIni.clear();
        gsFileIniDBase.clear();
        StatoAvvio::Programma() = StatoAvvio();
    }
    // Returns 0 when the opening was carried out and -1 when the program must stop; the
    // connection's id, or the "Err: " text, arrives in idDb.
    std::int16_t apri() { return AperturaDatabase::ApriDatabaseDitta(QStringLiteral("zubarno.ini"), connessione, idDb, luoghi); }
    // Counts the connection notices shown, which stands for the number of times an opening was
    // begun.
    int aperture() const { return int(ui->DiTipo(QStringLiteral("Connessione")).size()); }

    testkit::CartellaTemp cartella;
    InterfacciaProva* ui = nullptr;
    menu::MenuClientFinto menu;
    db::ConnessioneDb connessione;
    LuoghiIni luoghi;
    QString ditta;
    QString idDb;
};

TEST_F(AperturaDatabaseTest, RicercaDellIniSenzaLaCartellaCorrente)
{
    const QString principale = cartella.file(QStringLiteral("bin/main/zubarno.ini"));
    const QString programma = cartella.file(QStringLiteral("bin/zubarno.ini"));
    const QString sistema = cartella.file(QStringLiteral("etc/zubarno.ini"));
    const QString scelto = cartella.file(QStringLiteral("scelto.ini"));
    // A file planted in the current folder is never taken.
    const QString corrente = cartella.file(QStringLiteral("lavoro"));
    scrivi(corrente + QStringLiteral("/zubarno.ini"), "[Parametri Generali]\r\nOrdIniDBase=x\r\n");
    // The current folder belongs to the whole process, so it is kept here and put back at the end,
    // or later tests would run in a folder that is gone. The checks between are EXPECTs, which do
    // not leave early.
    const QString prima = QDir::currentPath();
    QDir::setCurrent(corrente);
    // The only zubarno.ini so far is in the current folder, so the answer must be empty.
    EXPECT_EQ(AperturaDatabase::CercaFileIni(QStringLiteral("zubarno.ini"), luoghi), QString());

    // An empty file is enough, as the search looks at whether a file exists and not at what it
    // holds.
    scrivi(programma, "");
    EXPECT_EQ(AperturaDatabase::CercaFileIni(QStringLiteral("zubarno.ini"), luoghi), programma);
    scrivi(principale, "");
    EXPECT_EQ(AperturaDatabase::CercaFileIni(QStringLiteral("zubarno.ini"), luoghi), principale);
    scrivi(sistema, "");
    EXPECT_EQ(AperturaDatabase::CercaFileIni(QStringLiteral("zubarno.ini"), luoghi), sistema);

    // The installation INI names one; a name of a missing file is passed over.
    scrivi(luoghi.iniInstallazione, "[Setup]\r\nIniPrincipale=" + cartella.file(QStringLiteral("manca.ini")).toUtf8() + "\r\n");
    EXPECT_EQ(AperturaDatabase::CercaFileIni(QStringLiteral("zubarno.ini"), luoghi), sistema);
    scrivi(scelto, "");
    scrivi(luoghi.iniInstallazione, "[Setup]\r\nIniPrincipale=" + scelto.toUtf8() + "\r\n");
    EXPECT_EQ(AperturaDatabase::CercaFileIni(QStringLiteral("zubarno.ini"), luoghi), scelto);

    // Switch I first, when its file exists; the user may name a file of the current folder.
    luoghi.rigaComando = QStringLiteral("/Mx /PFE01 /I") + cartella.file(QStringLiteral("manca.ini"));
    // The switch names a missing file, so the search falls back to the next strongest place.
    EXPECT_EQ(AperturaDatabase::CercaFileIni(QStringLiteral("zubarno.ini"), luoghi), scelto);
    luoghi.rigaComando = QStringLiteral("/Mx /PFE01 /Izubarno.ini /FfrmFECarXML");
    // The name comes back as typed, without a folder, and ends before the space that precedes /F.
    EXPECT_EQ(AperturaDatabase::CercaFileIni(QStringLiteral("zubarno.ini"), luoghi), QStringLiteral("zubarno.ini"));
    QDir::setCurrent(prima);
}

TEST_F(AperturaDatabaseTest, IniNonTrovatoTermina)
{
    EXPECT_EQ(apri(), -1);
    EXPECT_EQ(ui->Messaggi(), QStringList{QStringLiteral("File ini non trovato\r\nSistemare e rieseguire")});
    // The program lets go of the menu before it gives up, and does not try the database.
    EXPECT_EQ(menu.Chiamate(QStringLiteral("Disconnetti")).size(), 1);
    EXPECT_EQ(aperture(), 0);
}

TEST_F(AperturaDatabaseTest, SceltaDelSecondoIni)
{
    // The first INI is already known here. It lies outside the searched folders, so a new search
    // would find nothing.
    gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
    // NumIni tells how many entries the list has; the OrdIniDBase of the first section is the
    // choice when no entry is picked.
    const QByteArray lista = "[Parametri Generali]\r\nNumIni=2\r\nOrdIniDBase=/ini/comune.ini\r\n"
                             "[Lista File Ini]\r\nOrdIniDBase1=/ini/uno.ini\r\nOrdIniDBase2=/ini/due.ini\r\n";
    scrivi(gsFileIni, lista);
    // Each answer with the second INI it leads to and the number of questions asked. "2" takes the
    // second entry; "0", an empty answer, "7" beyond the list and the word "uno" all fall back to
    // the common file without a message.
    struct {
        const char* risposta;
        const char* secondo;
        int domande;
    } casi[] = {{"2", "/ini/due.ini", 1}, {"0", "/ini/comune.ini", 1}, {"", "/ini/comune.ini", 1},
                {"7", "/ini/comune.ini", 1}, {"uno", "/ini/comune.ini", 1},
                // Refused with a message and asked again (the second answer is the default 0).
                {"-1", "/ini/comune.ini", 2}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.risposta);
        ui->voci.clear();
        // One answer is queued for each case, so the repeated question after "-1" gets the
        // default.
        ui->risposteInput = {QString::fromUtf8(c.risposta)};
        EXPECT_EQ(apri(), 0);
        EXPECT_EQ(gsFileIniDBase, QString::fromUtf8(c.secondo));
        const auto domande = ui->DiTipo(QStringLiteral("InputBox"));
        ASSERT_EQ(domande.size(), c.domande);
        EXPECT_EQ(domande[0].testo,
                  QStringLiteral("Numero di ini scelto\r\n(da 0 a 2)\r\n1 -> /ini/uno.ini\r\n2 -> /ini/due.ini"));
        const auto avvisi = ui->DiTipo(QStringLiteral("MsgBox"));
        // One warning for each question asked again: none for a single question, one for two.
        ASSERT_EQ(avvisi.size(), c.domande - 1);
        if (!avvisi.isEmpty()) {
            EXPECT_EQ(avvisi[0].testo, QStringLiteral("Numero di ini non valido: -1\r\nIndicare un numero da 0 a 2"));
        }
        // Every round opens the database anew and overwrites idDb, so the connection is closed
        // here; TearDown would see only the last.
        connessione.ChiudiDatabase(idDb);
    }

    // Without a list no question; without "OrdIniDBase" the program stops.
    scrivi(gsFileIni, "[Parametri Generali]\r\nNumIni=0\r\nOrdIniDBase=/ini/comune.ini\r\n");
    ui->voci.clear();
    EXPECT_EQ(apri(), 0);
    EXPECT_TRUE(ui->DiTipo(QStringLiteral("InputBox")).isEmpty());
    connessione.ChiudiDatabase(idDb);
    // Already closed above, and the next opening fails before giving an id: cleared so that
    // TearDown does not close it twice.
    idDb.clear();

    scrivi(gsFileIni, "[Parametri Generali]\r\nNumIni=1\r\n[Lista File Ini]\r\nOrdIniDBase1=/ini/uno.ini\r\n");
    ui->voci.clear();
    // The empty answer picks the default file, and the INI just written does not name one, so the
    // program stops with -1 even though the list has an entry.
    ui->risposteInput = {QString()};
    EXPECT_EQ(apri(), -1);
    EXPECT_EQ(ui->DiTipo(QStringLiteral("MsgBox"))[0].testo,
              QStringLiteral("File di inizializzazione non trovato\no con informazioni non corrette.\n"
                             "Correggere e rieseguire il programma."));
    EXPECT_EQ(aperture(), 0);
}

// With VisParam set, the program shows the parameters read and asks for a confirmation before
// opening. The connection string appears there with its password replaced by asterisks.
TEST_F(AperturaDatabaseTest, RiepilogoDeiParametriSenzaPassword)
{
    gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
    scrivi(gsFileIni, "[Parametri Generali]\r\nNumIni=2\r\nVisParam=tutto\r\nOrdIniDBase=/ini/comune.ini\r\n"
                      "[Lista File Ini]\r\nOrdIniDBase1=/ini/uno.ini\r\nOrdIniDBase2=/ini/due.ini\r\n");
    StatoAvvio::Programma().gsConnectDbAzie = QStringLiteral("ODBC;DSN=ditta;UID=sa;PWD=segreta;");
    // A password given by the menu ends up in gsPwdDbMenu, checked after the opening.
    menu.ImpostaParametro(QStringLiteral("AccMenuPwd"), QStringLiteral("menu"));
    // No asks again; the second pass keeps the first choice with a negative number.
    ui->risposteInput = {QStringLiteral("1"), QStringLiteral("-3")};
    // Button numbers as MsgBox gives them: 7 is No, 6 is Yes.
    ui->risposteMsgBox = {7, 6};
    EXPECT_EQ(apri(), 0);
    EXPECT_EQ(gsFileIniDBase, QStringLiteral("/ini/uno.ini"));
    const auto riepiloghi = ui->DiTipo(QStringLiteral("MsgBox"));
    ASSERT_EQ(riepiloghi.size(), 2);
    EXPECT_EQ(riepiloghi[0].testo, QStringLiteral("Parametri letti:\r\nFile dei parametri: /ini/uno.ini\r\nDatabase: ")
                                       + ditta + QStringLiteral("\r\nTipo Connessione: ODBC;DSN=ditta;UID=sa;PWD=*****;\r\n"));
    // The sum asks for Yes, No and Cancel (3) with the question icon (32).
    EXPECT_EQ(riepiloghi[0].stile, 3 + 32);
    EXPECT_EQ(aperture(), 1);  // the database is opened once
    EXPECT_EQ(ui->DiTipo(QStringLiteral("Connessione"))[0].testo, QStringLiteral("Connessione primaria al database"));
    EXPECT_FALSE(idDb.isEmpty());
    EXPECT_EQ(StatoAvvio::Programma().gsPwdDbMenu, QStringLiteral("menu"));
    // The password must be absent from every message shown, not just from the summary.
    for (const QString& m : ui->Messaggi())
        EXPECT_FALSE(m.contains(QLatin1String("segreta")));
    connessione.ChiudiDatabase(idDb);
    idDb.clear();

    ui->voci.clear();
    ui->risposteInput = {QStringLiteral("2")};
    ui->risposteMsgBox = {2};  // Cancel
    // Cancel stops the program before any opening, unlike No, which goes back to the choice of the
    // INI.
    EXPECT_EQ(apri(), -1);
    EXPECT_EQ(aperture(), 0);
}

// How the opening reacts to refusals by number: 3059 on a data source name offers a new login,
// 3031 reports a wrong database password, and others show the error box. The queued numbers make
// each path repeatable without a server.
TEST_F(AperturaDatabaseTest, LoginSqlRifiutatoSiRiprova)
{
    ConnessioneCheRifiuta c;
    c.errori = {3059, 3059};
    menu.ImpostaParametro(QStringLiteral("SqlPwd"), QStringLiteral("segreta"));
    // Button 1 is "&Riprovare", pressed after each of the two refusals; the third attempt succeeds
    // and gives the id "99".
    ui->risposteMsgCom = {1, 1};
    EXPECT_EQ(AperturaDatabase::ApriDbConLogin(c, QStringLiteral("DSNDITTA"), QString(), QString()), QStringLiteral("99"));
    EXPECT_EQ(c.aperture.size(), 3);
    const auto domande = ui->DiTipo(QStringLiteral("MsgCom"));
    ASSERT_EQ(domande.size(), 2);
    EXPECT_EQ(domande[0].testo, QStringLiteral("Utente o password non validi per SQL"));
    EXPECT_EQ(domande[0].pulsanti, (QStringList{QStringLiteral("&Riprovare"), QStringLiteral("&Annulla")}));
    // The menu was asked for the login at the start (no "SqlLogin") and at each retry.
    int richieste = 0;
    // Other parameters are read through the same call, so only those whose first argument is
    // ChiediPwdSql count: one at the start and two retries make 3.
    for (const auto& ch : menu.Chiamate(QStringLiteral("LeggiValoreParametro")))
        richieste += ch.argomenti.value(0).toString() == QLatin1String("ChiediPwdSql");
    EXPECT_EQ(richieste, 3);
    // The password supplied by the menu is left in the connection's own setting.
    EXPECT_EQ(c.LeggiImpostazione(QStringLiteral("DbSqlPubPWD")).toString(), QStringLiteral("segreta"));

    // Annulla gives up with an empty id; 3031 and other numbers answer "Err: ".
    ConnessioneCheRifiuta c2;
    // A second attempt would succeed, since the queue holds one number; the empty id therefore
    // shows that Annulla made none.
    c2.errori = {3059};
    ui->voci.clear();
    ui->risposteMsgCom = {2};
    EXPECT_EQ(AperturaDatabase::ApriDbConLogin(c2, QStringLiteral("DSNDITTA"), QString(), QString()), QString());

    ConnessioneCheRifiuta c3;
    // One queue serves two calls: the first meets 3031, the second 3024.
    c3.errori = {3031, 3024};
    ui->voci.clear();
    EXPECT_EQ(AperturaDatabase::ApriDbConLogin(c3, QStringLiteral("/dati/ditta.mdb"), QStringLiteral("pw"), QString()),
              QStringLiteral("Err: 3031"));
    EXPECT_EQ(ui->DiTipo(QStringLiteral("MsgCom"))[0].testo, QStringLiteral("Password non valida per questo database"));
    // For a file path the password goes to DbAccPWD, not to the SQL login settings.
    EXPECT_EQ(c3.LeggiImpostazione(QStringLiteral("DbAccPWD")).toString(), QStringLiteral("pw"));
    EXPECT_EQ(AperturaDatabase::ApriDbConLogin(c3, QStringLiteral("/dati/ditta.mdb"), QString(), QString()),
              QStringLiteral("Err: 3024"));
    const auto errori = ui->DiTipo(QStringLiteral("MsgErrfrm"));
    ASSERT_EQ(errori.size(), 1);
    EXPECT_EQ(errori[0].numero, 3024);
    // The refusal's own description holds the password, so the box must have been given a text
    // without it.
    EXPECT_FALSE(errori[0].testo.contains(QLatin1String("segreta")));

    // A full "ODBC;" string never asks for the SQL login: its password goes to DbAccPWD.
    ConnessioneCheRifiuta c4;
    c4.errori = {3059};
    ui->voci.clear();
    EXPECT_EQ(AperturaDatabase::ApriDbConLogin(c4, QStringLiteral("ODBC;DSN=x"), QStringLiteral("pw"), QString()),
              QStringLiteral("Err: 3059"));
    EXPECT_TRUE(ui->DiTipo(QStringLiteral("MsgCom")).isEmpty());
    // No SQL user was set either, which confirms that the login step was skipped.
    EXPECT_TRUE(c4.LeggiImpostazione(QStringLiteral("DbSqlPubUID")).IsEmpty());
}

// Covers how a database name is recognised as ODBC, how it becomes a database name and connection
// string, a real opening, and the masking of passwords. The name alone decides: an "ODBC;" prefix
// or a DSN extension in either case, or a bare word, is ODBC, while a path to a database file is
// not.
TEST_F(AperturaDatabaseTest, NomiEConnessioniDao)
{
    struct {
        const char* nome;
        bool odbc;
    } nomi[] = {{"ODBC;DSN=x", true}, {"odbc;dsn=x", true}, {"ditta.DSN", true}, {"DITTA", true},
                {"/dati/ditta.db", false}, {"C:\\dati\\ditta.mdb", false}};
    for (const auto& n : nomi)
        EXPECT_EQ(AperturaDatabase::DbOdbc(QString::fromUtf8(n.nome)), n.odbc) << n.nome;

    using D = AperturaDatabase::DatiDao;
    const auto dao = [](const char* n, const char* u, const char* p) {
        return AperturaDatabase::DatiAperturaDao(QString::fromUtf8(n), QString::fromUtf8(u), QString::fromUtf8(p));
    };
    // Exactly one of the two parts is filled in the cases below: the file name for a file, the
    // connection string for ODBC.
    const auto uguali = [](const D& a, const char* nome, const char* conn) {
        return a.nomeDatabase == QString::fromUtf8(nome) && a.connessione == QString::fromUtf8(conn);
    };
    // A complete string passes unchanged, so the separate user and password are not added to it.
    EXPECT_TRUE(uguali(dao("ODBC;DSN=x", "sa", "pw"), "", "ODBC;DSN=x"));
    // The comparison is exact, so the odd capitals of "FIleDSN" are part of the expected text.
    EXPECT_TRUE(uguali(dao("ditta.dsn", "sa", "pw"), "", "ODBC;FIleDSN=ditta.dsn;UID=sa;PWD=pw"));
    EXPECT_TRUE(uguali(dao("/dati/ditta.db", "sa", "pw"), "/dati/ditta.db", ""));
    EXPECT_TRUE(uguali(dao("DITTA", "sa", ""), "", "ODBC;DSN=DITTA;UID=sa"));
    // Without a user the password is left out too, and the string ends at the semicolon after the
    // name; with a user and no password only UID is added.
    EXPECT_TRUE(uguali(dao("DITTA", "", "pw"), "", "ODBC;DSN=DITTA;"));

    const db::Database d = AperturaDatabase::ApriDatabaseDao(connessione, ditta, QString(), QString());
    // Reading a table's name shows that the connection works, not merely that an id came back.
    EXPECT_EQ(d.TableDefs(QStringLiteral("Monete")).Name(), QStringLiteral("Monete"));
    // TearDown closes only idDb, so this connection has to be closed here.
    connessione.ChiudiDatabase(d.Id());
    try {
        AperturaDatabase::ApriDatabaseDao(connessione, QStringLiteral("DITTA"), QStringLiteral("sa"), QStringLiteral("pw"));
        // Reached only if the opening does not throw, which would otherwise pass unnoticed.
        FAIL();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 3151);  // a PostgreSQL service that does not exist
        EXPECT_FALSE(e.descrizione().contains(QStringLiteral("pw"))) << e.descrizione().toStdString();
    }

    // The key is matched in any mix of capitals and with spaces around the equals sign, which are
    // kept: "PASSWORD = z" becomes "PASSWORD = *****". The user name stays readable.
    EXPECT_EQ(AperturaDatabase::MascheraPassword(QStringLiteral("ODBC;DSN=a;Uid=sa;Pwd=x;y;PASSWORD = z")),
              QStringLiteral("ODBC;DSN=a;Uid=sa;Pwd=*****;y;PASSWORD = *****"));
}

// A company file of the old format on a disk too full for its one-time update: the program says
// in Italian how much room the update needs and where, not a bare engine error, and the file
// stays as it was. (The disk is a small file system of a child process's own: see AltroProcesso.h.)
TEST_F(AperturaDatabaseTest, UnFileDiPrimaSuUnDiscoPiccoloDiceQuantoSpazioServe)
{
    const QString vecchio = cartella.file(QStringLiteral("vecchio.db"));
    // Fills the file with 20000 articles, each with a description of 60 characters, so that its
    // data outweighs the empty schema. The helper answers with an error text, hence the comparison
    // with an empty string.
    ASSERT_EQ(testkit::CreaFileConNocase(
                  vecchio, {schema::TestoScript(QStringLiteral("company.sql"))},
                  {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                  "INSERT INTO Articoli (Articolo, Descrizione) SELECT 'ART' || i, printf('%.60c', 'x') FROM n")}),
              QString());
    const qint64 dimensione = QFileInfo(vecchio).size();
    const QString disco = cartella.file(QStringLiteral("disco"));
    QDir().mkpath(disco);
    const QString file = disco + QStringLiteral("/azienda.db");
    gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
    scrivi(gsFileIni, "[Parametri Generali]\r\nOrdIniDBase=/ini/comune.ini\r\n");
    StatoAvvio::Programma().gsNomeDbAzie = file;

    // Room for the file and half as much again: the update needs twice the file's data.
    const QString esito = testkit::inProcessoSuDiscoPieno(disco, dimensione * 3 / 2, [&]() -> QString {
        // The small disk exists only inside the child, so the copy has to be made here and not
        // before.
        if (!QFile::copy(vecchio, file))
            return QStringLiteral("file non copiato sul disco piccolo");
        const std::int16_t risultato = apri();
        const auto errori = ui->DiTipo(QStringLiteral("MsgErrfrm"));
        // Five fields parted by bars: return value, id, error number (-1 unless there was exactly
        // one error box), whether the file is unchanged, and the box's text. The last two are
        // filled in one call, so a percent sign in the message or path is not taken for a place to
        // fill.
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(risultato)
            .arg(idDb)
            .arg(errori.size() == 1 ? errori[0].numero : -1)
            .arg(testkit::leggiFile(file) == testkit::leggiFile(vecchio) ? "com'era" : "cambiato",
                 errori.isEmpty() ? QString() : errori[0].testo);
    });
    // A machine that cannot provide the small disk skips the test with a note; when CI is "true"
    // the test goes on and fails, so the gap cannot stay hidden there.
    if (esito.startsWith(QLatin1String(testkit::DiscoPienoNonDisponibile)) && qEnvironmentVariable("CI") != QLatin1String("true")) {
        std::cerr << esito.toStdString() << " (non provato)" << std::endl;
        return;
    }
    idDb.clear();  // the child's
    // The return value is 0 although the database did not open: the failure is told by the id
    // "Err: 3026".
    EXPECT_TRUE(esito.startsWith(QStringLiteral("0|Err: 3026|3026|com'era|Impossibile aprire il database '") + file
                                 + QStringLiteral("': il programma deve aggiornarne una volta le colonne dei codici, ma lo "
                                                  "spazio su disco non basta (servono ")))
        << esito.toStdString();
    EXPECT_TRUE(esito.contains(QStringLiteral("Liberare spazio e riaprirlo: il database non è stato modificato.")))
        << esito.toStdString();
    // What it names: at least twice the file, where the disk has less.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("servono ([0-9.,]+) MB liberi nella cartella '([^']+)', dove ce ne sono ([0-9.,]+) MB"))
            .match(esito);
    // The captures below mean nothing without a match, so the test stops here if the sentence
    // differs.
    ASSERT_TRUE(m.hasMatch()) << esito.toStdString();
    // Turns Italian figures into bytes: "1.234,5" loses the thousands dot, becomes 1234.5 and is
    // multiplied by a million.
    const auto megabyte = [](const QString& t) { return QString(t).remove(u'.').replace(u',', u'.').toDouble() * 1e6; };
    EXPECT_EQ(m.captured(2), disco);
    // The tenth of slack allows for a figure that is rounded or counts slightly less than the
    // file's size: for 4 MB at least 7.2 must be named.
    EXPECT_GE(megabyte(m.captured(1)), 2.0 * double(dimensione) * 0.9);
    EXPECT_LT(megabyte(m.captured(3)), megabyte(m.captured(1)));
}

// The common database's path comes from the [Menu] section: DriveDB is put before NomeDB unless
// the name has a root of its own. The resulting path and id are left in the program's state, and a
// missing NomeDB stops the program with -1.
TEST_F(AperturaDatabaseTest, DatabaseComune)
{
    const QString cartellaDati = cartella.file(QStringLiteral("dati"));
    QDir().mkpath(cartellaDati);
    ASSERT_TRUE(schema::CreaDatabaseComune(cartellaDati + QStringLiteral("/comune.db"), schema::Contenuto::SoloSchema));
    gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));

    // The folder ends with a slash, so that drive and name together give the path expected below.
    scrivi(gsFileIni, "[Menu]\r\nNomeDB=comune.db\r\nDriveDB=" + cartellaDati.toUtf8() + "/\r\n");
    EXPECT_EQ(AperturaDatabase::ApriDbComune(connessione), 0);
    EXPECT_EQ(StatoAvvio::Programma().gsNomeDbMenu, cartellaDati + QStringLiteral("/comune.db"));
    connessione.ChiudiDatabase(StatoAvvio::Programma().gsIdDbMenu);
    EXPECT_EQ(ui->DiTipo(QStringLiteral("Connessione"))[0].testo, QStringLiteral("Connessione database Comune"));
    // The connection notice is taken down again once the opening is over.
    EXPECT_EQ(ui->DiTipo(QStringLiteral("ScaricaConnessione")).size(), 1);

    // A name with its own root takes no drive.
    scrivi(gsFileIni, "[Menu]\r\nNomeDB=" + cartellaDati.toUtf8() + "/comune.db\r\nDriveDB=/altrove/\r\n");
    EXPECT_EQ(AperturaDatabase::ApriDbComune(connessione), 0);
    EXPECT_EQ(StatoAvvio::Programma().gsNomeDbMenu, cartellaDati + QStringLiteral("/comune.db"));
    connessione.ChiudiDatabase(StatoAvvio::Programma().gsIdDbMenu);

    // A drive alone is not enough: without a name nothing can be opened, and the message names the
    // INI to correct.
    scrivi(gsFileIni, "[Menu]\r\nDriveDB=/altrove/\r\n");
    ui->voci.clear();
    EXPECT_EQ(AperturaDatabase::ApriDbComune(connessione), -1);
    EXPECT_EQ(ui->Messaggi(), QStringList{QStringLiteral("File di inizializzazioni: \n") + gsFileIni
                                          + QStringLiteral("\n non trovato  o con informazioni non corrette.\n"
                                                           "Correggere e rieseguire il programma.")});
}

// The program's own opening of the common database on a network disk says so in the common
// database's words, as the menu does, not the company file's; the file is left as it was.
TEST_F(AperturaDatabaseTest, DatabaseComuneSuUnDiscoDiRete)
{
    const QString comune = cartella.file(QStringLiteral("comune.db"));
    ASSERT_TRUE(schema::CreaDatabaseComune(comune, schema::Contenuto::SoloSchema));
    const QByteArray contenuto = testkit::leggiFile(comune);
    // An existing file and a missing one: the second is judged by its folder, and its message says
    // so instead of reporting only that the file is absent.
    const struct {
        QString file;
        const char* dove;
    } casi[] = {
        {comune, "si trova"},
        {cartella.file(QStringLiteral("manca.db")), "il file non c'è e la sua cartella si trova"},
    };
    // From here to the end of the test the file system is reported as NFS, so no network disk is
    // needed. The object has to outlive the loop.
    testkit::FileSystemFinto finto(db::interno::TipoFileSystem{NFS_SUPER_MAGIC, {}});
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.dove);
        gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
        scrivi(gsFileIni, "[Menu]\r\nNomeDB=" + caso.file.toUtf8() + "\r\n");
        ui->voci.clear();
        // As with the company database, 0 does not mean open: the refusal is read from gsIdDbMenu.
        EXPECT_EQ(AperturaDatabase::ApriDbComune(connessione), 0);
        EXPECT_EQ(StatoAvvio::Programma().gsIdDbMenu, QStringLiteral("Err: 3050"));
        const auto errori = ui->DiTipo(QStringLiteral("MsgErrfrm"));
        ASSERT_EQ(errori.size(), 1);
        // After the bar comes the error's source, as recorded by the test interface.
        EXPECT_EQ(errori[0].testo, QStringLiteral("Impossibile aprire il database comune '") + caso.file + QStringLiteral("': ")
                                       + QString::fromUtf8(caso.dove)
                                       + QStringLiteral(" su un disco di rete (NFS). Lì i blocchi che impediscono a due "
                                                        "programmi di scriverlo insieme non valgono e il database si "
                                                        "potrebbe danneggiare. Tenere il database comune su un disco "
                                                        "locale del computer che lo usa.|ConnessioneDb"));
    }
    // The refusal must come before anything is written: the bytes are the same, no side file lies
    // next to comune.db, and the missing manca.db has not been created.
    EXPECT_EQ(testkit::leggiFile(comune), contenuto);
    EXPECT_EQ(QDir(cartella.percorso()).entryList({QStringLiteral("comune.db*"), QStringLiteral("manca.db*")}, QDir::Files),
              QStringList{QStringLiteral("comune.db")});
}

} // namespace
