#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QProcess>

// The menu stand-in: for now it only starts the program it is given.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrelole"));
    QCommandLineParser opzioni;
    opzioni.addOption({QStringLiteral("demo"), QStringLiteral("Usa l'azienda dimostrativa.")});
    opzioni.addOption({QStringLiteral("plimor"), QStringLiteral("Programma da avviare."), QStringLiteral("percorso")});
    opzioni.process(app);

    QLabel finestra(QStringLiteral("Menu principale (in costruzione)"));
    finestra.setWindowTitle(QStringLiteral("Ostrelole"));
    finestra.setMinimumSize(360, 100);
    finestra.show();
    if (opzioni.isSet(QStringLiteral("plimor")))
        QProcess::startDetached(opzioni.value(QStringLiteral("plimor")), {QStringLiteral("/M")});
    return app.exec();
}
