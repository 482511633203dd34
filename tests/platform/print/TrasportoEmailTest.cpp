/*
 * Checks how a finished PDF is e-mailed, from the SMTP conversation up to the print job that
 * starts it. The TrasportoCurl tests use the real transport, against a one-session loopback server
 * or by composing the message without a connection. The EmailDelPdfTest tests replace the
 * transport with a fake through a static setter, run a whole print job and then look at what the
 * fake recorded. Such a test must set the transport back to null, since the setting does not
 * belong to the fixture.
 */
#include "StampaProva.h"

#include "platform/forms/runtime/Costanti.h"
#include "platform/print/TrasportoEmail.h"
#include "support/FormsKit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A loopback SMTP server for one session: it accepts any login, or refuses it with 535.
class ServerSmtp {
public:
    // Binding with port 0 lets the kernel choose a free port, which getsockname then reads back
    // for porta(). The socket is already listening when the thread starts, so a client may connect
    // as soon as the constructor returns, even if accept has not been reached yet.
    explicit ServerSmtp(bool rifiutaLogin) : rifiuta_(rifiutaLogin)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        ::listen(fd_, 1);
        filo_ = std::thread([this] { servi(); });
    }
    // The join waits for the session to end, so a test must connect to the server at least once:
    // until then the thread stays in accept.
    ~ServerSmtp()
    {
        filo_.join();
        ::close(fd_);
    }
    int porta() const { return porta_; }
    // comandi takes the first four characters of each line received outside the message body, one
    // per row: "EHLO prova" becomes "EHLO". dati takes the body as it came over the wire, without
    // the closing dot.
    std::string dati, comandi;

private:
    // Runs one SMTP session on its own thread. Bytes pile up in buffer, because one read may bring
    // half a line or several lines; inDati chooses whether they are split into commands or
    // searched for the end of the body.
    void servi()
    {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0)
            return;
        // The negation before the cast to void silences the unused-result warning that a plain
        // cast leaves with some compilers.
        auto scrivi = [c](const std::string& s) { (void)!::write(c, s.data(), s.size()); };
        scrivi("220 prova ESMTP\r\n");
        std::string buffer;
        bool inDati = false;
        bool credenziali = false;
        char b[4096];
        for (;;) {
            const ssize_t n = ::read(c, b, sizeof b);
            // 0 means that the client closed the connection and a negative value is a read error;
            // both end the session.
            if (n <= 0)
                break;
            buffer.append(b, size_t(n));
            size_t fine;
            // Takes complete lines only: with "MAIL x\r\nRC" in the buffer, the first line is
            // answered and "RC" waits for the next read. The test on inDati is repeated for each
            // line, so that body text arriving right behind DATA is not taken for commands.
            while (!inDati && (fine = buffer.find("\r\n")) != std::string::npos) {
                const std::string riga = buffer.substr(0, fine);
                buffer.erase(0, fine + 2);
                comandi += riga.substr(0, 4) + "\n";
                // The line after a 334 reply is the credential itself, whatever it looks like, so
                // this check comes before the comparisons with command names. A login sent on the
                // same line as AUTH PLAIN is answered directly in the later AUTH branch.
                if (credenziali) {
                    credenziali = false;
                    scrivi(rifiuta_ ? "535 5.7.8 Authentication failed\r\n" : "235 2.7.0 OK\r\n");
                } else if (riga == "AUTH PLAIN") {
                    credenziali = true;
                    scrivi("334 \r\n");
                } else if (riga.rfind("EHLO", 0) == 0)
                    scrivi("250-prova\r\n250 AUTH PLAIN\r\n");
                else if (riga.rfind("AUTH", 0) == 0)
                    scrivi(rifiuta_ ? "535 5.7.8 Authentication failed\r\n" : "235 2.7.0 OK\r\n");
                else if (riga.rfind("DATA", 0) == 0) {
                    scrivi("354 avanti\r\n");
                    inDati = true;
                } else if (riga.rfind("QUIT", 0) == 0) {
                    // The connection is closed here and the function left at once, so the close
                    // after the loop does not run a second time on the same descriptor.
                    scrivi("221 ciao\r\n");
                    ::close(c);
                    return;
                } else
                    scrivi("250 OK\r\n");
            }
            // The terminator is five bytes long, and all five are dropped from the buffer. The
            // line break before the dot belongs to it, so dati ends without one.
            if (inDati && (fine = buffer.find("\r\n.\r\n")) != std::string::npos) {
                dati = buffer.substr(0, fine);
                buffer.erase(0, fine + 5);
                inDati = false;
                scrivi("250 accettato\r\n");
            }
        }
        ::close(c);
    }

    bool rifiuta_;
    int fd_ = -1;
    int porta_ = 0;
    std::thread filo_;
};

stampa::MessaggioEmail messaggio(int porta, const QString& allegato)
{
    stampa::MessaggioEmail m;
    m.Server = QStringLiteral("127.0.0.1");
    m.Porta = porta;
    m.Login = QStringLiteral("studio");
    m.Password = QStringLiteral("segreta");
    m.Mittente = QStringLiteral("\"Studio Rossi\" <studio@esempio.it>");
    m.Destinatari = {QStringLiteral("cliente@esempio.it")};
    m.Oggetto = QStringLiteral("Fattura n° 12");
    m.Testo = QStringLiteral("In allegato la fattura.");
    m.Allegato = allegato;
    return m;
}

// The server would accept the login, so a wrong password cannot explain the error. Its EHLO reply
// offers AUTH PLAIN but no STARTTLS, and the transport must give up at that point.
TEST(TrasportoCurl, ServerSenzaStarttlsRifiutatoPrimaDelLogin)
{
    // Declared outside the block so that the recorded commands outlive the server, whose
    // destructor ends the session.
    std::string comandi;
    {
        ServerSmtp server(false);
        const stampa::RisultatoEmail r = stampa::TrasportoCurl().Invia(messaggio(server.porta(), {}));
        EXPECT_EQ(r.esito, stampa::EsitoEmail::Errore);
        EXPECT_FALSE(r.errore.contains(QStringLiteral("segreta")));
        comandi = server.comandi;
    }
    EXPECT_NE(comandi.find("EHLO"), std::string::npos);
    EXPECT_EQ(comandi.find("AUTH"), std::string::npos);  // no credential ever sent in clear
    EXPECT_EQ(comandi.find("MAIL"), std::string::npos);
}

TEST(TrasportoCurl, MessaggioConAllegatoEIntestazioni)
{
    testkit::CartellaTemp cartella;
    const QString pdf = cartella.file(QStringLiteral("fattura.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 prova");
    f.close();
    // Componi only builds the text, so nothing connects to the port given here.
    stampa::MessaggioEmail m = messaggio(25, pdf);
    m.Notifica = true;
    m.RispondiA = QStringLiteral("\"Ufficio\" <ufficio@esempio.it>");
    const std::string dati = stampa::TrasportoCurl::Componi(m, "CONFINE").toStdString();
    // The degree sign in the subject is not ASCII, so the header must be a Base64 encoded word.
    // The two names below are plain ASCII and come out without their quotes.
    EXPECT_NE(dati.find("Subject: =?UTF-8?B?"), std::string::npos);
    EXPECT_NE(dati.find("Reply-To: Ufficio <ufficio@esempio.it>"), std::string::npos);
    EXPECT_NE(dati.find("Disposition-Notification-To: Studio Rossi <studio@esempio.it>"), std::string::npos);
    // The 14 bytes of the attachment make 20 Base64 characters, short enough to stay on one line
    // and be found whole.
    EXPECT_NE(dati.find(QByteArray("%PDF-1.4 prova").toBase64().toStdString()), std::string::npos);
    EXPECT_NE(dati.find("filename=\"fattura.pdf\""), std::string::npos);
}

// A PDF that cannot be read whole gives no message at all, never one with an empty attachment.
TEST(TrasportoCurl, AllegatoNonLeggibileNessunMessaggio)
{
    testkit::CartellaTemp cartella;
    // Opening a pipe that has no writer would normally block the reader, so this case also shows
    // that composing returns instead of hanging.
    ASSERT_EQ(::mkfifo(QFile::encodeName(cartella.file(QStringLiteral("tubo.pdf"))).constData(), 0600), 0);
    QDir().mkpath(cartella.file(QStringLiteral("cartella.pdf")));
    for (const char* nome : {"manca.pdf", "tubo.pdf", "cartella.pdf"}) {
        SCOPED_TRACE(nome);
        QString errore;
        EXPECT_EQ(stampa::TrasportoCurl::Componi(messaggio(25, cartella.file(QString::fromLatin1(nome))), "CONFINE", &errore),
                  QByteArray());
        EXPECT_EQ(errore, QStringLiteral("allegato non leggibile: ") + QString::fromLatin1(nome));
        const stampa::RisultatoEmail r = stampa::TrasportoCurl().Invia(messaggio(25, cartella.file(QString::fromLatin1(nome))));
        EXPECT_EQ(r.esito, stampa::EsitoEmail::Errore);
        // The same error from Invia as from Componi shows that sending stopped at the attachment,
        // not at a failed connection.
        EXPECT_EQ(r.errore, errore);
    }
}

// The engine asks the progress window for the login again on a refusal, at most three times.
struct TrasportoRifiuta : stampa::TrasportoEmail {
    int chiamate = 0;
    QStringList password;
    // Keeps the password of each attempt before refusing it, so a test can see which login was
    // really used and in what order.
    stampa::RisultatoEmail Invia(const stampa::MessaggioEmail& m) override
    {
        ++chiamate;
        password << m.Password;
        return {stampa::EsitoEmail::AutenticazioneRifiutata, QStringLiteral("535"), {}, {}};
    }
};

struct AvanzamentoProva : stampa::FinestraAvanzamento {
    stampa::OpzioniStampa* opzioni = nullptr;
    int richieste = 0;
    bool ChiediEmailLogPwd() override
    {
        ++richieste;
        // The new password goes into the job's options, and the next attempt must pick it up from
        // there. Numbering the passwords by request ties each attempt to the answer that preceded
        // it.
        opzioni->ImpostaOpzione(QStringLiteral("EmailPwd"), 12, QStringLiteral("nuova%1").arg(richieste));
        return true;
    }
    void ogStampa(stampa::MotoreStampa*) override {}
    void Scarica() override {}
    void Nascondi() override {}
};

class EmailDelPdfTest : public StampaProva {};

// The first attempt uses "vecchia"; each of the three refusals that follow a permitted request
// brings the next password, up to "nuova3". That makes four sendings for three requests, and the
// fourth refusal ends in one message box.
TEST_F(EmailDelPdfTest, RiprovaConINuoviDatiAlPiuTreVolte)
{
    auto t = std::make_shared<TrasportoRifiuta>();
    stampa::MotoreStampa::ImpostaTrasporto(t);
    AvanzamentoProva avanzamento;
    avanzamento.opzioni = &opzioni;
    job.ofrmStampaInCorso = &avanzamento;
    opzioni.osNomeStampante = QStringLiteral("PDFCreator");
    opzioni.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
    opzioni.ImpostaOpzione(QStringLiteral("EmailInvia"), 12, true);
    opzioni.ImpostaOpzione(QStringLiteral("EmailPwd"), 12, QStringLiteral("vecchia"));
    opzioni.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, cartella.file(QStringLiteral("doc")));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    scrivi(10, QStringLiteral("Con e-mail"));
    testkit::RisposteModali risposte;
    // The answer is queued before the document is closed, because the message appears while the
    // closing calls run.
    risposte.msgBox(forms::vbOK);
    job.FineDocumento();
    job.FineStampa();
    stampa::MotoreStampa::ImpostaTrasporto(nullptr);
    EXPECT_EQ(t->chiamate, 4);
    EXPECT_EQ(avanzamento.richieste, 3);
    EXPECT_EQ(t->password, (QStringList{"vecchia", "nuova1", "nuova2", "nuova3"}));
    ASSERT_EQ(risposte.testi().size(), 1);
    EXPECT_FALSE(risposte.testi()[0].contains(QStringLiteral("nuova")));  // no password in the message
}

} // namespace

namespace {

// Sends only once the window's thread has answered a call posted from the sending thread: a
// sending that blocked that thread would never get the answer.
struct TrasportoInDisparte : stampa::TrasportoEmail {
    // Both flags are atomic because the sending thread writes them and the test's thread reads
    // them.
    std::atomic<bool> fuoriDalFiloFinestra = false;
    std::atomic<bool> finestraViva = false;
    stampa::RisultatoEmail Invia(const stampa::MessaggioEmail&) override
    {
        fuoriDalFiloFinestra = QThread::currentThread() != qApp->thread();
        std::atomic<bool> risposto = false;
        // A queued call runs only when the window thread's event loop gets to it. If Invia ran on
        // that same thread, the wait below would hold the loop up and the answer could not come
        // before the deadline.
        QMetaObject::invokeMethod(qApp, [&risposto] { risposto = true; }, Qt::QueuedConnection);
        const QDeadlineTimer scadenza(60000);
        while (!risposto && !scadenza.hasExpired())
            QThread::msleep(5);
        // Stays false when the 60 seconds ran out without an answer, so a blocked window makes the
        // test fail instead of hang.
        finestraViva = risposto.load();
        return {stampa::EsitoEmail::Inviata, {}, {QStringLiteral("cliente@esempio.it")}, {}};
    }
};

TEST_F(EmailDelPdfTest, InvioSuUnAltroFiloConLaRigaDiLog)
{
    auto t = std::make_shared<TrasportoInDisparte>();
    stampa::MotoreStampa::ImpostaTrasporto(t);
    const QString log = cartella.file(QStringLiteral("email.log"));
    opzioni.osNomeStampante = QStringLiteral("PDFCreator");
    opzioni.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
    opzioni.ImpostaOpzione(QStringLiteral("EmailInvia"), 12, true);
    opzioni.ImpostaOpzione(QStringLiteral("EmailTo"), 12, QStringLiteral("cliente@esempio.it"));
    opzioni.ImpostaOpzione(QStringLiteral("EmailPwd"), 12, QStringLiteral("segreta"));
    opzioni.ImpostaOpzione(QStringLiteral("EmailFileLog"), 12, log);
    opzioni.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, cartella.file(QStringLiteral("doc")));
    ASSERT_EQ(apri(), 0);
    job.IniziaDocumento();
    scrivi(10, QStringLiteral("Con e-mail"));
    job.FineStampa();
    stampa::MotoreStampa::ImpostaTrasporto(nullptr);
    EXPECT_TRUE(t->fuoriDalFiloFinestra);
    EXPECT_TRUE(t->finestraViva);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString riga = QString::fromLatin1(f.readAll());
    // One line break means one log row for the one sending; its fields, checked next, are
    // recipient, file name and outcome, separated by tabs.
    EXPECT_EQ(riga.count(QStringLiteral("\r\n")), 1);
    EXPECT_TRUE(riga.contains(QStringLiteral("cliente@esempio.it\tdoc.pdf\tinviata"))) << riga.toStdString();
    EXPECT_FALSE(riga.contains(QStringLiteral("segreta")));
}

} // namespace
