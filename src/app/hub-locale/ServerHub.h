#pragma once

#include "ModelloHub.h"

#include <QAbstractHttpServer>
#include <QString>

class QHttpServerResponder;
class QTcpSocket;

namespace hublocale {

// The stand-in Hub on HTTP, on 127.0.0.1 only: the operations under /api/1/ and, for the tests
// and the demo, the control commands under /controllo/ behind the header X-Controllo.
class ServerHub : public QAbstractHttpServer {
    Q_OBJECT

public:
    explicit ServerHub(ModelloHub& modello, QObject* parent = nullptr);

    // Listens on 127.0.0.1 (0 = a free port); the port, 0 when it failed.
    quint16 Avvia(quint16 porta);
    QString Indirizzo() const;
    const QString& Segreto() const { return segreto_; }

protected:
    bool handleRequest(const QHttpServerRequest& richiesta, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& richiesta, QTcpSocket* socket) override;

private:
    void operazione(const QString& nome, const QHttpServerRequest& richiesta, QTcpSocket* socket);
    void controllo(const QString& comando, const QHttpServerRequest& richiesta, QTcpSocket* socket);
    QJsonObject eseguiControllo(const QString& comando, const QJsonObject& corpo, QString& errore);

    ModelloHub& modello_;
    QString segreto_;
    quint16 porta_ = 0;
};

} // namespace hublocale
