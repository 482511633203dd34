#include "platform/hub/ClientHubHttp.h"

#include "platform/hub/OperazioniHub.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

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

} // namespace

ClientHubHttp::ClientHubHttp(const QString& indirizzo) : indirizzo_(indirizzo.trimmed())
{
    // Redirects could carry the password elsewhere: none is followed.
    rete_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ClientHubHttp::~ClientHubHttp()
{
    Interrompi();
}

void ClientHubHttp::Interrompi()
{
    const auto risposte = inCorso_;
    for (const QPointer<QNetworkReply>& r : risposte)
        if (r) {
            r->setProperty(ProprietaInterrotta, true);
            r->abort();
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
        // The local path is read here; only its bytes travel.
        const QString percorso = argomenti.value(1).toString();
        QFile file(percorso);
        const QString nome = QFileInfo(percorso).fileName();
        if (!QFileInfo(percorso).isFile() || file.size() > protocollo::MassimoDocumento || !file.open(QIODevice::ReadOnly))
            return fallimento(token, QStringLiteral("File non leggibile: ") + nome);
        const QByteArray contenuto = file.read(protocollo::MassimoDocumento + 1);
        if (contenuto.size() > protocollo::MassimoDocumento)
            return fallimento(token, QStringLiteral("File non leggibile: ") + nome);
        valori[1] = QString::fromLatin1(contenuto.toBase64());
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
    inCorso_.append(risposta);
    QObject::connect(risposta, &QNetworkReply::downloadProgress, risposta, [risposta](qint64 ricevuti, qint64) {
        if (ricevuti > protocollo::MassimoRisposta) {
            risposta->setProperty(ProprietaTroppoGrande, true);
            risposta->abort();
        }
    });
    QEventLoop attesa;
    QObject::connect(risposta, &QNetworkReply::finished, &attesa, &QEventLoop::quit);
    if (!risposta->isFinished())
        attesa.exec();
    inCorso_.removeAll(QPointer<QNetworkReply>(risposta));
    risposta->deleteLater();

    if (risposta->property(ProprietaInterrotta).toBool())
        return fallimento(token, QStringLiteral("Operazione interrotta"));
    if (risposta->property(ProprietaTroppoGrande).toBool())
        return fallimento(token, QStringLiteral("Risposta dell'Hub troppo grande"));

    const int http = risposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError errore = risposta->error();
    if (http == 0) {
        if (errore == QNetworkReply::OperationCanceledError || errore == QNetworkReply::TimeoutError)
            return fallimento(token, QStringLiteral("Timeout"));
        return fallimento(token, QStringLiteral("Hub non raggiungibile: ") + risposta->errorString());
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
        return fallimento(token, QStringLiteral("Hub non raggiungibile: ") + risposta->errorString());

    QJsonParseError analisi;
    const QJsonDocument json = QJsonDocument::fromJson(testo, &analisi);
    const QJsonObject busta = json.object();
    const QJsonValue stato = busta.value(QLatin1String("codiceStato"));
    if (analisi.error != QJsonParseError::NoError || !json.isObject() || !stato.isDouble()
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
