#include "FormProgramma.h"

#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/ImpostazioniQt.h"
#include "platform/forms/runtime/TraduzioniQt.h"
#include "platform/menu/ProtocolloMenu.h"
#include "platform/vb/AvvioProcesso.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"

#include <QApplication>
#include <QTextStream>
#include <exception>

// The program never runs alone: the menu starts it with its switches (/M menu, /P keys,
// /F form, /I INI) and the run goes on in the forms and the menu's commands until the close
// unloads the last form.
int main(int argc, char** argv)
{
    vb::PreparaProcesso();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plimor"));
    // Forms hide rather than close; the run ends when the close has unloaded the main form.
    QApplication::setQuitOnLastWindowClosed(false);
    forms::App::setTitle(QStringLiteral("Plimor"));
    forms::CaricaTraduzioniQt();
    if (!forms::IsolaImpostazioniQt())
        qWarning("plimor: nessuna cartella temporanea per le impostazioni di Qt: le finestre di scelta dei file non si apriranno");

    // A company on the server was prepared by psql, which keeps no name's case.
    db::ConnessioneDb::DichiaraSchema(schema::TestoScript(QStringLiteral("company.sql")));
    CollegaProgramma();
    Chiusura::ImpostaFineEsecuzione([&app] { QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection); });

    try {
        Avvio::Main(app.arguments().mid(1).join(QLatin1Char(' ')));
    } catch (const std::exception& e) {
        QTextStream(stderr) << "plimor: " << e.what() << Qt::endl;
        return 1;
    }
    const int esito = app.exec();
    const bool fallito = Avvio::AvvioFallito();
    // The objects of the run go while the application still exists.
    Avvio::Azzera();
    // A start-up refused has told the user why: the menu is told it is no crash.
    return fallito ? menu::protocollo::UscitaAvvioRifiutato : esito;
}
