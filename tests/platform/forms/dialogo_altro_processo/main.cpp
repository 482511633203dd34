// Sets Qt up as the program does, then shows the open file dialog and the save one, each closed
// as soon as it shows. Exit status 0 when both showed and closed, 2 otherwise.
#include "platform/forms/dialogs/CommonDialog.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/ImpostazioniQt.h"
#include "platform/forms/runtime/TraduzioniQt.h"
#include "platform/vb/ErroreVb.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTextStream>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    forms::CaricaTraduzioniQt();
    if (!forms::IsolaImpostazioniQt()) {
        QTextStream(stderr) << "impostazioni di Qt non isolate" << Qt::endl;
        return 2;
    }
    int chiusi = 0;
    // Closes each file dialog once it shows.
    QTimer sentinella;
    QObject::connect(&sentinella, &QTimer::timeout, [&chiusi] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            ++chiusi;
            d->reject();
        }
    });
    sentinella.start(10);
    auto* form = new forms::Form(QStringLiteral("frmDialogo"));
    auto* dialogo = form->Aggiungi<forms::CommonDialog>(QStringLiteral("codFile"));
    try {
        dialogo->setInitDir(QDir::homePath());
        dialogo->ShowOpen();
        dialogo->ShowSave();
    } catch (const vb::ErroreVb& e) {
        QTextStream(stderr) << e.what() << Qt::endl;
        return 2;
    }
    form->Unload();
    return chiusi == 2 ? 0 : 2;
}
