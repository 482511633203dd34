#include "ServerHttp.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <sys/socket.h>
#include <utility>

namespace hublocale {

namespace {

QByteArray motivo(int codice)
{
    switch (codice) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray testata(int codice, qint64 lunghezza, const QByteArray& tipo, bool chiudi)
{
    QByteArray t = "HTTP/1.1 " + QByteArray::number(codice) + ' ' + motivo(codice) + "\r\n";
    if (!tipo.isEmpty())
        t += "Content-Type: " + tipo + "\r\n";
    t += "Content-Length: " + QByteArray::number(lunghezza) + "\r\n";
    t += chiudi ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    return t;
}

// A Content-Length: digits only, -1 when it is not one.
qint64 lunghezza(const QByteArray& testo)
{
    const QByteArray t = testo.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return -1;
    for (char c : t)
        if (c < '0' || c > '9')
            return -1;
    return t.toLongLong();
}

} // namespace

void RispostaHttp::Scrivi(int codice, const QByteArray& corpo, const QByteArray& tipo)
{
    if (connessione_)
        connessione_->Rispondi(codice, corpo, tipo);
    connessione_ = nullptr;
}

void RispostaHttp::Chiudi()
{
    if (connessione_)
        connessione_->Interrompi();
    connessione_ = nullptr;
}

ServerHttp::ServerHttp(const LimitiHttp& limiti, Gestore gestore, QObject* parent)
    : QObject(parent), limiti_(limiti), gestore_(std::move(gestore))
{
    connect(&server_, &QTcpServer::newConnection, this, &ServerHttp::nuoveConnessioni);
}

ServerHttp::~ServerHttp()
{
    // The connections count themselves out of this object: they go while it is whole.
    qDeleteAll(findChildren<ConnessioneHttp*>(Qt::FindDirectChildrenOnly));
}

quint16 ServerHttp::Ascolta(quint16 porta)
{
    return server_.listen(QHostAddress::LocalHost, porta) ? server_.serverPort() : 0;
}

void ServerHttp::nuoveConnessioni()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (connessioni_ >= limiti_.connessioni) {
            socket->write(testata(503, 0, {}, true));
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        new ConnessioneHttp(*this, socket);
    }
}

ConnessioneHttp::ConnessioneHttp(ServerHttp& server, QTcpSocket* socket)
    : QObject(&server), server_(server), socket_(socket), inattivita_(new QTimer(this)), scadenza_(new QTimer(this))
{
    ++server_.connessioni_;
    socket_->setParent(this);
    // What a client sends beyond the request being read waits in the kernel, not here.
    socket_->setReadBufferSize(64 * 1024);
    // An answer's body leaves right after its head, not once the client has acknowledged the
    // head, which a client delays by some 40 ms.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    inattivita_->setSingleShot(true);
    inattivita_->setInterval(server_.limiti_.inattivitaMs);
    scadenza_->setSingleShot(true);
    connect(inattivita_, &QTimer::timeout, this, &ConnessioneHttp::abbandona);
    connect(scadenza_, &QTimer::timeout, this, &ConnessioneHttp::abbandona);
    connect(socket_, &QTcpSocket::readyRead, this, &ConnessioneHttp::leggi);
    connect(socket_, &QTcpSocket::bytesWritten, this, &ConnessioneHttp::scritti);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    inattivita_->start();
    if (socket_->bytesAvailable() > 0)
        leggi();
}

ConnessioneHttp::~ConnessioneHttp()
{
    libera();
    --server_.connessioni_;
}

void ConnessioneHttp::Interrompi()
{
    inattivita_->stop();
    scadenza_->stop();
    socket_->abort();
    deleteLater();
}

void ConnessioneHttp::abbandona()
{
    const qintptr descrittore = socket_->socketDescriptor();
    if (socket_->bytesToWrite() > 0 && descrittore >= 0) {
        // A reset, so that the kernel drops the unsent answers too instead of keeping them
        // for a client that does not read.
        const linger subito{1, 0};
        ::setsockopt(static_cast<int>(descrittore), SOL_SOCKET, SO_LINGER, &subito, sizeof subito);
    }
    Interrompi();
}

void ConnessioneHttp::libera()
{
    server_.corpiRiservati_ -= riservati_;
    riservati_ = 0;
}

void ConnessioneHttp::rifiuta(int codice)
{
    buffer_.clear();
    richiesta_ = {};
    libera();
    chiudiDopo_ = true;
    fase_ = Fase::Risposta;
    Rispondi(codice, {}, {});
}

void ConnessioneHttp::Rispondi(int codice, const QByteArray& corpo, const QByteArray& tipo)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return;
    scadenza_->stop();
    socket_->write(testata(codice, corpo.size(), corpo.isEmpty() ? QByteArray() : tipo, chiudiDopo_));
    socket_->write(corpo);
    fase_ = Fase::Testata;
    // The answer must be taken, and the next request come, within the idle time.
    inattivita_->start();
    if (chiudiDopo_) {
        socket_->disconnectFromHost();
        return;
    }
    // A request that came meanwhile.
    QTimer::singleShot(0, this, &ConnessioneHttp::leggi);
}

void ConnessioneHttp::scritti()
{
    if (fermo_ && socket_->bytesToWrite() <= server_.limiti_.risposteInSospeso) {
        fermo_ = false;
        inattivita_->start();
        leggi();
    }
}

void ConnessioneHttp::leggi()
{
    if (fase_ == Fase::Risposta || chiudiDopo_)
        return;
    if (socket_->bytesToWrite() > server_.limiti_.risposteInSospeso) {
        // Resumed as they drain; the idle timer, left running, bounds the wait.
        fermo_ = true;
        return;
    }
    if (socket_->bytesAvailable() > 0)
        inattivita_->start();
    if (fase_ == Fase::Testata && !leggiTestata())
        return;
    leggiCorpo();
}

bool ConnessioneHttp::leggiTestata()
{
    const LimitiHttp& limiti = server_.limiti_;
    // One byte past the bound tells a head that is too long.
    buffer_ += socket_->read(std::min<qint64>(socket_->bytesAvailable(), limiti.intestazioni + 1 - buffer_.size()));
    if (buffer_.isEmpty())
        return false;
    if (!scadenza_->isActive())
        scadenza_->start(limiti.scadenzaMs);
    const qsizetype fine = buffer_.indexOf("\r\n\r\n");
    if (fine < 0) {
        if (buffer_.size() > limiti.intestazioni)
            rifiuta(431);
        return false;
    }
    if (fine + 4 > limiti.intestazioni) {
        rifiuta(431);
        return false;
    }
    return analizzaTestata(fine);
}

bool ConnessioneHttp::analizzaTestata(qsizetype fine)
{
    const LimitiHttp& limiti = server_.limiti_;
    const QList<QByteArray> righe = buffer_.left(fine).split('\n');
    const QList<QByteArray> prima = righe.value(0).trimmed().split(' ');
    if (prima.size() != 3 || !prima[2].startsWith("HTTP/1.")) {
        rifiuta(400);
        return false;
    }
    RichiestaHttp& r = richiesta_;
    r = {};
    r.metodo = prima[0];
    r.percorso = QString::fromUtf8(prima[1]).section(QLatin1Char('?'), 0, 0);
    for (qsizetype i = 1; i < righe.size(); ++i) {
        const QByteArray riga = righe[i].trimmed();
        const qsizetype duePunti = riga.indexOf(':');
        if (duePunti <= 0) {
            rifiuta(400);
            return false;
        }
        r.intestazioni.insert(riga.left(duePunti).trimmed().toLower(), riga.mid(duePunti + 1).trimmed());
    }
    if (r.intestazioni.contains("transfer-encoding")) {
        rifiuta(501);
        return false;
    }
    attesi_ = 0;
    if (r.intestazioni.contains("content-length")) {
        attesi_ = lunghezza(r.valore("content-length"));
        if (attesi_ < 0) {
            rifiuta(400);
            return false;
        }
        if (attesi_ > limiti.corpo) {
            rifiuta(413);
            return false;
        }
    }
    const QByteArray connessione = r.valore("connection").toLower();
    chiedeChiusura_ = connessione == "close" || (prima[2] == "HTTP/1.0" && connessione != "keep-alive");
    buffer_.remove(0, fine + 4);
    // What follows the head: its body, then perhaps the next request.
    const qint64 giunti = std::min<qint64>(attesi_, buffer_.size());
    if (server_.corpiRiservati_ + attesi_ > limiti.corpiInsieme) {
        fase_ = Fase::Scarto;
        scartati_ = giunti;
    } else {
        fase_ = Fase::Corpo;
        riservati_ = attesi_;
        server_.corpiRiservati_ += riservati_;
        r.corpo.reserve(attesi_);
        r.corpo.append(buffer_.constData(), giunti);
    }
    buffer_.remove(0, giunti);
    inizioCorpo_.start();
    return true;
}

void ConnessioneHttp::leggiCorpo()
{
    const LimitiHttp& limiti = server_.limiti_;
    QByteArray& corpo = richiesta_.corpo;
    const bool scarto = fase_ == Fase::Scarto;
    const qint64 manca = attesi_ - (scarto ? scartati_ : corpo.size());
    if (manca > 0 && scarto) {
        scartati_ += std::max<qint64>(0, socket_->skip(manca));
    } else if (manca > 0) {
        // Straight into the room reserved for the whole body: no copy, no growth.
        const qsizetype prima = corpo.size();
        corpo.resize(prima + manca);
        corpo.resize(prima + std::max<qint64>(0, socket_->read(corpo.data() + prima, manca)));
    }
    const qint64 giunti = scarto ? scartati_ : corpo.size();
    if (giunti < attesi_) {
        // Whatever its pace, the body may fall behind the slowest rate by scadenzaMs only.
        const qint64 dovuto = limiti.scadenzaMs + giunti * 1000 / std::max<qint64>(1, limiti.corpoAlSecondo);
        scadenza_->start(static_cast<int>(std::clamp<qint64>(dovuto - inizioCorpo_.elapsed(), 0, INT_MAX)));
        return;
    }
    if (scarto)
        rifiuta(503);
    else
        consegna();
}

void ConnessioneHttp::consegna()
{
    scadenza_->stop();
    // The time a request takes to be answered is the handler's, not idleness.
    inattivita_->stop();
    chiudiDopo_ = chiedeChiusura_;
    fase_ = Fase::Risposta;
    {
        const RichiestaHttp r = std::exchange(richiesta_, {});
        server_.gestore_(r, std::make_shared<RispostaHttp>(this));
    }
    // The body is gone with the request.
    libera();
}

} // namespace hublocale
