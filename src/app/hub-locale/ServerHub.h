#pragma once

#include "ModelloHub.h"
#include "ServerHttp.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace hublocale {

// The stand-in Hub on HTTP, on 127.0.0.1 only: the operations under /api/1/ and, for the tests
// and the demo, the control commands under /controllo/ behind the header X-Controllo.
class ServerHub : public QObject {
    Q_OBJECT

public:
    explicit ServerHub(ModelloHub& modello, QObject* parent = nullptr);
    ~ServerHub() override;

    // Listens on 127.0.0.1 (0 = a free port); the port, 0 when it failed.
    quint16 Avvia(quint16 porta);
    QString Indirizzo() const;
    const QString& Segreto() const { return segreto_; }

    // Makes what changed durable; called before every answer that follows a change, so that
    // an answered change survives a crash. False with `errore` when it failed.
    void ImpostaSalvataggio(std::function<bool(QString& errore)> salva) { salva_ = std::move(salva); }
    // The folders whose files the control commands may read ("file", "fileFirmato").
    void ImpostaCartelleFile(const QStringList& cartelle) { cartelleFile_ = cartelle; }

    // The largest request body: the largest document the client sends, in Base64, with room.
    static qint64 MassimoCorpo();
    // What the HTTP server holds and has held, against its bounds.
    const MisureHttp& Misure() const { return http_.Misure(); }

private:
    void richiesta(const RichiestaHttp& richiesta, const std::shared_ptr<RispostaHttp>& risposta);
    void operazione(const QString& nome, const RichiestaHttp& richiesta, const std::shared_ptr<RispostaHttp>& risposta);
    void accedi(const QJsonObject& campi, const std::shared_ptr<RispostaHttp>& risposta);
    void controllo(const QString& comando, const RichiestaHttp& richiesta, const std::shared_ptr<RispostaHttp>& risposta);
    QJsonObject eseguiControllo(const QString& comando, const QJsonObject& corpo, QString& errore);
    QByteArray leggiContenuto(const QJsonObject& o, const QString& chiaveTesto, const QString& chiaveFile,
                              const QString& chiaveBase64, QString& errore) const;
    struct RispostaInAttesa {
        std::shared_ptr<RispostaHttp> risposta;
        QByteArray corpo;
        CorpoAPezzi pezzi;  // in place of `corpo` when it has a maker
        int codice;
    };
    // Writes the answer once what it reports is durable (500 when the save failed).
    void rispondi(const std::shared_ptr<RispostaHttp>& risposta, const QJsonObject& oggetto, int codice = 200);
    void rispondi(RispostaInAttesa risposta);
    void rispondiConDocumento(const std::shared_ptr<RispostaHttp>& risposta, hub::HubRisposta r, const QByteArray& documento);
    static void scrivi(const RispostaInAttesa& risposta);
    void salvaERispondi();

    QList<RispostaInAttesa> inAttesa_;
    bool salvataggioPrevisto_ = false;

    ModelloHub& modello_;
    QString segreto_;
    quint16 porta_ = 0;
    std::function<bool(QString&)> salva_;
    QStringList cartelleFile_;
    ServerHttp http_;
    // Last, so that it is gone (its work done) before the rest: the password hashes.
    QThreadPool calcoli_;
};

} // namespace hublocale
