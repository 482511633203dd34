// prova-stampa, the README's tool for checking output by hand, started as a user starts it.

#include "support/TestKit.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// The destination dialog's save-to-file chooser opens (it refuses to while Qt's settings are the
// user's), and the user's own Qt settings are neither read nor written.
TEST(ProvaStampa, LaSceltaDelFileDiStampaSiApre)
{
    testkit::CartellaTemp configurazione;
    QProcess tool;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), configurazione.percorso());
    tool.setProcessEnvironment(ambiente);
    tool.start(QStringLiteral(PROVA_STAMPA_ESEGUIBILE), {QStringLiteral("--prova-scelta-file")});
    ASSERT_TRUE(tool.waitForFinished(120000)) << tool.errorString().toStdString();
    const QString errori = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << errori.toStdString();
    EXPECT_TRUE(errori.contains(QStringLiteral("scelta file: Nome del file di stampa"))) << errori.toStdString();
    EXPECT_FALSE(QFileInfo::exists(configurazione.file(QStringLiteral("QtProject.conf"))));
}

} // namespace
