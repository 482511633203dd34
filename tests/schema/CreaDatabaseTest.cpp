/*
 * Checks the creation of the company and common databases, the reading of their version and the
 * splitting of SQL scripts. The creation tests work on files in a temporary folder and look at the
 * outcome from outside, through the returned error, the file on disk and an Archivio opened on it.
 * The failures follow one rule: the call returns false, explains why, leaves no file of its own
 * behind and does not touch one that was already there.
 */
#include "Archivio.h"
#include "schema/CreaDatabase.h"
#include "support/AltroProcesso.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QByteArray leggiFile(const QString& percorso)
{
    QFile file(percorso);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because ASSERT_TRUE can only be used in a void function; a failure ends this
// helper, not the test that called it.
void scriviFile(const QString& percorso, const QByteArray& contenuto)
{
    QFile file(percorso);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contenuto);
}

} // namespace

TEST(CreaDatabase, OgniScriptSiApplicaAUnArchivioNuovo)
{
    struct Caso {
        const char* nome;
        bool (*crea)(const QString&, schema::Contenuto, QString*);
        schema::Contenuto contenuto;
        const char* tabellaAttesa;
    };
    // Without captures, the lambda converts to the plain function pointer of `crea` and passes on
    // just these three arguments.
    const auto comune = [](const QString& p, schema::Contenuto c, QString* e) {
        return schema::CreaDatabaseComune(p, c, e);
    };
    const Caso casi[] = {
        {"ditta.db", &schema::CreaDatabaseDitta, schema::Contenuto::SoloSchema, "FatXmlTest"},
        {"ditta-demo.db", &schema::CreaDatabaseDitta, schema::Contenuto::ConDemo, "FatXmlTest"},
        {"comune.db", comune, schema::Contenuto::SoloSchema, "ParametriMenu"},
        {"comune-demo.db", comune, schema::Contenuto::ConDemo, "ParametriMenu"},
    };
    testkit::CartellaTemp cartella;
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const QString percorso = cartella.file(QString::fromLatin1(caso.nome));
        QString errore;
        // Stops the whole test: the checks that follow make no sense without the file.
        ASSERT_TRUE(caso.crea(percorso, caso.contenuto, &errore)) << errore.toStdString();
        EXPECT_TRUE(errore.isEmpty());
        EXPECT_EQ(schema::LeggiVersione(percorso), schema::VersioneCorrente);
        // Only the owner may read or write the file. Mode 0600 leaves nothing after the mask,
        // while 0644 would leave the two read bits and fail.
        EXPECT_EQ(QFile::permissions(percorso) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
        Archivio archivio(percorso);
        EXPECT_TRUE(archivio.tabelle().contains(QString::fromLatin1(caso.tabellaAttesa)));
    }
}

TEST(CreaDatabase, SoloSchemaLasciaLeTabelleVuote)
{
    testkit::CartellaTemp cartella;
    const QString percorso = cartella.file(QStringLiteral("ditta.db"));
    ASSERT_TRUE(schema::CreaDatabaseDitta(percorso, schema::Contenuto::SoloSchema));
    Archivio archivio(percorso);
    for (const QString& tabella : archivio.tabelle()) {
        // Left out of the count because a database without demo data already has its version, as
        // the previous test reads; the name is compared without regard to case.
        if (tabella.compare(QStringLiteral("VersioneSchema"), Qt::CaseInsensitive) == 0)
            continue;
        EXPECT_EQ(archivio.valore(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabella)).toInt(), 0) << tabella.toStdString();
    }
}

TEST(CreaDatabase, NonSovrascriveUnFileEsistente)
{
    testkit::CartellaTemp cartella;
    const QString percorso = cartella.file(QStringLiteral("ditta.db"));
    scriviFile(percorso, "dati da non perdere");
    QString errore;
    EXPECT_FALSE(schema::CreaDatabaseDitta(percorso, schema::Contenuto::ConDemo, &errore));
    EXPECT_TRUE(errore.contains(QStringLiteral("esiste già"))) << errore.toStdString();
    // Compared byte by byte: a refusal that had first emptied or opened the file for writing would
    // show here.
    EXPECT_EQ(leggiFile(percorso), QByteArray("dati da non perdere"));
}

TEST(CreaDatabase, CartellaInesistente)
{
    testkit::CartellaTemp cartella;
    // The folder "manca" does not exist, and creation is expected to report it and not to make it.
    const QString percorso = cartella.file(QStringLiteral("manca/ditta.db"));
    QString errore;
    EXPECT_FALSE(schema::CreaDatabaseDitta(percorso, schema::Contenuto::SoloSchema, &errore));
    EXPECT_TRUE(errore.contains(QStringLiteral("non esiste"))) << errore.toStdString();
    EXPECT_FALSE(QFileInfo::exists(percorso));
}

TEST(CreaDatabase, UnIstruzioneSbagliataAnnullaTuttoENonLasciaIlFile)
{
    testkit::CartellaTemp cartella;
    const QString percorso = cartella.file(QStringLiteral("rotto.db"));
    QString errore;
    // The first script is valid and the second names a missing table, so the error comes after a
    // table and a row have been written, and those must go too.
    EXPECT_FALSE(schema::CreaDatabase(percorso,
                                      {QStringLiteral("CREATE TABLE A (X INTEGER PRIMARY KEY);\n"
                                                      "INSERT INTO A (X) VALUES (1);"),
                                       QStringLiteral("INSERT INTO Manca (X) VALUES (1);")},
                                      &errore));
    EXPECT_TRUE(errore.startsWith(QStringLiteral("Errore nella creazione dell'archivio"))) << errore.toStdString();
    // The message quotes the failing statement as the splitter returns it, without the final
    // semicolon.
    EXPECT_TRUE(errore.contains(QStringLiteral("Istruzione: INSERT INTO Manca (X) VALUES (1)"))) << errore.toStdString();
    EXPECT_FALSE(QFileInfo::exists(percorso));
}

// A file that cannot grow (a file-size limit, as a full disk) is told in words, and nothing of it
// stays: the program ignores the limit's signal, so the write fails instead of killing it.
TEST(CreaDatabase, UnFileCheNonPuoCrescereLoDiceENonResta)
{
    testkit::CartellaTemp cartella;
    for (const char* nome : {"ditta.db", "comune.db"}) {
        SCOPED_TRACE(nome);
        const QString percorso = cartella.file(QString::fromLatin1(nome));
        // The limit of 32 * 1024 = 32768 bytes applies to another process, so the test's own files
        // are not affected. The outcome comes back as text: "creato", or the error message.
        const QString esito = testkit::inProcessoConLimiteFile(32 * 1024, [&] {
            QString errore;
            // Compared as a QByteArray, since == between two const char* would compare addresses.
            const bool creato = QByteArray(nome) == "ditta.db"
                ? schema::CreaDatabaseDitta(percorso, schema::Contenuto::ConDemo, &errore)
                : schema::CreaDatabaseComune(percorso, schema::Contenuto::ConDemo, &errore);
            return creato ? QStringLiteral("creato") : errore;
        });
        EXPECT_TRUE(esito.contains(QStringLiteral("Spazio su disco esaurito: il database non può crescere.")))
            << esito.toStdString();
        EXPECT_FALSE(QFileInfo::exists(percorso));
    }
}

// A script with only a comment splits into no statements; it is an error, not an empty database.
TEST(CreaDatabase, ScriptVuotoRifiutato)
{
    testkit::CartellaTemp cartella;
    const QString percorso = cartella.file(QStringLiteral("vuoto.db"));
    QString errore;
    EXPECT_FALSE(schema::CreaDatabase(percorso, {QStringLiteral("-- solo un commento\n")}, &errore));
    EXPECT_FALSE(errore.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(percorso));
}

TEST(CreaDatabasi, DittaEArchivioComuneInUnaChiamata)
{
    testkit::CartellaTemp cartella;
    const QString ditta = cartella.file(QStringLiteral("ditta.db"));
    const QString comune = cartella.file(QStringLiteral("comune.db"));
    QString errore;
    ASSERT_TRUE(schema::CreaDatabasi(ditta, comune, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
    Archivio archivio(comune);
    // The common database stores where the company's file is, as an absolute path, so it does not
    // depend on the current folder.
    EXPECT_EQ(archivio.valore(QStringLiteral("SELECT Valore FROM ParametriMenu WHERE Ambito = '' AND Chiave = 'nomedbazie'"))
                  .toString(),
              QFileInfo(ditta).absoluteFilePath());
    Archivio archivioDitta(ditta);
    EXPECT_GT(archivioDitta.valore(QStringLiteral("SELECT COUNT(*) FROM PianoConti")).toInt(), 0);
}

// The file in the way is the second one, yet the company must not be left behind: the two
// databases are created together or not at all.
TEST(CreaDatabasi, ArchivioComuneEsistenteNonCreaLaDitta)
{
    testkit::CartellaTemp cartella;
    const QString ditta = cartella.file(QStringLiteral("ditta.db"));
    const QString comune = cartella.file(QStringLiteral("comune.db"));
    scriviFile(comune, "altro");
    EXPECT_FALSE(schema::CreaDatabasi(ditta, comune, schema::Contenuto::ConDemo));
    EXPECT_FALSE(QFileInfo::exists(ditta));
    EXPECT_EQ(leggiFile(comune), QByteArray("altro"));
}

TEST(CreaDatabasi, SeIlSecondoFallisceIlPrimoVieneTolto)
{
    testkit::CartellaTemp cartella;
    const QString ditta = cartella.file(QStringLiteral("ditta.db"));
    // Only this path cannot be created, so the failure lies with the second database while the
    // first one's path is good.
    const QString comune = cartella.file(QStringLiteral("manca/comune.db"));
    QString errore;
    EXPECT_FALSE(schema::CreaDatabasi(ditta, comune, schema::Contenuto::SoloSchema, &errore));
    EXPECT_FALSE(errore.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ditta));
}

// Tells two outcomes apart: -1 with a message when the file is missing or is not a database, 0
// when it is a readable database that carries no version.
TEST(LeggiVersione, FileMancanteNonValidoOSenzaVersione)
{
    testkit::CartellaTemp cartella;
    QString errore;
    EXPECT_EQ(schema::LeggiVersione(cartella.file(QStringLiteral("manca.db")), &errore), -1);
    EXPECT_TRUE(errore.contains(QStringLiteral("non esiste")));

    const QString testo = cartella.file(QStringLiteral("testo.db"));
    // 200 bytes are more than SQLite's 100-byte header, so the file is rejected for its content
    // and not for being too short.
    scriviFile(testo, QByteArray(200, 'x'));
    // Emptied so that the next check cannot be met by the previous call's message.
    errore.clear();
    EXPECT_EQ(schema::LeggiVersione(testo, &errore), -1);
    // In the layer's words, never SQLite's.
    EXPECT_EQ(errore, QStringLiteral("Impossibile leggere l'archivio %1: Formato di database non riconosciuto.")
                          .arg(QDir::toNativeSeparators(testo)))
        << errore.toStdString();
    // Reading the version must not change a file that is not a database.
    EXPECT_EQ(leggiFile(testo), QByteArray(200, 'x'));

    const QString senza = cartella.file(QStringLiteral("senza.db"));
    ASSERT_TRUE(schema::CreaDatabase(senza, {QStringLiteral("CREATE TABLE A (X INTEGER PRIMARY KEY)")}));
    EXPECT_EQ(schema::LeggiVersione(senza), 0);
}

TEST(TestoScript, SoloGliScriptNoti)
{
    EXPECT_TRUE(schema::TestoScript(QStringLiteral("company.sql")).contains(QStringLiteral("CREATE TABLE FatXmlTest")));
    // Finding the § also shows that the script's text is decoded correctly.
    EXPECT_TRUE(schema::TestoScript(QStringLiteral("demo/common.sql")).contains(QStringLiteral("Personal.Plimor.§RigaZeroDescr")));
    // An unknown name gives an empty text, and so does a path leading out of the scripts' folder.
    EXPECT_TRUE(schema::TestoScript(QStringLiteral("altro.sql")).isEmpty());
    EXPECT_TRUE(schema::TestoScript(QStringLiteral("../CMakeLists.txt")).isEmpty());
}

TEST(IstruzioniSql, DivisioneDelloScript)
{
    struct Caso {
        QString testo;
        QStringList attese;
    };
    const Caso casi[] = {
        {QStringLiteral("SELECT 1; SELECT 2;"), {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
        {QStringLiteral("SELECT 1"), {QStringLiteral("SELECT 1")}},
        {QStringLiteral("INSERT INTO T VALUES ('a;b');"), {QStringLiteral("INSERT INTO T VALUES ('a;b')")}},
        {QStringLiteral("INSERT INTO T VALUES ('d''intento; x');"), {QStringLiteral("INSERT INTO T VALUES ('d''intento; x')")}},
        {QStringLiteral("INSERT INTO T VALUES ('-- non è un commento');"),
         {QStringLiteral("INSERT INTO T VALUES ('-- non è un commento')")}},
        {QStringLiteral("-- commento; con punto e virgola\nSELECT 1; -- coda\n"), {QStringLiteral("SELECT 1")}},
        {QStringLiteral("SELECT /* dentro; */ 1;"), {QStringLiteral("SELECT   1")}},
        {QStringLiteral("SELECT \"a;b\" FROM T;"), {QStringLiteral("SELECT \"a;b\" FROM T")}},
        {QStringLiteral(" ;; \n -- solo commenti\n"), {}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.testo.toStdString());
        EXPECT_EQ(schema::IstruzioniSql(caso.testo), caso.attese);
    }
}
