#include "import/supporto/AmbienteProva.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>
#include <array>
#include <random>

// A process loading 200 files into one company is killed (SIGKILL) at random moments, five
// times, each time started again without "Sovrascrivi": the company stays sound, every
// document is whole in the five tables or absent, and a last run loads the rest.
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

// Per file name, the rows its document has in the four detail tables.
QMap<QString, Conteggi> conteggi(const QString& percorsoDb, QString* errore = nullptr)
{
    QMap<QString, Conteggi> r;
    const QString nome = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(percorsoDb);
        if (!db.open()) {
            if (errore)
                *errore = QStringLiteral("non aperto");
            return r;
        }
        QSqlQuery q(db);
        if (errore) {
            q.exec(QStringLiteral("PRAGMA integrity_check"));
            *errore = q.next() ? q.value(0).toString() : QStringLiteral("nessuna risposta");
            q.exec(QStringLiteral("Select XmlAnno, XmlNumRif From FatXmlTest Group By XmlAnno, XmlNumRif Having count(*) > 1"));
            if (q.next())
                *errore += QStringLiteral(" | XmlNumRif doppio");
            for (const char* t : {"FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen"}) {
                q.exec(QStringLiteral("Select count(*) From %1 d Where Not Exists (Select 1 From FatXmlTest t Where "
                                      "t.XmlAnno = d.XmlAnno And t.XmlNumRif = d.XmlNumRif)")
                           .arg(QString::fromLatin1(t)));
                if (q.next() && q.value(0).toLongLong() != 0)
                    *errore += QStringLiteral(" | righe orfane in ") + QString::fromLatin1(t);
            }
        }
        q.exec(QStringLiteral(
            "Select t.NomeFile, (Select count(*) From FatXmlDett d Where d.XmlAnno = t.XmlAnno And d.XmlNumRif = t.XmlNumRif), "
            "(Select count(*) From FatXmlIva d Where d.XmlAnno = t.XmlAnno And d.XmlNumRif = t.XmlNumRif), "
            "(Select count(*) From FatXmlPag d Where d.XmlAnno = t.XmlAnno And d.XmlNumRif = t.XmlNumRif), "
            "(Select count(*) From FatXmlDatiGen d Where d.XmlAnno = t.XmlAnno And d.XmlNumRif = t.XmlNumRif) "
            "From FatXmlTest t"));
        while (q.next())
            r.insert(q.value(0).toString(), {q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong(), q.value(4).toLongLong()});
    }
    QSqlDatabase::removeDatabase(nome);
    return r;
}

QStringList fileDa(const QString& cartella)
{
    QStringList r;
    for (const QString& n : QDir(cartella).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        r << QDir(cartella).filePath(n);
    return r;
}

// The child: loads every file of the folder into the company, in order, as the form does.
TEST(Interruzione, DISABLED_Figlio)
{
    AmbienteProva amb(qEnvironmentVariable(VarDb));
    for (const QString& f : fileDa(qEnvironmentVariable(VarCartella)))
        amb.carica(f);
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

    // What each document is when its load completes, and how long a whole run takes.
    QMap<QString, Conteggi> attesi;
    qint64 durata = 0;
    {
        AmbienteProva riferimento;
        QElapsedTimer t;
        t.start();
        for (const QString& file : fileDa(cartellaFile))
            ASSERT_TRUE(riferimento.carica(file).risultato) << file.toStdString();
        durata = t.elapsed();
        attesi = conteggi(riferimento.percorso);
    }
    ASSERT_EQ(attesi.size(), NumeroFile);

    const QString ditta = cartella.file(QStringLiteral("ditta.db"));
    QString errore;
    ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::SoloSchema, &errore)) << errore.toStdString();
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(VarDb), ditta);
    ambiente.insert(QString::fromLatin1(VarCartella), cartellaFile);
    auto figlio = [&](QProcess& p) {
        p.setProcessEnvironment(ambiente);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=Interruzione.DISABLED_Figlio")});
        return p.waitForStarted(10000);
    };

    const unsigned seme = std::random_device{}();
    std::mt19937 caso(seme);
    // Each kill falls somewhere in the first fifth of a whole run, past the start-up.
    std::uniform_int_distribution<qint64> attesa(std::max<qint64>(50, durata / 50), std::max<qint64>(100, durata / 5));
    int uccisiAlLavoro = 0;
    for (int giro = 0; giro < 5; ++giro) {
        QProcess p;
        ASSERT_TRUE(figlio(p));
        const qint64 ms = attesa(caso);
        if (!p.waitForFinished(int(ms)))
            ++uccisiAlLavoro;
        p.kill();  // SIGKILL
        p.waitForFinished(10000);

        const QMap<QString, Conteggi> visti = conteggi(ditta, &errore);
        EXPECT_EQ(errore, QStringLiteral("ok")) << "giro " << giro << ", seme " << seme;
        for (auto it = visti.cbegin(); it != visti.cend(); ++it)
            EXPECT_EQ(it.value(), attesi.value(it.key())) << it.key().toStdString() << " giro " << giro << ", seme " << seme;
    }

    EXPECT_GT(uccisiAlLavoro, 0) << "ogni caricamento è finito prima di essere ucciso";
    EXPECT_LT(conteggi(ditta).size(), NumeroFile) << "nessun documento lasciato all'ultimo giro";

    QProcess ultimo;
    ASSERT_TRUE(figlio(ultimo));
    ASSERT_TRUE(ultimo.waitForFinished(300000));
    EXPECT_EQ(ultimo.exitCode(), 0);
    const QMap<QString, Conteggi> finali = conteggi(ditta, &errore);
    EXPECT_EQ(errore, QStringLiteral("ok"));
    EXPECT_EQ(finali, attesi) << "seme " << seme;
}

} // namespace
