#include "import/supporto/AmbienteProva.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <gtest/gtest.h>

using provaimport::AmbienteProva;

namespace {

const char* const VarDatabase = "PLIMOR_PROVA_IMPORT_DB";
const char* const VarPrefisso = "PLIMOR_PROVA_IMPORT_PREFISSO";
// The server must hold many more: several stations loading at once is its normal case.
const int FilePerProcesso = testkit::SuPostgres() ? 200 : 12;

// Run by the two child processes: loads its own files into the shared company database.
TEST(ConcorrenzaFiglio, CaricaISuoiFile)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    const QString prefisso = qEnvironmentVariable(VarPrefisso);
    AmbienteProva amb(percorso);
    for (int i = 1; i <= FilePerProcesso; ++i) {
        const QString nome = prefisso + QString::number(i) + QStringLiteral(".xml");
        const auto e = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), nome));
        ASSERT_TRUE(e.risultato) << nome.toStdString() << ": " << e.messaggio.toStdString();
        EXPECT_TRUE(e.messaggio.isEmpty()) << e.messaggio.toStdString();
    }
}

TEST(Concorrenza, DueProcessiNonCondividonoMaiUnNumero)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    AmbienteProva amb;
    const QString percorso = amb.percorso;

    QList<QProcess*> figli;
    for (const char* prefisso : {"primo_", "secondo_"}) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(VarDatabase), percorso);
        env.insert(QString::fromLatin1(VarPrefisso), QString::fromLatin1(prefisso));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ConcorrenzaFiglio.*")});
        figli << p;
    }
    for (QProcess* p : figli) {
        ASSERT_TRUE(p->waitForFinished(600000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }

    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 2 * FilePerProcesso);
    EXPECT_EQ(amb.valore(QStringLiteral("Select count(distinct XmlNumRif) as v from FatXmlTest")).toLong(),
              2 * FilePerProcesso);
    EXPECT_EQ(amb.valore(QStringLiteral("Select max(XmlNumRif) as v from FatXmlTest")).toLong(), 2 * FilePerProcesso);
}

} // namespace
