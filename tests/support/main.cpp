#include "common/AttesaDelServer.h"
#include "common/Intercetta.h"
#include "platform/forms/runtime/ImpostazioniQt.h"
#include "platform/forms/runtime/TraduzioniQt.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/AvvioProcesso.h"
#include "support/DomandeInTransazione.h"
#include "support/FormsKit.h"
#include "support/ScrittureSorvegliate.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

// ctest counts this exit code as a skipped test (SKIP_RETURN_CODE).
constexpr int kSaltato = 77;

namespace {

QtMessageHandler gestorePrecedente = nullptr;

// A large suite registered as several ctest entries (plimor_test's PARTI) runs one part in
// each: PLIMOR_TEST_PARTE=i/n takes every n-th test from the i-th, so that the slow ones of a
// group spread over the parts. The variable is removed at once: a test that runs this binary
// again as another program chooses that program's tests itself.
bool sceltaDellaParte()
{
    const QByteArray parte = qgetenv("PLIMOR_TEST_PARTE");
    qunsetenv("PLIMOR_TEST_PARTE");
    if (parte.isEmpty())
        return true;
    const QList<QByteArray> numeri = parte.split('/');
    bool ok1 = false, ok2 = false;
    const int indice = numeri.size() == 2 ? numeri[0].toInt(&ok1) : 0;
    const int parti = numeri.size() == 2 ? numeri[1].toInt(&ok2) : 0;
    if (!ok1 || !ok2 || parti < 1 || indice < 1 || indice > parti) {
        QTextStream(stderr) << "PLIMOR_TEST_PARTE=" << parte << ": expected i/n with 1 <= i <= n" << Qt::endl;
        return false;
    }
    std::string filtro;
    int n = 0;
    const testing::UnitTest& tutti = *testing::UnitTest::GetInstance();
    for (int i = 0; i < tutti.total_test_suite_count(); ++i) {
        const testing::TestSuite& gruppo = *tutti.GetTestSuite(i);
        for (int j = 0; j < gruppo.total_test_count(); ++j, ++n) {
            if (n % parti == indice - 1)
                filtro += (filtro.empty() ? "" : ":") + std::string(gruppo.name()) + '.' + gruppo.GetTestInfo(j)->name();
        }
    }
    GTEST_FLAG_SET(filter, filtro.empty() ? std::string("-*") : filtro);
    return true;
}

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
    // The process set up as the programs set theirs.
    vb::PreparaProcesso();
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
    // A question shown inside a transaction fails the test (before any answer a test gives).
    testkit::VigilaDomandeInTransazione();
    // A write of an invoice outside every write scope fails the test.
    testkit::SorvegliaScrittureFattura();
    // A failed test never waits for an answer no one gives.
    testkit::NessunaAttesaDopoUnFallimento();
    testing::InitGoogleTest(&argc, argv);
    if (!sceltaDellaParte())
        return 1;
    return RUN_ALL_TESTS();
}
