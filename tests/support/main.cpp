#include "common/AttesaDelServer.h"
#include "common/Intercetta.h"
#include "platform/forms/runtime/ImpostazioniQt.h"
#include "platform/forms/runtime/TraduzioniQt.h"
#include "platform/forms/runtime/Trappola.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

// ctest counts this exit code as a skipped test (SKIP_RETURN_CODE).
constexpr int kSaltato = 77;

namespace {

QtMessageHandler gestorePrecedente = nullptr;

// A form released inside a wait that no handler counts fails the running test: some code
// waits outside the runtime's trap and could resume in the deleted form.
void messaggioQt(QtMsgType tipo, const QMessageLogContext& contesto, const QString& testo)
{
    if (tipo == QtWarningMsg && testo.startsWith(QLatin1String(forms::AvvisoRilascioFuoriDaiGestori)))
        ADD_FAILURE() << testo.toStdString();
    if (gestorePrecedente)
        gestorePrecedente(tipo, contesto, testo);
}

} // namespace

int main(int argc, char** argv)
{
    // Tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The real-display run needs an X server: under CI its absence is a failure, elsewhere a skip.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) {
        const bool ci = qgetenv("CI") == "true";
        QTextStream(stderr) << "QT_QPA_PLATFORM=xcb without DISPLAY: no X display to run on ("
                            << (ci ? "CI=true: failing" : "skipped") << ")" << Qt::endl;
        return ci ? 1 : kSaltato;
    }
    // A runtime folder of the run's own, as a desktop session gives one: the private folder (the
    // menu's socket, the temporary files) is apart from other runs and from the tester's home,
    // and stays put when a test moves HOME.
    const QTemporaryDir cartellaRuntime(QDir::tempPath() + QStringLiteral("/plimor-run-XXXXXX"));
    if (!cartellaRuntime.isValid()) {
        QTextStream(stderr) << "no temporary folder for the run's runtime folder" << Qt::endl;
        return 1;
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(cartellaRuntime.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plimor"));
    // Handler errors show in the program's error box, as in the program.
    forms::ImpostaGestoreErrore(MostraEccezione);
    // A server that does not answer shows its wait, as in the program.
    AttesaDelServer::Installa();
    // Qt's own dialogs in Italian, as in the programs.
    forms::CaricaTraduzioniQt();
    // Qt's own settings apart from the user's, as in the program.
    if (!forms::IsolaImpostazioniQt()) {
        QTextStream(stderr) << "no temporary folder for Qt's settings" << Qt::endl;
        return 1;
    }
    gestorePrecedente = qInstallMessageHandler(messaggioQt);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
