// The stand-in Hub under load, as the demo and the tests use it: the real program with its data
// folder, M received documents already there, C clients sending R requests between them, one
// document sent every K requests (the others: the account, a download, the issued list).
//
//   bench_hub_carico [C] [R] [K] [M]       (defaults 50, 10000, 4, 788)
//
// Prints the total time, the requests per second, the median, 99th percentile and longest
// wait of a request (goal: none over 1 s), then kills the program with SIGKILL right after the
// last answer, starts it again on the same folder and counts the acknowledged documents that
// are still there (goal: all). It measures, it asserts nothing.
#include "DemoHub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One run of the program, with the address and control secret it printed at start. Destroying a
// QProcess kills its child if it is still running, so the early returns in main() leave no process
// behind.
struct Hub {
    QProcess processo;
    QString indirizzo;
    QString segreto;
};

// Starts the program on the given data folder and waits up to 60 seconds for its first output. It
// is called twice on the same folder, and the second call shows what survived the kill.
bool avvia(Hub& hub, const QString& dati)
{
    hub.processo.setProgram(QStringLiteral(HUB_LOCALE_ESEGUIBILE));
    // Port 0 lets the system pick a free one, so the real address is known only from the printed
    // line. The password goes through standard input, which keeps it out of the argument list.
    hub.processo.setArguments({QStringLiteral("--dati"), dati, QStringLiteral("--porta"), QStringLiteral("0"), QStringLiteral("--utente"),
                               QStringLiteral("carico"), QStringLiteral("--password-stdin"), QStringLiteral("--demo")});
    hub.processo.start();
    hub.processo.write("segreta\n");
    // Closing the channel gives the program an end of input after the password line.
    hub.processo.closeWriteChannel();
    if (!hub.processo.waitForReadyRead(60000))
        return false;
    const QString riga = QString::fromUtf8(hub.processo.readLine()).trimmed();
    // The address is the second word and the secret is everything after "controllo=": a line "A B
    // controllo=C" gives B and C. A line with fewer than two words leaves the address empty, which
    // counts as a failed start.
    hub.indirizzo = riga.section(QLatin1Char(' '), 1, 1);
    hub.segreto = riga.section(QStringLiteral("controllo="), 1);
    return !hub.indirizzo.isEmpty();
}

// Sends one JSON request and returns at once. The reply belongs to the caller, who must delete it:
// attendi() does so for single requests, the finished handler for those of the load.
QNetworkReply* posta(QNetworkAccessManager& rete, const Hub& hub, const QString& percorso, const QJsonObject& corpo,
                     bool controllo = false)
{
    QNetworkRequest r{QUrl(hub.indirizzo + percorso)};
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A request that stalls for two minutes ends with an error, and so still emits finished;
    // without this limit the waiting loops could run forever.
    r.setTransferTimeout(120000);
    if (controllo)
        r.setRawHeader("X-Controllo", hub.segreto.toLatin1());
    return rete.post(r, QJsonDocument(corpo).toJson(QJsonDocument::Compact));
}

// Waits for one reply and returns its body, whatever its outcome. Callers learn of a failure from
// the content: a body that is not JSON becomes an empty object and so an empty token.
QByteArray attendi(QNetworkReply* r)
{
    while (!r->isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The deletion is deferred to the event loop, so the body can still be read on the next line.
    r->deleteLater();
    return r->readAll();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int clienti = a.value(1, QStringLiteral("50")).toInt();
    const int richieste = a.value(2, QStringLiteral("10000")).toInt();
    // At least 1, because this number is the divisor in i % ogni below.
    const int ogni = std::max(1, a.value(3, QStringLiteral("4")).toInt());
    const int documenti = a.value(4, QStringLiteral("788")).toInt();

    QTemporaryDir dir;
    const QString dati = dir.filePath(QStringLiteral("dati"));
    Hub hub;
    if (!avvia(hub, dati)) {
        std::fprintf(stderr, "hub-locale non partito: %s\n", hub.processo.readAllStandardError().constData());
        return 1;
    }
    QNetworkAccessManager rete;
    hublocale::FatturaDemo f;
    f.cedente = QStringLiteral("ALPHA SRL");
    f.pivaCedente = QStringLiteral("01234567890");
    f.cessionario = QStringLiteral("Azienda dimostrativa");
    f.pivaCessionario = QStringLiteral("09876543210");
    f.numero = QStringLiteral("1");
    f.data = QStringLiteral("2017-05-02");
    f.descrizione = QStringLiteral("Servizio");
    f.imponibile = QStringLiteral("100.00");
    // The same text serves twice, as the model of the received documents and, in Base64, as the
    // content of each document sent.
    const QByteArray fattura = hublocale::TestoFatturaDemo(f);
    attendi(posta(rete, hub, QStringLiteral("/controllo/genera-passive"),
                  {{QStringLiteral("testo"), QString::fromUtf8(fattura)}, {QStringLiteral("n"), documenti},
                   {QStringLiteral("partitaIvaAzienda"), QStringLiteral("09876543210")}},
                  true));
    // User and password must match those avvia() gave the program, or no token comes back and the
    // run stops below.
    const QJsonObject accesso = QJsonDocument::fromJson(attendi(posta(rete, hub, QStringLiteral("/api/1/Accedi"),
                                                                      {{QStringLiteral("utente"), QStringLiteral("carico")},
                                                                       {QStringLiteral("password"), QStringLiteral("segreta")},
                                                                       {QStringLiteral("azienda"), QStringLiteral("001")}})))
                                    .object();
    const QString token = accesso.value(QStringLiteral("token")).toString();
    // Downloaded documents are asked for too, so the list does not depend on their state. The ids
    // found in it feed the download requests.
    const QJsonObject elenco = QJsonDocument::fromJson(attendi(posta(rete, hub, QStringLiteral("/api/1/ElencoFatturePassive"),
                                                                     {{QStringLiteral("token"), token}, {QStringLiteral("inclusiScaricati"), true},
                                                                      {QStringLiteral("dataDa"), QString()}, {QStringLiteral("dataA"), QString()},
                                                                      {QStringLiteral("idAzienda"), QStringLiteral("HUB-DEMO-0001")}})))
                                   .object();
    QStringList ricevuti;
    const QString testoElenco = elenco.value(QStringLiteral("testoRisposta")).toString();
    static const QRegularExpression documento(QStringLiteral("<documento id=\"([^\"]+)\""));
    for (auto it = documento.globalMatch(testoElenco); it.hasNext();)
        ricevuti.append(it.next().captured(1));
    if (token.isEmpty() || ricevuti.isEmpty()) {
        std::fprintf(stderr, "accesso o elenco non riusciti\n");
        return 1;
    }

    const QString contenuto = QString::fromLatin1(fattura.toBase64());
    // One manager for each client, since Qt opens only a few parallel connections to one host for
    // each manager; a shared one would queue the requests and measure Qt's own limit.
    std::vector<std::unique_ptr<QNetworkAccessManager>> reti;
    for (int c = 0; c < clienti; ++c)
        reti.push_back(std::make_unique<QNetworkAccessManager>());
    std::vector<double> attese;
    attese.reserve(richieste);
    int inviate = 0, finite = 0, errori = 0;
    QStringList confermati;
    // Sends the next request for client c, and its finished handler calls it again. Each client
    // therefore has at most one request open, and clienti of them run side by side. It all happens
    // on one thread, so the counters need no lock.
    std::function<void(int)> prossima = [&](int c) {
        if (inviate >= richieste)
            return;
        const int i = inviate++;
        QJsonObject corpo{{QStringLiteral("token"), token}};
        QString operazione;
        QString id;
        // With ogni = 4, requests 0, 4 and 8 send a document, while 1, 2 and 3 give cases 2, 3 and
        // 1: download, issued list, account.
        switch (i % ogni == 0 ? 0 : 1 + i % 3) {
        case 0:
            operazione = QStringLiteral("InviaDocumento");
            // The request number makes the id unique, so each document can be looked for by itself
            // after the restart. In the other cases id stays empty, which the handler reads as
            // nothing sent.
            id = QStringLiteral("C%1").arg(i);
            corpo.insert(QStringLiteral("nomeFile"), id + QStringLiteral(".xml"));
            corpo.insert(QStringLiteral("contenuto"), contenuto);
            corpo.insert(QStringLiteral("descrizione"), QStringLiteral("<document id=\"%1\" state=\"DF\" info=\"\"/>").arg(id));
            break;
        case 1:
            operazione = QStringLiteral("LeggiAccount");
            break;
        case 2:
            operazione = QStringLiteral("ScaricaFileFatturaPassiva");
            // The remainder walks through the received ids and starts over when there are more
            // downloads than documents.
            corpo.insert(QStringLiteral("id"), ricevuti.at(i % ricevuti.size()));
            corpo.insert(QStringLiteral("utente"), QStringLiteral("carico"));
            corpo.insert(QStringLiteral("togliFirma"), true);
            break;
        default:
            operazione = QStringLiteral("ElencoFattureAttive");
            corpo.insert(QStringLiteral("dataDa"), QStringLiteral("01/05/2017"));
            corpo.insert(QStringLiteral("dataA"), QStringLiteral("01/05/2017"));
            corpo.insert(QStringLiteral("partitaIva"), QStringLiteral("09876543210"));
            break;
        }
        // Each request needs its own clock, and the copy held by the handler keeps it alive after
        // this call returns.
        auto tempo = std::make_shared<QElapsedTimer>();
        tempo->start();
        QNetworkReply* r = posta(*reti[c], hub, QStringLiteral("/api/1/") + operazione, corpo);
        QObject::connect(r, &QNetworkReply::finished, r, [&, r, c, id, tempo] {
            attese.push_back(tempo->nsecsElapsed() / 1e9);
            const QByteArray testo = r->readAll();
            // A good transport is not enough: the body must also report status 0. Failed requests
            // still count as finished and their waits stay in the statistics.
            const bool ok = r->error() == QNetworkReply::NoError && testo.contains("\"codiceStato\":0");
            errori += !ok;
            // Only ids with an explicit OK are kept, so a document the Hub never acknowledged
            // cannot be counted as lost later.
            if (ok && !id.isEmpty() && testo.contains("<esito>OK</esito>"))
                confermati.append(id);
            ++finite;
            r->deleteLater();
            prossima(c);
        });
    };
    QElapsedTimer totale;
    totale.start();
    for (int c = 0; c < clienti; ++c)
        prossima(c);
    // The handlers use local variables of main() by reference, so main() must stay here until the
    // last one has run.
    while (finite < richieste)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double secondi = totale.nsecsElapsed() / 1e9;
    // At once after the last answer: nothing gets the chance to save at exit.
    ::kill(static_cast<pid_t>(hub.processo.processId()), SIGKILL);
    // Waits until the killed process is really gone before another one opens the same folder.
    hub.processo.waitForFinished(60000);

    Hub ancora;
    if (!avvia(ancora, dati)) {
        std::fprintf(stderr, "hub-locale non ripartito\n");
        return 1;
    }
    // The new process has its own port and secret, so the request is built from ancora and not
    // from hub.
    QNetworkRequest stato{QUrl(ancora.indirizzo + QStringLiteral("/controllo/stato"))};
    stato.setRawHeader("X-Controllo", ancora.segreto.toLatin1());
    const QByteArray statoTesto = attendi(rete.get(stato));
    int persi = 0;
    // The quotes are part of the search: without them "C1" would also be found inside "C10" and a
    // lost document would go unnoticed.
    for (const QString& id : confermati)
        persi += !statoTesto.contains("\"" + id.toUtf8() + "\"");
    ancora.processo.terminate();
    ancora.processo.waitForFinished(30000);

    // Sorting comes first, because both the quantiles and the longest wait, read with back(), rely
    // on ascending order.
    std::sort(attese.begin(), attese.end());
    // With 10,000 waits, 0.5 reads index 5000 and 0.99 index 9900. The minimum keeps the index
    // inside the vector, and an empty vector gives 0.
    const auto quantile = [&](double q) { return attese.empty() ? 0.0 : attese[std::min(attese.size() - 1, size_t(q * attese.size()))]; };
    std::printf("Hub di prova sotto carico: %d clienti, %d richieste (un invio ogni %d), %d documenti ricevuti\n", clienti, richieste,
                ogni, documenti);
    std::printf("  tempo totale:            %8.3f s  (%.0f richieste/s), %d risposte non riuscite\n", secondi, richieste / secondi,
                errori);
    std::printf("  attesa mediana:          %8.1f ms\n", quantile(0.5) * 1000);
    std::printf("  attesa 99%%:              %8.1f ms\n", quantile(0.99) * 1000);
    std::printf("  attesa massima:          %8.1f ms  (obiettivo <= 1000)%s\n", attese.back() * 1000,
                attese.back() <= 1.0 ? "" : "  NON RAGGIUNTO");
    std::printf("  documenti confermati:    %8lld, persi dopo SIGKILL: %d (obiettivo 0)%s\n", static_cast<long long>(confermati.size()),
                persi, persi == 0 ? "" : "  NON RAGGIUNTO");
    // Failed answers and lost documents make the exit code 1; a wait over the goal is only
    // printed.
    return errori == 0 && persi == 0 ? 0 : 1;
}
