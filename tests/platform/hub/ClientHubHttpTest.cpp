/*
 * Exercises the Hub client end to end: login, session reads, document transfer, error mapping,
 * time limits and interruption. Tests on the shared fixture log in first, then pass the returned
 * token to each later call. Failures are provoked by posting a fault to the test Hub before the
 * call it should hit; an empty fault list later shows that the Hub has taken it. Client calls
 * block until their result is known, so whatever must happen during a call is armed beforehand
 * with a Quando. One test replaces the Hub with a bare TCP server, to put exact JSON text on the
 * wire.
 */
#include "ModelloHub.h"
#include "platform/hub/ClientHubHttp.h"
#include "platform/xml/XmlDocument.h"
#include "support/HubLocale.h"
#include "support/TestKit.h"

#include "platform/hub/OperazioniHub.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <limits>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using hub::ClientHubHttp;
using hub::HubRisposta;
using testkit::HubLocale;

// Builds the order for one fault. The two fixed keys go in last, so they win over equal keys in
// `altro`. With tipo "http" and altro {codice: 500} the result holds codice 500 beside operazione
// and tipo.
QJsonObject guasto(const QString& operazione, const QString& tipo, const QJsonObject& altro = {})
{
    QJsonObject g = altro;
    g.insert(QStringLiteral("operazione"), operazione);
    g.insert(QStringLiteral("tipo"), tipo);
    return g;
}

// GoogleTest builds a new fixture for each test, so sessions, counters and pending faults do not
// carry over from one test to the next.
class ClientHub : public ::testing::Test {
protected:
    QString accedi(ClientHubHttp& client)
    {
        // A function that returns a value cannot use ASSERT, so a failed login is recorded here
        // and the test goes on with whatever token came back.
        const HubRisposta r = client.Accedi(HubLocale::Utente, HubLocale::Password, QStringLiteral("001"));
        EXPECT_EQ(r.CodiceStato, 0) << r.DescrizioneErrore.toStdString();
        return r.Token;
    }

    HubLocale hub;
};

TEST_F(ClientHub, IndirizzoNonConfiguratoONonSicuro)
{
    struct Caso {
        const char* indirizzo;
        const char* errore;
    };
    const Caso casi[] = {{"", "Indirizzo dell'Hub non configurato"},
                         {"http://hub.example.com", "L'indirizzo dell'Hub deve usare https"},
                         {"ftp://127.0.0.1", "L'indirizzo dell'Hub deve usare https"}};
    for (const Caso& c : casi) {
        ClientHubHttp client(QString::fromLatin1(c.indirizzo));
        const HubRisposta r = client.LeggiAccount(QStringLiteral("T9"));
        EXPECT_EQ(r.CodiceStato, -1) << c.indirizzo;
        EXPECT_EQ(r.DescrizioneErrore, QString::fromUtf8(c.errore)) << c.indirizzo;
        // The caller's token comes back even when the call fails on the client's side, so storing
        // the reply's token does not lose the session.
        EXPECT_EQ(r.Token, QStringLiteral("T9"));
    }
}

TEST_F(ClientHub, AccessoSessioneEUscita)
{
    ClientHubHttp client(hub.indirizzo());
    HubRisposta rifiuto = client.Accedi(HubLocale::Utente, QStringLiteral("sbagliata"), QStringLiteral("001"));
    EXPECT_EQ(rifiuto.CodiceStato, 1);
    EXPECT_EQ(rifiuto.DescrizioneErrore, QStringLiteral("Credenziali non valide"));
    // Here the password is right and only the last argument differs. The text is the same as for a
    // wrong password, so the refusal does not tell which part was wrong.
    rifiuto = client.Accedi(HubLocale::Utente, HubLocale::Password, QStringLiteral("002"));
    EXPECT_EQ(rifiuto.DescrizioneErrore, QStringLiteral("Credenziali non valide"));

    const QString token = accedi(client);
    EXPECT_EQ(QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    const HubRisposta account = client.LeggiAccount(token);
    EXPECT_EQ(account.CodiceStato, 0);
    EXPECT_TRUE(account.TestoRisposta.startsWith(QStringLiteral("<?xml"))) << account.TestoRisposta.toStdString();
    EXPECT_TRUE(account.TestoRisposta.contains(QStringLiteral("<servizi")));
    EXPECT_EQ(account.Token, token);

    EXPECT_EQ(client.Disconnetti(token).CodiceStato, 0);
    // An ended or unknown token: the session has expired.
    const HubRisposta dopo = client.LeggiAccount(token);
    EXPECT_EQ(dopo.CodiceStato, 100);
    EXPECT_EQ(client.LeggiAccount(QStringLiteral("inventato")).CodiceStato, 100);
    const QJsonObject stato = hub.stato();
    // Only the successful login counts: the two refused ones leave the total at 1. Likewise the
    // calls made with a dead or invented token add nothing to the single logout.
    EXPECT_EQ(stato.value(QStringLiteral("accessi")).toInt(), 1);
    EXPECT_EQ(stato.value(QStringLiteral("uscite")).toInt(), 1);
}

TEST_F(ClientHub, SessioneScadutaPerInattivita)
{
    ClientHubHttp client(hub.indirizzo());
    const QString token = accedi(client);
    QDateTime adesso = QDateTime::currentDateTime();
    // The Hub's clock now reads the local variable by reference, so the assignment below moves its
    // time on by twenty minutes and one second without any waiting. The login comes first, while
    // the real clock still applies.
    hub.modello().adesso = [&adesso] { return adesso; };
    adesso = adesso.addSecs(1201);
    EXPECT_EQ(client.LeggiAccount(token).CodiceStato, 100);
}

TEST_F(ClientHub, GuastiDiventanoRisposte)
{
    ClientHubHttp client(hub.indirizzo());
    const QString token = accedi(client);
    struct Caso {
        const char* tipo;
        QJsonObject altro;
        int stato;
        const char* errore;
    };
    // Each row gives the fault, its extra keys, and the status and text the client must make of
    // it. A status sent by the Hub passes through unchanged (42), an HTTP error becomes -1, and
    // HTTP 401 is the exception: it becomes 100, the same as an expired session.
    const Caso casi[] = {
        {"stato", {{QStringLiteral("codice"), 42}, {QStringLiteral("testo"), QStringLiteral("Guasto del Hub")}}, 42, "Guasto del Hub"},
        {"http", {{QStringLiteral("codice"), 500}}, -1, "Errore HTTP 500"},
        {"http", {{QStringLiteral("codice"), 401}}, 100, "Sessione scaduta"},
        {"scaduta", {}, 100, "Sessione scaduta"},
        {"nonbusta", {}, -1, "Risposta dell'Hub non valida"},
        // The network layer resends once on a dropped connection: the Hub drops it every time.
        {"chiudi", {{QStringLiteral("volte"), 5}}, -1, "Hub non raggiungibile: connessione chiusa dal server"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tipo);
        hub.controllo(QStringLiteral("guasto"), guasto(QStringLiteral("LeggiAccount"), QString::fromLatin1(c.tipo), c.altro));
        const HubRisposta r = client.LeggiAccount(token);
        EXPECT_EQ(r.CodiceStato, c.stato);
        EXPECT_EQ(r.DescrizioneErrore, QString::fromUtf8(c.errore));
        EXPECT_EQ(r.Token, token);
    }
    // The last row asked for five drops, while a call with one resend uses up two. Those left over
    // would hit the calls below.
    hub.modello().guasti().clear();
    // A reply that is not the envelope.
    hub.controllo(QStringLiteral("guasto"), guasto(QStringLiteral("LeggiAccount"), QStringLiteral("malformato")));
    const HubRisposta malformata = client.LeggiAccount(token);
    EXPECT_EQ(malformata.CodiceStato, 0);  // the envelope is fine: the XML text is the caller's to judge
    xml::XmlDocument d;
    // Parsing starts just past the XML declaration, the 2 being the length of its closing mark.
    // The same cut on a good reply loads in InvioELettureDiUnDocumento, so the failure here comes
    // from the body.
    EXPECT_FALSE(d.loadXML(malformata.TestoRisposta.mid(malformata.TestoRisposta.indexOf(QStringLiteral("?>")) + 2)));
    // The next call is served normally.
    EXPECT_EQ(client.LeggiAccount(token).CodiceStato, 0);
}

TEST_F(ClientHub, TimeoutEInterruzione)
{
    ClientHubHttp client(hub.indirizzo());
    const QString token = accedi(client);
    // The limit is far below the 3000 ms delay, so the client must give up first. The message
    // gives it in seconds with a decimal comma: 200 ms reads "0,2".
    client.ImpostaTimeout(200);
    hub.controllo(QStringLiteral("guasto"), guasto(QStringLiteral("LeggiAccount"), QStringLiteral("ritardo"),
                                                    {{QStringLiteral("ritardoMs"), 3000}}));
    HubRisposta r = client.LeggiAccount(token);
    EXPECT_EQ(r.CodiceStato, -1);
    EXPECT_EQ(r.DescrizioneErrore, QStringLiteral("L'Hub non ha risposto entro 0,2 secondi"));

    // The limit now lies well above the 5000 ms delay, so a timeout cannot be what ends the second
    // call.
    client.ImpostaTimeout(60000);
    hub.controllo(QStringLiteral("guasto"), guasto(QStringLiteral("LeggiAccount"), QStringLiteral("ritardo"),
                                                    {{QStringLiteral("ritardoMs"), 5000}}));
    bool inCorso = false;
    // Only the address matters: it identifies the owner of the calls made within the scope below,
    // and Interrompi must be given the same one.
    const int lista = 0;
    const hub::AmbitoChiamate ambito(&lista);
    // Must be armed before the call, which blocks. InCorso alone could be true before the request
    // arrives; the emptied fault list shows that the Hub has taken it and is holding back the
    // answer.
    testkit::Quando utente([&] { return client.InCorso() && hub.modello().guasti().isEmpty(); },
                           [&] {
                               inCorso = true;
                               client.Interrompi(&lista);
                           });
    r = client.LeggiAccount(token);
    EXPECT_TRUE(inCorso);
    EXPECT_FALSE(client.InCorso());
    EXPECT_EQ(r.CodiceStato, -1);
    EXPECT_EQ(r.DescrizioneErrore, QStringLiteral("Operazione interrotta"));
    EXPECT_EQ(r.Token, token);  // the slow answer never came: the call ended at the interruption
}

// A stop reaches only the calls of whoever asked for it: a job's call waiting underneath a
// form's goes on and gets its answer.
TEST_F(ClientHub, InterrompiFermaSoloLeProprieChiamate)
{
    ClientHubHttp client(hub.indirizzo());
    const QString token = accedi(client);
    int lavoro = 1;
    int lista = 2;
    hub.controllo(QStringLiteral("guasto"), guasto(QStringLiteral("LeggiAccount"), QStringLiteral("ritardo"),
                                                    {{QStringLiteral("ritardoMs"), 800}}));
    HubRisposta dellaLista;
    bool listaFinita = false;
    // Once the job's call waits at the Hub, a click on a form makes a call of the list's and
    // stops it as soon as that one waits too.
    testkit::Quando clic([&] { return client.InCorso() && hub.modello().guasti().isEmpty(); }, [&] {
        // Posted only after the job's fault has been taken, so the list being empty again can only
        // mean that this second request has arrived.
        hub.controllo(QStringLiteral("guasto"), guasto(QStringLiteral("LeggiAzienda"), QStringLiteral("ritardo"),
                                                        {{QStringLiteral("ritardoMs"), 5000}}));
        testkit::Quando ferma([&] { return hub.modello().guasti().isEmpty(); }, [&] {
            client.Interrompi(nullptr);  // nobody's stop stops nothing
            client.Interrompi(&lista);
        });
        // Opened inside the job's own scope, so for this call the owner is the list; the job's
        // pending call keeps the owner it started with.
        const hub::AmbitoChiamate ambito(&lista);
        dellaLista = client.LeggiAzienda(token, QStringLiteral("IT"), QStringLiteral("09876543210"));
        listaFinita = true;
    });
    HubRisposta delLavoro;
    {
        // The inner braces end the scope before the checks, so that Corrente can be seen to go
        // back to null once both scopes have closed.
        const hub::AmbitoChiamate ambito(&lavoro);
        delLavoro = client.LeggiAccount(token);
    }
    ASSERT_TRUE(listaFinita);  // it ran inside the job's wait
    EXPECT_EQ(dellaLista.CodiceStato, -1);
    EXPECT_EQ(dellaLista.DescrizioneErrore, QStringLiteral("Operazione interrotta"));
    EXPECT_EQ(delLavoro.CodiceStato, 0) << delLavoro.DescrizioneErrore.toStdString();
    EXPECT_TRUE(delLavoro.TestoRisposta.contains(QStringLiteral("<servizi")));
    EXPECT_EQ(hub::AmbitoChiamate::Corrente(), nullptr);
}

// A status that is not a whole number of 32 bits is a malformed answer, never a cast.
TEST(ClientHubStato, StatoFuoriIntervalloRispostaNonValida)
{
    struct Caso {
        // Raw JSON text, pasted unquoted into the body, so that 1e300 or a quoted "7" reaches the
        // client exactly as written.
        const char* stato;
        int atteso;
        const char* errore;
    };
    // The limits are tested from both sides. 4294967291 is 2^32 - 5 and would turn into -5 if cut
    // to 32 bits; -2147483649 is one below the minimum, while -2147483648 is the minimum itself
    // and must pass. Accepted rows expect "x", the description sent in the body; refused rows
    // expect the client's own text instead.
    const Caso casi[] = {{"1e300", -1, "Risposta dell'Hub non valida"},      {"4294967291", -1, "Risposta dell'Hub non valida"},
                         {"-2147483649", -1, "Risposta dell'Hub non valida"}, {"2.5", -1, "Risposta dell'Hub non valida"},
                         {"\"7\"", -1, "Risposta dell'Hub non valida"},       {"-2147483648", std::numeric_limits<std::int32_t>::min(), "x"},
                         {"42", 42, "x"}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.stato);
        const QByteArray corpo = QByteArray("{\"codiceStato\":") + c.stato
                                 + ",\"descrizioneErrore\":\"x\",\"testoRisposta\":\"\",\"token\":\"T\"}";
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        // The server lives in the test's thread, so these handlers run while LeggiAccount below is
        // waiting.
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, corpo] {
                // Answers only once the blank line after the headers and the opening brace of the
                // JSON body are in, not on the headers alone.
                if (!s->readAll().contains("\r\n\r\n{"))
                    return;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                         + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo);
                // Closes only after the pending bytes are written, so the answer is not cut short.
                s->disconnectFromHost();
            });
        });
        ClientHubHttp client(QStringLiteral("http://127.0.0.1:") + QString::number(server.serverPort()));
        const HubRisposta r = client.LeggiAccount(QStringLiteral("T"));
        EXPECT_EQ(r.CodiceStato, c.atteso);
        EXPECT_EQ(r.DescrizioneErrore, QString::fromUtf8(c.errore));
    }
}

TEST_F(ClientHub, InvioELettureDiUnDocumento)
{
    ClientHubHttp client(hub.indirizzo());
    const QString token = accedi(client);
    testkit::CartellaTemp cartella;
    const QString percorso = cartella.file(QStringLiteral("IT09876543210_00001.xml"));
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QFile modello(testkit::cartellaSorgenti() + QStringLiteral("/../shared/samples/fatturapa/IT01234567890_FPR01.xml"));
    QByteArray contenuto;
    if (modello.open(QIODevice::ReadOnly))
        contenuto = modello.readAll();
    ASSERT_FALSE(contenuto.isEmpty()) << "esempio FatturaPA non trovato";
    f.write(contenuto);
    // Must come before the upload: the client opens the file by its path and would otherwise miss
    // bytes still in this object's buffer.
    f.close();

    const QString descrizione = QStringLiteral("<document id=\"DOC-1\" state=\"DF\" info=\"x\"/>");
    // The name sent differs from the one on disk, so the download below can show that the Hub kept
    // the name it was given.
    HubRisposta r = client.InviaDocumento(token, QStringLiteral("nome-hub.xml"), percorso, descrizione);
    ASSERT_EQ(r.CodiceStato, 0);
    EXPECT_TRUE(r.TestoRisposta.contains(QStringLiteral("<esito>OK</esito>"))) << r.TestoRisposta.toStdString();

    // The filter is lower case while the document was sent with state "DF": the match must ignore
    // case.
    r = client.ElencoFattureAttive(token, QString(), QString(), QString(), QStringLiteral("09876543210"), QString(), QStringLiteral("df"));
    // Number and date do not appear in the description sent with the upload; they belong to the
    // invoice itself.
    EXPECT_TRUE(r.TestoRisposta.contains(QStringLiteral("<documento id=\"DOC-1\"><numero>123</numero><data>2014-12-18</data>")))
        << r.TestoRisposta.toStdString();
    EXPECT_TRUE(r.TestoRisposta.contains(QStringLiteral("<codiceFiscale>09876543210</codiceFiscale>")));
    EXPECT_FALSE(r.TestoRisposta.contains(QStringLiteral("<partitaIva>")));  // the customer has a tax code only

    r = client.ScaricaDocumento(token, QStringLiteral("DOC-1"));
    xml::XmlDocument d;
    ASSERT_TRUE(d.loadXML(r.TestoRisposta.mid(r.TestoRisposta.indexOf(QStringLiteral("?>")) + 2)));
    EXPECT_EQ(d.selectSingleNode(QStringLiteral("/documento/nome")).text(), QStringLiteral("nome-hub.xml"));
    const QByteArray scaricati = QByteArray::fromBase64(d.selectSingleNode(QStringLiteral("/documento/base64")).text().toLatin1());
    EXPECT_EQ(scaricati, contenuto);
    // The digest is compared in base64, not in the more usual hexadecimal.
    EXPECT_EQ(d.selectSingleNode(QStringLiteral("/documento/sha256")).text(),
              QString::fromLatin1(QCryptographicHash::hash(contenuto, QCryptographicHash::Sha256).toBase64()));

    // An unknown id gets its own error entry, and the valid id beside it is still accepted.
    r = client.FirmaDocumenti(token, {QStringLiteral("DOC-1"), QStringLiteral("NESSUNO")});
    EXPECT_TRUE(r.TestoRisposta.contains(QStringLiteral("<documento id=\"DOC-1\"/><documento id=\"NESSUNO\"><errore>")))
        << r.TestoRisposta.toStdString();
    r = client.LeggiDateDocumenti(token, {QStringLiteral("DOC-1"), QString()});
    EXPECT_TRUE(r.TestoRisposta.contains(QStringLiteral("<documento id=\"\"><dataCreazione/><dataModifica/></documento>")))
        << r.TestoRisposta.toStdString();

}

// Only the file's bytes travel, read from the file opened: what is not a regular file within
// the limit is the client's own failure, at once (a pipe without a writer is not waited for),
// and nothing reaches the Hub.
TEST_F(ClientHub, UnInvioLeggeSoloUnFileOrdinarioEntroIlLimite)
{
    ClientHubHttp client(hub.indirizzo());
    const QString token = accedi(client);
    testkit::CartellaTemp cartella;
    // A plain open for reading would block on this pipe, as it has no writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(cartella.file(QStringLiteral("tubo.xml"))).constData(), 0600), 0);
    QDir().mkpath(cartella.file(QStringLiteral("cartella.xml")));
    {
        QFile grande(cartella.file(QStringLiteral("grande.xml")));
        ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused.
        ASSERT_TRUE(grande.resize(hub::protocollo::MassimoDocumento + 1));  // sparse: no disk used
    }
    // The target is relative, so it resolves inside the link's own folder and reaches the pipe
    // made above.
    ASSERT_TRUE(QFile::link(QStringLiteral("tubo.xml"), cartella.file(QStringLiteral("verso-tubo.xml"))));
    // A device that never reaches its end and reports a size of zero: checking the size alone
    // would let it through.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), cartella.file(QStringLiteral("verso-zero.xml"))));
    const QString descrizione = QStringLiteral("<document id=\"DOC-9\" state=\"DF\" info=\"x\"/>");
    for (const char* nome : {"manca.xml", "cartella.xml", "tubo.xml", "verso-tubo.xml", "verso-zero.xml", "grande.xml"}) {
        SCOPED_TRACE(nome);
        const HubRisposta r = client.InviaDocumento(token, QStringLiteral("x.xml"), cartella.file(QString::fromLatin1(nome)), descrizione);
        EXPECT_EQ(r.CodiceStato, -1);
        // The error gives the local file's bare name, neither its folder nor the "x.xml" meant for
        // the Hub.
        EXPECT_EQ(r.DescrizioneErrore, QStringLiteral("File non leggibile: ") + QString::fromLatin1(nome));
    }
    // All the attempts carried the same id, so a single upload getting through would show up in
    // this list.
    const HubRisposta r = client.ElencoFattureAttive(token, QString(), QString(), QString(), QString(), QString(), QStringLiteral("df"));
    EXPECT_FALSE(r.TestoRisposta.contains(QStringLiteral("DOC-9"))) << r.TestoRisposta.toStdString();
}

} // namespace
