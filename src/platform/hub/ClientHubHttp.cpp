#include "platform/hub/ClientHubHttp.h"

#include "platform/hub/CicloCurl.h"
#include "platform/hub/OperazioniHub.h"
#include "platform/vb/FileInLettura.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxyFactory>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace hub {

namespace {

bool versoQuestaMacchina(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress indirizzo(host);
    return !indirizzo.isNull() && indirizzo.isLoopback();
}

// A status is a whole number that fits the answer's 32 bits; anything else is a malformed answer.
bool statoIntero(const QJsonValue& stato)
{
    if (!stato.isDouble())
        return false;
    const double v = stato.toDouble();
    return std::isfinite(v) && v == std::trunc(v) && v >= std::numeric_limits<std::int32_t>::min()
           && v <= std::numeric_limits<std::int32_t>::max();
}

// Why the Hub could not be reached, in the user's words (curl's own texts go to the log).
QString motivoRete(CURLcode errore, bool conProxy, long rispostaProxy)
{
    if (rispostaProxy >= 300)
        return QStringLiteral("proxy non raggiungibile");
    switch (errore) {
    case CURLE_COULDNT_CONNECT:
        return conProxy ? QStringLiteral("proxy non raggiungibile") : QStringLiteral("connessione rifiutata");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("proxy non raggiungibile");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("server non trovato");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return QStringLiteral("connessione chiusa dal server");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return QStringLiteral("connessione sicura non riuscita (certificato non valido?)");
    default:
        return QStringLiteral("errore di rete %1").arg(int(errore));
    }
}

// "60 secondi", "1 secondo", "0,5 secondi", "10 minuti": a wait as the user reads it (in
// minutes past the first one, when whole).
QString durata(int millisecondi)
{
    if (millisecondi > 60000 && millisecondi % 60000 == 0)
        return QStringLiteral("%1 minuti").arg(millisecondi / 60000);
    const int secondi = millisecondi / 1000;
    const int resto = millisecondi % 1000;
    if (resto == 0)
        return secondi == 1 ? QStringLiteral("1 secondo") : QStringLiteral("%1 secondi").arg(secondi);
    QString decimali = QStringLiteral("%1").arg(resto, 3, 10, QLatin1Char('0'));
    while (decimali.endsWith(u'0'))
        decimali.chop(1);
    return QStringLiteral("%1,%2 secondi").arg(secondi).arg(decimali);
}

enum class Fine { InCorso, Conclusa, Interrotta, TroppoGrande, SenzaMemoria, Inattiva, Scaduta };

std::function<void(qint64)>& primaDellaCrescita()
{
    static std::function<void(qint64)> f;
    return f;
}

const QString SenzaMemoriaRichiesta = QStringLiteral("Memoria insufficiente per la richiesta all'Hub");
const QString SenzaMemoriaRisposta = QStringLiteral("Memoria insufficiente per la risposta dell'Hub");

} // namespace

// One call on its way: its transfer, the answer read so far, its two clocks and its wait. It
// takes itself out of its client when it goes; a client that goes first lets go of it
// (`cliente` null), and the call then touches nothing of the client again.
struct ClientHubHttp::Chiamata {
    ClientHubHttp* cliente;
    CURL* curl = curl_easy_init();
    curl_slist* intestazioni = nullptr;
    const void* proprietario = nullptr;
    bool conProxy = false;
    QByteArray risposta;
    bool troppoGrande = false;
    bool senzaMemoria = false;  // an allocation of the transfer failed: it ends as refused
    int tempoMassimoMs = 0;     // this call's deadline (0: none)
    curl_off_t scambiati = 0;
    Fine fine = Fine::InCorso;
    CURLcode codice = CURLE_OK;
    char erroreCurl[CURL_ERROR_SIZE] = {};
    QTimer inattivita;
    QTimer scadenza;
    QEventLoop attesa;

    explicit Chiamata(ClientHubHttp& c) : cliente(&c)
    {
        // A coarse timer may fire up to 5% early: a call is never cut before its time.
        for (QTimer* t : {&inattivita, &scadenza}) {
            t->setSingleShot(true);
            t->setTimerType(Qt::PreciseTimer);
        }
    }
    ~Chiamata()
    {
        // Out of curl's transfers before the handle is freed.
        if (cliente) {
            cliente->ciclo_->Togli(curl);
            cliente->inCorso_.removeOne(this);
        }
        curl_easy_cleanup(curl);
        curl_slist_free_all(intestazioni);
    }
    Chiamata(const Chiamata&) = delete;
    Chiamata& operator=(const Chiamata&) = delete;

    // The end of the wait, once: at the transfer's own end, or when it is stopped (taken out).
    void termina(Fine f)
    {
        if (fine != Fine::InCorso)
            return;
        fine = f;
        inattivita.stop();
        scadenza.stop();
        attesa.quit();
    }
    void ferma(Fine perche)
    {
        if (fine != Fine::InCorso)
            return;
        if (cliente)
            cliente->ciclo_->Togli(curl);
        termina(perche);
    }

    // The answer's bytes as they come: past the cap the transfer stops here, before the
    // memory grows any further. Called from inside curl, where no exception may go: room that
    // cannot be had ends the call, and what it held goes back at once.
    static size_t ricevi(char* dati, size_t, size_t n, void* chiamata) noexcept
    {
        auto* c = static_cast<Chiamata*>(chiamata);
        try {
            const qint64 serve = c->risposta.size() + qint64(n);
            if (serve > protocollo::MassimoRisposta) {
                c->troppoGrande = true;
                return 0;
            }
            // Room for what has come, doubled at each growth and never past the cap: a call holds
            // address space for its own answer only, however many calls wait one under another.
            if (serve > c->risposta.capacity()) {
                const qint64 spazio =
                    std::min(std::max(serve, 2 * qint64(c->risposta.capacity())), protocollo::MassimoRisposta);
                if (primaDellaCrescita())
                    primaDellaCrescita()(spazio);
                c->risposta.reserve(qsizetype(spazio));
            }
            c->risposta.append(dati, qsizetype(n));
            return n;
        } catch (...) {  // only the growth allocates
            c->senzaMemoria = true;
            c->risposta = QByteArray();
            return CURL_WRITEFUNC_ERROR;
        }
    }
    // Any byte sent or received restarts the inactivity clock. From inside curl too: a clock
    // that cannot restart stops the transfer.
    static int avanza(void* chiamata, curl_off_t, curl_off_t ricevuti, curl_off_t, curl_off_t inviati) noexcept
    {
        auto* c = static_cast<Chiamata*>(chiamata);
        try {
            if (ricevuti + inviati != c->scambiati) {
                c->scambiati = ricevuti + inviati;
                if (c->inattivita.isActive())
                    c->inattivita.start();
            }
            return 0;
        } catch (...) {
            c->senzaMemoria = true;
            return 1;
        }
    }
    // A POST of `corpo` (which must outlive the call) to `url`; false when curl has no handle.
    bool prepara(const QUrl& url, const QByteArray& corpo)
    {
        if (!curl)
            return false;
        intestazioni = curl_slist_append(intestazioni, "Content-Type: application/json; charset=utf-8");
        // No "Expect: 100-continue" pause before a large body.
        intestazioni = curl_slist_append(intestazioni, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, url.toEncoded().constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Compressed answers, as Qt's network layer takes them: the cap counts the bytes unpacked.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, intestazioni);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
        // Redirects could carry the password elsewhere: none is followed.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Chiamata::ricevi);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Chiamata::avanza);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erroreCurl);
        scegliProxy(url);
        return true;
    }
    // The proxy Qt's network layer would take for this address (the application's choice, else
    // the system's), none towards this machine; curl reads no proxy setting of its own.
    void scegliProxy(const QUrl& url)
    {
        const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        QByteArray proxy;
        QNetworkProxy scelto;
        for (const QNetworkProxy& p : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
            const QNetworkProxy::ProxyType tipo = p.type();
            if (tipo == QNetworkProxy::NoProxy)
                break;
            const char* schema = tipo == QNetworkProxy::HttpProxy || (tipo == QNetworkProxy::HttpCachingProxy && !https)
                                     ? "http"
                                 : tipo == QNetworkProxy::Socks5Proxy ? "socks5h"
                                                                       : nullptr;
            if (!schema)
                continue;
            QUrl indirizzo;
            indirizzo.setScheme(QString::fromLatin1(schema));
            indirizzo.setHost(p.hostName());
            indirizzo.setPort(p.port());
            proxy = indirizzo.toEncoded();
            scelto = p;
            break;
        }
        conProxy = !proxy.isEmpty();
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        if (conProxy && !scelto.user().isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, scelto.user().toUtf8().constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, scelto.password().toUtf8().constData());
        }
    }
};

ClientHubHttp::ClientHubHttp(const QString& indirizzo)
    : indirizzo_(indirizzo.trimmed()), ciclo_(std::make_unique<CicloCurl>())
{
}

ClientHubHttp::~ClientHubHttp()
{
    // A call still waiting (the client deleted by what ran during its wait) ends as stopped
    // and no longer knows this client: it resumes without touching it.
    const auto chiamate = inCorso_;
    for (Chiamata* c : chiamate) {
        c->ferma(Fine::Interrotta);
        c->cliente = nullptr;
    }
}

void ClientHubHttp::Interrompi(const void* proprietario)
{
    if (proprietario)
        interrompi([proprietario](const void* di) { return di == proprietario; });
}

void ClientHubHttp::interrompi(const std::function<bool(const void*)>& scelta)
{
    const auto chiamate = inCorso_;
    for (Chiamata* c : chiamate)
        if (scelta(c->proprietario))
            c->ferma(Fine::Interrotta);
}

void ClientHubHttp::SostituisciPrimaDellaCrescita(std::function<void(qint64)> prima)
{
    primaDellaCrescita() = std::move(prima);
}

HubRisposta ClientHubHttp::fallimento(const std::optional<QString>& token, const QString& testo)
{
    HubRisposta r;
    r.CodiceStato = -1;
    r.DescrizioneErrore = testo;
    r.Token = token.value_or(QString());
    return r;
}

HubRisposta ClientHubHttp::Chiama(const QString& operazione, const std::optional<QString>& token,
                                  const QVariantList& argomenti)
{
    // Memory that cannot be had, for the request or for the answer, ends this call as refused;
    // the program and the other calls go on.
    bool inviata = false;
    try {
        return chiama(operazione, token, argomenti, inviata);
    } catch (const std::bad_alloc&) {
        qWarning("Hub: memoria esaurita durante %s", qUtf8Printable(operazione));
        return fallimento(token, inviata ? SenzaMemoriaRisposta : SenzaMemoriaRichiesta);
    }
}

HubRisposta ClientHubHttp::chiama(const QString& operazione, const std::optional<QString>& token,
                                  const QVariantList& argomenti, bool& inviata)
{
    if (indirizzo_.isEmpty() || !indirizzo_.isValid() || indirizzo_.host().isEmpty())
        return fallimento(token, QStringLiteral("Indirizzo dell'Hub non configurato"));
    const QString schema = indirizzo_.scheme().toLower();
    if (schema != QLatin1String("https") && !(schema == QLatin1String("http") && versoQuestaMacchina(indirizzo_)))
        return fallimento(token, QStringLiteral("L'indirizzo dell'Hub deve usare https"));
    const protocollo::Operazione* op = protocollo::TrovaOperazione(operazione);
    if (!op)
        return fallimento(token, QStringLiteral("Operazione sconosciuta: ") + operazione);

    QVariantList valori = argomenti;
    if (operazione == QLatin1String("InviaDocumento")) {
        // The local path is read here; only its bytes travel. What is checked (a regular file
        // within the limit) is the file opened, whatever the name points at meanwhile.
        const QString percorso = argomenti.value(1).toString();
        const vb::FileInLettura file = vb::FileInLettura::Leggi(percorso, protocollo::MassimoDocumento);
        if (file.esito() != vb::FileInLettura::Esito::Letto)
            return fallimento(token, QStringLiteral("File non leggibile: ") + QFileInfo(percorso).fileName());
        valori[1] = QString::fromLatin1(file.dati().toBase64());
    }

    QUrl url = indirizzo_;
    QString percorsoBase = url.path();
    while (percorsoBase.endsWith(QLatin1Char('/')))
        percorsoBase.chop(1);
    url.setPath(percorsoBase + protocollo::PercorsoApi + operazione);
    const QByteArray corpo = QJsonDocument(protocollo::Richiesta(*op, valori, token)).toJson(QJsonDocument::Compact);

    Chiamata c(*this);
    if (!c.prepara(url, corpo))
        return fallimento(token, QStringLiteral("Hub non raggiungibile: ") + motivoRete(CURLE_FAILED_INIT, false, 0));
    c.proprietario = AmbitoChiamate::Corrente();
    c.tempoMassimoMs = tempoMassimoMs_;
    // A logout's answer is waited for by nobody, and the Hub ends an idle session by itself: it
    // never holds its caller (a form that closes) more than a few seconds.
    if (operazione == QLatin1String("Disconnetti") && (c.tempoMassimoMs <= 0 || c.tempoMassimoMs > TempoMassimoUscita))
        c.tempoMassimoMs = TempoMassimoUscita;
    QObject::connect(&c.inattivita, &QTimer::timeout, &c.attesa, [&c] { c.ferma(Fine::Inattiva); });
    QObject::connect(&c.scadenza, &QTimer::timeout, &c.attesa, [&c] { c.ferma(Fine::Scaduta); });
    if (timeoutMs_ > 0)
        c.inattivita.start(timeoutMs_);
    if (c.tempoMassimoMs > 0)
        c.scadenza.start(c.tempoMassimoMs);
    inCorso_.append(&c);
    ciclo_->Avvia(c.curl, [&c](CURLcode esito) {
        c.codice = esito;
        c.termina(c.troppoGrande                                     ? Fine::TroppoGrande
                  : c.senzaMemoria || esito == CURLE_OUT_OF_MEMORY ? Fine::SenzaMemoria
                                                                    : Fine::Conclusa);
    });
    inviata = true;
    if (c.fine == Fine::InCorso) {
        // What runs during the wait is nobody's call until it says whose it is.
        const AmbitoChiamate nessuno(nullptr);
        c.attesa.exec();
    }
    if (!c.cliente)  // this client is gone: nothing of it may be read
        return fallimento(token, QStringLiteral("Operazione interrotta"));
    return esito(c, token);
}

HubRisposta ClientHubHttp::esito(Chiamata& c, const std::optional<QString>& token) const
{
    switch (c.fine) {
    case Fine::Interrotta:
        return fallimento(token, QStringLiteral("Operazione interrotta"));
    case Fine::TroppoGrande:
        return fallimento(token, QStringLiteral("Risposta dell'Hub troppo grande"));
    case Fine::SenzaMemoria:
        qWarning("Hub: memoria esaurita durante la ricezione della risposta");
        return fallimento(token, SenzaMemoriaRisposta);
    case Fine::Inattiva:
        return fallimento(token, QStringLiteral("L'Hub non ha risposto entro ") + durata(timeoutMs_));
    case Fine::Scaduta:
        return fallimento(token, QStringLiteral("L'Hub non ha concluso l'operazione entro ") + durata(c.tempoMassimoMs));
    case Fine::InCorso:
    case Fine::Conclusa:
        break;
    }
    long http = 0;
    long rispostaProxy = 0;
    curl_easy_getinfo(c.curl, CURLINFO_RESPONSE_CODE, &http);
    curl_easy_getinfo(c.curl, CURLINFO_HTTP_CONNECTCODE, &rispostaProxy);
    if (c.codice != CURLE_OK) {
        qWarning().noquote() << QStringLiteral("Hub: %1 (%2)")
                                    .arg(QString::fromUtf8(curl_easy_strerror(c.codice)), QString::fromUtf8(c.erroreCurl));
        if (http == 0 || rispostaProxy >= 300)
            return fallimento(token, QStringLiteral("Hub non raggiungibile: ") + motivoRete(c.codice, c.conProxy, rispostaProxy));
    }
    if (http == 401) {
        HubRisposta r;
        r.CodiceStato = 100;
        r.DescrizioneErrore = QStringLiteral("Sessione scaduta");
        r.Token = token.value_or(QString());
        return r;
    }
    if (http != 200)
        return fallimento(token, QStringLiteral("Errore HTTP ") + QString::number(http));
    if (c.codice != CURLE_OK)
        return fallimento(token, QStringLiteral("Hub non raggiungibile: ") + motivoRete(c.codice, c.conProxy, rispostaProxy));

    QJsonParseError analisi;
    // The raw answer goes as soon as it is read: the texts taken from it need room of their own.
    const QJsonDocument json = QJsonDocument::fromJson(std::exchange(c.risposta, QByteArray()), &analisi);
    const QJsonObject busta = json.object();
    const QJsonValue stato = busta.value(QLatin1String("codiceStato"));
    if (analisi.error != QJsonParseError::NoError || !json.isObject() || !statoIntero(stato)
        || !busta.value(QLatin1String("token")).isString()
        || !busta.value(QLatin1String("testoRisposta")).isString())
        return fallimento(token, QStringLiteral("Risposta dell'Hub non valida"));
    HubRisposta r;
    r.CodiceStato = static_cast<std::int32_t>(stato.toDouble());
    r.DescrizioneErrore = busta.value(QLatin1String("descrizioneErrore")).toString();
    r.TestoRisposta = busta.value(QLatin1String("testoRisposta")).toString();
    r.Token = busta.value(QLatin1String("token")).toString();
    return r;
}

} // namespace hub
