/*
 * Starts the menu that launches Plimor: it reads the switches, opens the company's parameter
 * store, opens a local socket server and shows the window until it is closed. The session data in
 * stato is shared by the server, the launcher and the window, so it is filled before they are
 * built. Two switches change the course: the Hub account ones save and exit before the server
 * starts, while --prepara-lancio prints launch switches and then runs on as usual. Errors found on
 * the way go through fallisci, which gives exit status 1.
 */
#include "ArchivioMenu.h"
#include "AvvioProgrammi.h"
#include "AziendaDemo.h"
#include "FinestraMenu.h"
#include "ServerMenu.h"
#include "StatoMenu.h"
#include "VociMenu.h"
#include "platform/forms/runtime/TraduzioniQt.h"
#include "platform/menu/CanaleSicuro.h"
#include "platform/vb/AvvioProcesso.h"
#include "platform/vb/ErroreVb.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextStream>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to end 1 and the event loop reads end 0. They sit at file scope because a
// signal handler receives nothing but the signal number.
int gSegnale[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed; write() is, so the handler just sends a
// byte and leaves the real work to the event loop.
void suSegnale(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(gSegnale[1], &c, 1);
}

// SIGTERM and SIGINT close the menu as its window does (the programs are told "fine"); a
// second one ends it at once. Either way the event loop ends and the socket is removed.
void gestisciSegnali(QApplication& app, FinestraMenu& finestra)
{
    // Without the pair the handlers are not installed, and both signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSegnale) != 0)
        return;
    auto* notifica = new QSocketNotifier(gSegnale[0], QSocketNotifier::Read, &app);
    // Tied to the window it closes, which goes before the application does.
    QObject::connect(notifica, &QSocketNotifier::activated, &finestra, [&finestra] {
        // The byte must be taken out, or the socket stays readable and the notifier fires again at
        // once.
        char c = 0;
        [[maybe_unused]] const auto n = ::read(gSegnale[0], &c, 1);
        // One count for both signals: a SIGINT followed by a SIGTERM makes two, and the second one
        // quits.
        static int volte = 0;
        if (++volte == 1)
            finestra.close();
        else
            QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = suSegnale;
    sigemptyset(&sa.sa_mask);
    // System calls interrupted by the signal are restarted where the system allows it, instead of
    // failing with EINTR in code that does not expect it.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

int fallisci(const QString& testo)
{
    QTextStream(stderr) << "ostrelole: " << testo << Qt::endl;
    // On the offscreen platform nobody could close a modal box and the process would hang, so
    // there the text goes to stderr alone.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QMessageBox::critical(nullptr, QStringLiteral("Ostrelole"), testo);
    return 1;
}

QString nomeTerminale()
{
    // Keeps the part before the first dot, in capitals: "cassa2.ufficio.lan" becomes "CASSA2". A
    // machine with no host name is called T01.
    const QString host = QSysInfo::machineHostName().section(u'.', 0, 0).toUpper();
    return host.isEmpty() ? QStringLiteral("T01") : host;
}

} // namespace

// The suite's menu, as far as Plimor needs it: the parameter store, the launch data, the
// window list and the identities of the session; it starts the program and sends it
// commands.
int main(int argc, char** argv)
{
    vb::PreparaProcesso();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrelole"));
    forms::CaricaTraduzioniQt();
    QCommandLineParser opzioni;
    opzioni.setApplicationDescription(QStringLiteral("Menu principale (sostituto) per Plimor."));
    opzioni.addHelpOption();
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Crea o apre l'azienda dimostrativa."));
    const QCommandLineOption cartella(QStringLiteral("cartella"),
                                      QStringLiteral("Cartella dell'azienda (INI, database aziendale e comune)."),
                                      QStringLiteral("cartella"));
    const QCommandLineOption programma(QStringLiteral("plimor"), QStringLiteral("Programma da avviare."),
                                       QStringLiteral("percorso"));
    const QCommandLineOption nomeServer(QStringLiteral("nome-server"),
                                        QStringLiteral("Nome del socket del menu (predefinito: menu-<pid>)."),
                                        QStringLiteral("nome"));
    const QCommandLineOption preparaLancio(
        QStringLiteral("prepara-lancio"),
        QStringLiteral("Prepara il lancio delle form (separate da virgole) senza avviare il programma, ne stampa gli "
                       "switch e poi le finestre aperte a ogni cambiamento."),
        QStringLiteral("form"));
    const QCommandLineOption terminale(QStringLiteral("terminale"), QStringLiteral("Nome del terminale."),
                                       QStringLiteral("nome"));
    const QCommandLineOption utente(QStringLiteral("utente"), QStringLiteral("Codice dell'utente."),
                                    QStringLiteral("codice"));
    const QCommandLineOption dataLavoro(QStringLiteral("data-lavoro"), QStringLiteral("Data di lavoro (gg/mm/aaaa)."),
                                        QStringLiteral("data"));
    const QCommandLineOption databaseDitta(
        QStringLiteral("database-ditta"),
        QStringLiteral("Database aziendale al posto del file della cartella (\"ODBC;...\" o nome di servizio)."),
        QStringLiteral("nome"));
    const QCommandLineOption hubUrl(QStringLiteral("hub-url"), QStringLiteral("Indirizzo dell'Hub (salvato, poi esce)."),
                                    QStringLiteral("url"));
    const QCommandLineOption hubUtente(QStringLiteral("hub-utente"), QStringLiteral("Utente dell'Hub (salvato, poi esce)."),
                                       QStringLiteral("nome"));
    const QCommandLineOption hubPassword(QStringLiteral("hub-password-stdin"),
                                         QStringLiteral("Password dell'Hub letta dallo standard input (salvata cifrata, poi esce)."));
    const QCommandLineOption nuovaChiave(
        QStringLiteral("nuova-chiave-segreti"),
        QStringLiteral("Crea una nuova chiave dei segreti se manca: le password salvate con la vecchia vanno reinserite."));
    opzioni.addOptions({demo, cartella, programma, nomeServer, preparaLancio, terminale, utente, dataLavoro, hubUrl, hubUtente,
                        hubPassword, databaseDitta, nuovaChiave});
    // Handles --help and unknown or incomplete options by ending the process itself, so the code
    // below sees a valid command line.
    opzioni.process(app);

    StatoMenu stato;
    stato.terminale = opzioni.isSet(terminale) ? opzioni.value(terminale) : nomeTerminale();
    stato.utente = opzioni.isSet(utente) ? opzioni.value(utente) : qEnvironmentVariable("USER", QStringLiteral("UT1"));
    // Without the switch the working date stays as StatoMenu sets it; a date that does not parse
    // stops the start.
    if (opzioni.isSet(dataLavoro)) {
        const auto d = vb::Date::parse(opzioni.value(dataLavoro));
        if (!d)
            return fallisci(QStringLiteral("Data di lavoro non valida: %1").arg(opzioni.value(dataLavoro)));
        stato.dataLavoro = d->soloData();
    }

    // --cartella wins over --demo's own folder, and with neither the folder is plimor/azienda
    // under the user's data location. The path is made absolute and tidied: from /home/u,
    // "../dati" becomes /home/dati.
    const QString dati = QDir::cleanPath(QDir::current().absoluteFilePath(
        opzioni.isSet(cartella) ? opzioni.value(cartella)
        : opzioni.isSet(demo)   ? AziendaDemo::CartellaPredefinita()
                                : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                      .filePath(QStringLiteral("plimor/azienda"))));
    ArchivioMenu archivio;
    // Comes before both branches below, which prepare or open the store.
    archivio.ConsentiNuovaChiave(opzioni.isSet(nuovaChiave));
    QString errore;
    if (opzioni.isSet(demo)) {
        // Without --database-ditta the last argument is an empty string.
        if (!AziendaDemo::Prepara(dati, archivio, stato.terminale, stato.utente, &errore, opzioni.value(databaseDitta)))
            return fallisci(errore);
    } else {
        if (!QFileInfo::exists(AziendaDemo::FileComune(dati)))
            return fallisci(QStringLiteral("Database comune non trovato in %1 (--demo crea l'azienda dimostrativa)").arg(dati));
        if (!archivio.Apri(AziendaDemo::FileComune(dati), stato.terminale, &errore))
            return fallisci(errore);
    }
    // One of these switches is enough to enter save mode, which writes just the values given and
    // leaves the others out of the list. It returns before the server and window exist, so it can
    // be run from a script.
    if (opzioni.isSet(hubUrl) || opzioni.isSet(hubUtente) || opzioni.isSet(hubPassword)) {
        QList<QPair<QString, vb::Variant>> account;
        if (opzioni.isSet(hubUrl))
            account.append({QStringLiteral("FEHubUrl"), opzioni.value(hubUrl)});
        if (opzioni.isSet(hubUtente))
            account.append({QStringLiteral("FEHubLogin"), opzioni.value(hubUtente)});
        // Takes one line, without its line end. Coming through standard input, the password does
        // not appear in the process's argument list.
        if (opzioni.isSet(hubPassword))
            account.append({QStringLiteral("FEHubPwd"), QTextStream(stdin).readLine()});
        try {
            archivio.ImpostaPredefiniti(account);
        } catch (const vb::ErroreVb& e) {
            return fallisci(e.descrizione());
        }
        return 0;
    }
    // A missing INI file is no error: the field keeps its default and the start goes on.
    if (QFileInfo::exists(AziendaDemo::FileIni(dati)))
        stato.fileIni = AziendaDemo::FileIni(dati);
    if (opzioni.isSet(databaseDitta))
        archivio.Scrivi(QStringLiteral("NomeDBAzie"), opzioni.value(databaseDitta));
    // The process id differs from run to run, so it is written again at each start, before the
    // server opens.
    archivio.Scrivi(QStringLiteral("MenuProcId"), vb::Variant(int(QCoreApplication::applicationPid())));
    archivio.Scrivi(QStringLiteral("Login"), stato.utente);

    // An empty folder name means failure, with the reason left in errore.
    const QString cartellaSocket = menu::canale::CartellaSocket(&errore);
    if (cartellaSocket.isEmpty())
        return fallisci(errore);
    // Built after archivio and stato, and therefore destroyed before them. The launcher and the
    // window follow the same order, each after what it is given.
    ServerMenu server(archivio, stato);
    // The process id in the default name keeps two running menus apart: process 4120 gets
    // "menu-4120".
    const QString nome = opzioni.isSet(nomeServer) ? opzioni.value(nomeServer)
                                                   : QStringLiteral("menu-%1").arg(QCoreApplication::applicationPid());
    if (!server.Avvia(cartellaSocket, nome, &errore))
        return fallisci(QStringLiteral("Impossibile avviare il menu: %1").arg(errore));

    // A relative path is resolved here against the current folder. An empty one is left empty,
    // since resolving it would give the folder itself and hide that no program was named.
    QString percorsoProgramma = opzioni.value(programma);
    if (!percorsoProgramma.isEmpty())
        percorsoProgramma = QDir::current().absoluteFilePath(percorsoProgramma);
    AvvioProgrammi avvio(server, stato, percorsoProgramma);
    FinestraMenu finestra(server, stato, avvio, archivio.Leggi(QStringLiteral("DescAzie")).toString());

    if (opzioni.isSet(preparaLancio)) {
        // Several forms: each one's switches in turn, so that its entry can then be opened.
        QTextStream out(stdout);
        // Empty pieces are dropped and blanks trimmed, so "frmFEInfo, frmFEAppo," gives two forms.
        // An unknown name ends the run with status 1.
        for (const QString& form : opzioni.value(preparaLancio).split(u',', Qt::SkipEmptyParts)) {
            const VoceMenu* voce = VociMenu::PerForm(form.trimmed());
            if (!voce)
                return fallisci(QStringLiteral("Form sconosciuta: %1").arg(form));
            for (const QString& s : avvio.PreparaLancio(*voce))
                out << s << '\n';
        }
        // The lambda below writes through a stream of its own, so this one is emptied first to
        // keep the switches ahead of the window lists.
        out << Qt::flush;
        // Then the window list at each change, so that whoever starts the program sees it up.
        QObject::connect(&server, &ServerMenu::StatoCambiato, &app, [&stato] {
            QStringList finestre;
            for (const StatoMenu::Finestra& f : stato.Finestre())
                finestre << f.caption;
            QTextStream(stdout) << "Finestre aperte: " << finestre.join(QStringLiteral(" | ")) << Qt::endl;
        });
    }
    // Queued, so that quit runs from the event loop once the window has finished handling its
    // close, not in the middle of it.
    QObject::connect(&finestra, &FinestraMenu::Chiusa, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Needs the finished window, which the first signal closes.
    gestisciSegnali(app, finestra);
    finestra.show();
    const int esito = app.exec();
    // Stops the server while the window, the launcher and the state are still alive; they go when
    // main returns.
    server.Ferma();
    return esito;
}
