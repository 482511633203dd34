#pragma once

#include <QByteArray>
#include <QElapsedTimer>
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

// Bounds that keep a client from holding the server's memory, descriptors or time.
struct LimitiHttp {
    qint64 corpo = 8 * 1024 * 1024;             // 413 above
    // The bodies being received or served at once: a body that would pass it is read,
    // dropped and answered 503. At least `corpo`, or the largest bodies are never served.
    qint64 corpiInsieme = 256 * 1024 * 1024;
    int intestazioni = 16 * 1024;               // request line and headers; 431 above
    int connessioni = 400;                      // further ones are answered 503 and closed
    // A connection silent this long while not answered is closed, and so is one whose unsent
    // answers have not drained under `risposteInSospeso` this long after the last answer.
    int inattivitaMs = 30000;
    // The request line and headers arrive whole within this from their first byte; the body
    // may fall behind `corpoAlSecondo` by this much. A connection past either is closed.
    int scadenzaMs = 10000;
    qint64 corpoAlSecondo = 64 * 1024;
    // The next request is not read while more than this of the answers is unsent.
    qint64 risposteInSospeso = 4 * 1024 * 1024;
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
// a time per connection (keep-alive), within LimitiHttp. A request is read only as far as it
// goes; what a client sends beyond it waits in the kernel until its turn.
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
    qint64 corpiRiservati_ = 0;  // the declared lengths of the bodies held now
};

class ConnessioneHttp : public QObject {
    Q_OBJECT

public:
    ConnessioneHttp(ServerHttp& server, QTcpSocket* socket);
    ~ConnessioneHttp() override;

    void Rispondi(int codice, const QByteArray& corpo, const QByteArray& tipo);
    void Interrompi();

private:
    // Reading the head, the body, a body to drop; the request with its handler.
    enum class Fase { Testata, Corpo, Scarto, Risposta };

    void leggi();
    // Reads what is there of the head; true once it is whole and taken, the body next.
    bool leggiTestata();
    bool analizzaTestata(qsizetype fine);
    void leggiCorpo();
    void consegna();
    void rifiuta(int codice);
    void scritti();
    // A deadline or the idle time passed.
    void abbandona();
    void libera();

    ServerHttp& server_;
    QTcpSocket* socket_;
    QTimer* inattivita_;
    QTimer* scadenza_;          // the head's or the body's
    QElapsedTimer inizioCorpo_;
    QByteArray buffer_;         // the head being read and what came after it
    RichiestaHttp richiesta_;   // its head read, its body coming
    qint64 attesi_ = 0;         // the body's declared length
    qint64 scartati_ = 0;       // of a body read only to be dropped
    qint64 riservati_ = 0;      // this connection's share of the bodies held
    Fase fase_ = Fase::Testata;
    bool chiudiDopo_ = false;   // the answer being given closes the connection
    bool chiedeChiusura_ = false;  // the request read asks to close after its answer
    bool fermo_ = false;        // not reading while the answers drain
};

} // namespace hublocale
