// The Hub client against hostile servers on loopback: an answer without end costs no more
// memory than the cap, calls waiting one under another hold room for their own answers only, a
// Hub that drips holds no call past its deadline, a client deleted during a call is not resumed,
// and TLS is verified whichever way the connection goes (direct, or through the proxy Qt's
// network layer names).

#include "platform/hub/ClientHubHttp.h"
#include "platform/hub/OperazioniHub.h"
#include "support/AltroProcesso.h"
#include "support/CertificatoProva.h"
#include "support/TestKit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using hub::ClientHubHttp;
using hub::HubRisposta;

constexpr qint64 MiB = 1024 * 1024;

// AddressSanitizer keeps freed blocks resident for a while (its quarantine): a peak of resident
// memory says nothing of the program's own there.
constexpr bool PiccoSignificativo = !testkit::ConSanitizer;

// A loopback server of the test's thread: each request read whole (headers and the body its
// Content-Length gives), then its socket handed to `rispondi`.
class ServerGrezzo : public QTcpServer {
public:
    explicit ServerGrezzo(std::function<void(QTcpSocket*)> rispondi) : rispondi_(std::move(rispondi))
    {
        listen(QHostAddress::LocalHost, 0);
    }
    QString indirizzo() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

protected:
    void incomingConnection(qintptr descrittore) override
    {
        auto* s = new QTcpSocket(this);
        s->setSocketDescriptor(descrittore);
        auto letti = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, s, [this, s, letti] {
            *letti += s->readAll();
            const qsizetype fine = letti->indexOf("\r\n\r\n");
            if (fine < 0)
                return;
            const qsizetype da = letti->toLower().indexOf("content-length:");
            const qint64 lunghezza = da < 0 ? 0 : letti->mid(da + 15, letti->indexOf('\r', da) - da - 15).trimmed().toLongLong();
            if (letti->size() - fine - 4 < lunghezza)
                return;
            s->disconnect(this);
            rispondi_(s);
        });
    }

private:
    std::function<void(QTcpSocket*)> rispondi_;
};

const QByteArray TestaAPezzi = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";

// The process's resident memory in KiB: "VmRSS" now, or "VmHWM", its peak since the last reset.
qint64 memoriaKiB(const char* campo)
{
    QFile stato(QStringLiteral("/proc/self/status"));
    if (!stato.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& riga : stato.readAll().split('\n'))
        if (riga.startsWith(campo))
            return riga.mid(qsizetype(qstrlen(campo)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The peak starts again from what is resident now, so earlier tests' peaks do not hide this one's.
bool azzeraPicco()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A chunked answer sent as fast as the client takes it: `totale` bytes, or without end (-1).
// The server's own memory stays small: a piece goes out only when the last one has. Or, with
// `compressa`, one small answer that unpacks to `totale` bytes.
struct Inondazione {
    qint64 totale;
    QByteArray compressa;  // a zlib stream
    qint64 inviati = 0;
    bool chiusa = false;

    void servi(QTcpSocket* s)
    {
        QObject::connect(s, &QTcpSocket::disconnected, s, [this] { chiusa = true; });
        if (!compressa.isEmpty()) {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: deflate\r\nContent-Length: "
                     + QByteArray::number(compressa.size()) + "\r\n\r\n" + compressa);
            inviati = compressa.size();
            return;
        }
        static const QByteArray pezzo = "100000\r\n" + QByteArray(MiB, 'x') + "\r\n";
        s->write(TestaAPezzi);
        const auto riempi = [this, s] {
            while (s->bytesToWrite() < MiB && (totale < 0 || inviati < totale)) {
                s->write(pezzo);
                inviati += MiB;
                if (inviati == totale)
                    s->write("0\r\n\r\n");
            }
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, riempi);
        riempi();
    }
};

TEST(HubOstile, UnaRispostaSenzaFineSiFermaAlLimiteConLaMemoriaPiatta)
{
    const qint64 limite = hub::protocollo::MassimoRisposta;
    struct Caso {
        const char* nome;
        qint64 totale;
        bool compressa;
    };
    const Caso casi[] = {{"quattro volte il limite", 4 * limite, false},
                         {"senza fine", -1, false},
                         {"compressa, il doppio del limite una volta aperta", 2 * limite, true}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // qCompress's zlib stream without its four bytes of length, made before the peak is measured.
        Inondazione inondazione{c.totale, c.compressa ? qCompress(QByteArray(c.totale, ' '), 9).mid(4) : QByteArray()};
        ServerGrezzo server([&](QTcpSocket* s) { inondazione.servi(s); });
        ClientHubHttp client(server.indirizzo());
        ASSERT_TRUE(azzeraPicco()) << "/proc/self/clear_refs non scrivibile";
        const qint64 prima = memoriaKiB("VmRSS");
        const HubRisposta r = client.LeggiAccount(QStringLiteral("T"));
        const qint64 picco = memoriaKiB("VmHWM");
        EXPECT_EQ(r.CodiceStato, -1);
        EXPECT_EQ(r.DescrizioneErrore, QStringLiteral("Risposta dell'Hub troppo grande"));
        ASSERT_TRUE(testkit::attendiFinche([&] { return inondazione.chiusa; }));
        // Stopped at the cap: past it, only what the loopback's buffers held was sent.
        EXPECT_LT(inondazione.inviati, limite + 32 * MiB);
        // Memory: the answer up to the cap, whatever the server sends, and little else.
        const qint64 crescitaMiB = (picco - prima) / 1024;
        if (PiccoSignificativo) {
            EXPECT_LT(crescitaMiB, (limite + 32 * MiB) / MiB) << "picco " << picco << " KiB, prima " << prima << " KiB";
        }
        std::printf("[ memoria  ] %s: crescita del picco %lld MiB, inviati %lld MiB\n", c.nome,
                    static_cast<long long>(crescitaMiB), static_cast<long long>(inondazione.inviati / MiB));
    }
}

// A whole answer of a few bytes: an envelope with status 0.
void rispondiInBreve(QTcpSocket* s)
{
    static const QByteArray busta = R"({"codiceStato":0,"descrizioneErrore":"","testoRisposta":"","token":"T"})";
    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(busta.size())
             + "\r\n\r\n" + busta);
}

// `annidate` calls, each started once the one above it waits at a server that answers them all
// with `rispondi` when the last arrives, the innermost first; what `esito` makes of each answer,
// the innermost first.
QStringList chiamateAnnidate(int annidate, const std::function<void(QTcpSocket*)>& rispondi,
                             const std::function<QString(const HubRisposta&)>& esito)
{
    QList<QTcpSocket*> inAttesa;
    ServerGrezzo server([&](QTcpSocket* s) {
        inAttesa << s;
        if (inAttesa.size() == annidate)
            for (auto i = inAttesa.crbegin(); i != inAttesa.crend(); ++i)
                rispondi(*i);
    });
    ClientHubHttp client(server.indirizzo());
    QStringList esiti;
    std::function<void(int)> chiama = [&](int livello) {
        std::optional<testkit::Quando> sotto;
        if (livello < annidate)
            sotto.emplace([&inAttesa, livello] { return inAttesa.size() == livello; },
                          [&chiama, livello] { chiama(livello + 1); });
        esiti << esito(client.LeggiAccount(QStringLiteral("T")));
    };
    chiama(1);
    return esiti;
}

// Calls that wait one under another (a timer's call during a form's, and so on) each hold room
// for the answer that came: twenty of them with answers of a few bytes fit in an address space
// that would not hold the largest answer twenty times.
TEST(HubOstile, ChiamateAnnidateRiservanoSoloCioCheArriva)
{
    constexpr int Annidate = 20;
    static_assert(Annidate * hub::protocollo::MassimoRisposta > 1024 * MiB);
    const QString esiti = testkit::inProcessoConLimiteMemoria(1024 * MiB, [] {
        return chiamateAnnidate(Annidate, &rispondiInBreve, [](const HubRisposta& r) {
                   return QString::number(r.CodiceStato) + r.DescrizioneErrore;
               }).join(u'|');
    });
    EXPECT_EQ(esiti.toStdString(), QStringList(Annidate, QStringLiteral("0")).join(u'|').toStdString());
}

// A whole envelope of `totale` bytes, its text all "x", written straight to the socket from
// memory held before it starts: the server takes no memory while it sends, so that a child's
// limit is the client's alone. Its own copy of the descriptor: the socket may close its own.
class RispostaGrande : public QObject {
public:
    RispostaGrande(QTcpSocket* s, qint64 totale)
        : QObject(s), fd_(::dup(int(s->socketDescriptor()))),
          testa_("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(totale)
                 + "\r\n\r\n" + Testa),
          testo_(totale - Testa.size() - Coda.size())
    {
        notifica_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
        connect(notifica_, &QSocketNotifier::activated, this, [this] { invia(); });
    }
    ~RispostaGrande() override { chiudi(); }

private:
    static inline const QByteArray Testa = R"({"codiceStato":0,"descrizioneErrore":"","token":"T","testoRisposta":")";
    static inline const QByteArray Coda = R"("})";

    void invia()
    {
        static const QByteArray pezzo(MiB, 'x');
        for (;;) {
            const qint64 dopoTesto = testa_.size() + testo_;
            const char* dati = nullptr;
            qint64 n = 0;
            if (fatti_ < testa_.size()) {
                dati = testa_.constData() + fatti_;
                n = testa_.size() - fatti_;
            } else if (fatti_ < dopoTesto) {
                dati = pezzo.constData();
                n = std::min(MiB, dopoTesto - fatti_);
            } else if (fatti_ < dopoTesto + Coda.size()) {
                dati = Coda.constData() + (fatti_ - dopoTesto);
                n = dopoTesto + Coda.size() - fatti_;
            } else {
                chiudi();
                return;
            }
            const ssize_t scritti = ::send(fd_, dati, size_t(n), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (scritti < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            if (scritti <= 0) {  // the client let its connection go (a refused call)
                chiudi();
                return;
            }
            fatti_ += scritti;
        }
    }
    void chiudi()
    {
        if (fd_ < 0)
            return;
        notifica_->setEnabled(false);
        ::close(fd_);
        fd_ = -1;
    }

    int fd_;
    QByteArray testa_;
    qint64 testo_;
    qint64 fatti_ = 0;
    QSocketNotifier* notifica_ = nullptr;
};

// Calls waiting one under another whose answers, each within the cap, do not fit the address
// space together: a call that cannot get room for its answer (or for reading it) ends refused in
// Italian, and the others and the program go on; nothing crosses curl.
TEST(HubOstile, ChiamateAnnidateSenzaMemoriaRifiutateSenzaFermareIlProgramma)
{
    // The sanitizer's allocator ends the process with its own report at an allocation it cannot
    // make, where the program's fails it: nothing of the program's to see there.
    if (testkit::ConSanitizer)
        GTEST_SKIP() << "con AddressSanitizer un'allocazione non riuscita termina il processo";
    constexpr int Annidate = 20;
    constexpr qint64 Risposta = 40 * MiB;
    constexpr qint64 Limite = 128 * MiB;  // room for two answers' growth at most
    static_assert(Risposta < hub::protocollo::MassimoRisposta);
    const QString esiti = testkit::inProcessoConLimiteMemoria(Limite, [] {
        QStringList esiti = chiamateAnnidate(
            Annidate, [](QTcpSocket* s) { new RispostaGrande(s, Risposta); },
            [](const HubRisposta& r) {
                // An answer taken is the whole text (all but the envelope's hundred bytes).
                const bool intera = r.CodiceStato == 0 && r.TestoRisposta.size() > Risposta - 100;
                return intera ? QStringLiteral("0") : QString::number(r.CodiceStato) + u' ' + r.DescrizioneErrore;
            });
        // The program goes on: a call after them all gets its answer.
        ServerGrezzo dopo([](QTcpSocket* s) { rispondiInBreve(s); });
        ClientHubHttp altro(dopo.indirizzo());
        esiti << QString::number(altro.LeggiAccount(QStringLiteral("T")).CodiceStato);
        return esiti.join(u'|');
    });
    const QStringList righe = esiti.split(u'|');
    ASSERT_EQ(righe.size(), Annidate + 1) << esiti.toStdString();
    const QString rifiuto = QStringLiteral("-1 Memoria insufficiente per la risposta dell'Hub");
    EXPECT_EQ(righe.count(rifiuto) + righe.count(QStringLiteral("0")), righe.size()) << esiti.toStdString();
    EXPECT_GE(righe.count(rifiuto), 1) << esiti.toStdString();
    EXPECT_EQ(righe.last(), QStringLiteral("0"));
}

// The answer's room cannot grow past 1 MiB: the failure comes inside curl's write callback, at
// the growth (the client's seam throws what the growth would), where nothing may cross into curl.
// That call alone ends refused in Italian: another call of the client, waiting under it, gets the
// answer that comes after the failure. An exception let out of the callback would end the process
// or, caught where the client serves curl, every call of the client: run in a child, and a second
// call in flight, so that either shows.
TEST(HubOstile, UnaRispostaSenzaSpazioPerCrescereRifiutaLaChiamata)
{
    constexpr qint64 Risposta = 8 * MiB;
    constexpr qint64 Spazio = MiB;
    const auto chiamate = [] {
        bool rifiutata = false;
        ClientHubHttp::SostituisciPrimaDellaCrescita([&rifiutata](qint64 spazio) {
            if (spazio > Spazio) {
                rifiutata = true;
                throw std::bad_alloc();
            }
        });
        // The first request waits until the second has come; then the first answer starts, and the
        // second one follows the failure.
        QList<QTcpSocket*> inAttesa;
        ServerGrezzo server([&inAttesa](QTcpSocket* s) {
            inAttesa << s;
            if (inAttesa.size() == 2)
                new RispostaGrande(inAttesa.first(), Risposta);
        });
        ClientHubHttp client(server.indirizzo());
        QString sotto;
        testkit::Quando seconda([&inAttesa] { return inAttesa.size() == 1; },
                                [&] {
                                    testkit::Quando risposta([&rifiutata] { return rifiutata; },
                                                             [&inAttesa] { rispondiInBreve(inAttesa.last()); });
                                    const HubRisposta r = client.LeggiAccount(QStringLiteral("T"));
                                    sotto = QString::number(r.CodiceStato) + r.DescrizioneErrore;
                                });
        const HubRisposta r = client.LeggiAccount(QStringLiteral("T"));
        ClientHubHttp::SostituisciPrimaDellaCrescita({});
        return QString::number(r.CodiceStato) + u' ' + r.DescrizioneErrore + u'|' + sotto;
    };
    EXPECT_EQ(testkit::inProcessoFiglio(chiamate).risposta.toStdString(),
              "-1 Memoria insufficiente per la risposta dell'Hub|0");
}

// A client deleted while its call waits (by what ran during the wait, its memory taken at once
// by something else): the call ends as stopped without touching the client again, and the
// answer that comes afterwards resumes nothing.
TEST(HubOstile, UnClienteEliminatoDuranteLaChiamataNonVieneRipreso)
{
    QPointer<QTcpSocket> inAttesa;
    ServerGrezzo server([&](QTcpSocket* s) { inAttesa = s; });
    alignas(ClientHubHttp) std::byte spazio[sizeof(ClientHubHttp)];
    auto* client = new (spazio) ClientHubHttp(server.indirizzo());
    testkit::Quando elimina([&] { return !inAttesa.isNull(); }, [&] {
        client->~ClientHubHttp();
        std::memset(spazio, 0xA5, sizeof spazio);
    });
    const HubRisposta r = client->LeggiAccount(QStringLiteral("T"));
    ASSERT_TRUE(elimina.eseguita());
    EXPECT_EQ(r.CodiceStato, -1);
    EXPECT_EQ(r.DescrizioneErrore, QStringLiteral("Operazione interrotta"));
    EXPECT_EQ(r.Token, QStringLiteral("T"));
    // The client let its connection go; the answer sent now reaches nobody.
    ASSERT_FALSE(inAttesa.isNull());
    rispondiInBreve(inAttesa);
    EXPECT_TRUE(testkit::attendiFinche([&] { return inAttesa.isNull() || inAttesa->state() == QAbstractSocket::UnconnectedState; }));
}

// One byte a second keeps the inactivity clock at rest: the deadline ends the call all the same.
TEST(HubOstile, UnaRispostaCheGocciolaFinisceAllaScadenza)
{
    int gocce = 0;
    bool chiusa = false;
    ServerGrezzo server([&](QTcpSocket* s) {
        s->write(TestaAPezzi);
        auto* goccia = new QTimer(s);
        QObject::connect(goccia, &QTimer::timeout, s, [s, goccia, &gocce] {
            s->write("1\r\n{\r\n");
            if (++gocce == 20) {
                s->write("0\r\n\r\n");
                goccia->stop();
            }
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [&chiusa] { chiusa = true; });
        goccia->start(1000);
    });
    ClientHubHttp client(server.indirizzo());
    client.ImpostaTempoMassimo(2500);
    QElapsedTimer tempo;
    tempo.start();
    const HubRisposta r = client.LeggiAccount(QStringLiteral("T"));
    EXPECT_GE(tempo.elapsed(), 2500);
    EXPECT_EQ(r.CodiceStato, -1);
    EXPECT_EQ(r.DescrizioneErrore, QStringLiteral("L'Hub non ha concluso l'operazione entro 2,5 secondi"));
    EXPECT_EQ(r.Token, QStringLiteral("T"));
    EXPECT_FALSE(client.InCorso());
    ASSERT_TRUE(testkit::attendiFinche([&] { return chiusa; }));  // the client let the connection go
    EXPECT_GE(gocce, 1);
    EXPECT_LT(gocce, 20);
}

// A TLS server with a certificate nobody vouches for. As a proxy it first reads the CONNECT,
// then opens the tunnel (into itself) or refuses it.
class ServerTls : public QTcpServer {
public:
    enum class Modo { Diretto, Tunnel, TunnelRifiutato };
    ServerTls(Modo modo, const testkit::CertificatoProva& c) : modo_(modo)
    {
        conf_ = c.configurazioneServer();
        listen(QHostAddress::LocalHost, 0);
    }
    QByteArray richiesta;  // what came in clear: the CONNECT, nothing else
    bool cifrato = false;  // the client finished a TLS handshake
    bool connesso = false;

protected:
    void incomingConnection(qintptr descrittore) override
    {
        connesso = true;
        auto* s = new QSslSocket(this);
        s->setSocketDescriptor(descrittore);
        s->setSslConfiguration(conf_);
        connect(s, &QSslSocket::encrypted, s, [this] { cifrato = true; });
        if (modo_ == Modo::Diretto) {
            s->startServerEncryption();
            return;
        }
        connect(s, &QSslSocket::readyRead, s, [this, s] {
            if (s->isEncrypted() || s->mode() != QSslSocket::UnencryptedMode)
                return;
            richiesta += s->readAll();
            if (!richiesta.contains("\r\n\r\n"))
                return;
            if (modo_ == Modo::TunnelRifiutato) {
                s->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
                return;
            }
            s->write("HTTP/1.1 200 Connection established\r\n\r\n");
            s->flush();
            s->startServerEncryption();
        });
    }

private:
    Modo modo_;
    QSslConfiguration conf_;
};

// The application's proxy for the test, and the system's choice again at its end.
struct ProxyDellApplicazione {
    explicit ProxyDellApplicazione(quint16 porta)
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), porta));
    }
    ~ProxyDellApplicazione() { QNetworkProxyFactory::setUseSystemConfiguration(true); }
};

TEST(HubOstile, TlsSempreVerificatoDirettoEAttraversoIlProxy)
{
    testkit::CartellaTemp cartella;
    const testkit::CertificatoProva certificato(cartella);
    if (certificato.cert.isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "openssl non disponibile: serve per il certificato del server di prova";
        GTEST_SKIP() << "openssl non disponibile";
    }
    const QString certificatoRifiutato = QStringLiteral("Hub non raggiungibile: connessione sicura non riuscita (certificato non valido?)");
    struct Caso {
        const char* nome;
        ServerTls::Modo modo;
        bool indirizzoLocale;  // else a name that only the proxy can reach
        QString errore;
        QByteArray richiesta;  // the start of what the proxy read
    };
    const Caso casi[] = {
        // Even with an application proxy, this machine is reached directly.
        {"diretto", ServerTls::Modo::Diretto, true, certificatoRifiutato, {}},
        {"tunnel", ServerTls::Modo::Tunnel, false, certificatoRifiutato, "CONNECT hub.example.invalid:443 HTTP/1.1\r\n"},
        {"tunnel rifiutato", ServerTls::Modo::TunnelRifiutato, false, QStringLiteral("Hub non raggiungibile: proxy non raggiungibile"),
         "CONNECT hub.example.invalid:443 HTTP/1.1\r\n"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ServerTls server(c.modo, certificato);
        const ProxyDellApplicazione proxy(c.indirizzoLocale ? 9 : server.serverPort());
        ClientHubHttp client(c.indirizzoLocale ? QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort())
                                               : QStringLiteral("https://hub.example.invalid"));
        const HubRisposta r = client.Accedi(QStringLiteral("utente"), QStringLiteral("segreta"), QStringLiteral("001"));
        EXPECT_EQ(r.CodiceStato, -1);
        EXPECT_EQ(r.DescrizioneErrore, c.errore);
        EXPECT_TRUE(server.connesso);
        EXPECT_TRUE(server.richiesta.startsWith(c.richiesta)) << server.richiesta.toStdString();
        EXPECT_FALSE(server.richiesta.contains("segreta"));
        EXPECT_FALSE(server.cifrato);  // the handshake never completed: nothing was sent
    }
}

} // namespace
