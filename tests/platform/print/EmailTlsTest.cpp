// The e-mail of a PDF against a small SMTP stand-in on loopback that speaks TLS (STARTTLS or
// implicit) with a certificate made for the test by openssl.

#include "StampaProva.h"

#include "platform/forms/runtime/Costanti.h"
#include "platform/print/TrasportoEmail.h"
#include "support/CertificatoProva.h"
#include "support/FormsKit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <atomic>
#include <thread>

namespace {

enum class Tls { StartTls, Implicita, Nessuna };

using Certificato = testkit::CertificatoProva;

// Serves one SMTP session at a time on the test's thread; records the commands it got.
class ServerSmtpTls : public QTcpServer {
public:
    ServerSmtpTls(Tls tls, const Certificato& c) : tls_(tls)
    {
        QFile fc(c.cert), fk(c.chiave);
        if (fc.open(QIODevice::ReadOnly) && fk.open(QIODevice::ReadOnly)) {
            conf_ = QSslConfiguration::defaultConfiguration();
            conf_.setLocalCertificate(QSslCertificate(fc.readAll()));
            conf_.setPrivateKey(QSslKey(fk.readAll(), QSsl::Rsa));
            conf_.setPeerVerifyMode(QSslSocket::VerifyNone);
        }
        listen(QHostAddress::LocalHost, 0);
    }
    QStringList comandi;
    QByteArray dati;
    bool cifrato = false;  // AUTH arrived over TLS
    QStringList rifiuta;   // recipients answered 550
    QStringList accettati; // recipients answered 250

protected:
    void incomingConnection(qintptr descrittore) override
    {
        auto* s = new QSslSocket(this);
        s->setSocketDescriptor(descrittore);
        s->setSslConfiguration(conf_);
        auto dati = std::make_shared<bool>(false);
        connect(s, &QSslSocket::readyRead, s, [this, s, dati] { leggi(s, *dati); });
        connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
        if (tls_ == Tls::Implicita) {
            connect(s, &QSslSocket::encrypted, s, [s] { s->write("220 prova ESMTP\r\n"); });
            s->startServerEncryption();
        } else {
            s->write("220 prova ESMTP\r\n");
        }
    }

private:
    void leggi(QSslSocket* s, bool& inDati)
    {
        while (inDati ? s->bytesAvailable() > 0 : s->canReadLine()) {
            if (inDati) {
                dati += s->readAll();
                if (dati.endsWith("\r\n.\r\n")) {
                    inDati = false;
                    s->write("250 accettato\r\n");
                }
                continue;
            }
            const QByteArray riga = s->readLine().trimmed();
            comandi << QString::fromLatin1(riga.left(8));
            if (attesaCredenziali_) {
                attesaCredenziali_ = false;
                s->write("235 2.7.0 OK\r\n");
            } else if (riga == "AUTH PLAIN") {
                cifrato = s->isEncrypted();
                attesaCredenziali_ = true;
                s->write("334 \r\n");
            } else if (riga.startsWith("EHLO")) {
                const bool offreTls = tls_ == Tls::StartTls && !s->isEncrypted();
                s->write(offreTls ? "250-prova\r\n250-STARTTLS\r\n250 AUTH PLAIN\r\n" : "250-prova\r\n250 AUTH PLAIN\r\n");
            } else if (riga == "STARTTLS" && tls_ == Tls::StartTls) {
                s->write("220 avanti\r\n");
                s->flush();
                s->startServerEncryption();
            } else if (riga.startsWith("RCPT TO:")) {
                const QString chi = QString::fromLatin1(riga.mid(8)).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
                if (rifiuta.contains(chi)) {
                    s->write("550 5.1.1 casella inesistente\r\n");
                } else {
                    accettati << chi;
                    s->write("250 OK\r\n");
                }
            } else if (riga.startsWith("AUTH")) {
                cifrato = s->isEncrypted();
                s->write("235 2.7.0 OK\r\n");
            } else if (riga.startsWith("DATA")) {
                inDati = true;
                s->write("354 avanti\r\n");
            } else if (riga.startsWith("QUIT")) {
                s->write("221 ciao\r\n");
                s->disconnectFromHost();
            } else {
                s->write("250 OK\r\n");
            }
        }
    }

    Tls tls_;
    QSslConfiguration conf_;
    bool attesaCredenziali_ = false;
};

stampa::MessaggioEmail messaggio(int porta, bool ssl)
{
    stampa::MessaggioEmail m;
    m.Server = QStringLiteral("127.0.0.1");
    m.Porta = porta;
    m.Ssl = ssl;
    m.Login = QStringLiteral("studio");
    m.Password = QStringLiteral("segreta");
    m.Mittente = QStringLiteral("studio@esempio.it");
    m.Destinatari = {QStringLiteral("cliente@esempio.it")};
    m.Oggetto = QStringLiteral("Fattura");
    m.Testo = QStringLiteral("In allegato la fattura.");
    return m;
}

// Runs the sending on a thread of its own while the server answers on this one.
stampa::EsitoEmail invia(stampa::TrasportoEmail& t, const stampa::MessaggioEmail& m, QString& errore)
{
    std::atomic<bool> fatto = false;
    stampa::EsitoEmail esito = stampa::EsitoEmail::Errore;
    std::thread filo([&] {
        const stampa::RisultatoEmail r = t.Invia(m);
        esito = r.esito;
        errore = r.errore;
        fatto = true;
    });
    const QDeadlineTimer scadenza(180000);
    while (!fatto && !scadenza.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    filo.join();
    return esito;
}

class EmailTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (certificato.cert.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "openssl non disponibile: serve per il certificato del server SMTP di prova";
            GTEST_SKIP() << "openssl non disponibile";
        }
    }
    testkit::CartellaTemp cartella;
    Certificato certificato{cartella};
};

TEST_F(EmailTls, StartTlsEImplicitaConCertificatoFidato)
{
    struct Caso { Tls tls; bool ssl; };
    for (const Caso c : {Caso{Tls::StartTls, false}, Caso{Tls::Implicita, true}}) {
        ServerSmtpTls server(c.tls, certificato);
        ASSERT_TRUE(server.isListening());
        stampa::TrasportoCurl t;
        t.Ca = certificato.cert;
        QString errore;
        EXPECT_EQ(invia(t, messaggio(server.serverPort(), c.ssl), errore), stampa::EsitoEmail::Inviata)
            << errore.toStdString();
        EXPECT_TRUE(server.cifrato) << server.comandi.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(server.dati.contains("Subject: Fattura"));
    }
}

TEST_F(EmailTls, SenzaTlsOCertificatoNonVerificatoNessunaCredenziale)
{
    struct Caso { Tls tls; bool ssl; QString ca; };
    const Caso casi[] = {{Tls::Nessuna, false, certificato.cert},  // the server offers no STARTTLS
                         {Tls::StartTls, false, {}},                // a certificate no CA vouches for
                         {Tls::Implicita, true, {}}};
    for (const Caso& c : casi) {
        ServerSmtpTls server(c.tls, certificato);
        stampa::TrasportoCurl t;
        t.Ca = c.ca;
        QString errore;
        EXPECT_EQ(invia(t, messaggio(server.serverPort(), c.ssl), errore), stampa::EsitoEmail::Errore);
        EXPECT_FALSE(server.comandi.contains(QStringLiteral("AUTH PLA"))) << server.comandi.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(server.dati.isEmpty());
    }
}

// The PDF of a print mailed to a list through the real transport, against the server above: a
// recipient it refuses does not stop the others and is named; an address that cannot be read
// stops the sending before any connection; the log says "inviata" exactly for the addresses the
// server took.
class EmailDellaStampa : public StampaProva {
protected:
    void SetUp() override
    {
        StampaProva::SetUp();
        if (certificato.cert.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "openssl non disponibile: serve per il certificato del server SMTP di prova";
            GTEST_SKIP() << "openssl non disponibile";
        }
        auto t = std::make_shared<stampa::TrasportoCurl>();
        t->Ca = certificato.cert;
        stampa::MotoreStampa::ImpostaTrasporto(t);
    }
    void TearDown() override
    {
        stampa::MotoreStampa::ImpostaTrasporto(nullptr);
        StampaProva::TearDown();
    }

    // One automatic PDF mailed to `destinatari`; answers the print's messages.
    QStringList stampaEInvia(const QString& destinatari, int porta, const QString& log)
    {
        stampa::OpzioniStampa o;
        o.osNomeStampante = QStringLiteral("PDFCreator");
        const std::pair<const char*, QString> valori[] = {
            {"EmailTo", destinatari},
            {"EmailServerSMTP", QStringLiteral("127.0.0.1")},
            {"EmailNumPorta", QString::number(porta)},
            {"EmailLogin", QStringLiteral("studio")},
            {"EmailPwd", QStringLiteral("segreta")},
            {"EmailInd", QStringLiteral("\"Studio Rossi\" <studio@esempio.it>")},
            {"EmailOggetto", QStringLiteral("Fattura n° 12")},
            {"EmailFileLog", log},
            {"PdfNomeFile", cartella.file(QStringLiteral("doc"))},
        };
        for (const auto& [nome, valore] : valori)
            o.ImpostaOpzione(QString::fromLatin1(nome), 12, valore);
        o.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
        o.ImpostaOpzione(QStringLiteral("EmailInvia"), 12, true);
        stampa::MotoreStampa lavoro;
        ChiamanteProva chiamante;
        lavoro.ogOpzSta = &o;
        lavoro.Chiamante = &chiamante;
        lavoro.CartellaTemp = cartella.percorso() + QStringLiteral("/");
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        std::int16_t r = 99;
        lavoro.ApriStampa(0, r);
        EXPECT_EQ(r, 0);
        lavoro.IniziaDocumento();
        lavoro.StampaTesto(0, QStringLiteral("Fattura"));
        lavoro.FineStampa();
        QFile::remove(cartella.file(QStringLiteral("doc.pdf")));
        return risposte.testi();
    }

    testkit::CartellaTemp cartellaCert;
    Certificato certificato{cartellaCert};
};

TEST_F(EmailDellaStampa, OgniDestinatarioRaggiuntoONominato)
{
    struct Caso {
        const char* destinatari;
        QStringList rifiuta;    // by the server
        QStringList accettati;  // by the server
        QStringList log;        // recipient and outcome of each line
        QStringList messaggi;
    };
    const QString rifiutato = QStringLiteral("errore: rifiutato dal server: 550 5.1.1 casella inesistente");
    const Caso casi[] = {
        {"acq@rossi.it, \"Rossi, Mario\" <m@x.it>; fatture@città.it, x=y@rossi.it",
         {QStringLiteral("x=y@rossi.it")},
         {QStringLiteral("acq@rossi.it"), QStringLiteral("m@x.it"), QStringLiteral("fatture@xn--citt-3na.it")},
         {QStringLiteral("acq@rossi.it inviata"), QStringLiteral("m@x.it inviata"), QStringLiteral("fatture@xn--citt-3na.it inviata"),
          QStringLiteral("x=y@rossi.it ") + rifiutato},
         {QStringLiteral("Email non inviata a questi indirizzi, rifiutati dal server: x=y@rossi.it")}},
        {"acq@rossi.it, Rossi, Mario <m@x.it>",
         {},
         {},
         {QStringLiteral("acq@rossi.it, Rossi, Mario <m@x.it> errore: indirizzo non valido: Rossi")},
         {QStringLiteral("Errore nell'invio dell'email: indirizzo non valido: Rossi")}},
        {"x=y@rossi.it",
         {QStringLiteral("x=y@rossi.it")},
         {},
         {QStringLiteral("x=y@rossi.it errore: destinatari rifiutati dal server: x=y@rossi.it")},
         {QStringLiteral("Errore nell'invio dell'email: destinatari rifiutati dal server: x=y@rossi.it")}},
    };
    int n = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.destinatari);
        ServerSmtpTls server(Tls::StartTls, certificato);
        ASSERT_TRUE(server.isListening());
        server.rifiuta = c.rifiuta;
        const QString log = cartella.file(QStringLiteral("email%1.log").arg(++n));
        auto testo = [](const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); };
        EXPECT_EQ(testo(stampaEInvia(QString::fromUtf8(c.destinatari), server.serverPort(), log)), testo(c.messaggi));
        EXPECT_EQ(testo(server.accettati), testo(c.accettati));
        QStringList righe;
        for (const QString& riga : QString::fromLatin1(testkit::leggiFile(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList campi = riga.split(QLatin1Char('\t'));
            righe << (campi.size() == 4 ? campi[1] + QLatin1Char(' ') + campi[3] : riga);
        }
        EXPECT_EQ(testo(righe), testo(c.log));
        // What the server took is what the log says was sent.
        QStringList inviate;
        for (const QString& r : righe)
            if (r.endsWith(QStringLiteral(" inviata")))
                inviate << r.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(testo(inviate), testo(server.accettati));
        if (c.accettati.isEmpty()) {
            EXPECT_TRUE(server.dati.isEmpty());
        } else {
            EXPECT_TRUE(server.dati.contains("To: <acq@rossi.it>, \"Rossi, Mario\" <m@x.it>,")) << server.dati.left(600).toStdString();
            EXPECT_TRUE(server.dati.contains("<x=y@rossi.it>"));
        }
    }
}

} // namespace

