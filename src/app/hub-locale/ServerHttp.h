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
//
// Per connection: its request line and headers (`intestazioni`) and what the socket reads
// ahead of them (LetturaAnticipata); one body (`corpo`); its unsent answers up to
// `risposteInSospeso`, and past it by the answer that passed it (by two pieces at most when the
// answer is made in pieces).
// In total: `connessioni` connections; the room of the bodies, `corpiInsieme`; the unsent
// answers, `risposteInsieme`, and past it by one answer per connection at most (the one it
// made when the total passed, or while it held none of its own).
// A small request is therefore never held up by what the other clients hold: its body has its
// room, and a connection whose answers have all gone is read whatever the total.
struct LimitiHttp {
    qint64 corpo = 8 * 1024 * 1024;             // 413 above
    // A body this small has its room at once, from a share kept for one on every connection:
    // a login never waits for others' uploads.
    qint64 corpoPiccolo = 64 * 1024;
    // The room taken by the bodies being received at once, counted as they arrive, not as
    // they are declared. The larger bodies leave `connessioni` × `corpoPiccolo` of it to the
    // small ones; one that would pass the rest is read, dropped and answered 503. At least
    // `corpo` more than that share, or the largest bodies are never served.
    qint64 corpiInsieme = 256 * 1024 * 1024;
    int intestazioni = 16 * 1024;               // request line and headers; 431 above
    int connessioni = 400;                      // further ones are answered 503 and closed
    // A connection silent this long while not answered is closed, and so is one that is not
    // read for its unsent answers (its own or the total) and takes none of them this long.
    int inattivitaMs = 30000;
    // The request line and headers arrive whole within this from their first byte; the body
    // may fall behind `corpoAlSecondo` by this much. A connection past either is closed.
    int scadenzaMs = 10000;
    qint64 corpoAlSecondo = 64 * 1024;
    // A connection's next request is not read while more than this of its answers is unsent.
    qint64 risposteInSospeso = 4 * 1024 * 1024;
    // Nor while the unsent answers of all the connections together pass this and it holds some
    // of them. 400 connections at their own bound would hold 1.6 GiB: this is the one in total.
    qint64 risposteInsieme = 128 * 1024 * 1024;
};

// What the server holds now and the most it has held, in bytes: the bounds above as the
// server counts them.
struct MisureHttp {
    int connessioni = 0;
    qint64 corpi = 0;               // the room of the bodies being received
    qint64 corpiMassimo = 0;
    qint64 nonInviate = 0;          // the answers written and not yet taken by the kernel
    qint64 nonInviateMassimo = 0;
    qint64 letti = 0;               // taken from the clients so far, heads and bodies
};

// What a connection's socket reads ahead of the request being read; the rest waits in the kernel.
constexpr qint64 LetturaAnticipata = 64 * 1024;

// An answer's body made as it goes out, so that a large one is never held whole, however many
// clients ask for it and do not read: `lunghezza` bytes in all, `pezzo(n)` the next ones (about
// n; never empty before the end). Called on the server's thread.
struct CorpoAPezzi {
    qint64 lunghezza = 0;
    std::function<QByteArray(qint64 massimo)> pezzo;
};
constexpr qint64 PezzoRisposta = 64 * 1024;

class ConnessioneHttp;

// The answer to one request, written once; harmless when the connection has gone meanwhile.
class RispostaHttp {
public:
    explicit RispostaHttp(ConnessioneHttp* connessione) : connessione_(connessione) {}

    void Scrivi(int codice, const QByteArray& corpo = {}, const QByteArray& tipo = "application/json; charset=utf-8");
    void Scrivi(int codice, CorpoAPezzi corpo, const QByteArray& tipo = "application/json; charset=utf-8");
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
    int Connessioni() const { return misure_.connessioni; }
    const MisureHttp& Misure() const { return misure_; }

private:
    friend class ConnessioneHttp;
    void nuoveConnessioni();
    // A connection's unsent answers changed by `differenza`: the connections waiting for the
    // total to fall are resumed once it does.
    void contaNonInviate(qint64 differenza);
    void contaCorpi(qint64 differenza, bool grande);
    // The room the bodies larger than `corpoPiccolo` may take together.
    qint64 postoCorpiGrandi() const;

    LimitiHttp limiti_;
    Gestore gestore_;
    QTcpServer server_;
    MisureHttp misure_;
    qint64 corpiGrandi_ = 0;     // of misure_.corpi
};

class ConnessioneHttp : public QObject {
    Q_OBJECT
    friend class ServerHttp;

public:
    ConnessioneHttp(ServerHttp& server, QTcpSocket* socket);
    ~ConnessioneHttp() override;

    void Rispondi(int codice, const QByteArray& corpo, const QByteArray& tipo);
    void Rispondi(int codice, CorpoAPezzi corpo, const QByteArray& tipo);
    void Interrompi();

private:
    // Reading the head, the body, a body to drop; the request with its handler; an answer
    // being made in pieces.
    enum class Fase { Testata, Corpo, Scarto, Risposta, Pezzi };

    void leggi();
    // Reads what is there of the head; true once it is whole and taken, the body next.
    bool leggiTestata();
    bool analizzaTestata(qsizetype fine);
    void leggiCorpo();
    // Makes room for `giunti` more bytes of the body within the bodies' total; false when
    // there is none (never for a small body).
    bool faiPosto(qint64 giunti);
    void consegna();
    void rifiuta(int codice);
    void scrivi(const QByteArray& dati);
    // The answer written whole: the connection closes or the next request may come.
    void risposto();
    void altriPezzi();
    void scritti();
    // Reads again when the answers that stopped it have drained.
    void riprendi();
    void contaNonInviate();
    // The body read so far is dropped, the rest will be; 503 once it has come.
    void scarta();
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
    qint64 riservati_ = 0;      // this connection's share of the bodies' total
    bool corpoGrande_ = false;  // that share is a large body's
    qint64 nonInviate_ = 0;     // its share of the server's unsent answers
    CorpoAPezzi pezzi_;         // the answer being made in pieces
    qint64 restano_ = 0;        // of it
    Fase fase_ = Fase::Testata;
    bool chiudiDopo_ = false;   // the answer being given closes the connection
    bool chiedeChiusura_ = false;  // the request read asks to close after its answer
    bool fermo_ = false;        // not reading while the answers drain, its own or all
};

} // namespace hublocale
