#include "ServerHub.h"

#include "platform/hub/OperazioniHub.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace hublocale {

namespace {

using Codice = QHttpServerResponder::StatusCode;

void scriviJson(QHttpServerResponder& responder, const QJsonObject& oggetto, Codice codice = Codice::Ok)
{
    responder.write(QJsonDocument(oggetto).toJson(QJsonDocument::Compact), "application/json; charset=utf-8", codice);
}

QJsonObject busta(const hub::HubRisposta& r)
{
    return {{QStringLiteral("codiceStato"), r.CodiceStato},
            {QStringLiteral("descrizioneErrore"), r.DescrizioneErrore},
            {QStringLiteral("testoRisposta"), r.TestoRisposta},
            {QStringLiteral("token"), r.Token}};
}

// Applies a planned fault that alters a real answer.
void altera(hub::HubRisposta& r, const Guasto& g)
{
    if (g.tipo == QLatin1String("sha256")) {
        static const QRegularExpression digest(QStringLiteral("<sha256>[^<]*</sha256>"));
        r.TestoRisposta.replace(digest, QStringLiteral("<sha256>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=</sha256>"));
    } else if (g.tipo == QLatin1String("base64vuoto")) {
        static const QRegularExpression contenuto(QStringLiteral("<base64>[^<]*</base64>"));
        r.TestoRisposta.replace(contenuto, QStringLiteral("<base64/>"));
    } else if (g.tipo == QLatin1String("inverti")) {
        // The children of the root in reverse order (a Hub that reorders its answer).
        static const QRegularExpression figlio(QStringLiteral("<documento[ >].*?</documento>|<documento[^>]*/>"));
        QStringList figli;
        for (auto it = figlio.globalMatch(r.TestoRisposta); it.hasNext();)
            figli.prepend(it.next().captured());
        const int inizio = r.TestoRisposta.indexOf(QLatin1String("<documento"));
        const int fine = r.TestoRisposta.lastIndexOf(QLatin1String("</"));
        if (inizio > 0 && fine > inizio)
            r.TestoRisposta = r.TestoRisposta.left(inizio) + figli.join(QString()) + r.TestoRisposta.mid(fine);
    }
}

QDateTime dataOra(const QString& testo)
{
    QDateTime t = QDateTime::fromString(testo, Qt::ISODate);
    if (!t.isValid())
        t = QDateTime(QDate::fromString(testo, Qt::ISODate), QTime(9, 0));
    return t;
}

QByteArray leggiContenuto(const QJsonObject& o, const QString& chiaveTesto, const QString& chiaveFile,
                          const QString& chiaveBase64, QString& errore)
{
    if (o.contains(chiaveTesto))
        return o.value(chiaveTesto).toString().toUtf8();
    if (o.contains(chiaveBase64))
        return QByteArray::fromBase64(o.value(chiaveBase64).toString().toLatin1());
    if (o.contains(chiaveFile)) {
        QFile f(o.value(chiaveFile).toString());
        if (!f.open(QIODevice::ReadOnly)) {
            errore = QStringLiteral("File non leggibile: ") + f.fileName();
            return QByteArray();
        }
        return f.readAll();
    }
    return QByteArray();
}

QList<Allegato> allegati(const QJsonObject& o)
{
    QList<Allegato> elenco;
    for (const QJsonValue& v : o.value(QLatin1String("allegati")).toArray())
        elenco.append({v[QLatin1String("nome")].toString(),
                       v.toObject().contains(QLatin1String("testo"))
                           ? v[QLatin1String("testo")].toString().toUtf8()
                           : QByteArray::fromBase64(v[QLatin1String("base64")].toString().toLatin1())});
    return elenco;
}

} // namespace

ServerHub::ServerHub(ModelloHub& modello, QObject* parent) : QAbstractHttpServer(parent), modello_(modello)
{
    QByteArray casuale(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(casuale.begin(), casuale.end());
    segreto_ = QString::fromLatin1(casuale.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

quint16 ServerHub::Avvia(quint16 porta)
{
    porta_ = listen(QHostAddress::LocalHost, porta);
    return porta_;
}

QString ServerHub::Indirizzo() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(porta_);
}

bool ServerHub::handleRequest(const QHttpServerRequest& richiesta, QTcpSocket* socket)
{
    const QString percorso = richiesta.url().path();
    const QString api = hub::protocollo::PercorsoApi;
    const QString control = QStringLiteral("/controllo/");
    if (percorso.startsWith(api)) {
        operazione(percorso.mid(api.size()), richiesta, socket);
        return true;
    }
    if (percorso.startsWith(control)) {
        controllo(percorso.mid(control.size()), richiesta, socket);
        return true;
    }
    return false;
}

void ServerHub::missingHandler(const QHttpServerRequest& richiesta, QTcpSocket* socket)
{
    makeResponder(richiesta, socket).write(Codice::NotFound);
}

void ServerHub::operazione(const QString& nome, const QHttpServerRequest& richiesta, QTcpSocket* socket)
{
    if (richiesta.method() != QHttpServerRequest::Method::Post || !hub::protocollo::TrovaOperazione(nome)) {
        makeResponder(richiesta, socket).write(Codice::NotFound);
        return;
    }
    QJsonParseError analisi;
    const QJsonDocument json = QJsonDocument::fromJson(richiesta.body(), &analisi);
    if (analisi.error != QJsonParseError::NoError || !json.isObject()) {
        makeResponder(richiesta, socket).write(Codice::BadRequest);
        return;
    }
    const QJsonObject campi = json.object();
    const QString token = campi.value(QLatin1String("token")).toString();
    const std::optional<Guasto> guasto = modello_.GuastoPer(nome);
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(richiesta, socket));

    if (guasto) {
        const QString& tipo = guasto->tipo;
        if (tipo == QLatin1String("chiudi")) {
            socket->abort();
            return;
        }
        if (tipo == QLatin1String("nonbusta")) {
            responder->write(QByteArray("<html>errore</html>"), "text/html", Codice::Ok);
            return;
        }
        if (tipo == QLatin1String("http")) {
            responder->write(static_cast<Codice>(guasto->codice));
            return;
        }
        hub::HubRisposta r;
        r.Token = token;
        if (tipo == QLatin1String("stato") || tipo == QLatin1String("scaduta")) {
            r.CodiceStato = tipo == QLatin1String("scaduta") ? 100 : guasto->codice;
            r.DescrizioneErrore = tipo == QLatin1String("scaduta") ? QStringLiteral("Sessione scaduta") : guasto->testo;
            scriviJson(*responder, busta(r));
            return;
        }
        if (tipo == QLatin1String("vuoto")) {
            scriviJson(*responder, busta(r));
            return;
        }
        if (tipo == QLatin1String("malformato")) {
            r.TestoRisposta = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><documenti><documento id=\"1\"><numero>");
            scriviJson(*responder, busta(r));
            return;
        }
        if (tipo == QLatin1String("ritardo")) {
            // Answered later, so that the server goes on serving other requests meanwhile.
            QPointer<QTcpSocket> collegamento(socket);
            QTimer::singleShot(guasto->ritardoMs, this, [this, responder, collegamento, nome, campi] {
                if (!collegamento || collegamento->state() != QAbstractSocket::ConnectedState)
                    return;
                scriviJson(*responder, busta(modello_.Esegui(nome, campi)));
            });
            return;
        }
        hub::HubRisposta vera = modello_.Esegui(nome, campi);
        altera(vera, *guasto);
        scriviJson(*responder, busta(vera));
        return;
    }
    hub::HubRisposta r = modello_.Esegui(nome, campi);
    if (r.CodiceStato == 100) {
        // An unknown or expired token: HTTP 401, as the client contract expects.
        scriviJson(*responder, busta(r), Codice::Unauthorized);
        return;
    }
    scriviJson(*responder, busta(r));
}

void ServerHub::controllo(const QString& comando, const QHttpServerRequest& richiesta, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(richiesta, socket);
    const QByteArray dato = richiesta.value("X-Controllo");
    const QByteArray atteso = segreto_.toLatin1();
    if (!UgualiTempoCostante(dato, atteso)) {
        responder.write(Codice::Forbidden);
        return;
    }
    if (comando == QLatin1String("stato") && richiesta.method() == QHttpServerRequest::Method::Get) {
        scriviJson(responder, modello_.Stato());
        return;
    }
    if (richiesta.method() != QHttpServerRequest::Method::Post) {
        responder.write(Codice::MethodNotAllowed);
        return;
    }
    const QJsonObject corpo = QJsonDocument::fromJson(richiesta.body()).object();
    QString errore;
    const QJsonObject esito = eseguiControllo(comando, corpo, errore);
    if (!errore.isEmpty()) {
        scriviJson(responder, {{QStringLiteral("errore"), errore}}, Codice::BadRequest);
        return;
    }
    scriviJson(responder, esito);
}

QJsonObject ServerHub::eseguiControllo(const QString& comando, const QJsonObject& c, QString& errore)
{
    QJsonObject esito{{QStringLiteral("ok"), true}};
    if (comando == QLatin1String("account")) {
        Account& a = modello_.account();
        if (c.contains(QLatin1String("utente")) || c.contains(QLatin1String("password")))
            modello_.ImpostaPassword(c.value(QLatin1String("utente")).toString(a.utente),
                                     c.value(QLatin1String("password")).toString());
        a.codiceInstallazione = c.value(QLatin1String("codice")).toString(a.codiceInstallazione);
        a.ragioneSociale = c.value(QLatin1String("ragioneSociale")).toString(a.ragioneSociale);
        a.fattureAcquistate = c.value(QLatin1String("acquistate")).toInt(a.fattureAcquistate);
        a.fattureUtilizzate = c.value(QLatin1String("utilizzate")).toInt(a.fattureUtilizzate);
        if (c.contains(QLatin1String("dataInizio")))
            a.dataInizio = QDate::fromString(c.value(QLatin1String("dataInizio")).toString(), Qt::ISODate);
        if (c.contains(QLatin1String("dataFine")))
            a.dataFine = QDate::fromString(c.value(QLatin1String("dataFine")).toString(), Qt::ISODate);
        if (c.contains(QLatin1String("servizi"))) {
            a.servizi.clear();
            for (const QJsonValue& s : c.value(QLatin1String("servizi")).toArray())
                a.servizi.append({s[QLatin1String("codice")].toString(), s[QLatin1String("descrizione")].toString()});
        }
    } else if (comando == QLatin1String("azienda")) {
        Azienda nuova;
        nuova.partitaIva = c.value(QLatin1String("partitaIva")).toString();
        nuova.id = c.value(QLatin1String("id")).toString(ModelloHub::NuovoId());
        nuova.codiceFiscale = c.value(QLatin1String("codiceFiscale")).toString(nuova.partitaIva);
        nuova.denominazione = c.value(QLatin1String("denominazione")).toString();
        nuova.progressivoInvio = c.value(QLatin1String("progressivoInvio")).toString();
        nuova.attivazione = QDate::fromString(c.value(QLatin1String("dataAttivazione")).toString(), Qt::ISODate);
        nuova.scadenza = QDate::fromString(c.value(QLatin1String("dataScadenza")).toString(), Qt::ISODate);
        nuova.master = c.value(QLatin1String("master")).toBool(true);
        for (const QJsonValue& k : c.value(QLatin1String("consumi")).toArray())
            nuova.consumi[k[QLatin1String("anno")].toInt()] = {k[QLatin1String("acquistati")].toInt(),
                                                               k[QLatin1String("utilizzati")].toInt()};
        modello_.aziende().removeIf([&](const Azienda& a) { return a.partitaIva == nuova.partitaIva; });
        modello_.aziende().append(nuova);
        modello_.modificato = true;
        esito.insert(QStringLiteral("id"), nuova.id);
    } else if (comando == QLatin1String("passive") || comando == QLatin1String("attive")) {
        QJsonArray ids;
        for (const QJsonValue& v : c.value(QLatin1String("documenti")).toArray()) {
            const QJsonObject o = v.toObject();
            QString id;
            if (comando == QLatin1String("passive")) {
                DocumentoRicevuto d;
                d.xml = leggiContenuto(o, QStringLiteral("testo"), QStringLiteral("file"), QStringLiteral("base64"), errore);
                d.firmato = leggiContenuto(o, QStringLiteral("testoFirmato"), QStringLiteral("fileFirmato"),
                                           QStringLiteral("base64Firmato"), errore);
                d.allegati = allegati(o);
                d.id = o.value(QLatin1String("id")).toString();
                d.nomeFile = o.value(QLatin1String("nomeFile")).toString();
                d.partitaIvaAzienda = o.value(QLatin1String("partitaIvaAzienda")).toString();
                d.stato = o.value(QLatin1String("stato")).toString(d.stato);
                d.storicizzato = o.value(QLatin1String("storicizzato")).toBool();
                d.identificativoSdi = o.value(QLatin1String("identificativoSdi")).toString();
                if (o.contains(QLatin1String("dataRicezione")))
                    d.ricezioneSdi = dataOra(o.value(QLatin1String("dataRicezione")).toString());
                if (errore.isEmpty())
                    id = modello_.AggiungiRicevuto(d, &errore);
            } else {
                DocumentoEmesso d;
                d.contenuto = leggiContenuto(o, QStringLiteral("testo"), QStringLiteral("file"), QStringLiteral("base64"), errore);
                d.allegati = allegati(o);
                d.id = o.value(QLatin1String("id")).toString();
                d.nomeHub = o.value(QLatin1String("nomeHub")).toString();
                d.stato = o.value(QLatin1String("stato")).toString();
                d.partitaIvaAzienda = o.value(QLatin1String("partitaIvaAzienda")).toString();
                if (errore.isEmpty())
                    id = modello_.AggiungiEmesso(d, &errore);
            }
            if (!errore.isEmpty())
                return {};
            ids.append(id);
        }
        esito.insert(QStringLiteral("ids"), ids);
    } else if (comando == QLatin1String("genera-passive")) {
        const QByteArray modello = leggiContenuto(c, QStringLiteral("testo"), QStringLiteral("file"), QStringLiteral("base64"), errore);
        if (!errore.isEmpty())
            return {};
        const int n = c.value(QLatin1String("n")).toInt();
        const QDateTime da = dataOra(c.value(QLatin1String("da")).toString());
        const QDateTime a = dataOra(c.value(QLatin1String("a")).toString());
        static const QRegularExpression numero(QStringLiteral("<Numero>[^<]*</Numero>"));
        const QString testo = QString::fromUtf8(modello);
        const qint64 passo = n > 1 && da.isValid() && a.isValid() ? da.secsTo(a) / (n - 1) : 0;
        for (int i = 1; i <= n; ++i) {
            DocumentoRicevuto d;
            QString copia = testo;
            copia.replace(numero, QStringLiteral("<Numero>B%1</Numero>").arg(i));
            d.xml = copia.toUtf8();
            d.ricezioneSdi = da.isValid() ? da.addSecs(passo * (i - 1)) : QDateTime();
            d.partitaIvaAzienda = c.value(QLatin1String("partitaIvaAzienda")).toString();
            d.nomeFile = QStringLiteral("IT%1_B%2.xml").arg(c.value(QLatin1String("prefisso")).toString(QStringLiteral("00000000000"))).arg(i);
            if (modello_.AggiungiRicevuto(d, &errore).isEmpty())
                return {};
        }
        esito.insert(QStringLiteral("generati"), n);
    } else if (comando == QLatin1String("stato-documento")) {
        const QString id = c.value(QLatin1String("id")).toString();
        bool trovato = false;
        for (DocumentoEmesso& d : modello_.emessi())
            if (d.id == id) {
                trovato = true;
                if (c.contains(QLatin1String("stato")))
                    d.stato = c.value(QLatin1String("stato")).toString();
                d.modifica = modello_.adesso();
                if (c.contains(QLatin1String("notifica"))) {
                    const QJsonObject n = c.value(QLatin1String("notifica")).toObject();
                    d.notifiche.append({n.value(QLatin1String("tipo")).toString(), modello_.adesso(),
                                        n.value(QLatin1String("nomeFile")).toString(),
                                        n.value(QLatin1String("testo")).toString().toUtf8()});
                }
            }
        for (DocumentoRicevuto& d : modello_.ricevuti())
            if (d.id == id) {
                trovato = true;
                if (c.contains(QLatin1String("stato")))
                    d.stato = c.value(QLatin1String("stato")).toString();
                if (c.contains(QLatin1String("scaricato")))
                    d.scaricato = c.value(QLatin1String("scaricato")).toBool();
            }
        if (!trovato)
            errore = QStringLiteral("Documento inesistente");
        modello_.modificato = true;
    } else if (comando == QLatin1String("scadi-sessioni")) {
        modello_.ScadiSessioni();
    } else if (comando == QLatin1String("avanza-sdi")) {
        modello_.AvanzaSdi(c.value(QLatin1String("passi")).toInt(1));
    } else if (comando == QLatin1String("guasto")) {
        Guasto g;
        g.operazione = c.value(QLatin1String("operazione")).toString();
        g.dopo = c.value(QLatin1String("dopo")).toInt(0);
        g.volte = c.value(QLatin1String("volte")).toInt(1);
        g.tipo = c.value(QLatin1String("tipo")).toString();
        g.codice = c.value(QLatin1String("codice")).toInt();
        g.testo = c.value(QLatin1String("testo")).toString();
        g.ritardoMs = c.value(QLatin1String("ritardoMs")).toInt();
        static const QStringList tipi{QStringLiteral("stato"), QStringLiteral("vuoto"), QStringLiteral("malformato"),
                                      QStringLiteral("sha256"), QStringLiteral("base64vuoto"), QStringLiteral("ritardo"),
                                      QStringLiteral("chiudi"), QStringLiteral("http"), QStringLiteral("scaduta"),
                                      QStringLiteral("inverti"), QStringLiteral("nonbusta")};
        if (!hub::protocollo::TrovaOperazione(g.operazione) || !tipi.contains(g.tipo))
            errore = QStringLiteral("Guasto non valido");
        else
            modello_.guasti().append(g);
    } else if (comando == QLatin1String("azzera")) {
        modello_.Azzera();
    } else {
        errore = QStringLiteral("Comando sconosciuto: ") + comando;
    }
    return esito;
}

} // namespace hublocale
