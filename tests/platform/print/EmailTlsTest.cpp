// The e-mail of a PDF against a small SMTP stand-in on loopback that speaks TLS (STARTTLS or
// implicit) with a certificate made for the test by openssl.

#include "StampaProva.h"

#include "platform/forms/runtime/Costanti.h"
#include "platform/print/TrasportoEmail.h"
#include "support/FormsKit.h"
#include "support/ServerSmtpProva.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <atomic>
#include <thread>

namespace {

using testkit::Certificato;
using testkit::ServerSmtpProva;
using testkit::Tls;

// A complete message with login and password, so that a test can tell whether the credentials went
// out. Only the port and the kind of TLS vary: ssl true goes with a server that is encrypted from
// the start, false with one that begins in clear.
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
    // Invia blocks until the sending is over, while the server needs this thread's event loop to
    // answer. Called from here, it would wait for a server that cannot run.
    std::thread filo([&] {
        const stampa::RisultatoEmail r = t.Invia(m);
        esito = r.esito;
        errore = r.errore;
        fatto = true;
    });
    // Events are handled for up to three minutes, in turns of at most 50 ms, so the end of the
    // sending is noticed soon.
    const QDeadlineTimer scadenza(180000);
    while (!fatto && !scadenza.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // esito and errore are plain variables written by the other thread; joining it first makes
    // them fit to be read here.
    filo.join();
    return esito;
}

class EmailTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a certificate there is nothing to test, so the tests are skipped rather than
        // failed. A skip in SetUp keeps the test body from running.
        if (!certificato.pronto())
            GTEST_SKIP() << "openssl non disponibile";
    }
    // Declared before the certificate, which is built in this folder: members are built in this
    // order and destroyed in reverse.
    testkit::CartellaTemp cartella;
    Certificato certificato{cartella};
};

TEST_F(EmailTls, StartTlsEImplicitaConCertificatoFidato)
{
    struct Caso { Tls tls; bool ssl; };
    // The server's mode and the message's ssl flag must agree, so they travel in pairs.
    for (const Caso c : {Caso{Tls::StartTls, false}, Caso{Tls::Implicita, true}}) {
        ServerSmtpProva server(c.tls, certificato);
        ASSERT_TRUE(server.isListening());
        stampa::TrasportoCurl t;
        // The test's own certificate is given as the authority, which lets the verification
        // succeed without touching the system's list.
        t.Ca = certificato.cert;
        QString errore;
        EXPECT_EQ(invia(t, messaggio(server.serverPort(), c.ssl), errore), stampa::EsitoEmail::Inviata)
            << errore.toStdString();
        // The outcome alone would not show that the connection was encrypted, so the server is
        // asked too, and then whether the message really reached it.
        EXPECT_TRUE(server.cifrato) << server.comandi.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(server.dati.contains("Subject: Fattura"));
    }
}

// Without TLS nothing of the login is sent, and the user reads why in Italian.
TEST_F(EmailTls, SenzaTlsOCertificatoNonVerificatoNessunaCredenziale)
{
    const QString certificatoRifiutato =
        QStringLiteral("connessione cifrata con il server di posta non riuscita (certificato non valido?)");
    struct Caso { Tls tls; bool ssl; QString ca; QString errore; };
    // In the first case the certificate would be accepted but the server offers no TLS; in the
    // other two TLS is offered but Ca is left empty. The first has its own text, the others share
    // one.
    const Caso casi[] = {
        {Tls::Nessuna, false, certificato.cert, QStringLiteral("il server di posta non offre la connessione cifrata (STARTTLS)")},
        {Tls::StartTls, false, {}, certificatoRifiutato},  // a certificate no CA vouches for
        {Tls::Implicita, true, {}, certificatoRifiutato}};
    for (const Caso& c : casi) {
        ServerSmtpProva server(c.tls, certificato);
        stampa::TrasportoCurl t;
        t.Ca = c.ca;
        QString errore;
        // The outcome is Errore and not AutenticazioneRifiutata, since the login was not even
        // tried.
        EXPECT_EQ(invia(t, messaggio(server.serverPort(), c.ssl), errore), stampa::EsitoEmail::Errore);
        EXPECT_EQ(errore, c.errore);
        // On a list of strings, contains looks for a whole entry equal to this text, not for a
        // part of one.
        EXPECT_FALSE(server.comandi.contains(QStringLiteral("AUTH PLA"))) << server.comandi.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(server.dati.isEmpty());
    }
}

// What the server refuses (the login, the sender, the message) or a server that is not there:
// the user reads which, in Italian; libcurl's words go to the log only.
TEST_F(EmailTls, OgniRifiutoDettoInItaliano)
{
    struct Caso {
        const char* verbo;       // the command the server refuses, with its answer
        const char* risposta;
        stampa::EsitoEmail esito;
        QString errore;
    };
    // Only a refused login has an outcome of its own. The other cases all give Errore and differ
    // by the text, which names the sender or the server where that helps the user. A null verbo
    // stands for the server that is not there.
    const Caso casi[] = {
        {"AUTH", "535 5.7.8 Authentication failed", stampa::EsitoEmail::AutenticazioneRifiutata,
         QStringLiteral("nome utente o password rifiutati dal server di posta")},
        {"MAIL", "550 5.7.1 Sender rejected", stampa::EsitoEmail::Errore,
         QStringLiteral("mittente rifiutato dal server di posta: studio@esempio.it")},
        {"DATA", "554 5.3.4 Message too big", stampa::EsitoEmail::Errore, QStringLiteral("messaggio rifiutato dal server di posta")},
        {nullptr, nullptr, stampa::EsitoEmail::Errore, QStringLiteral("server di posta non raggiungibile: 127.0.0.1")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.verbo ? c.verbo : "nessun server");
        ServerSmtpProva server(Tls::StartTls, certificato);
        ASSERT_TRUE(server.isListening());
        // Read before the server may be closed, because a closed QTcpServer reports port 0.
        quint16 porta = server.serverPort();
        if (c.verbo)
            server.risposte.insert(c.verbo, c.risposta);
        else
            server.close();  // nobody listens there any more
        stampa::TrasportoCurl t;
        t.Ca = certificato.cert;
        QString errore;
        EXPECT_EQ(invia(t, messaggio(porta, false), errore), c.esito);
        EXPECT_EQ(errore, c.errore);
        // Whatever step was refused, no message may count as received.
        EXPECT_TRUE(server.messaggi.isEmpty());
    }
}

// The PDF of a print mailed to a list through the real transport, against the server above: a
// recipient it refuses does not stop the others and is named; an address that cannot be read
// stops the sending before any connection; the log says "inviata" exactly for the addresses the
// server took.
class EmailDellaStampa : public StampaProva {
protected:
    // The transport is set through the class, not on a job, so it has to be in place before
    // stampaEInvia creates its own MotoreStampa.
    void SetUp() override
    {
        StampaProva::SetUp();
        if (!certificato.pronto())
            GTEST_SKIP() << "openssl non disponibile";
        auto t = std::make_shared<stampa::TrasportoCurl>();
        t->Ca = certificato.cert;
        stampa::MotoreStampa::ImpostaTrasporto(t);
    }
    void TearDown() override
    {
        // The setting outlives the test, so it is undone here, before the base class takes down
        // the rest. TearDown also runs after a skip, when no transport was set.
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
        // Must exist before the job starts: it answers the message box and keeps the texts that
        // this method returns.
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        // Starts from a value other than 0, so the check below shows that ApriStampa really set
        // it.
        std::int16_t r = 99;
        lavoro.ApriStampa(0, r);
        EXPECT_EQ(r, 0);
        lavoro.IniziaDocumento();
        lavoro.StampaTesto(0, QStringLiteral("Fattura"));
        lavoro.FineStampa();
        // Every call prints to the same doc.pdf; removing it lets the next case start without an
        // old file at that name.
        QFile::remove(cartella.file(QStringLiteral("doc.pdf")));
        return risposte.testi();
    }

    // The certificate has a folder apart from cartella, where the PDF and the logs go.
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
        ServerSmtpProva server(Tls::StartTls, certificato);
        ASSERT_TRUE(server.isListening());
        server.rifiuta = c.rifiuta;
        // A new log for each case, so lines of an earlier one are not counted again.
        const QString log = cartella.file(QStringLiteral("email%1.log").arg(++n));
        // Joins a list into one string, so a mismatch shows both lists in full.
        auto testo = [](const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); };
        // This call does the printing and the mailing; the checks after it read what the server
        // and the log hold as a result.
        EXPECT_EQ(testo(stampaEInvia(QString::fromUtf8(c.destinatari), server.serverPort(), log)), testo(c.messaggi));
        EXPECT_EQ(testo(server.accettati), testo(c.accettati));
        QStringList righe;
        for (const QString& riga : QString::fromLatin1(testkit::leggiFile(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList campi = riga.split(QLatin1Char('\t'));
            // A log line has four fields separated by tabs, of which the second is the recipient
            // and the fourth the outcome. A line of another shape is kept whole, so it fails the
            // comparison visibly instead of being lost.
            righe << (campi.size() == 4 ? campi[1] + QLatin1Char(' ') + campi[3] : riga);
        }
        EXPECT_EQ(testo(righe), testo(c.log));
        // What the server took is what the log says was sent.
        QStringList inviate;
        // Takes the recipient back out of "address inviata" as the text before the first blank.
        for (const QString& r : righe)
            if (r.endsWith(QStringLiteral(" inviata")))
                inviate << r.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(testo(inviate), testo(server.accettati));
        if (c.accettati.isEmpty()) {
            // With no recipient accepted, the message itself must not be transmitted.
            EXPECT_TRUE(server.dati.isEmpty());
        } else {
            // The quoted name must survive in the header, or its comma would split it in two for
            // whoever reads the mail.
            EXPECT_TRUE(server.dati.contains("To: <acq@rossi.it>, \"Rossi, Mario\" <m@x.it>,")) << server.dati.left(600).toStdString();
            // The header still lists the refused recipient: the refusal concerns the delivery, not
            // the text of the message.
            EXPECT_TRUE(server.dati.contains("<x=y@rossi.it>"));
        }
    }
}

} // namespace

