#include "ServerHttp.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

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
    : QObject(&server), server_(server), socket_(socket), inattivita_(new QTimer(this))
{
    ++server_.connessioni_;
    socket_->setParent(this);
    // What a client sends while its request is answered waits in the kernel, not here.
    socket_->setReadBufferSize(64 * 1024);
    inattivita_->setSingleShot(true);
    inattivita_->setInterval(server_.limiti_.inattivitaMs);
    connect(inattivita_, &QTimer::timeout, this, &ConnessioneHttp::Interrompi);
    connect(socket_, &QTcpSocket::readyRead, this, &ConnessioneHttp::leggi);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    inattivita_->start();
    if (socket_->bytesAvailable() > 0)
        leggi();
}

ConnessioneHttp::~ConnessioneHttp()
{
    --server_.connessioni_;
}

void ConnessioneHttp::Interrompi()
{
    inattivita_->stop();
    socket_->abort();
    deleteLater();
}

void ConnessioneHttp::rifiuta(int codice)
{
    buffer_.clear();
    chiudiDopo_ = true;
    inAttesa_ = true;
    Rispondi(codice, {}, {});
}

void ConnessioneHttp::Rispondi(int codice, const QByteArray& corpo, const QByteArray& tipo)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return;
    socket_->write(testata(codice, corpo.size(), corpo.isEmpty() ? QByteArray() : tipo, chiudiDopo_));
    socket_->write(corpo);
    inAttesa_ = false;
    if (chiudiDopo_) {
        socket_->disconnectFromHost();
        return;
    }
    inattivita_->start();
    // A request that came meanwhile.
    QTimer::singleShot(0, this, &ConnessioneHttp::leggi);
}

void ConnessioneHttp::leggi()
{
    if (inAttesa_ || chiudiDopo_)
        return;
    inattivita_->start();
    const LimitiHttp& limiti = server_.limiti_;
    const qint64 spazio = limiti.intestazioni + limiti.corpo + 1 - buffer_.size();
    buffer_ += socket_->read(std::min(socket_->bytesAvailable(), spazio));
    elabora();
}

void ConnessioneHttp::elabora()
{
    const LimitiHttp& limiti = server_.limiti_;
    const qsizetype fineTestata = buffer_.indexOf("\r\n\r\n");
    if (fineTestata < 0) {
        if (buffer_.size() > limiti.intestazioni)
            rifiuta(431);
        return;
    }
    if (fineTestata + 4 > limiti.intestazioni) {
        rifiuta(431);
        return;
    }
    const QList<QByteArray> righe = buffer_.left(fineTestata).split('\n');
    const QList<QByteArray> prima = righe.value(0).trimmed().split(' ');
    if (prima.size() != 3 || !prima[2].startsWith("HTTP/1.")) {
        rifiuta(400);
        return;
    }
    RichiestaHttp r;
    r.metodo = prima[0];
    r.percorso = QString::fromUtf8(prima[1]).section(QLatin1Char('?'), 0, 0);
    for (qsizetype i = 1; i < righe.size(); ++i) {
        const QByteArray riga = righe[i].trimmed();
        const qsizetype duePunti = riga.indexOf(':');
        if (duePunti <= 0) {
            rifiuta(400);
            return;
        }
        r.intestazioni.insert(riga.left(duePunti).trimmed().toLower(), riga.mid(duePunti + 1).trimmed());
    }
    if (r.intestazioni.contains("transfer-encoding")) {
        rifiuta(501);
        return;
    }
    qint64 attesi = 0;
    if (r.intestazioni.contains("content-length")) {
        attesi = lunghezza(r.valore("content-length"));
        if (attesi < 0) {
            rifiuta(400);
            return;
        }
        if (attesi > limiti.corpo) {
            rifiuta(413);
            return;
        }
    }
    if (buffer_.size() < fineTestata + 4 + attesi)
        return;  // the rest of the body is still coming
    r.corpo = buffer_.mid(fineTestata + 4, attesi);
    buffer_.remove(0, fineTestata + 4 + attesi);
    const QByteArray connessione = r.valore("connection").toLower();
    chiudiDopo_ = connessione == "close" || (prima[2] == "HTTP/1.0" && connessione != "keep-alive");
    inAttesa_ = true;
    // The time a request takes to be answered is the handler's, not idleness.
    inattivita_->stop();
    server_.gestore_(r, std::make_shared<RispostaHttp>(this));
}

} // namespace hublocale
