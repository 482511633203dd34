#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>

class QTcpSocket;
class QTimer;

namespace hublocale {

struct RichiestaHttp {
    QByteArray metodo;
    QString percorso;
    QHash<QByteArray, QByteArray> intestazioni;  // names in lower case
    QByteArray corpo;

    QByteArray valore(const QByteArray& nome) const { return intestazioni.value(nome.toLower()); }
};

// Bounds that keep a client from holding the server's memory or descriptors.
struct LimitiHttp {
    qint64 corpo = 8 * 1024 * 1024;  // 413 above
    int intestazioni = 16 * 1024;     // request line and headers; 431 above
    int connessioni = 400;            // further ones are answered 503 and closed
    int inattivitaMs = 30000;         // a connection silent this long while not answered is closed
};

class ConnessioneHttp;

// The answer to one request, written once; harmless when the connection has gone meanwhile.
class RispostaHttp {
public:
    explicit RispostaHttp(ConnessioneHttp* connessione) : connessione_(connessione) {}

    void Scrivi(int codice, const QByteArray& corpo = {}, const QByteArray& tipo = "application/json; charset=utf-8");
    // Drops the connection without an answer.
    void Chiudi();
    bool Aperta() const { return connessione_ != nullptr; }

private:
    QPointer<ConnessioneHttp> connessione_;
};

// A small HTTP/1.1 server on 127.0.0.1: requests with a Content-Length body, answered one at
// a time per connection (keep-alive), within LimitiHttp.
class ServerHttp : public QObject {
    Q_OBJECT

public:
    using Gestore = std::function<void(const RichiestaHttp&, const std::shared_ptr<RispostaHttp>&)>;

    ServerHttp(const LimitiHttp& limiti, Gestore gestore, QObject* parent = nullptr);
    ~ServerHttp() override;

    // Listens on 127.0.0.1 (0 = a free port); the port, 0 when it failed.
    quint16 Ascolta(quint16 porta);
    int Connessioni() const { return connessioni_; }

private:
    friend class ConnessioneHttp;
    void nuoveConnessioni();

    LimitiHttp limiti_;
    Gestore gestore_;
    QTcpServer server_;
    int connessioni_ = 0;
};

class ConnessioneHttp : public QObject {
    Q_OBJECT

public:
    ConnessioneHttp(ServerHttp& server, QTcpSocket* socket);
    ~ConnessioneHttp() override;

    void Rispondi(int codice, const QByteArray& corpo, const QByteArray& tipo);
    void Interrompi();

private:
    void leggi();
    // Takes the next whole request out of the buffer, if there is one.
    void elabora();
    void rifiuta(int codice);

    ServerHttp& server_;
    QTcpSocket* socket_;
    QTimer* inattivita_;
    QByteArray buffer_;
    bool inAttesa_ = false;     // a request is being answered
    bool chiudiDopo_ = false;   // the client asked to close after the answer
};

} // namespace hublocale
