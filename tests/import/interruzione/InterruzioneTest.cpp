#include "import/supporto/AmbienteProva.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/server/Postgres.h"
#include "platform/vb/ErroreVb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

// A process loading 200 files into one company is killed (SIGKILL) at random moments, five
// times, each time started again without "Sovrascrivi": the company stays sound, every
// document is whole in the five tables or absent, every one the killed process was told
// committed is there, and a last run loads the rest. The company
// is on the engine under test (PLIMOR_TEST_MOTORE), and so are the timings the kills follow.
namespace {

using provaimport::AmbienteProva;

using Conteggi = std::array<qlonglong, 4>;  // lines, VAT summaries, payments, general data rows

const char* const VarDb = "PLIMOR_INTERRUZIONE_DB";
const char* const VarCartella = "PLIMOR_INTERRUZIONE_FILE";
constexpr int NumeroFile = 200;

// The test's invoice with its own number, 1 to 3 lines and 1 or 2 payments.
QByteArray variante(const QByteArray& modello, int i)
{
    QByteArray x = modello;
    x.replace("<Numero>12/A</Numero>", "<Numero>K/" + QByteArray::number(i) + "</Numero>");
    const qsizetype inizioLinea = x.indexOf("<DettaglioLinee>");
    const qsizetype fineLinea = x.indexOf("</DettaglioLinee>") + qsizetype(strlen("</DettaglioLinee>"));
    const QByteArray linea = x.mid(inizioLinea, fineLinea - inizioLinea);
    QByteArray linee = linea;
    for (int k = 2; k <= 1 + i % 3; ++k)
        linee += QByteArray(linea).replace("<NumeroLinea>1</NumeroLinea>", "<NumeroLinea>" + QByteArray::number(k) + "</NumeroLinea>");
    x.replace(inizioLinea, fineLinea - inizioLinea, linee);
    if (i % 2) {
        const qsizetype inizio = x.indexOf("<DettaglioPagamento>");
        const qsizetype fine = x.indexOf("</DettaglioPagamento>") + qsizetype(strlen("</DettaglioPagamento>"));
        x.insert(fine, x.mid(inizio, fine - inizio));
    }
    return x;
}

// The first column of each row of the query.
QList<vb::Variant> colonna(db::ConnessioneDb& c, const QString& idDb, const QString& sql, QStringList* righe = nullptr)
{
    db::AccessoDati a;
    const QString h = a.ApriRecordset(c, idDb, QString(), sql, false, db::AccessoDati::Snapshot);
    QList<vb::Variant> valori;
    for (; !a.FineRecordset(h); a.RecordSuccessivo(h)) {
        valori << a.ValoreCampo(h, QStringLiteral("v"));
        if (righe)
            righe->append(QStringLiteral("%1|%2|%3|%4")
                              .arg(a.ValoreCampo(h, QStringLiteral("n1")).toString(), a.ValoreCampo(h, QStringLiteral("n2")).toString(),
                                   a.ValoreCampo(h, QStringLiteral("n3")).toString(), a.ValoreCampo(h, QStringLiteral("n4")).toString()));
    }
    a.ChiudiRecordset(h);
    return valori;
}

// Per file name, the rows its document has in the four detail tables, read through the
// database layer from whichever engine holds the company; `errore` gets "ok" when the
// company is sound.
QMap<QString, Conteggi> conteggi(const QString& percorsoDb, QString* errore = nullptr)
{
    QMap<QString, Conteggi> r;
    db::ConnessioneDb c;
    QString idDb;
    try {
        idDb = c.ApriDatabase(percorsoDb);
        if (errore) {
            // The server keeps its own files sound; the file database is checked.
            *errore = db::interno::NomeServer(percorsoDb)
                          ? QStringLiteral("ok")
                          : colonna(c, idDb, QStringLiteral("Select integrity_check As v From pragma_integrity_check()")).value(0).toString();
            if (!colonna(c, idDb, QStringLiteral("Select XmlAnno As v From FatXmlTest Group By XmlAnno, XmlNumRif "
                                                 "Having count(*) > 1"))
                     .isEmpty())
                *errore += QStringLiteral(" | XmlNumRif doppio");
            for (const char* t : {"FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen"}) {
                const QString sql = QStringLiteral("Select count(*) As v From %1 d Where Not Exists (Select 1 From FatXmlTest t "
                                                   "Where t.XmlAnno = d.XmlAnno And t.XmlNumRif = d.XmlNumRif)")
                                        .arg(QString::fromLatin1(t));
                if (colonna(c, idDb, sql).value(0).toLong() != 0)
                    *errore += QStringLiteral(" | righe orfane in ") + QString::fromLatin1(t);
            }
        }
        QStringList righe;
        const QList<vb::Variant> nomi = colonna(
            c, idDb,
            QStringLiteral(
                "Select t.NomeFile As v, (Select count(*) From FatXmlDett d Where d.XmlAnno = t.XmlAnno And d.XmlNumRif = t.XmlNumRif) As n1, "
                "(Select count(*) From FatXmlIva d Where d.XmlAnno = t.XmlAnno And d.XmlNumRif = t.XmlNumRif) As n2, "
                "(Select count(*) From FatXmlPag d Where d.XmlAnno = t.XmlAnno And d.XmlNumRif = t.XmlNumRif) As n3, "
                "(Select count(*) From FatXmlDatiGen d Where d.XmlAnno = t.XmlAnno And d.XmlNumRif = t.XmlNumRif) As n4 "
                "From FatXmlTest t"),
            &righe);
        for (int i = 0; i < nomi.size(); ++i) {
            const QStringList n = righe[i].split(u'|');
            r.insert(nomi[i].toString(), {n[0].toLongLong(), n[1].toLongLong(), n[2].toLongLong(), n[3].toLongLong()});
        }
    } catch (const vb::ErroreVb& e) {
        if (errore)
            *errore = e.descrizione();
    }
    if (!idDb.isEmpty())
        c.ChiudiDatabase(idDb);
    return r;
}

QStringList fileDa(const QString& cartella)
{
    QStringList r;
    for (const QString& n : QDir(cartella).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        r << QDir(cartella).filePath(n);
    return r;
}

// What the child prints once its company is open and the first load starts.
const char* const Avviato = "@@caricamento avviato@@";
// What it prints, with the file's name, once the load of a document has returned committed.
const char* const Caricato = "@@caricato@@ ";

// The child: loads every file of the folder into the company, in order, as the form does.
TEST(Interruzione, DISABLED_Figlio)
{
    AmbienteProva amb(qEnvironmentVariable(VarDb));
    std::printf("%s\n", Avviato);
    std::fflush(stdout);
    for (const QString& f : fileDa(qEnvironmentVariable(VarCartella))) {
        // A number is given only to a document this run wrote (one loaded before is skipped).
        if (const provaimport::Esito e = amb.carica(f); e.risultato && e.numRif > 0) {
            std::printf("%s%s\n", Caricato, qPrintable(QFileInfo(f).fileName()));
            std::fflush(stdout);
        }
    }
}

// The documents the child said were committed; a line cut by the kill is not one.
QStringList caricati(const QByteArray& uscita)
{
    QStringList nomi;
    const QList<QByteArray> righe = uscita.split('\n');
    for (qsizetype i = 0; i + 1 < righe.size(); ++i)
        if (righe[i].startsWith(Caricato))
            nomi << QString::fromLocal8Bit(righe[i].mid(qsizetype(strlen(Caricato))));
    return nomi;
}

// A company database with the schema only, on the engine under test.
QString nuovaDitta(const testkit::CartellaTemp& cartella, const QString& nome)
{
    QString errore;
    if (testkit::SuPostgres()) {
        const QString server = testkit::NuovoDatabase(cartella, {QStringLiteral("company.sql")}, &errore);
        EXPECT_FALSE(server.isEmpty()) << errore.toStdString();
        return server;
    }
    const QString file = cartella.file(nome);
    EXPECT_TRUE(schema::CreaDatabaseDitta(file, schema::Contenuto::SoloSchema, &errore)) << errore.toStdString();
    return file;
}

TEST(Interruzione, UnCaricamentoUccisoLasciaDocumentiInteriOAssenti)
{
    testkit::CartellaTemp cartella;
    const QString cartellaFile = cartella.file(QStringLiteral("xml"));
    ASSERT_TRUE(QDir().mkpath(cartellaFile));
    QFile f(provaimport::fixtureImport(QStringLiteral("fattura_semplice.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray modello = f.readAll();
    for (int i = 0; i < NumeroFile; ++i) {
        QFile v(QDir(cartellaFile).filePath(QStringLiteral("f%1.xml").arg(i, 3, 10, QLatin1Char('0'))));
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write(variante(modello, i));
    }

    // What the child prints goes to `uscita` until it has said `atteso` `volte` times or ends:
    // whether it did.
    auto attendi = [](QProcess& p, QByteArray& uscita, const char* atteso, int volte = 1) {
        QDeadlineTimer limite(120000);
        while (uscita.count(atteso) < volte && p.state() == QProcess::Running && !limite.hasExpired()) {
            p.waitForReadyRead(100);
            uscita += p.readAllStandardOutput();
        }
        uscita += p.readAllStandardOutput();
        return uscita.count(atteso) >= volte;
    };
    // The child loads into `ditta`; true once it says its load has begun.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(VarCartella), cartellaFile);
    auto figlio = [&](QProcess& p, const QString& ditta, QByteArray& uscita) {
        ambiente.insert(QString::fromLatin1(VarDb), ditta);
        p.setProcessEnvironment(ambiente);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=Interruzione.DISABLED_Figlio")});
        return p.waitForStarted(10000) && attendi(p, uscita, Avviato);
    };

    // A whole run on the engine under test, in a child as the killed ones: what each document
    // is when its load completes, and how long the loading takes there.
    QMap<QString, Conteggi> attesi;
    qint64 durata = 0;
    {
        const QString riferimento = nuovaDitta(cartella, QStringLiteral("riferimento.db"));
        ASSERT_FALSE(riferimento.isEmpty());
        QProcess p;
        QByteArray uscita;
        ASSERT_TRUE(figlio(p, riferimento, uscita));
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(p.waitForFinished(300000));
        durata = t.elapsed();
        ASSERT_EQ(p.exitCode(), 0);
        attesi = conteggi(riferimento);
        uscita += p.readAllStandardOutput();
        EXPECT_EQ(caricati(uscita).size(), NumeroFile);
    }
    ASSERT_EQ(attesi.size(), NumeroFile);

    const QString ditta = nuovaDitta(cartella, QStringLiteral("ditta.db"));
    ASSERT_FALSE(ditta.isEmpty());
    QString errore;

    const unsigned seme = std::random_device{}();
    std::mt19937 caso(seme);
    // Each kill comes after the run's first few commits, so there is always a document said
    // committed to find, then somewhere within about one document's load. Counting commits
    // rather than timing the whole run keeps the rounds short of the last file however the
    // machine's speed changes between the reference run and these.
    std::uniform_int_distribution<int> commitPrima(1, 25);
    std::uniform_int_distribution<qint64> microsecondi(0, std::max<qint64>(1, durata * 1000 / NumeroFile));
    int uccisiAlLavoro = 0;
    for (int giro = 0; giro < 5; ++giro) {
        QProcess p;
        QByteArray uscita;
        ASSERT_TRUE(figlio(p, ditta, uscita));
        ASSERT_TRUE(attendi(p, uscita, Caricato, commitPrima(caso)) || p.state() != QProcess::Running) << "giro " << giro;
        std::this_thread::sleep_for(std::chrono::microseconds(microsecondi(caso)));
        if (p.state() == QProcess::Running)
            ++uccisiAlLavoro;
        p.kill();  // SIGKILL
        p.waitForFinished(10000);
        uscita += p.readAllStandardOutput();

        const QMap<QString, Conteggi> visti = conteggi(ditta, &errore);
        EXPECT_EQ(errore, QStringLiteral("ok")) << "giro " << giro << ", seme " << seme;
        for (auto it = visti.cbegin(); it != visti.cend(); ++it)
            EXPECT_EQ(it.value(), attesi.value(it.key())) << it.key().toStdString() << " giro " << giro << ", seme " << seme;
        // What the child was told committed is there (and whole, as every document seen above).
        for (const QString& nome : caricati(uscita))
            EXPECT_TRUE(visti.contains(nome)) << nome.toStdString() << " detto caricato e assente, giro " << giro
                                              << ", seme " << seme;
    }

    EXPECT_GT(uccisiAlLavoro, 0) << "ogni caricamento è finito prima di essere ucciso";
    EXPECT_LT(conteggi(ditta).size(), NumeroFile) << "nessun documento lasciato all'ultimo giro";

    QProcess ultimo;
    QByteArray uscita;
    ASSERT_TRUE(figlio(ultimo, ditta, uscita));
    ASSERT_TRUE(ultimo.waitForFinished(300000));
    EXPECT_EQ(ultimo.exitCode(), 0);
    const QMap<QString, Conteggi> finali = conteggi(ditta, &errore);
    EXPECT_EQ(errore, QStringLiteral("ok"));
    EXPECT_EQ(finali, attesi) << "seme " << seme;
}

} // namespace
