/*
 * Runs the local Hub as a console program: options fill a model, an HTTP server answers from it,
 * and Qt's event loop drives both until a signal ends it. The order of the steps matters: stored
 * data are loaded first, demo data and the password go on top of them, and only then does the
 * server start listening. The model is shared by reference among the server, the save callback and
 * the periodic save. A signal reaches the loop through a pipe, so the last save runs in ordinary
 * code after the loop has ended.
 */
#include "DemoHub.h"
#include "ModelloHub.h"
#include "Persistenza.h"
#include "ServerHub.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// The pipe between the signal handler and the event loop: [0] is the read end the notifier
// watches, [1] the write end the handler uses.
int fdSegnale[2] = {-1, -1};

// Runs in signal context, where Qt calls, allocation and locks are not allowed; write() is
// async-signal-safe, so it only wakes the loop, which then quits.
void alSegnale(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(fdSegnale[1], &c, 1);
}

} // namespace

// The stand-in Hub: serves the Hub's operations on 127.0.0.1 until it is stopped (SIGTERM,
// SIGINT), saving its data first when it keeps them in a folder.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hub-locale"));
    QCommandLineParser opzioni;
    opzioni.setApplicationDescription(QStringLiteral("Hub di prova per le fatture elettroniche"));
    opzioni.addHelpOption();
    const QCommandLineOption porta(QStringLiteral("porta"), QStringLiteral("Porta (0 = una libera)"), QStringLiteral("N"),
                                   QStringLiteral("0"));
    const QCommandLineOption dati(QStringLiteral("dati"), QStringLiteral("Cartella dei dati"), QStringLiteral("CARTELLA"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Dati dimostrativi"));
    const QCommandLineOption utente(QStringLiteral("utente"), QStringLiteral("Utente dell'account"), QStringLiteral("NOME"));
    const QCommandLineOption passwordStdin(QStringLiteral("password-stdin"), QStringLiteral("Password letta dallo standard input"));
    const QCommandLineOption scadenza(QStringLiteral("scadenza-sessione"), QStringLiteral("Secondi di inattività"),
                                      QStringLiteral("SECONDI"), QStringLiteral("1200"));
    const QCommandLineOption ritardo(QStringLiteral("ritardo-sdi"), QStringLiteral("Secondi per ogni passo dello SdI"),
                                     QStringLiteral("SECONDI"), QStringLiteral("30"));
    const QCommandLineOption cartellaFile(QStringLiteral("cartella-file"),
                                          QStringLiteral("Cartella dei file che i comandi di controllo possono leggere"),
                                          QStringLiteral("CARTELLA"));
    opzioni.addOptions({porta, dati, demo, utente, passwordStdin, scadenza, ritardo, cartellaFile});
    // Ends the process here on --help or an unknown option, before any data are touched.
    opzioni.process(app);
    QTextStream errori(stderr);

    hublocale::ModelloHub modello;
    // Text that is not a number gives 0 here, not the option's default of 1200.
    modello.scadenzaSessioneSec = opzioni.value(scadenza).toInt();
    modello.ritardoSdiSec = opzioni.value(ritardo).toInt();
    std::unique_ptr<hublocale::Persistenza> persistenza;
    if (opzioni.isSet(dati)) {
        persistenza = std::make_unique<hublocale::Persistenza>(opzioni.value(dati));
        QString errore;
        if (!persistenza->Carica(modello, errore)) {
            errori << "hub-locale: " << errore << Qt::endl;
            return 1;
        }
    }
    // Judged after the load, so --demo never seeds over companies or received documents already
    // stored.
    const bool vuoto = modello.aziende().isEmpty() && modello.ricevuti().isEmpty();
    if (opzioni.isSet(demo) && vuoto)
        hublocale::SeminaDemo(modello, opzioni.value(utente));
    if (opzioni.isSet(passwordStdin)) {
        QTextStream in(stdin);
        const QString password = in.readLine();
        // Comes after the load and the seeding because, without --utente, the user name is the one
        // the model's account holds by then.
        modello.ImpostaPassword(opzioni.isSet(utente) ? opzioni.value(utente) : modello.account().utente, password);
    }

    hublocale::ServerHub server(modello);
    // --cartella-file may be given more than once; the data folder, if there is one, is added to
    // the list.
    QStringList cartelle = opzioni.values(cartellaFile);
    if (persistenza)
        cartelle.append(persistenza->Cartella());
    server.ImpostaCartelleFile(cartelle);
    if (persistenza)
        server.ImpostaSalvataggio([&](QString& errore) { return persistenza->Salva(modello, errore); });
    const quint16 p = server.Avvia(static_cast<quint16>(opzioni.value(porta).toUInt()));
    if (p == 0) {
        errori << "hub-locale: porta non disponibile" << Qt::endl;
        return 1;
    }
    // Printed only once the server listens, so with --porta 0 a launching process can read the
    // real address here; Qt::endl flushes it at once.
    QTextStream(stdout) << "hub-locale " << server.Indirizzo() << " controllo=" << server.Segreto() << Qt::endl;

    const auto salva = [&] {
        if (!persistenza || !modello.Modificato())
            return;
        QString errore;
        if (!persistenza->Salva(modello, errore))
            errori << "hub-locale: salvataggio non riuscito: " << errore << Qt::endl;
    };
    // Answers save before they are written; this catches what changed without a request.
    QTimer salvataggio;
    QObject::connect(&salvataggio, &QTimer::timeout, salva);
    salvataggio.start(1000);

    if (::pipe(fdSegnale) == 0) {
        // Installed only once the pipe exists, so the handler never writes to descriptor -1.
        std::signal(SIGTERM, alSegnale);
        std::signal(SIGINT, alSegnale);
    }
    QSocketNotifier notifica(fdSegnale[0], QSocketNotifier::Read);
    QObject::connect(&notifica, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    const int esito = app.exec();
    // Catches changes made since the last one-second tick.
    salva();
    return esito;
}
