#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plimor"));
    QLabel finestra(QStringLiteral("Plimor: la shell del programma non è ancora costruita."));
    finestra.setWindowTitle(QStringLiteral("Plimor"));
    finestra.setMinimumSize(480, 120);
    finestra.show();
    return app.exec();
}
