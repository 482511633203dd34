#include "import/supporto/AmbienteProva.h"
#include "support/TestKit.h"

#include "platform/db/public/ErroriDb.h"
#include "support/AltroProcesso.h"
#include "support/FileConNocase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using provaimport::AmbienteProva;

// Texts shown as text in failure messages.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

using testkit::s;

// Codes whose order differs between SQLite's NOCASE and the program's collation (an accented
// capital, signs before figures), and the file names of received invoices.
const char* const Codici[] = {"ÉCOLE", "Z_1", "A-2", "_c", "z0"};
const char* const NomiFile[] = {"IT01234567890_0001.xml", "IT0123456789_0001.xml", "IT012345678901_0001.xml",
                                "IT01234567890.xml", "DE1234567890_00005.xml"};

QString articolo(const QString& codice)
{
    return QStringLiteral("INSERT INTO Articoli (Articolo, Descrizione) VALUES ('%1', 'x')").arg(codice);
}

QString testata(int numero, const QString& nome)
{
    return QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (2024, %1, '%2')")
        .arg(numero)
        .arg(nome);
}

QStringList righeDiPrima()
{
    QStringList righe;
    for (const char* c : Codici)
        righe << articolo(s(c));
    for (int i = 0; i < int(std::size(NomiFile)); ++i)
        righe << testata(i + 1, s(NomiFile[i]));
    return righe;
}

QString soloMinuscoleOMaiuscole(const QString& codice)
{
    return codice == codice.toLower() ? codice.toUpper() : codice.toLower();
}

long contaColonneNocase(AmbienteProva& amb)
{
    return amb.valore(s("SELECT count(*) AS v FROM sqlite_master WHERE sql LIKE '%COLLATE NOCASE%'")).toLong();
}

// What the program finds once another client has been at the file: every code by any case, no
// second code that differs only by case, every file name already loaded, the file whole. The
// file held `articoli` articles and `fatture` invoices besides the test's own.
void ilProgrammaTrovaTutto(AmbienteProva& amb, long articoli = 0, long fatture = 0)
{
    for (const char* c : Codici) {
        const QString altro = soloMinuscoleOMaiuscole(s(c));
        SCOPED_TRACE(altro.toStdString());
        EXPECT_EQ(amb.valore(QStringLiteral("SELECT Articolo AS v FROM Articoli WHERE Articolo = '%1'").arg(altro)).toString(),
                  s(c));
        EXPECT_EQ(testkit::numeroErrore([&] { amb.esegui(articolo(altro)); }), db::errore::ChiaveDuplicata);
    }
    EXPECT_EQ(amb.conta(s("Articoli")), articoli + long(std::size(Codici)));
    for (const char* nome : NomiFile) {
        const QString altro = s(nome).toLower();
        const auto e = amb.carica(amb.copia(s("fattura_semplice.xml"), altro));
        EXPECT_TRUE(e.risultato) << e.messaggio.toStdString();
        EXPECT_EQ(e.messaggio, QStringLiteral("\r\nFile %1 già caricato").arg(altro));
    }
    EXPECT_EQ(amb.conta(s("FatXmlTest")), fatture + long(std::size(NomiFile)));
    EXPECT_EQ(amb.valore(s("SELECT integrity_check AS v FROM pragma_integrity_check")).toString(), s("ok"));
}

// After the program opened the file, another client (the sqlite3 shell's way) can neither place
// nor look up a code: it is refused, loudly, and the program still finds every row.
TEST(CollazioneDelProgramma, UnAltroProgrammaVieneRifiutatoEIlProgrammaTrovaTutto)
{
    testkit::CartellaTemp cartella;
    const QString file = cartella.file(s("ditta.db"));
    QString errore;
    ASSERT_TRUE(schema::CreaDatabaseDitta(file, schema::Contenuto::SoloSchema, &errore)) << errore.toStdString();
    AmbienteProva amb(file);
    for (const char* c : Codici)
        amb.esegui(articolo(s(c)));
    for (const char* nome : NomiFile) {
        const auto e = amb.carica(amb.copia(s("fattura_semplice.xml"), s(nome)));
        ASSERT_TRUE(e.risultato && e.messaggio.isEmpty()) << e.messaggio.toStdString();
    }
    QStringList altro;
    for (const char* c : Codici)
        altro << articolo(soloMinuscoleOMaiuscole(s(c)));
    altro << s("UPDATE Articoli SET Descrizione = 'cambiata' WHERE Articolo = 'ÉCOLE'")
          << s("DELETE FROM Articoli WHERE Articolo = 'Z_1'") << s("SELECT Descrizione FROM Articoli WHERE Articolo = 'z_1'");
    for (int i = 0; i < int(std::size(NomiFile)); ++i)
        altro << QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (2030, %1, '%2')")
                     .arg(i + 1)
                     .arg(s(NomiFile[i]));
    altro << s("PRAGMA integrity_check") << s("REINDEX") << s("VACUUM");
    for (const QString& sql : altro)
        EXPECT_EQ(testkit::EseguiComeAltroProgramma(amb.percorso, sql), s("no such collation sequence: PLIMOR_NOCASE"))
            << sql.toStdString();
    EXPECT_EQ(amb.valore(s("SELECT count(*) AS v FROM Articoli WHERE Descrizione = 'x'")).toLong(), long(std::size(Codici)));
    ilProgrammaTrovaTutto(amb);
}

// A file the program made while its collation went under SQLite's name: converted once when
// opened, rows and rowids kept, and from then on as a new file is.
TEST(CollazioneDelProgramma, UnFileDiPrimaVieneConvertitoUnaVolta)
{
    testkit::CartellaTemp cartella;
    const QString file = cartella.file(s("ditta.db"));
    ASSERT_EQ(testkit::CreaFileConNocase(file, {schema::TestoScript(s("company.sql"))}, righeDiPrima()), QString());
    {
        AmbienteProva amb(file);
        EXPECT_EQ(contaColonneNocase(amb), 0);
        EXPECT_EQ(amb.valore(s("SELECT rowid AS v FROM Articoli WHERE Articolo = 'école'")).toLong(), 1);
        ilProgrammaTrovaTutto(amb);
    }
    EXPECT_EQ(testkit::EseguiComeAltroProgramma(file, articolo(s("école"))),
              s("no such collation sequence: PLIMOR_NOCASE"));
    AmbienteProva ancora(file);
    EXPECT_EQ(ancora.conta(s("Articoli")), long(std::size(Codici)));
}

// Codes that SQLite's NOCASE told apart and the program takes for one: the file is not
// opened, the message names every such code of every table at once (a bounded list when there
// are many), and the file stays as it was.
TEST(CollazioneDelProgramma, CodiciCheSiScontranoNominatiTuttiEFileComEra)
{
    struct Caso {
        const char* nome;
        QStringList righe;
        long righeNelFile;
        QStringList nominati;  // the places (Table.column) and codes the message names
        const char* taciuto;
    };
    QStringList molti;
    for (int i = 1; i <= 25; ++i)
        molti << articolo(QStringLiteral("CÒD%1").arg(i)) << articolo(QStringLiteral("còd%1").arg(i));
    const Caso casi[] = {
        {"chiave", {articolo(s("ÉCOLE")), articolo(s("école")), articolo(s("Z_1"))}, 3,
         {s("Articoli.Articolo: "), s("'ÉCOLE'"), s("'école'")}, "'Z_1'"},
        {"indice", {testata(1, s("È.xml")), testata(2, s("è.xml")), testata(3, s("a.xml"))}, 3,
         {s("FatXmlTest.NomeFile: "), s("'È.xml'"), s("'è.xml'")}, "'a.xml'"},
        // Rows with no Hub id stay outside the partial index, and outside the message.
        {"indiceParziale",
         {s("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, FEIDHub) VALUES (2024, 1, 'a.xml', 'Hùb1'), "
            "(2024, 2, 'b.xml', 'HÙB1'), (2024, 3, 'c.xml', ''), (2024, 4, 'd.xml', '')")},
         4, {s("FatXmlTest.FEIDHub: "), s("'Hùb1'"), s("'HÙB1'")}, "''"},
        // Two tables: both named in the one refusal, not the first one alone.
        {"dueTabelle",
         {articolo(s("ÉCOLE")), articolo(s("école")), testata(1, s("È.xml")), testata(2, s("è.xml")),
          testata(3, s("a.xml"))},
         5, {s("Articoli.Articolo: "), s("'ÉCOLE'"), s("'école'"), s("FatXmlTest.NomeFile: "), s("'È.xml'"), s("'è.xml'")},
         "'a.xml'"},
        // Twenty groups named in Italian order, the others counted.
        {"molti", molti, 50, {s("'CÒD1'"), s("'còd1'"), s("'CÒD4'"), s("e altri 5 gruppi di codici")}, "'CÒD9'"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        testkit::CartellaTemp cartella;
        const QString file = cartella.file(s("ditta.db"));
        ASSERT_EQ(testkit::CreaFileConNocase(file, {schema::TestoScript(s("company.sql"))}, c.righe, true), QString());
        const QByteArray prima = testkit::leggiFile(file);
        db::ConnessioneDb conn;
        QString testo;
        EXPECT_EQ(testkit::numeroErrore([&] {
                      try {
                          conn.ApriDatabase(file);
                      } catch (const vb::ErroreVb& e) {
                          testo = e.descrizione();
                          throw;
                      }
                  }),
                  db::errore::ChiaveDuplicata);
        EXPECT_TRUE(testo.contains(s("differiscono solo per maiuscole e minuscole"))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(s("Il database non è stato modificato"))) << testo.toStdString();
        for (const QString& nominato : c.nominati)
            EXPECT_TRUE(testo.contains(nominato)) << testo.toStdString();
        EXPECT_FALSE(testo.contains(s(c.taciuto))) << testo.toStdString();
        // As it was: the same bytes, SQLite's own NOCASE still declared, readable by another program.
        EXPECT_EQ(testkit::leggiFile(file), prima);
        EXPECT_EQ(testkit::LeggiComeAltroProgramma(
                      file, s("SELECT (SELECT count(*) FROM sqlite_master WHERE sql LIKE '%COLLATE NOCASE%') > 0 "
                              "AND (SELECT count(*) FROM sqlite_master WHERE sql LIKE '%PLIMOR%') = 0")),
                  s("1"));
        EXPECT_EQ(testkit::LeggiComeAltroProgramma(
                      file, s("SELECT (SELECT count(*) FROM Articoli) + (SELECT count(*) FROM FatXmlTest)")),
                  QString::number(c.righeNelFile));
    }
}

// An old file converted, then compacted: its old tables' pages do not stay as free pages, and its
// write-ahead log, which held every page written, is emptied while the program keeps it open.
TEST(CollazioneDelProgramma, UnFileConvertitoNonRestaPiuGrande)
{
    testkit::CartellaTemp cartella;
    const QString file = cartella.file(s("ditta.db"));
    const QString molti = s("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                            "INSERT INTO Articoli (Articolo, Descrizione) SELECT 'ART' || i, printf('%.60c', 'x') FROM n");
    ASSERT_EQ(testkit::CreaFileConNocase(file, {schema::TestoScript(s("company.sql"))}, {molti}), QString());
    const qint64 prima = QFileInfo(file).size();
    AmbienteProva amb(file);
    EXPECT_EQ(contaColonneNocase(amb), 0);
    EXPECT_EQ(amb.conta(s("Articoli")), 5000);
    EXPECT_EQ(amb.valore(s("SELECT freelist_count AS v FROM pragma_freelist_count")).toLong(), 0);
    EXPECT_LE(QFileInfo(file).size(), prima);
    EXPECT_EQ(QFileInfo(file + s("-wal")).size(), 0);
}

// A file of the old format that the program cannot write (the file itself, or its folder): the
// message says it needs one update and how to let it happen; the file stays as it was. As root,
// whom permissions do not stop, the file system is made read-only in a mount namespace of a
// child process; another user takes the permissions away.
TEST(CollazioneDelProgramma, UnFileDiPrimaDiSolaLetturaDiceCosaServe)
{
    for (const bool soloIlFile : {true, false}) {
        SCOPED_TRACE(soloIlFile ? "file di sola lettura" : "cartella di sola lettura");
        testkit::CartellaTemp cartella;
        const QString file = cartella.file(s("ditta.db"));
        const auto prova = [&]() -> QString {
            const QString errore = testkit::CreaFileConNocase(file, {schema::TestoScript(s("company.sql"))}, righeDiPrima());
            if (!errore.isEmpty())
                return errore;
            const QByteArray prima = testkit::leggiFile(file);
            const QByteArray percorso = QFile::encodeName(soloIlFile ? file : cartella.percorso());
            if (::geteuid() == 0) {
                // A bind mount of the file on itself, or the child's small file system, read-only.
                if ((soloIlFile && ::mount(percorso.constData(), percorso.constData(), nullptr, MS_BIND, nullptr) != 0) ||
                    ::mount(nullptr, percorso.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                    return s("sola lettura non ottenuta: ") + QString::fromLocal8Bit(std::strerror(errno));
            } else if (::chmod(percorso.constData(), soloIlFile ? 0444 : 0555) != 0) {
                return s("permessi non tolti");
            }
            long numero = 0;
            QString testo;
            try {
                db::ConnessioneDb().ApriDatabase(file);
            } catch (const vb::ErroreVb& e) {
                numero = e.numero();
                testo = e.descrizione();
            }
            if (::geteuid() != 0)
                ::chmod(percorso.constData(), soloIlFile ? 0644 : 0755);
            return QStringLiteral("%1|%2|%3").arg(numero).arg(testkit::leggiFile(file) == prima ? "com'era" : "cambiato", testo);
        };
        const QString esito = ::geteuid() == 0 ? testkit::inProcessoSuDiscoPieno(cartella.percorso(), 64 << 20, prova) : prova();
        if (esito.startsWith(QLatin1String(testkit::DiscoPienoNonDisponibile)) && qEnvironmentVariable("CI") != s("true")) {
            std::cerr << esito.toStdString() << " (root senza un file system di sola lettura: non provato)" << std::endl;
            continue;
        }
        EXPECT_TRUE(esito.startsWith(s("3027|com'era|Impossibile aprire il database '") + file +
                                     s("': è in un formato precedente e va aggiornato una volta sola")))
            << esito.toStdString();
        EXPECT_TRUE(esito.contains(s("Aprirlo una volta con il permesso di scrivere sia sul file sia sulla cartella")))
            << esito.toStdString();
    }
}

// The commands of the README's "Looking after the company file" as a bash script: its "$ " lines
// as they stand, the "sqlite> " lines after one typed into that session; its other lines are
// what the commands print. The extension's path is the build's own when it is not build/default.
struct ComandiDelReadme {
    QString script;
    QString uscita;
};

ComandiDelReadme comandiDelReadme(const QString& estensione)
{
    const QStringList righe = QString::fromUtf8(testkit::leggiFile(testkit::cartellaSorgenti() + s("/README.md"))).split(u'\n');
    const qsizetype inizio = righe.indexOf(s("## Looking after the company file"));
    ComandiDelReadme c;
    if (inizio < 0)
        return c;
    QStringList digitate;
    const auto chiudi = [&] {
        if (!digitate.isEmpty())
            c.script += s(" <<'FINE'\n") + digitate.join(u'\n') + s("\nFINE");
        digitate.clear();
    };
    for (qsizetype i = inizio + 1; i < righe.size() && !righe[i].startsWith(s("## ")); ++i) {
        if (!righe[i].startsWith(s("    ")))
            continue;
        const QString riga = righe[i].mid(4);
        if (riga.startsWith(s("$ "))) {
            chiudi();
            c.script += s("\n") + riga.mid(2);
        } else if (riga.startsWith(s("sqlite> "))) {
            digitate << riga.mid(8);
        } else {
            c.uscita += riga + u'\n';
        }
    }
    chiudi();
    const QString comeScritta = s("build/default/src/app/estensione-sqlite/plimor");
    const QString relativa = QDir(testkit::cartellaSorgenti()).relativeFilePath(estensione).chopped(3);  // ".so"
    c.script.replace(comeScritta, relativa);
    return c;
}

// A demo company looked after with SQLite's own shell as the README says, the program's extension
// loaded: checked, compacted, backed up, dumped and restored into a new file, each step as a new
// user types it. The program then finds every code by any case, and every invoice file already
// loaded, in the restored file and in the backup. And the shell, with the extension, orders codes
// exactly as the program: a different order would place a VACUUM's index entries where the program
// never looks.
TEST(CollazioneDelProgramma, IlFileConLoShellDiSqliteComeDiceIlReadme)
{
    testkit::CartellaTemp casa;
    const QString cartellaDemo = casa.file(s(".local/share/plimor/demo"));
    ASSERT_TRUE(QDir().mkpath(cartellaDemo));
    const QString ditta = cartellaDemo + s("/azienda.db");
    QString errore;
    ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
    long articoli = 0, fatture = 0;
    {
        AmbienteProva amb(ditta);
        articoli = amb.conta(s("Articoli"));
        fatture = amb.conta(s("FatXmlTest"));
        for (const char* c : Codici)
            amb.esegui(articolo(s(c)));
        for (const char* nome : NomiFile) {
            const auto e = amb.carica(amb.copia(s("fattura_semplice.xml"), s(nome)));
            ASSERT_TRUE(e.risultato && e.messaggio.isEmpty()) << e.messaggio.toStdString();
        }
    }

    const ComandiDelReadme readme = comandiDelReadme(s(PLIMOR_ESTENSIONE_SQLITE));
    ASSERT_TRUE(readme.script.contains(s("sqlite3 "))) << "README senza i comandi dello shell di SQLite";
    QProcess bash;
    bash.setWorkingDirectory(testkit::cartellaSorgenti());
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(s("HOME"), casa.percorso());
    bash.setProcessEnvironment(ambiente);
    bash.start(s("bash"), {s("-ec"), readme.script});
    ASSERT_TRUE(bash.waitForFinished(300000)) << readme.script.toStdString();
    EXPECT_EQ(bash.exitCode(), 0) << readme.script.toStdString();
    EXPECT_EQ(QString::fromUtf8(bash.readAllStandardError()), QString()) << readme.script.toStdString();
    EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()), readme.uscita) << readme.script.toStdString();

    for (const char* copia : {"nuova.db", "copia.db"}) {
        SCOPED_TRACE(copia);
        ASSERT_TRUE(QFileInfo::exists(cartellaDemo + u'/' + s(copia)));
        AmbienteProva amb(cartellaDemo + u'/' + s(copia));
        ilProgrammaTrovaTutto(amb, articoli, fatture);
    }

    // Every pair of awkward codes compared by the shell with the extension and by the program.
    const QString coppie =
        s("WITH c(i, t) AS (VALUES (1, ''), (2, 'a'), (3, 'À'), (4, 'à'), (5, 'ß'), (6, 'SS'), (7, 'ẞ'), (8, 'İ'), "
          "(9, 'ı'), (10, 'i'), (11, '😀'), (12, 'a😀'), (13, 'Z_1'), (14, 'z0'), (15, 'A-2'), (16, '10'), "
          "(17, '9'), (18, 'e' || char(769) || 'cole'), (19, 'ÉCOLE'), (20, 'ǅ'), (21, 'ﬁ'), (22, CAST(X'FFFE' AS TEXT))) "
          "SELECT group_concat(a.i || ':' || b.i || '=' || ((a.t COLLATE PLIMOR_NOCASE > b.t) - "
          "(a.t COLLATE PLIMOR_NOCASE < b.t)), ' ') AS v FROM c a, c b");
    QProcess shell;
    shell.start(s("sqlite3"), {s("-cmd"), s(".load ") + s(PLIMOR_ESTENSIONE_SQLITE), s(":memory:"), coppie});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardError()), QString());
    AmbienteProva programma(cartellaDemo + s("/nuova.db"));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).trimmed(), programma.valore(coppie).toString());
}

// What the README says a plain sqlite3 shell, without the program's extension, does to the demo
// company: it refuses what compares codes and leaves the file as it was, VACUUM INTO leaves an
// empty file behind, and a dump restored creates only the tables that hold no code, with their rows.
TEST(CollazioneDelProgramma, LoShellSenzaEstensioneComeDiceIlReadme)
{
    testkit::CartellaTemp cartella;
    const QString ditta = cartella.file(s("azienda.db"));
    QString errore;
    ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
    const QByteArray primaDelloShell = testkit::leggiFile(ditta);
    const auto shell = [&](const QStringList& argomenti, QString* errori = nullptr) {
        QProcess p;
        p.setWorkingDirectory(cartella.percorso());
        p.start(s("sqlite3"), argomenti);
        EXPECT_TRUE(p.waitForFinished(120000));
        if (errori)
            *errori = QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };

    QString rifiuto;
    shell({s("azienda.db"), s("VACUUM INTO 'copia.db'")}, &rifiuto);
    EXPECT_TRUE(rifiuto.contains(s("no such collation sequence: PLIMOR_NOCASE"))) << rifiuto.toStdString();
    ASSERT_TRUE(QFileInfo::exists(cartella.file(s("copia.db"))));
    EXPECT_EQ(QFileInfo(cartella.file(s("copia.db"))).size(), 0);

    const QString dump = shell({s("azienda.db"), s(".dump")});
    ASSERT_TRUE(dump.contains(s("CREATE TABLE FatXmlTest")));
    testkit::scriviFile(cartella.file(s("azienda.sql")), dump.toUtf8());
    shell({s("nuova.db"), s(".read azienda.sql")}, &rifiuto);
    EXPECT_TRUE(rifiuto.contains(s("no such collation sequence: PLIMOR_NOCASE")));
    EXPECT_EQ(shell({s("nuova.db"), s("SELECT group_concat(name, ' ') FROM "
                                      "(SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)")}),
              s("TabEseCoge TabFatt VersioneSchema"));
    EXPECT_EQ(shell({s("azienda.db"), s("SELECT count(*) FROM sqlite_master WHERE type = 'table'")}), s("40"));
    for (const char* tabella : {"TabEseCoge", "TabFatt", "VersioneSchema"}) {
        const QString conta = s("SELECT count(*) FROM ") + s(tabella);
        EXPECT_EQ(shell({s("nuova.db"), conta}), shell({s("azienda.db"), conta})) << tabella;
    }
    EXPECT_EQ(testkit::leggiFile(ditta), primaDelloShell);
}

QProcess* scrittoreInAttesa = nullptr;
QtMessageHandler gestorePrecedente = nullptr;

// The program logs each round it waits for the write lock: the writer may then finish.
void lasciaFinireLoScrittore(QtMsgType tipo, const QMessageLogContext& contesto, const QString& testo)
{
    if (scrittoreInAttesa && testo.contains(s("attende che finisca"))) {
        scrittoreInAttesa->write("fine\n");
        scrittoreInAttesa->waitForBytesWritten(30000);
        scrittoreInAttesa = nullptr;
    }
    if (gestorePrecedente)
        gestorePrecedente(tipo, contesto, testo);
}

// Another program writing the file when the program opens it: the conversion waits for it,
// then converts the file with the other program's rows.
TEST(CollazioneDelProgramma, LAperturaAttendeChiScriveEPoiConverte)
{
    testkit::CartellaTemp cartella;
    const QString file = cartella.file(s("ditta.db"));
    ASSERT_EQ(testkit::CreaFileConNocase(file, {schema::TestoScript(s("company.sql"))}, righeDiPrima()), QString());
    QProcess scrittore;
    scrittore.start(s(PROVA_SCRITTORE_SQLITE),
                    {file, s("INSERT INTO VersioneSchema (Versione, Descrizione) VALUES (2, 'altro programma')")});
    QByteArray uscita;
    while (!uscita.contains("pronto") && scrittore.waitForReadyRead(30000))
        uscita += scrittore.readAllStandardOutput();
    ASSERT_TRUE(uscita.contains("pronto")) << scrittore.readAllStandardError().toStdString();

    // Rounds of a second: the first one ends while the other program holds the lock.
    db::ConnessioneDb::ImpostaAttesaBlocco(1000);
    scrittoreInAttesa = &scrittore;
    gestorePrecedente = qInstallMessageHandler(lasciaFinireLoScrittore);
    {
        AmbienteProva amb(file);
        qInstallMessageHandler(gestorePrecedente);
        db::ConnessioneDb::ImpostaAttesaBlocco(5000);
        EXPECT_EQ(scrittoreInAttesa, nullptr) << "the open did not wait for the other program";
        ASSERT_TRUE(scrittore.waitForFinished(30000));
        EXPECT_TRUE(scrittore.readAllStandardOutput().contains("fatto"));
        EXPECT_EQ(amb.valore(s("SELECT Descrizione AS v FROM VersioneSchema WHERE Versione = 2")).toString(),
                  s("altro programma"));
        EXPECT_EQ(contaColonneNocase(amb), 0);
        EXPECT_EQ(amb.valore(s("SELECT Articolo AS v FROM Articoli WHERE Articolo = 'z_1'")).toString(), s("Z_1"));
    }
    qInstallMessageHandler(gestorePrecedente);
    db::ConnessioneDb::ImpostaAttesaBlocco(5000);
    scrittoreInAttesa = nullptr;
}

} // namespace
