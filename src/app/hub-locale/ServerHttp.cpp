#include "ServerHttp.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <climits>
#include <string_view>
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
    case 505: return "HTTP Version Not Supported";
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

// A header's name is one token: a space before the colon, inside the name or at the start of a
// line (a folded line) makes the request readable two ways, and is refused.
bool nomeIntestazione(const QByteArray& nome)
{
    static constexpr std::string_view simboli = "!#$%&'*+-.^_`|~";
    return !nome.isEmpty() && std::all_of(nome.begin(), nome.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || simboli.find(c) != std::string_view::npos;
    });
}

} // namespace

void RispostaHttp::Scrivi(int codice, const QByteArray& corpo, const QByteArray& tipo)
{
    if (connessione_)
        connessione_->Rispondi(codice, corpo, tipo);
    connessione_ = nullptr;
}

void RispostaHttp::Scrivi(int codice, CorpoAPezzi corpo, const QByteArray& tipo)
{
    if (connessione_)
        connessione_->Rispondi(codice, std::move(corpo), tipo);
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

void ServerHttp::contaNonInviate(qint64 differenza)
{
    qint64& nonInviate = misure_.nonInviate;
    const bool oltre = nonInviate > limiti_.risposteInsieme;
    nonInviate += differenza;
    misure_.nonInviateMassimo = std::max(misure_.nonInviateMassimo, nonInviate);
    if (!oltre || nonInviate > limiti_.risposteInsieme)
        return;
    // Those waiting for the total, not those waiting for their own answers to drain.
    for (ConnessioneHttp* c : findChildren<ConnessioneHttp*>(Qt::FindDirectChildrenOnly))
        if (c->fermo_ && c->socket_->bytesToWrite() <= limiti_.risposteInSospeso)
            QMetaObject::invokeMethod(c, &ConnessioneHttp::riprendi, Qt::QueuedConnection);
}

void ServerHttp::contaCorpi(qint64 differenza, bool grande)
{
    misure_.corpi += differenza;
    misure_.corpiMassimo = std::max(misure_.corpiMassimo, misure_.corpi);
    if (grande)
        corpiGrandi_ += differenza;
}

qint64 ServerHttp::postoCorpiGrandi() const
{
    return limiti_.corpiInsieme - qint64(limiti_.connessioni) * limiti_.corpoPiccolo;
}

void ServerHttp::nuoveConnessioni()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (misure_.connessioni >= limiti_.connessioni) {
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
    ++server_.misure_.connessioni;
    socket_->setParent(this);
    socket_->setReadBufferSize(LetturaAnticipata);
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
    server_.contaNonInviate(-nonInviate_);
    --server_.misure_.connessioni;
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
    server_.contaCorpi(-riservati_, corpoGrande_);
    riservati_ = 0;
}

void ConnessioneHttp::scarta()
{
    scartati_ = richiesta_.corpo.size();
    richiesta_.corpo = QByteArray();
    libera();
    fase_ = Fase::Scarto;
}

bool ConnessioneHttp::faiPosto(qint64 giunti)
{
    QByteArray& corpo = richiesta_.corpo;
    const qint64 serve = corpo.size() + giunti;
    if (serve <= corpo.capacity())
        return true;
    const LimitiHttp& limiti = server_.limiti_;
    // The room doubles, up to the declared length: a body is moved a few times only. A small
    // one has all of it at once.
    const qint64 posto = std::min(attesi_, std::max<qint64>({serve, 2 * corpo.capacity(), limiti.corpoPiccolo}));
    const bool grande = attesi_ > limiti.corpoPiccolo;
    if (grande && server_.corpiGrandi_ - riservati_ + posto > server_.postoCorpiGrandi())
        return false;
    corpo.reserve(posto);
    server_.contaCorpi(-riservati_, corpoGrande_);
    server_.contaCorpi(posto, grande);
    riservati_ = posto;
    corpoGrande_ = grande;
    return true;
}

void ConnessioneHttp::contaNonInviate()
{
    const qint64 ora = socket_->bytesToWrite();
    server_.contaNonInviate(ora - nonInviate_);
    nonInviate_ = ora;
}

void ConnessioneHttp::scrivi(const QByteArray& dati)
{
    socket_->write(dati);
    contaNonInviate();
}

void ConnessioneHttp::rifiuta(int codice)
{
    buffer_.clear();
    richiesta_ = {};
    libera();
    chiudiDopo_ = true;
    fase_ = Fase::Risposta;
    Rispondi(codice, QByteArray(), QByteArray());
}

void ConnessioneHttp::Rispondi(int codice, const QByteArray& corpo, const QByteArray& tipo)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return;
    scadenza_->stop();
    scrivi(testata(codice, corpo.size(), corpo.isEmpty() ? QByteArray() : tipo, chiudiDopo_));
    scrivi(corpo);
    risposto();
}

void ConnessioneHttp::Rispondi(int codice, CorpoAPezzi corpo, const QByteArray& tipo)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return;
    scadenza_->stop();
    scrivi(testata(codice, corpo.lunghezza, tipo, chiudiDopo_));
    restano_ = corpo.lunghezza;
    pezzi_ = std::move(corpo);
    fase_ = Fase::Pezzi;
    inattivita_->start();
    altriPezzi();
}

void ConnessioneHttp::altriPezzi()
{
    bool scritto = false;
    while (restano_ > 0 && socket_->bytesToWrite() < PezzoRisposta) {
        const QByteArray pezzo = pezzi_.pezzo(std::min(restano_, PezzoRisposta));
        if (pezzo.isEmpty() || pezzo.size() > restano_) {
            // The head promised a length: a short answer must not pass for a whole one.
            Interrompi();
            return;
        }
        restano_ -= pezzo.size();
        scrivi(pezzo);
        scritto = true;
    }
    // A client that takes the pieces is not idle, however long the answer.
    if (scritto)
        inattivita_->start();
    if (restano_ > 0)
        return;
    // What the pieces were made from goes as soon as they are sent.
    pezzi_ = {};
    risposto();
}

void ConnessioneHttp::risposto()
{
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
    contaNonInviate();
    if (fase_ == Fase::Pezzi)
        altriPezzi();
    else if (socket_->bytesToWrite() <= server_.limiti_.risposteInSospeso)
        riprendi();
}

void ConnessioneHttp::riprendi()
{
    if (!fermo_)
        return;
    fermo_ = false;
    inattivita_->start();
    leggi();
}

void ConnessioneHttp::leggi()
{
    if (fase_ == Fase::Risposta || fase_ == Fase::Pezzi || chiudiDopo_)
        return;
    const LimitiHttp& limiti = server_.limiti_;
    const qint64 inSospeso = socket_->bytesToWrite();
    // Over the total, only the connections that hold some of it wait, between two requests
    // (the next one may be in the buffer already: its time has not begun). One whose client has
    // taken its answers is read, so a login is never held up by clients that do not read.
    const bool traDueRichieste = fase_ == Fase::Testata && !scadenza_->isActive();
    const bool oltreIlTotale = traDueRichieste && inSospeso > 0 && server_.misure_.nonInviate > limiti.risposteInsieme;
    if (inSospeso > limiti.risposteInSospeso || oltreIlTotale) {
        // Resumed as its answers drain or the total falls; the idle timer, left running,
        // closes it if its client takes none of them.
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
    const QByteArray letti = socket_->read(std::min<qint64>(socket_->bytesAvailable(), limiti.intestazioni + 1 - buffer_.size()));
    server_.misure_.letti += letti.size();
    buffer_ += letti;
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
    const QByteArray versione = prima.value(2);
    const bool formaVersione = versione.size() == 8 && versione.startsWith("HTTP/") && std::isdigit(static_cast<unsigned char>(versione[5]))
                               && versione[6] == '.' && std::isdigit(static_cast<unsigned char>(versione[7]));
    if (prima.size() != 3 || !formaVersione) {
        rifiuta(400);
        return false;
    }
    if (versione != "HTTP/1.1" && versione != "HTTP/1.0") {
        rifiuta(505);
        return false;
    }
    RichiestaHttp& r = richiesta_;
    r = {};
    r.metodo = prima[0];
    r.percorso = QString::fromUtf8(prima[1]).section(QLatin1Char('?'), 0, 0);
    for (qsizetype i = 1; i < righe.size(); ++i) {
        QByteArray riga = righe[i];
        if (riga.endsWith('\r'))
            riga.chop(1);
        const qsizetype duePunti = riga.indexOf(':');
        if (duePunti <= 0 || !nomeIntestazione(riga.left(duePunti))) {
            rifiuta(400);
            return false;
        }
        const QByteArray nome = riga.left(duePunti).toLower();
        const QByteArray valore = riga.mid(duePunti + 1).trimmed();
        const auto gia = r.intestazioni.find(nome);
        if (gia == r.intestazioni.end()) {
            r.intestazioni.insert(nome, valore);
        } else if (nome == "content-length") {
            // Two lengths: a request that could be split two ways along the connection.
            rifiuta(400);
            return false;
        } else {
            // A field given on several lines is one list.
            *gia += ", " + valore;
        }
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
    bool chiudi = false, mantieni = false;
    for (const QByteArray& opzione : r.valore("connection").split(',')) {
        const QByteArray o = opzione.trimmed().toLower();
        chiudi |= o == "close";
        mantieni |= o == "keep-alive";
    }
    chiedeChiusura_ = chiudi || (versione == "HTTP/1.0" && !mantieni);
    buffer_.remove(0, fine + 4);
    // What follows the head: its body, then perhaps the next request.
    const qint64 giunti = std::min<qint64>(attesi_, buffer_.size());
    fase_ = Fase::Corpo;
    if (faiPosto(giunti)) {
        r.corpo.append(buffer_.constData(), giunti);
    } else {
        scarta();
        scartati_ = giunti;
    }
    buffer_.remove(0, giunti);
    inizioCorpo_.start();
    return true;
}

void ConnessioneHttp::leggiCorpo()
{
    const LimitiHttp& limiti = server_.limiti_;
    QByteArray& corpo = richiesta_.corpo;
    if (fase_ == Fase::Corpo) {
        const qint64 arrivati = std::min(attesi_ - corpo.size(), socket_->bytesAvailable());
        if (arrivati > 0 && !faiPosto(arrivati)) {
            scarta();
        } else if (arrivati > 0) {
            // Straight into the room made for it.
            const qsizetype prima = corpo.size();
            corpo.resize(prima + arrivati);
            const qint64 letti = std::max<qint64>(0, socket_->read(corpo.data() + prima, arrivati));
            server_.misure_.letti += letti;
            corpo.resize(prima + letti);
        }
    }
    const bool scarto = fase_ == Fase::Scarto;
    if (scarto && attesi_ > scartati_) {
        const qint64 saltati = std::max<qint64>(0, socket_->skip(attesi_ - scartati_));
        server_.misure_.letti += saltati;
        scartati_ += saltati;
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
