// The received documents through the stand-in Hub, against the plain load of the same invoices:
//
//   T_import  N copies of one FatturaPA invoice (bench/import's copies) loaded one by one with
//             CaricaFileXml into a fresh demo company;
//   T_lista   "Lista Documenti" of the received list (offscreen) over M documents that the Hub
//             made from the same model (`genera-passive`), until its first rows are painted;
//   T_scarica the rows of the Hub's first N documents (the same invoices) ticked, "&Scarica" with import into another fresh demo company,
//             until the final message.
//
//   bench_hub [N] [M] [invoice.xml]       (defaults 1000, 10000, the published example)
//
// Prints the three times, T_scarica / T_import, T_lista / T_import and the Hub's cost per
// document. It measures, it asserts nothing.
#include "../import/CopieFattura.h"
#include "ModelloHub.h"
#include "ServerHub.h"
#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "hub/frmFELisPas.h"
#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/hub/ClientHubHttp.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// These values must agree on both sides: the Hub's company and account are made from them, and the
// program's settings use them to log in and ask for its documents.
const QString PartitaIva = QStringLiteral("09876543210");
const QString IdAzienda = QStringLiteral("HUB-BENCH-0001");
const QString Utente = QStringLiteral("utente");
const QString Password = QStringLiteral("segreta");

bool creaDitta(const QString& percorso)
{
    QString errore;
    if (schema::CreaDatabaseDitta(percorso, schema::Contenuto::ConDemo, &errore))
        return true;
    std::fprintf(stderr, "archivio non creato: %s\n", qPrintable(errore));
    return false;
}

// Counts the invoices stored in a company that is already open under this id. main() compares it
// with N, so success rests on the rows in the database and not on the message alone.
long righeFatture(const QString& idDb)
{
    db::AccessoDati accesso;
    const QString rs = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                                             QStringLiteral("Select Count(*) As Quante From FatXmlTest"), false,
                                             db::AccessoDati::Snapshot);
    const long quante = accesso.ValoreCampo(rs, QStringLiteral("Quante")).toLong();
    accesso.ChiudiRecordset(rs);
    return quante;
}

// The plain load of the files, as bench/import does it.
double tempoImport(const QStringList& file, const QString& ditta)
{
    // Opens the company and makes it the current one before the first load, because the calls
    // below pass neither a connection nor an id.
    const QString idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
    ConnessioneDitta::IdDb() = idDb;
    QElapsedTimer t;
    t.start();
    for (const QString& percorso : file) {
        QString messaggio, partitaIva;
        std::int32_t numero = 0;
        if (!CaricaXml::CaricaFileXml(percorso, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false,
                                      QStringLiteral("40"), QStringLiteral("01"), true, partitaIva, numero)) {
            std::fprintf(stderr, "%s:%s\n", qPrintable(percorso), qPrintable(messaggio));
            // A negative time marks a failed load; main() stops on it before it could enter a
            // ratio.
            return -1;
        }
    }
    // The clock is read before the company is closed, so closing it is not part of T_import. The
    // current id is then cleared, leaving the place free for the second company.
    const double secondi = t.nsecsElapsed() / 1e9;
    ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
    ConnessioneDitta::IdDb().clear();
    return secondi;
}

// A control command of the stand-in Hub over HTTP; false (with the reason) when it failed.
bool controllo(const hublocale::ServerHub& server, const QString& comando, const QJsonObject& corpo)
{
    QNetworkAccessManager rete;
    QNetworkRequest richiesta(QUrl(server.Indirizzo() + QStringLiteral("/controllo/") + comando));
    richiesta.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    richiesta.setRawHeader("X-Controllo", server.Segreto().toLatin1());
    // Ten minutes, since one command may have to generate all M documents before it answers.
    richiesta.setTransferTimeout(600000);
    QNetworkReply* r = rete.post(richiesta, QJsonDocument(corpo).toJson());
    QEventLoop attesa;
    QObject::connect(r, &QNetworkReply::finished, &attesa, &QEventLoop::quit);
    // If the reply had already finished, its signal would have gone by and exec() would never
    // return.
    if (!r->isFinished())
        attesa.exec();
    // When no HTTP answer arrived the attribute is empty and becomes 0, so a network failure takes
    // the same path as a refused command.
    const int codice = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray testo = r->readAll();
    r->deleteLater();
    if (codice != 200)
        std::fprintf(stderr, "hub-locale %s: %d %s\n", qPrintable(comando), codice, testo.constData());
    return codice == 200;
}

// Answers every message of the forms with its first button, noting the texts and when the
// first one showed.
class RisposteMessaggi {
public:
    // Hooks into the signal that a modal window has opened. The direct connection runs the handler
    // inside the emit, and each kind of window gets an answer that lets the waiting code go on:
    // button 0, unload or reject.
    RisposteMessaggi()
    {
        collegamento_ = QObject::connect(
            &forms::Modali::istanza(), &forms::Modali::aperta, &forms::Modali::istanza(),
            [this](QWidget* finestra) {
                // The time is taken before the window is painted or answered, so neither adds to
                // it. An invalid value means no message yet, and later messages leave it alone.
                if (!primo.isValid())
                    primo = orologio.nsecsElapsed() / 1e9;
                // Handling events may close and destroy the window. The guarded pointer then
                // becomes null, and there is nothing left to answer.
                QPointer<QWidget> w(finestra);
                QCoreApplication::processEvents();
                if (!w)
                    return;
                forms::Form* form = forms::Modali::istanza().formModale();
                if (auto* m = dynamic_cast<frmMsgCom*>(form)) {
                    // The message may stand in the label or in the text box; the box is read when
                    // the label is empty.
                    testi << (m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
                    m->ComEsegui_Click(0);
                } else if (form) {
                    form->Unload();
                } else if (auto* d = qobject_cast<QDialog*>(w.data())) {
                    d->reject();
                }
            },
            Qt::DirectConnection);
    }
    // The handler captures this object, so the connection has to end with it.
    ~RisposteMessaggi() { QObject::disconnect(collegamento_); }
    // Call it before each measure: it forgets the earlier messages and starts the clock that primo
    // is read from.
    void riparti()
    {
        testi.clear();
        primo = QVariant();
        orologio.start();
    }

    QStringList testi;
    QVariant primo;  // seconds from riparti() to the first message
    QElapsedTimer orologio;

private:
    QMetaObject::Connection collegamento_;
};

} // namespace

int main(int argc, char** argv)
{
    // A platform chosen in the environment wins, so the same run can also be watched on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    // M is never below N, because the first N documents of the Hub are the ones downloaded: N =
    // 2000 with M = 500 gives M = 2000.
    const int m = argc > 2 ? std::max(n, QString::fromLocal8Bit(argv[2]).toInt()) : std::max(n, 10000);
    const QString modello = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                     : copiefattura::FatturaPredefinita(QStringLiteral(PLIMOR_SORGENTI));
    if (modello.isEmpty())
        return 1;
    QFile fileModello(modello);
    if (!fileModello.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fattura non leggibile: %s\n", qPrintable(modello));
        return 1;
    }
    // The Hub makes its documents from this text and ScriviCopie works from the same file, so both
    // ways import the same invoices.
    const QByteArray testoModello = fileModello.readAll();

    QTemporaryDir dir;
    const QString cartellaFile = dir.filePath(QStringLiteral("xml"));
    QDir().mkpath(cartellaFile);
    const QStringList file = copiefattura::ScriviCopie(modello, cartellaFile, n);
    if (file.size() != n) {
        std::fprintf(stderr, "copie non scritte: %s\n", qPrintable(modello));
        return 1;
    }

    menu::MenuClientFinto menu;
    for (const auto& [k, v] : {std::pair{"CauCon.GruppoFornitori", "40"}, {"CauCon.MastroFornitori", "01"},
                               {"CauCon.GruppoAcq", "60"}, {"CauCon.MastroAcq", "01"}, {"CauCon.ContoAcq", "0001"},
                               {"Ditta.Moneta", "Euro"}, {"Ditta.PartIva", "09876543210"}, {"Login", "BENCH"}})
        menu.ImpostaParametro(QString::fromLatin1(k), QString::fromLatin1(v));
    menu.ImpostaParametro(QStringLiteral("FeHubIdCedente"), IdAzienda);
    // A global pointer to a local object, which is why it is set back to null before main()
    // returns.
    ggMenuClient = &menu;

    // ---- T_import
    const QString dittaImport = dir.filePath(QStringLiteral("import.sqlite"));
    if (!creaDitta(dittaImport))
        return 1;
    // Runs before the Hub and the list form exist, so nothing of theirs weighs on the plain load.
    const double tImport = tempoImport(file, dittaImport);
    if (tImport < 0)
        return 1;

    // ---- the stand-in Hub with M documents of the same model, received in the last weeks
    hublocale::ModelloHub hub;
    hublocale::Azienda azienda;
    azienda.partitaIva = PartitaIva;
    azienda.id = IdAzienda;
    azienda.codiceFiscale = PartitaIva;
    azienda.denominazione = QStringLiteral("Azienda di misura");
    // Activated a year ago, well before the date of the oldest document generated below.
    azienda.attivazione = QDate::currentDate().addYears(-1);
    hub.aziende().append(azienda);
    hub.ImpostaPassword(Utente, Password);
    hublocale::ServerHub server(hub);
    // Port 0 asks for any free port; a result of 0 means the server did not start.
    if (server.Avvia(0) == 0) {
        std::fprintf(stderr, "hub-locale: nessuna porta libera su 127.0.0.1\n");
        return 1;
    }
    // The documents are spread from 20 days ago at 8:00 to yesterday at 18:00, so they look recent
    // on whatever day the run takes place.
    const QDateTime inizio(QDate::currentDate().addDays(-20), QTime(8, 0));
    const QDateTime fine(QDate::currentDate().addDays(-1), QTime(18, 0));
    if (!controllo(server, QStringLiteral("genera-passive"),
                   {{QStringLiteral("testo"), QString::fromUtf8(testoModello)},
                    {QStringLiteral("n"), m},
                    {QStringLiteral("da"), inizio.toString(Qt::ISODate)},
                    {QStringLiteral("a"), fine.toString(Qt::ISODate)},
                    {QStringLiteral("partitaIvaAzienda"), PartitaIva}}))
        return 1;

    // ---- the program around the list: a second fresh demo company, the INI, the Hub account
    Avvio::Azzera();
    OggettiProgramma::CreaCollegamento(&menu, false);
    // Registers the list form by name, the name ApriForm is called with further down.
    DispatcherForm::ImpostaForm({{QStringLiteral("frmFELisPas"), [] { return new frmFELisPas; }}});
    Chiusura::ImpostaFineEsecuzione([] {});
    Chiusura::FormPrincipale();
    TabelleAvvio::CaricaStatiFE();
    WebService::Azzera();
    const QString indirizzo = server.Indirizzo();
    WebService::ImpostaFabbricaServizio([indirizzo] { return std::make_unique<hub::ClientHubHttp>(indirizzo); });
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    imp.gsHubLogin = Utente;
    imp.gsHubPwd = Password;
    imp.gsHubAzie = QStringLiteral("001");
    imp.gbHubAttivo = true;
    // A second company, because the first already holds these invoices and overwriting is switched
    // off below; the import has to start from the same state as T_import.
    const QString dittaHub = dir.filePath(QStringLiteral("hub.sqlite"));
    if (!creaDitta(dittaHub))
        return 1;
    const QString idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(dittaHub);
    ConnessioneDitta::IdDb() = idDb;
    // The INI must be on disk before the form opens. It points the program at the temporary
    // folder, so what the run writes there disappears with it.
    gsFileIni = dir.filePath(QStringLiteral("zubarno.ini"));
    {
        QFile ini(gsFileIni);
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write((QStringLiteral("[Base]\r\nDriveDb=") + dir.path() + QStringLiteral("\r\nDirFeScar=scarico\r\n")).toLocal8Bit());
    }

    DispatcherForm::ApriForm(QStringLiteral("frmFELisPas"), -1, QStringLiteral("W001"), QString(), QString(), QString());
    frmFELisPas* form = nullptr;
    // ApriForm gives nothing back here, so the form is looked for among the open ones by its type.
    for (forms::Form* f : forms::Forms())
        if (auto* l = dynamic_cast<frmFELisPas*>(f))
            form = l;
    if (!form) {
        std::fprintf(stderr, "lista non aperta\n");
        return 1;
    }
    // Shown and painted once before the clock starts, so T_lista covers the list and not the
    // creation of the window.
    form->Show();
    QCoreApplication::processEvents();
    RisposteMessaggi risposte;

    // ---- T_lista: the click until the first rows are on the window.
    risposte.riparti();
    QElapsedTimer t;
    t.start();
    form->ComLista_Click();
    QCoreApplication::processEvents();
    // repaint() paints at once instead of queueing the work, so the first rows are really drawn
    // when the time is read.
    form->finestra()->repaint();
    const double tLista = t.nsecsElapsed() / 1e9;
    // A list of another length would make the time meaningless, so the run stops and prints the
    // messages collected on the way.
    if (form->elenco.mlNumDoc != m) {
        std::fprintf(stderr, "la lista ha %ld documenti, attesi %d: %s\n", form->elenco.mlNumDoc, m,
                     qPrintable(risposte.testi.join(QStringLiteral(" | "))));
        return 1;
    }

    // ---- T_scarica: the first N rows ticked; the panel set as the plain load.
    // The rows of the Hub's first N documents, the invoices of T_import. The default order (by
    // column 0, equal suppliers by their position as text: 1, 10, 100 ...) scatters them.
    QSet<QString> numeri;
    // p is a row on the screen and Documento(p) the index of its document at the Hub. The test is
    // on the second: with N = 1000, indexes 0 to 999 are ticked wherever the sort has put them.
    for (long p = 0; p < form->elenco.mlNumDoc; ++p)
        if (form->elenco.Documento(p) < n) {
            form->elenco.ImpostaSelez(p, true);
            numeri.insert(form->elenco.TestoCella(form->elenco.Documento(p), 1));
        }
    form->VScr_Change();
    // The size test and the search together prove that the two sets are equal: for N = 3 there
    // must be three different numbers, and they must be B1, B2 and B3.
    bool stessi = numeri.size() == n;
    for (int i = 1; i <= n && stessi; ++i)
        stessi = numeri.contains(QStringLiteral("B%1").arg(i));
    // These choices are to match the arguments of the plain load, so that both sides do the same
    // work on each invoice.
    form->CheCarica->setValue(1);
    form->CheSovrascrivi->setValue(0);
    form->cheEstraAll->setValue(0);
    form->cheCreaForn->setValue(1);
    form->comDownDoc_Click(0);
    // Both clocks start together, just before the click, so primo and the fallback below measure
    // from the same point.
    risposte.riparti();
    t.restart();
    form->ComProsegui_Click();
    // The first message ends the measure, which leaves out the time spent answering it. If none
    // appeared, the whole call is taken instead.
    const double tScarica = risposte.primo.isValid() ? risposte.primo.toDouble() : t.nsecsElapsed() / 1e9;
    const long caricate = righeFatture(idDb);

    const QString messaggio = risposte.testi.value(0);
    // Both signs are needed: N rows in the database and a message with the expected beginning.
    const bool riuscito = caricate == n && messaggio.startsWith(QStringLiteral("Fatture caricate"));
    std::printf("%d documenti di %s scaricati e importati tra %d sul Hub di prova\n", n,
                qPrintable(QFileInfo(modello).fileName()), m);
    if (!stessi)
        std::printf("  attenzione: le righe scelte non sono le fatture B1..B%d del caricamento semplice\n", n);
    if (!riuscito)
        std::printf("  attenzione: %ld fatture importate; messaggio: %s\n", caricate, qPrintable(messaggio.left(300)));
    std::printf("  T_import  (CaricaFileXml dei %d file):                 %8.3f s\n", n, tImport);
    std::printf("  T_lista   (Lista Documenti su %d, prime righe):      %8.3f s\n", m, tLista);
    std::printf("  T_scarica (%d righe, Scarica e importa, messaggio):    %8.3f s\n", n, tScarica);
    std::printf("  T_scarica / T_import:  %6.2f (obiettivo <= 1.50)%s\n", tScarica / tImport,
                tScarica <= 1.5 * tImport ? "" : "  NON RAGGIUNTO");
    std::printf("  T_lista / T_import:    %6.2f (obiettivo <= 1.00, e T_lista <= 3 s)%s\n", tLista / tImport,
                tLista <= tImport && tLista <= 3.0 ? "" : "  NON RAGGIUNTO");
    // What the Hub way costs beyond the plain load, for each document: 12 s against 10 s over
    // 1,000 documents gives 2 ms.
    std::printf("  costo del Hub per documento: %.3f ms\n", (tScarica - tImport) / n * 1000.0);

    // The flag is cleared on every form that has it before they are deleted, and the forms go
    // before the database they were opened on is closed.
    for (forms::Form* f : forms::Forms())
        if (auto* c = dynamic_cast<ContrattoLancio*>(f))
            c->oiLoadOk = 0;
    qDeleteAll(forms::Forms());
    ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
    ConnessioneDitta::IdDb().clear();
    WebService::Azzera();
    WebService::ImpostaFabbricaServizio(nullptr);
    ggMenuClient = nullptr;
    // The exit code follows the import alone; missed goals and a different choice of rows are only
    // printed.
    return riuscito ? 0 : 1;
}
