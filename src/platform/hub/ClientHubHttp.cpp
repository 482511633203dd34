#include "platform/hub/ClientHubHttp.h"

#include "platform/hub/OperazioniHub.h"
#include "platform/vb/FileInLettura.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cmath>
#include <limits>

namespace hub {

namespace {

const char* const ProprietaInterrotta = "plimorInterrotta";
const char* const ProprietaTroppoGrande = "plimorTroppoGrande";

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

// Why the Hub could not be reached, in the user's words (the network layer's own texts are English).
QString motivoRete(QNetworkReply::NetworkError errore)
{
    switch (errore) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connessione rifiutata");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connessione chiusa dal server");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("server non trovato");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("connessione sicura non riuscita (certificato non valido?)");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("rete non disponibile");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("proxy non raggiungibile");
    default:
        return QStringLiteral("errore di rete %1").arg(int(errore));
    }
}

// "60 secondi", "1 secondo", "0,5 secondi": a wait as the user reads it.
QString durata(int millisecondi)
{
    const int secondi = millisecondi / 1000;
    const int resto = millisecondi % 1000;
    if (resto == 0)
        return secondi == 1 ? QStringLiteral("1 secondo") : QStringLiteral("%1 secondi").arg(secondi);
    QString decimali = QStringLiteral("%1").arg(resto, 3, 10, QLatin1Char('0'));
    while (decimali.endsWith(u'0'))
        decimali.chop(1);
    return QStringLiteral("%1,%2 secondi").arg(secondi).arg(decimali);
}

} // namespace

ClientHubHttp::ClientHubHttp(const QString& indirizzo) : indirizzo_(indirizzo.trimmed())
{
    // Redirects could carry the password elsewhere: none is followed.
    rete_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ClientHubHttp::~ClientHubHttp()
{
    interrompi([](const void*) { return true; });
}

void ClientHubHttp::Interrompi(const void* proprietario)
{
    if (proprietario)
        interrompi([proprietario](const void* di) { return di == proprietario; });
}

void ClientHubHttp::interrompi(const std::function<bool(const void*)>& scelta)
{
    const auto chiamate = inCorso_;
    for (const InCorsoDi& c : chiamate)
        if (c.risposta && scelta(c.proprietario)) {
            c.risposta->setProperty(ProprietaInterrotta, true);
            c.risposta->abort();
        }
}

HubRisposta ClientHubHttp::fallimento(const std::optional<QString>& token, const QString& testo) const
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
    QNetworkRequest richiesta(url);
    richiesta.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    richiesta.setTransferTimeout(timeoutMs_);
    const QByteArray corpo = QJsonDocument(protocollo::Richiesta(*op, valori, token)).toJson(QJsonDocument::Compact);

    QNetworkReply* risposta = rete_.post(richiesta, corpo);
    inCorso_.append({risposta, AmbitoChiamate::Corrente()});
    QObject::connect(risposta, &QNetworkReply::downloadProgress, risposta, [risposta](qint64 ricevuti, qint64) {
        if (ricevuti > protocollo::MassimoRisposta) {
            risposta->setProperty(ProprietaTroppoGrande, true);
            risposta->abort();
        }
    });
    QEventLoop attesa;
    QObject::connect(risposta, &QNetworkReply::finished, &attesa, &QEventLoop::quit);
    if (!risposta->isFinished()) {
        // What runs during the wait is nobody's call until it says whose it is.
        const AmbitoChiamate nessuno(nullptr);
        attesa.exec();
    }
    inCorso_.removeIf([risposta](const InCorsoDi& c) { return c.risposta == risposta; });
    risposta->deleteLater();

    if (risposta->property(ProprietaInterrotta).toBool())
        return fallimento(token, QStringLiteral("Operazione interrotta"));
    if (risposta->property(ProprietaTroppoGrande).toBool())
        return fallimento(token, QStringLiteral("Risposta dell'Hub troppo grande"));

    const int http = risposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError errore = risposta->error();
    if (http == 0) {
        if (errore == QNetworkReply::OperationCanceledError || errore == QNetworkReply::TimeoutError)
            return fallimento(token, timeoutMs_ > 0
                                         ? QStringLiteral("L'Hub non ha risposto entro ") + durata(timeoutMs_)
                                         : QStringLiteral("L'Hub non ha risposto in tempo"));
        return fallimento(token, QStringLiteral("Hub non raggiungibile: ") + motivoRete(errore));
    }
    const QByteArray testo = risposta->readAll();
    if (testo.size() > protocollo::MassimoRisposta)
        return fallimento(token, QStringLiteral("Risposta dell'Hub troppo grande"));
    if (http == 401) {
        HubRisposta r;
        r.CodiceStato = 100;
        r.DescrizioneErrore = QStringLiteral("Sessione scaduta");
        r.Token = token.value_or(QString());
        return r;
    }
    if (http != 200)
        return fallimento(token, QStringLiteral("Errore HTTP ") + QString::number(http));
    if (errore != QNetworkReply::NoError)
        return fallimento(token, QStringLiteral("Hub non raggiungibile: ") + motivoRete(errore));

    QJsonParseError analisi;
    const QJsonDocument json = QJsonDocument::fromJson(testo, &analisi);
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
