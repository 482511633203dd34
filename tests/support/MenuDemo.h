#pragma once

#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace testkit {

// A program started by a test as from a shell: the signals the tests' process ignores as the
// programs do (vb::PreparaProcesso) back to their default, so that the program sets its own.
inline void ComeDaUnaShell(QProcess& programma)
{
    programma.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
}

// The real menu program on a demo company of its own, headless, with a private socket folder:
// it prepares the launch of one form and prints the program's switches. Killed on destruction.
struct MenuDemo {
    CartellaTemp cartella;
    QString cartellaSocket;
    QProcessEnvironment ambiente;
    QProcess menu;
    QStringList switchLancio;  // the four lines the menu prints for the launch

    // Fails the test when the menu does not start or prints less; call under ASSERT_NO_FATAL_FAILURE.
    void avvia(const QString& programma, const QString& nomeServer, const QString& form)
    {
        cartellaSocket = cartella.file(QStringLiteral("run/plimor"));
        ASSERT_TRUE(QDir().mkpath(cartellaSocket));
        ::chmod(QFile::encodeName(cartella.file(QStringLiteral("run"))).constData(), 0700);
        ::chmod(QFile::encodeName(cartellaSocket).constData(), 0700);
        ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), cartella.file(QStringLiteral("run")));
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        menu.setProcessEnvironment(ambiente);
        ComeDaUnaShell(menu);
        menu.start(programma, {QStringLiteral("--demo"), QStringLiteral("--cartella"), cartella.file(QStringLiteral("demo")),
                               QStringLiteral("--nome-server"), nomeServer, QStringLiteral("--prepara-lancio"), form});
        // However long a loaded machine takes to start it: a menu that ends is told below, one
        // that hangs ends at ctest's limit.
        ASSERT_TRUE(menu.waitForStarted(-1));
        while (switchLancio.size() < 4) {
            if (!menu.canReadLine())
                menu.waitForReadyRead(500);
            while (menu.canReadLine())
                switchLancio << QString::fromUtf8(menu.readLine()).trimmed();
            ASSERT_NE(menu.state(), QProcess::NotRunning) << menu.readAllStandardError().toStdString();
        }
        ASSERT_EQ(switchLancio.size(), 4);
    }

    // Waits until the menu lists a window with `caption` (the program connected and showing its
    // form); false when the menu or `programma` ended first. No time bound: ctest's limit ends a
    // wait that never does.
    bool attendiFinestra(const QString& caption, const QProcess& programma)
    {
        const QString segno = QStringLiteral("Finestre aperte: ");
        return attendiFinche(
            [&] {
                while (menu.canReadLine()) {
                    const QString riga = QString::fromUtf8(menu.readLine()).trimmed();
                    if (riga.startsWith(segno) && riga.mid(segno.size()).split(QStringLiteral(" | ")).contains(caption))
                        return true;
                }
                menu.waitForReadyRead(50);
                return menu.state() == QProcess::NotRunning || programma.state() == QProcess::NotRunning;
            },
            std::numeric_limits<int>::max())
            && menu.state() == QProcess::Running && programma.state() == QProcess::Running;
    }

    ~MenuDemo()
    {
        if (menu.state() != QProcess::NotRunning) {
            menu.kill();
            menu.waitForFinished(5000);
        }
    }
};

} // namespace testkit
