#include "DemoHub.h"
#include "ModelloHub.h"
#include "Persistenza.h"
#include "ServerHttp.h"
#include "ServerHub.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNodeList.h"
#include "support/HubLocale.h"
#include "support/TestKit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using hublocale::ModelloHub;

QByteArray fattura(const QString& numero, const QString& data, const QString& pivaCessionario = QStringLiteral("09876543210"))
{
    hublocale::FatturaDemo f;
    f.cedente = QStringLiteral("Azienda dimostrativa");
    f.pivaCedente = QStringLiteral("09876543210");
    f.cessionario = QStringLiteral("Cliente & figli");
    f.pivaCessionario = pivaCessionario;
    f.numero = numero;
    f.data = data;
    f.descrizione = QStringLiteral("Servizio");
    f.imponibile = QStringLiteral("100.00");
    return hublocale::TestoFatturaDemo(f);
}

// The root element of an answer text.
xml::XmlNode radice(xml::XmlDocument& d, const QString& testo)
{
    EXPECT_TRUE(testo.startsWith(QStringLiteral("<?xml"))) << testo.toStdString();
    EXPECT_TRUE(d.loadXML(testo.mid(testo.indexOf(QStringLiteral("?>")) + 2))) << testo.toStdString();
    return d.documentElement();
}

class ModelloHubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modello.adesso = [this] { return adesso; };
        modello.ImpostaPassword(QStringLiteral("u"), QStringLiteral("p"));
        hublocale::Azienda a;
        a.partitaIva = QStringLiteral("09876543210");
        a.id = QStringLiteral("HUB-1");
        a.attivazione = QDate(2017, 1, 1);
        modello.aziende().append(a);
        token = esegui(QStringLiteral("Accedi"), {{QStringLiteral("utente"), QStringLiteral("u")},
                                                  {QStringLiteral("password"), QStringLiteral("p")},
                                                  {QStringLiteral("azienda"), QStringLiteral("001")}})
                    .Token;
        ASSERT_FALSE(token.isEmpty());
    }

    hub::HubRisposta esegui(const QString& operazione, QJsonObject campi = {})
    {
        if (!token.isEmpty())
            campi.insert(QStringLiteral("token"), token);
        return modello.Esegui(operazione, campi);
    }

    QString invia(const QString& id, const QString& stato, const QByteArray& contenuto)
    {
        const hub::HubRisposta r = esegui(
            QStringLiteral("InviaDocumento"),
            {{QStringLiteral("nomeFile"), id + QStringLiteral(".xml")},
             {QStringLiteral("contenuto"), QString::fromLatin1(contenuto.toBase64())},
             {QStringLiteral("descrizione"), QStringLiteral("<document id=\"%1\" state=\"%2\" info=\"\"/>").arg(id, stato)}});
        xml::XmlDocument d;
        const xml::XmlNode r0 = radice(d, r.TestoRisposta);
        return r0.selectSingleNode(QStringLiteral("//esito")).text() + QLatin1Char('|')
               + r0.selectSingleNode(QStringLiteral("//errore")).text();
    }

    QString statoDi(const QString& id)
    {
        for (const auto& d : modello.emessi())
            if (d.id == id)
                return d.stato;
        return QString();
    }

    QDateTime adesso{QDate(2017, 6, 1), QTime(10, 0)};
    ModelloHub modello;
    QString token;
};

TEST_F(ModelloHubTest, InvioEStatiDelFlusso)
{
    EXPECT_EQ(invia(QStringLiteral("A1"), QString(), fattura(QStringLiteral("1"), QStringLiteral("2017-05-30"))), QStringLiteral("OK|"));
    EXPECT_EQ(statoDi(QStringLiteral("A1")), QStringLiteral("DN"));
    EXPECT_EQ(invia(QStringLiteral("A2"), QStringLiteral("DI"), fattura(QStringLiteral("2"), QStringLiteral("2017-05-30"))),
              QStringLiteral("OK|"));
    EXPECT_EQ(invia(QStringLiteral("A3"), QStringLiteral("DF"), "non una fattura").left(3), QStringLiteral("KO|"));

    // The SdI stand-in: IC after the delay, CO with its receipt after twice that.
    adesso = adesso.addSecs(31);
    esegui(QStringLiteral("LeggiAccount"));
    EXPECT_EQ(statoDi(QStringLiteral("A1")), QStringLiteral("IC"));
    EXPECT_EQ(invia(QStringLiteral("A1"), QString(), fattura(QStringLiteral("1"), QStringLiteral("2017-05-30"))),
              QStringLiteral("KO|Il documento A1 con stato [IC] non può essere aggiornato!"));
    adesso = adesso.addSecs(30);
    esegui(QStringLiteral("LeggiAccount"));
    EXPECT_EQ(statoDi(QStringLiteral("A1")), QStringLiteral("CO"));
    EXPECT_EQ(invia(QStringLiteral("A1"), QString(), fattura(QStringLiteral("1"), QStringLiteral("2017-05-30"))),
              QStringLiteral("KO|Il documento A1 con stato [CO] non può essere aggiornato!"));

    struct Passo {
        const char* operazione;
        const char* statoAtteso;
        bool errore;
    };
    const Passo passi[] = {{"FirmaDocumenti", "DI", true},  {"ValidaDocumenti", "DF", false},
                           {"ConfermaDocumenti", "DF", true}, {"FirmaDocumenti", "DC", false},
                           {"ConfermaDocumenti", "DN", false}};
    for (const Passo& p : passi) {
        const hub::HubRisposta r = esegui(QString::fromLatin1(p.operazione), {{QStringLiteral("ids"), QJsonArray{QStringLiteral("A2")}}});
        EXPECT_EQ(statoDi(QStringLiteral("A2")), QString::fromLatin1(p.statoAtteso)) << p.operazione;
        EXPECT_EQ(r.TestoRisposta.contains(QStringLiteral("<errore>")), p.errore) << p.operazione;
    }
    // Delete: only before the SdI.
    hub::HubRisposta r = esegui(QStringLiteral("CancellaDocumento"), {{QStringLiteral("id"), QStringLiteral("A1")}});
    EXPECT_EQ(r.CodiceStato, 6);
    EXPECT_EQ(r.DescrizioneErrore, QStringLiteral("Cancellazione non consentita nello stato CO"));
    EXPECT_EQ(esegui(QStringLiteral("CancellaDocumento"), {{QStringLiteral("id"), QStringLiteral("ZZ")}}).CodiceStato, 7);
    invia(QStringLiteral("A4"), QStringLiteral("DV"), fattura(QStringLiteral("4"), QStringLiteral("2017-05-30")));
    EXPECT_EQ(esegui(QStringLiteral("CancellaDocumento"), {{QStringLiteral("id"), QStringLiteral("A4")}}).CodiceStato, 0);
    EXPECT_EQ(statoDi(QStringLiteral("A4")), QString());

    // The issued document with its receipt, zipped; the list by date and state.
    r = esegui(QStringLiteral("ScaricaDocumentoAllegati"), {{QStringLiteral("id"), QStringLiteral("A1")}});
    xml::XmlDocument d;
    const QByteArray zip = QByteArray::fromBase64(radice(d, r.TestoRisposta).selectSingleNode(QStringLiteral("base64")).text().toLatin1());
    EXPECT_TRUE(zip.startsWith("PK\x03\x04"));
    EXPECT_TRUE(zip.contains("A1_RC_001.xml"));
    r = esegui(QStringLiteral("ElencoFattureAttive"), {{QStringLiteral("dataDa"), QStringLiteral("30/05/2017")},
                                                       {QStringLiteral("dataA"), QStringLiteral("2017-05-30")},
                                                       {QStringLiteral("partitaIva"), QStringLiteral("09876543210")},
                                                       {QStringLiteral("stato"), QStringLiteral("co")}});
    xml::XmlDocument elenco;
    const xml::XmlNode documenti = radice(elenco, r.TestoRisposta);
    EXPECT_EQ(documenti.selectNodes(QStringLiteral("documento")).length(), 1);
    EXPECT_FALSE(documenti.selectSingleNode(QStringLiteral("documento/ricevutaConsegna/dataOraConsegna")).isNull());
}

TEST_F(ModelloHubTest, ErroriDiDateAziendaEPartitaIva)
{
    struct Caso {
        const char* operazione;
        QJsonObject campi;
        int stato;
        const char* errore;
    };
    const Caso casi[] = {
        {"ElencoFattureAttive", {{QStringLiteral("dataDa"), QStringLiteral("31/02/2017")}, {QStringLiteral("partitaIva"), QStringLiteral("09876543210")}},
         4, "Data non valida: 31/02/2017"},
        {"ElencoFattureAttive", {{QStringLiteral("partitaIva"), QStringLiteral("11111111111")}}, 3, "Azienda non abilitata"},
        {"ElencoFatturePassive", {{QStringLiteral("idAzienda"), QStringLiteral("ALTRA")}}, 3, "Azienda non abilitata"},
        {"ElencoFatturePassive", {{QStringLiteral("idAzienda"), QStringLiteral("HUB-1")}, {QStringLiteral("dataA"), QStringLiteral("ieri")}},
         4, "Data non valida: ieri"},
        {"LeggiAzienda", {{QStringLiteral("paese"), QStringLiteral("IT")}, {QStringLiteral("partitaIva"), QStringLiteral("1234")}}, 2, nullptr},
        {"getConsumi", {{QStringLiteral("anno"), QStringLiteral("2017")}, {QStringLiteral("partitaIva"), QStringLiteral("11111111111")}},
         3, "Azienda non abilitata"},
    };
    for (const Caso& c : casi) {
        const hub::HubRisposta r = esegui(QString::fromLatin1(c.operazione), c.campi);
        EXPECT_EQ(r.CodiceStato, c.stato) << c.operazione;
        if (c.errore) {
            EXPECT_EQ(r.DescrizioneErrore, QString::fromUtf8(c.errore)) << c.operazione;
        }
    }
    // A valid VAT number the account does not hold: the declaration alone.
    const hub::HubRisposta r = esegui(QStringLiteral("LeggiAzienda"), {{QStringLiteral("paese"), QStringLiteral("IT")},
                                                                       {QStringLiteral("partitaIva"), QStringLiteral("11111111111")}});
    EXPECT_EQ(r.CodiceStato, 0);
    xml::XmlDocument d;
    d.loadXML(r.TestoRisposta.mid(r.TestoRisposta.indexOf(QStringLiteral("?>")) + 2));
    EXPECT_FALSE(d.hasChildNodes()) << r.TestoRisposta.toStdString();
}

TEST_F(ModelloHubTest, RicevuteElencoEScarichi)
{
    hublocale::DocumentoRicevuto firmato;
    const QByteArray xml = fattura(QStringLiteral("F1"), QStringLiteral("2017-05-02"));
    firmato.firmato = QByteArray("0\x80" "busta", 7) + xml + QByteArray("\x00", 1);
    firmato.ricezioneSdi = QDateTime(QDate(2017, 5, 3), QTime(8, 0));
    firmato.allegati = {{QStringLiteral("nota.txt"), "nota"}};
    const QString idFirmato = modello.AggiungiRicevuto(firmato);
    hublocale::DocumentoRicevuto semplice;
    semplice.xml = fattura(QStringLiteral("F2"), QStringLiteral("2017-05-20"));
    semplice.ricezioneSdi = QDateTime(QDate(2017, 5, 21), QTime(8, 0));
    const QString idSemplice = modello.AggiungiRicevuto(semplice);
    ASSERT_FALSE(idFirmato.isEmpty());
    ASSERT_FALSE(idSemplice.isEmpty());

    const auto elenca = [&](bool inclusi, const QString& da) {
        const hub::HubRisposta r = esegui(QStringLiteral("ElencoFatturePassive"),
                                          {{QStringLiteral("inclusiScaricati"), inclusi}, {QStringLiteral("dataDa"), da},
                                           {QStringLiteral("idAzienda"), QStringLiteral("HUB-1")}});
        xml::XmlDocument d;
        QStringList ids;
        for (const xml::XmlNode& n : radice(d, r.TestoRisposta).selectNodes(QStringLiteral("documento/@id")))
            ids.append(n.text());
        return ids;
    };
    EXPECT_EQ(elenca(false, QString()), (QStringList{idFirmato, idSemplice}));
    EXPECT_EQ(elenca(false, QStringLiteral("10/05/2017")), QStringList{idSemplice});

    const auto scarica = [&](const QString& operazione, const QString& id, bool togliFirma) {
        const hub::HubRisposta r = esegui(operazione, {{QStringLiteral("id"), id}, {QStringLiteral("utente"), QStringLiteral("MARIO")},
                                                       {QStringLiteral("togliFirma"), togliFirma}});
        xml::XmlDocument d;
        const xml::XmlNode doc = radice(d, r.TestoRisposta);
        const QByteArray dati = QByteArray::fromBase64(doc.selectSingleNode(QStringLiteral("base64")).text().toLatin1());
        EXPECT_EQ(doc.selectSingleNode(QStringLiteral("sha256")).text(),
                  QString::fromLatin1(QCryptographicHash::hash(dati, QCryptographicHash::Sha256).toBase64()));
        return std::pair{doc.selectSingleNode(QStringLiteral("nome")).text(), dati};
    };
    auto [nome, dati] = scarica(QStringLiteral("ScaricaFileFatturaPassiva"), idFirmato, false);
    EXPECT_TRUE(nome.endsWith(QStringLiteral(".xml.p7m"))) << nome.toStdString();
    EXPECT_EQ(dati, firmato.firmato);
    std::tie(nome, dati) = scarica(QStringLiteral("ScaricaFileFatturaPassiva"), idFirmato, true);
    EXPECT_EQ(dati, xml.trimmed());
    EXPECT_EQ(elenca(false, QString()).size(), 2);  // "File" does not mark it downloaded
    std::tie(nome, dati) = scarica(QStringLiteral("ScaricaZipFatturaPassiva"), idFirmato, true);
    EXPECT_TRUE(nome.endsWith(QStringLiteral(".zip")));
    EXPECT_TRUE(dati.contains("nota.txt"));
    scarica(QStringLiteral("ScaricaFatturaPassiva"), idFirmato, true);
    EXPECT_EQ(elenca(false, QString()), QStringList{idSemplice});
    EXPECT_EQ(elenca(true, QString()).size(), 2);
    EXPECT_EQ(modello.ricevuti().first().utenteScarico, QStringLiteral("MARIO"));

    const hub::HubRisposta ignoto = esegui(QStringLiteral("ScaricaFatturaPassiva"), {{QStringLiteral("id"), QStringLiteral("X")}});
    EXPECT_TRUE(ignoto.TestoRisposta.endsWith(QStringLiteral("<documento><nome/></documento>\n"))) << ignoto.TestoRisposta.toStdString();
}

TEST(ZipHub, VociMemorizzateConCrc)
{
    const QByteArray zip = hublocale::CreaZip({{QStringLiteral("a.txt"), "The quick brown fox jumps over the lazy dog"}});
    // CRC-32 of the classic sentence: 0x414FA339, little-endian at offset 14 of the local header.
    EXPECT_EQ(zip.mid(14, 4), QByteArray("\x39\xA3\x4F\x41", 4));
    EXPECT_EQ(zip.mid(8, 2), QByteArray("\x00\x00", 2));  // stored
    EXPECT_TRUE(zip.contains("PK\x05\x06"));
}

TEST(PersistenzaHub, DatiRilettiSenzaPasswordInChiaro)
{
    testkit::CartellaTemp cartella;
    const QString dir = cartella.file(QStringLiteral("dati"));
    QString id;
    {
        ModelloHub m;
        hublocale::SeminaDemo(m, QStringLiteral("mario"));
        m.ImpostaPassword(QStringLiteral("mario"), QStringLiteral("parola-segreta-123"));
        m.ricevuti()[0].scaricato = true;
        id = m.ricevuti()[0].id;
        hublocale::Persistenza p(dir);
        QString errore;
        ASSERT_TRUE(p.Carica(m, errore)) << errore.toStdString();
        ASSERT_TRUE(p.Salva(m, errore)) << errore.toStdString();
    }
    EXPECT_EQ(QFileInfo(dir).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files) + QDir(dir + QStringLiteral("/documenti")).entryInfoList(QDir::Files)) {
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("parola-segreta-123")) << f.fileName().toStdString();
    }
    ModelloHub letto;
    hublocale::Persistenza p(dir);
    QString errore;
    ASSERT_TRUE(p.Carica(letto, errore));
    EXPECT_EQ(letto.ricevuti().size(), 12);
    EXPECT_EQ(letto.emessi().size(), 4);
    EXPECT_EQ(letto.aziende().size(), 2);
    EXPECT_TRUE(letto.ricevuti()[0].scaricato);
    EXPECT_EQ(letto.ricevuti()[0].id, id);
    const hub::HubRisposta accesso = letto.Esegui(QStringLiteral("Accedi"), {{QStringLiteral("utente"), QStringLiteral("mario")},
                                                                            {QStringLiteral("password"), QStringLiteral("parola-segreta-123")},
                                                                            {QStringLiteral("azienda"), QStringLiteral("001")}});
    EXPECT_EQ(accesso.CodiceStato, 0);
}

TEST(ServerHubLocale, ControlloSoloColSegreto)
{
    testkit::HubLocale hub(true);
    EXPECT_EQ(hub.posta(QStringLiteral("/controllo/azzera"), "{}", false), 403);
    EXPECT_EQ(hub.modello().ricevuti().size(), 12);
    // The demo: dozen received in the last 30 days, issued in DF, DC and CO.
    const QDateTime adesso = QDateTime::currentDateTime();
    int firmate = 0, conAllegati = 0, gamma = 0;
    for (const auto& d : hub.modello().ricevuti()) {
        EXPECT_LE(d.ricezioneSdi.daysTo(adesso), 30);
        // Issued before the SdI delivered them, inside the demo company's open years.
        const QDate data = QDate::fromString(d.dati.data, Qt::ISODate);
        EXPECT_LT(data, d.ricezioneSdi.date()) << d.dati.data.toStdString();
        EXPECT_GE(data.year(), adesso.date().year() - 1) << d.dati.data.toStdString();
        firmate += !d.firmato.isEmpty();
        conAllegati += !d.allegati.isEmpty();
        gamma += d.dati.idCodice == QLatin1String("05544332211");
    }
    EXPECT_EQ(firmate, 1);
    EXPECT_EQ(conAllegati, 1);
    EXPECT_GT(gamma, 0);

    const QJsonObject generati = hub.controllo(QStringLiteral("genera-passive"),
                                               {{QStringLiteral("testo"), QString::fromUtf8(fattura(QStringLiteral("X"), QStringLiteral("2017-01-02")))},
                                                {QStringLiteral("n"), 3}, {QStringLiteral("partitaIvaAzienda"), QStringLiteral("09876543210")},
                                                {QStringLiteral("da"), QStringLiteral("2017-02-01T08:00:00")},
                                                {QStringLiteral("a"), QStringLiteral("2017-02-03T08:00:00")}});
    EXPECT_EQ(generati.value(QStringLiteral("generati")).toInt(), 3);
    const auto& r = hub.modello().ricevuti();
    ASSERT_EQ(r.size(), 15);
    EXPECT_EQ(r[12].dati.numero, QStringLiteral("B1"));
    EXPECT_EQ(r[14].dati.numero, QStringLiteral("B3"));
    EXPECT_EQ(r[14].ricezioneSdi, QDateTime(QDate(2017, 2, 3), QTime(8, 0)));
    EXPECT_NE(r[12].identificativoSdi, r[13].identificativoSdi);

    hub.controllo(QStringLiteral("azzera"));
    EXPECT_TRUE(hub.modello().ricevuti().isEmpty());
}

// Lets events run until `condizione` holds, however long a loaded machine takes: a wait that
// never ends is ended by ctest's limit. True once it holds, so that it reads as the check it is.
bool finche(const std::function<bool()>& condizione)
{
    while (!condizione()) {
        QEventLoop giro;
        QTimer::singleShot(5, &giro, &QEventLoop::quit);
        giro.exec();
    }
    return true;
}

// How long `azione` takes on the run's clock, in ms.
qint64 millisecondi(const std::function<void()>& azione)
{
    QElapsedTimer tempo;
    tempo.start();
    azione();
    return tempo.elapsed();
}

// The inode of every document file: a file written again gets a new one.
QMap<QString, ino_t> inode(const QString& cartella)
{
    QMap<QString, ino_t> esito;
    for (const QFileInfo& f : QDir(cartella + QStringLiteral("/documenti")).entryInfoList(QDir::Files)) {
        struct stat s {};
        if (::stat(QFile::encodeName(f.filePath()).constData(), &s) == 0)
            esito.insert(f.fileName(), s.st_ino);
    }
    return esito;
}

// A save writes the documents that changed and removes the one that went, nothing else.
TEST(PersistenzaHub, SalvaSoloCioCheECambiato)
{
    testkit::CartellaTemp cartella;
    const QString dir = cartella.file(QStringLiteral("dati"));
    ModelloHub m;
    hublocale::SeminaDemo(m, QStringLiteral("mario"));
    hublocale::Persistenza p(dir);
    QString errore;
    ASSERT_TRUE(p.Carica(m, errore));
    ASSERT_TRUE(p.Salva(m, errore)) << errore.toStdString();
    EXPECT_FALSE(m.Modificato());
    const auto prima = inode(dir);
    ASSERT_EQ(prima.size(), 16);

    m.ricevuti()[3].scaricato = true;
    m.SegnaRicevuto(m.ricevuti()[3].id);
    const QString cancellato = m.emessi()[0].id;
    m.emessi().removeFirst();
    m.SegnaEmesso(cancellato);
    ASSERT_TRUE(p.Salva(m, errore)) << errore.toStdString();
    const auto dopo = inode(dir);
    EXPECT_EQ(dopo.size(), 15);
    int riscritti = 0;
    for (auto it = dopo.begin(); it != dopo.end(); ++it)
        riscritti += prima.value(it.key()) != it.value();
    EXPECT_EQ(riscritti, 1);

    ModelloHub letto;
    hublocale::Persistenza q(dir);
    ASSERT_TRUE(q.Carica(letto, errore));
    ASSERT_EQ(letto.ricevuti().size(), 12);
    EXPECT_EQ(letto.emessi().size(), 3);
    EXPECT_TRUE(letto.ricevuti()[3].scaricato);
    // The documents keep the order they came in.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(letto.ricevuti()[i].id, m.ricevuti()[i].id);
}

// The real program on a free loopback port, with the account "u" / "p"; ended when it goes.
struct ProgrammaHub {
    QProcess processo;
    QString indirizzo;
    QString segreto;
    QNetworkAccessManager rete;

    ~ProgrammaHub()
    {
        processo.terminate();
        processo.waitForFinished(30000);
    }
    bool avvia(const QStringList& argomenti = {})
    {
        processo.setProgram(QStringLiteral(HUB_LOCALE_ESEGUIBILE));
        processo.setArguments(argomenti + QStringList{QStringLiteral("--porta"), QStringLiteral("0"), QStringLiteral("--utente"),
                                                      QStringLiteral("u"), QStringLiteral("--password-stdin")});
        processo.start();
        processo.write("p\n");
        processo.closeWriteChannel();
        if (!processo.waitForReadyRead(-1))
            return false;
        const QString riga = QString::fromUtf8(processo.readLine()).trimmed();
        indirizzo = riga.section(QLatin1Char(' '), 1, 1);
        segreto = riga.section(QStringLiteral("controllo="), 1);
        return !indirizzo.isEmpty();
    }
    quint16 porta() const { return static_cast<quint16>(QUrl(indirizzo).port()); }
    QNetworkReply* posta(const QString& percorso, const QJsonObject& corpo, bool controllo = false)
    {
        QNetworkRequest r{QUrl(indirizzo + percorso)};
        r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (controllo)
            r.setRawHeader("X-Controllo", segreto.toLatin1());
        return rete.post(r, QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    }
    QNetworkReply* stato()
    {
        QNetworkRequest r{QUrl(indirizzo + QStringLiteral("/controllo/stato"))};
        r.setRawHeader("X-Controllo", segreto.toLatin1());
        return rete.get(r);
    }
    // The answer's JSON (empty when none came).
    static QJsonObject attendi(QNetworkReply* r)
    {
        finche([&] { return r->isFinished(); });
        r->deleteLater();
        return QJsonDocument::fromJson(r->readAll()).object();
    }
    QString accedi()
    {
        return attendi(posta(QStringLiteral("/api/1/Accedi"), {{QStringLiteral("utente"), QStringLiteral("u")},
                                                               {QStringLiteral("password"), QStringLiteral("p")},
                                                               {QStringLiteral("azienda"), QStringLiteral("001")}}))
            .value(QStringLiteral("token"))
            .toString();
    }
    // The most memory the program has held so far (its peak resident set), in MB.
    qint64 piccoMb() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(processo.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& riga : f.readAll().split('\n'))
            if (riga.startsWith("VmHWM:"))
                return riga.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
        return -1;
    }
};

// The real program: every document answered OK is still there after a SIGKILL.
TEST(ServerHubLocale, DocumentiConfermatiSopravvivonoAUnSigkill)
{
    testkit::CartellaTemp cartella;
    const QStringList dati{QStringLiteral("--dati"), cartella.file(QStringLiteral("dati")), QStringLiteral("--demo")};
    ProgrammaHub hub;
    ASSERT_TRUE(hub.avvia(dati)) << hub.processo.readAllStandardError().toStdString();
    const QString token = hub.accedi();
    ASSERT_FALSE(token.isEmpty());

    const QByteArray contenuto = fattura(QStringLiteral("1"), QStringLiteral("2017-05-02"), QStringLiteral("01234567890")).toBase64();
    constexpr int Documenti = 300;
    QList<QNetworkReply*> invii;
    for (int i = 0; i < Documenti; ++i)
        invii.append(hub.posta(QStringLiteral("/api/1/InviaDocumento"),
                               {{QStringLiteral("token"), token}, {QStringLiteral("nomeFile"), QStringLiteral("K%1.xml").arg(i)},
                                {QStringLiteral("contenuto"), QString::fromLatin1(contenuto)},
                                {QStringLiteral("descrizione"), QStringLiteral("<document id=\"K%1\" state=\"DF\" info=\"\"/>").arg(i)}}));
    int finiti = 0, confermati = 0;
    ASSERT_TRUE(finche([&] {
        for (QNetworkReply* r : invii)
            if (r->isFinished() && r->property("letto").isNull()) {
                r->setProperty("letto", true);
                ++finiti;
                confermati += r->readAll().contains("<esito>OK</esito>");
            }
        return finiti == Documenti;
    }));
    ASSERT_EQ(confermati, Documenti);
    // Killed at once after the last answer: nothing gets a chance to save at exit.
    ::kill(static_cast<pid_t>(hub.processo.processId()), SIGKILL);
    hub.processo.waitForFinished(30000);

    ProgrammaHub ancora;
    ASSERT_TRUE(ancora.avvia(dati)) << ancora.processo.readAllStandardError().toStdString();
    QNetworkReply* r = ancora.stato();
    ASSERT_TRUE(finche([&] { return r->isFinished(); }));
    const QByteArray testo = r->readAll();
    int trovati = 0;
    for (int i = 0; i < Documenti; ++i)
        trovati += testo.contains(QStringLiteral("\"K%1\"").arg(i).toUtf8());
    EXPECT_EQ(trovati, Documenti);
}

// What a raw client gets back on a connection of its own: the status of the answer (0 = the
// connection was closed without one).
struct ClienteGrezzo {
    QTcpSocket socket;

    explicit ClienteGrezzo(quint16 porta)
    {
        socket.connectToHost(QHostAddress::LocalHost, porta);
        // The kernel completes the connection; the server accepts it when its loop runs.
        EXPECT_TRUE(socket.waitForConnected(-1)) << socket.errorString().toStdString();
    }
    void invia(const QByteArray& dati)
    {
        socket.write(dati);
        socket.flush();
    }
    int stato()
    {
        QByteArray letto;
        finche([&] {
            letto += socket.readAll();
            return letto.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        });
        letto += socket.readAll();
        return letto.startsWith("HTTP/1.1 ") ? letto.mid(9, 3).toInt() : 0;
    }
    bool chiusa()
    {
        return finche([&] {
            socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
    }
};

// Bodies and headers over their bounds are refused without being read; silent connections are
// closed; connections over the cap are turned away; what is within bounds is served.
TEST(ServerHttpHub, LimitiDiCorpoIntestazioniEConnessioni)
{
    int servite = 0;
    hublocale::LimitiHttp limiti;
    limiti.corpo = 1000;
    limiti.intestazioni = 512;
    limiti.connessioni = 3;
    const auto eco = [&](const hublocale::RichiestaHttp& r, const std::shared_ptr<hublocale::RispostaHttp>& a) {
        ++servite;
        a->Scrivi(200, r.corpo, "text/plain");
    };
    hublocale::ServerHttp server(limiti, eco);
    const quint16 porta = server.Ascolta(0);
    ASSERT_NE(porta, 0);
    struct Caso {
        const char* nome;
        QByteArray richiesta;
        int stato;
    };
    const Caso casi[] = {
        {"in limite", "POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 200},
        {"corpo di 1.5 GB annunciato", "POST /x HTTP/1.1\r\nContent-Length: 1610612736\r\n\r\nabc", 413},
        {"intestazioni enormi", "GET /x HTTP/1.1\r\nX-A: " + QByteArray(2000, 'a') + "\r\n\r\n", 431},
        {"intestazioni senza fine", "GET /x HTTP/1.1\r\nX-A: " + QByteArray(2000, 'a'), 431},
        {"lunghezza non valida", "POST /x HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"a pezzi", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 501},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ClienteGrezzo cliente(porta);
        cliente.invia(c.richiesta);
        EXPECT_EQ(cliente.stato(), c.stato);
        if (c.stato != 200) {
            EXPECT_TRUE(cliente.chiusa());
        }
    }
    EXPECT_EQ(servite, 1);

    // A request that never completes: closed once the connection has been silent a while.
    limiti.inattivitaMs = 300;
    hublocale::ServerHttp impaziente(limiti, eco);
    ClienteGrezzo lento(impaziente.Ascolta(0));
    lento.invia("POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\nab");
    EXPECT_TRUE(lento.chiusa());
    ASSERT_TRUE(finche([&] { return impaziente.Connessioni() == 0; }));
    ASSERT_TRUE(finche([&] { return server.Connessioni() == 0; }));

    // Three held open, the fourth turned away; a closed one makes room again.
    std::vector<std::unique_ptr<ClienteGrezzo>> aperti;
    for (int i = 0; i < 3; ++i) {
        aperti.push_back(std::make_unique<ClienteGrezzo>(porta));
        aperti.back()->invia("POST /x HTTP/1.1\r\nContent-Length: 1\r\n\r\na");
        EXPECT_EQ(aperti.back()->stato(), 200);
    }
    ClienteGrezzo respinto(porta);
    EXPECT_EQ(respinto.stato(), 503);
    aperti.pop_back();
    ASSERT_TRUE(finche([&] { return server.Connessioni() == 2; }));
    ClienteGrezzo accolto(porta);
    accolto.invia("POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nok");
    EXPECT_EQ(accolto.stato(), 200);
}

// Wrong-password logins hash their password off the thread that serves: another client's call
// is answered while they are worked out.
TEST(ServerHubLocale, AccessiErratiNonFermanoGliAltri)
{
    testkit::HubLocale hub;
    QNetworkAccessManager rete;
    const auto posta = [&](const QString& operazione, const QJsonObject& corpo) {
        QNetworkRequest r{QUrl(hub.indirizzo() + QStringLiteral("/api/1/") + operazione)};
        r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return rete.post(r, QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    };
    const QJsonObject giusto{{QStringLiteral("utente"), testkit::HubLocale::Utente},
                             {QStringLiteral("password"), testkit::HubLocale::Password}, {QStringLiteral("azienda"), QStringLiteral("001")}};
    QNetworkReply* accesso = posta(QStringLiteral("Accedi"), giusto);
    ASSERT_TRUE(finche([&] { return accesso->isFinished(); }));
    const QString token = QJsonDocument::fromJson(accesso->readAll()).object().value(QStringLiteral("token")).toString();
    ASSERT_FALSE(token.isEmpty());

    QJsonObject sbagliato = giusto;
    sbagliato.insert(QStringLiteral("password"), QStringLiteral("sbagliata"));
    QList<QNetworkReply*> errati;
    int inviati = 0;
    for (int i = 0; i < 6; ++i) {
        errati.append(posta(QStringLiteral("Accedi"), sbagliato));
        QObject::connect(errati.back(), &QNetworkReply::uploadProgress, [&inviati](qint64 fatti, qint64 totale) {
            if (totale > 0 && fatti == totale)
                ++inviati;
        });
    }
    // Sent once every wrong login is with the server, on a connection of its own: the client
    // holds six connections to a host, all taken by the wrong logins.
    ASSERT_TRUE(finche([&] { return inviati == 6; }));
    QNetworkAccessManager altraRete;
    QNetworkRequest richiestaAccount{QUrl(hub.indirizzo() + QStringLiteral("/api/1/LeggiAccount"))};
    richiestaAccount.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* account = altraRete.post(richiestaAccount, QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson(QJsonDocument::Compact));
    int erratiPrimaDellAccount = -1;
    ASSERT_TRUE(finche([&] {
        if (account && account->isFinished() && erratiPrimaDellAccount < 0)
            erratiPrimaDellAccount = static_cast<int>(std::count_if(errati.begin(), errati.end(), [](QNetworkReply* r) { return r->isFinished(); }));
        return std::all_of(errati.begin(), errati.end(), [](QNetworkReply* r) { return r->isFinished(); }) && erratiPrimaDellAccount >= 0;
    }));
    EXPECT_LT(erratiPrimaDellAccount, 6);
    for (QNetworkReply* r : errati)
        EXPECT_EQ(QJsonDocument::fromJson(r->readAll()).object().value(QStringLiteral("codiceStato")).toInt(), 1);
    EXPECT_EQ(hub.modello().accessi, 1);
}

// The control commands take an HTTP status of three digits only, and files from the folders
// given at start only.
TEST(ServerHubLocale, ControlloStatiHttpEFileAmmessi)
{
    testkit::HubLocale hub;
    for (int codice : {0, 99, 600, -5}) {
        const QJsonObject g{{QStringLiteral("operazione"), QStringLiteral("LeggiAccount")}, {QStringLiteral("tipo"), QStringLiteral("http")},
                            {QStringLiteral("codice"), codice}};
        EXPECT_EQ(hub.posta(QStringLiteral("/controllo/guasto"), QJsonDocument(g).toJson(), true), 400) << codice;
    }
    EXPECT_EQ(hub.posta(QStringLiteral("/controllo/guasto"), QJsonDocument(QJsonObject{{QStringLiteral("operazione"), QStringLiteral("LeggiAccount")},
                                                                                        {QStringLiteral("tipo"), QStringLiteral("http")},
                                                                                        {QStringLiteral("codice"), 503}}).toJson(), true),
              200);
    EXPECT_TRUE(hub.modello().guasti().size() == 1);

    testkit::CartellaTemp ammessa, altra;
    const QByteArray testo = fattura(QStringLiteral("F-9"), QStringLiteral("2017-04-01"));
    for (const QString& f : {ammessa.file(QStringLiteral("f.xml")), altra.file(QStringLiteral("f.xml"))}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testo);
    }
    ASSERT_TRUE(QFile::link(altra.file(QStringLiteral("f.xml")), ammessa.file(QStringLiteral("link.xml"))));
    hub.server().ImpostaCartelleFile({ammessa.percorso()});
    struct Caso {
        QString file;
        int stato;
    };
    const Caso casi[] = {{ammessa.file(QStringLiteral("f.xml")), 200},
                         {altra.file(QStringLiteral("f.xml")), 400},
                         {ammessa.file(QStringLiteral("../") + QFileInfo(altra.percorso()).fileName() + QStringLiteral("/f.xml")), 400},
                         {ammessa.file(QStringLiteral("link.xml")), 400},
                         {QStringLiteral("/etc/passwd"), 400}};
    for (const Caso& c : casi) {
        const QJsonObject corpo{{QStringLiteral("documenti"), QJsonArray{QJsonObject{{QStringLiteral("file"), c.file}}}}};
        EXPECT_EQ(hub.posta(QStringLiteral("/controllo/passive"), QJsonDocument(corpo).toJson(), true), c.stato) << c.file.toStdString();
    }
    EXPECT_EQ(hub.modello().ricevuti().size(), 1);
}

// Each request has its time, not only an idle timer: a head that drips is closed once its time
// is over, a body that falls behind the slowest rate too; a slow body that keeps up is served.
TEST(ServerHttpHub, ScadenzeDiTestataECorpo)
{
    int servite = 0;
    hublocale::LimitiHttp limiti;
    limiti.scadenzaMs = 1000;
    limiti.corpoAlSecondo = 2000;
    limiti.inattivitaMs = 5000;  // the clients below are never silent that long
    hublocale::ServerHttp server(limiti, [&](const hublocale::RichiestaHttp&, const std::shared_ptr<hublocale::RispostaHttp>& a) {
        ++servite;
        a->Scrivi(200);
    });
    const quint16 porta = server.Ascolta(0);
    ASSERT_NE(porta, 0);
    struct Caso {
        const char* nome;
        QByteArray inizio;
        int pezzo;  // bytes every 50 ms
        int servite;
    };
    const Caso casi[] = {
        {"testata goccia a goccia", "POST /x HTTP/1.1\r\nX-A: ", 5, 0},
        {"corpo goccia a goccia", "POST /x HTTP/1.1\r\nContent-Length: 40000\r\n\r\n", 5, 0},
        // Two seconds: longer than the time given, within the rate.
        {"corpo lento sopra il minimo", "POST /x HTTP/1.1\r\nContent-Length: 40000\r\n\r\n", 1000, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        servite = 0;
        ClienteGrezzo cliente(porta);
        cliente.invia(c.inizio);
        int inviati = 0;
        QTimer goccia;
        QObject::connect(&goccia, &QTimer::timeout, [&] {
            if (inviati < 40000 && cliente.socket.state() == QAbstractSocket::ConnectedState) {
                cliente.invia(QByteArray(c.pezzo, 'a'));
                inviati += c.pezzo;
            }
        });
        goccia.start(50);
        if (c.servite) {
            EXPECT_EQ(cliente.stato(), 200);
        } else {
            EXPECT_TRUE(cliente.chiusa());
        }
        EXPECT_EQ(servite, c.servite);
    }
}

// A client that reads nothing: its pipelined requests are no longer taken once the unsent
// answers pass the bound, and it is closed when they have not drained in the idle time, also
// when the answer was to close. A client that reads gets every answer: reading resumes as they
// drain.
TEST(ServerHttpHub, RisposteNonLetteFermanoLaLettura)
{
    int servite = 0;
    const QByteArray grande(4 * 1024 * 1024, 'x');
    const auto gestore = [&](const hublocale::RichiestaHttp&, const std::shared_ptr<hublocale::RispostaHttp>& a) {
        ++servite;
        a->Scrivi(200, grande, "text/plain");
    };
    hublocale::LimitiHttp limiti;
    limiti.risposteInSospeso = 1024 * 1024;
    hublocale::ServerHttp paziente(limiti, gestore);
    limiti.inattivitaMs = 500;
    hublocale::ServerHttp server(limiti, gestore);
    const quint16 porta = server.Ascolta(0);
    ASSERT_NE(porta, 0);
    constexpr int Richieste = 8;
    QByteArray inFila;
    for (int i = 0; i < Richieste; ++i)
        inFila += "GET /x HTTP/1.1\r\n\r\n";
    struct Caso {
        const char* nome;
        QByteArray richieste;
        int servite;
    };
    const Caso casi[] = {{"in fila", inFila, 2}, {"con chiusura", "GET /x HTTP/1.1\r\nConnection: close\r\n\r\n" + inFila, 1}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        servite = 0;
        ClienteGrezzo avido(porta);
        avido.socket.setReadBufferSize(1);
        avido.invia(c.richieste);
        ASSERT_TRUE(finche([&] { return servite > 0; }));
        EXPECT_TRUE(finche([&] { return server.Connessioni() == 0; }));
        EXPECT_LE(servite, c.servite);
    }
    // With the default idle time: a busy machine may take a while to move 32 MB.
    servite = 0;
    ClienteGrezzo lettore(paziente.Ascolta(0));
    lettore.invia(inFila);
    QByteArray letto;
    finche([&] {
        letto += lettore.socket.readAll();
        return letto.size() >= Richieste * grande.size();
    });
    EXPECT_EQ(servite, Richieste);
    EXPECT_EQ(letto.count("HTTP/1.1 200 OK"), Richieste);
}

// 400 connections that send a request a byte at a time, never silent for the idle time: they
// hold every place only for the time a head is given, and a new client is served once they are
// gone.
TEST(ServerHubLocale, RichiesteGocciaAGocciaLascianoIlPosto)
{
    ProgrammaHub hub;
    ASSERT_TRUE(hub.avvia()) << hub.processo.readAllStandardError().toStdString();
    constexpr int Posti = 400;  // the program's connections
    std::vector<std::unique_ptr<ClienteGrezzo>> gocce;
    for (int i = 0; i < Posti; ++i) {
        gocce.push_back(std::make_unique<ClienteGrezzo>(hub.porta()));
        gocce.back()->invia("P");
    }
    ClienteGrezzo escluso(hub.porta());
    ASSERT_EQ(escluso.stato(), 503);
    const QByteArray testata = "POST /api/1/LeggiAccount HTTP/1.1\r\nX-Goccia: ";
    int inviati = 1;
    QTimer goccia;
    QObject::connect(&goccia, &QTimer::timeout, [&] {
        const QByteArray byte(1, inviati < testata.size() ? testata[inviati] : 'a');
        ++inviati;
        for (const auto& g : gocce)
            if (g->socket.state() == QAbstractSocket::ConnectedState)
                g->invia(byte);
    });
    goccia.start(1000);
    finche([&] {
        return std::all_of(gocce.begin(), gocce.end(), [](const auto& g) { return g->socket.state() == QAbstractSocket::UnconnectedState; });
    });
    ClienteGrezzo nuovo(hub.porta());
    nuovo.invia("GET /controllo/stato HTTP/1.1\r\n\r\n");
    EXPECT_EQ(nuovo.stato(), 403);
}

// A plain socket that sends and never reads: nothing of the answers is read, not even into a
// library's buffer.
struct PresaCheNonLegge {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);

    explicit PresaCheNonLegge(quint16 porta)
    {
        sockaddr_in indirizzo{};
        indirizzo.sin_family = AF_INET;
        indirizzo.sin_port = htons(porta);
        indirizzo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&indirizzo), sizeof indirizzo), 0) << std::strerror(errno);
    }
    ~PresaCheNonLegge() { ::close(fd); }
    PresaCheNonLegge(const PresaCheNonLegge&) = delete;
    PresaCheNonLegge& operator=(const PresaCheNonLegge&) = delete;
    bool invia(const QByteArray& dati) { return ::send(fd, dati.constData(), dati.size(), MSG_NOSIGNAL) == dati.size(); }
    // The server reset or closed it.
    bool resettata()
    {
        pollfd stato{fd, 0, 0};
        return ::poll(&stato, 1, 0) == 1 && (stato.revents & (POLLHUP | POLLERR));
    }
};

// A login under a load of other clients, against the same login without it timed in the same
// run, just before the load comes (the slowest of three): a loaded machine slows both alike, and
// the load itself some (a hundred clients' answers pumped into the kernel's buffers: up to ten
// times, with an idle machine's quick login). A login that waits for the other clients, until
// their idle time (30 s) closes them or for ever, takes a hundred times one of its own, with a few
// hundred milliseconds of its password's hash; the tests also check that they are still there.
constexpr qint64 VolteSenzaCarico = 30;

// The slowest of three logins without the load, in ms.
qint64 senzaCarico(const std::function<void()>& accesso)
{
    qint64 piuLento = 0;
    for (int i = 0; i < 3; ++i)
        piuLento = std::max(piuLento, millisecondi(accesso));
    return piuLento;
}

void comeSenzaCarico(qint64 sotto, qint64 senza)
{
    EXPECT_LE(sotto, VolteSenzaCarico * senza) << sotto << " ms under the load, " << senza << " ms without it";
}

// A bound on the program's peak memory, in MB, with the sanitizer build's allowance.
constexpr qint64 TettoMb(qint64 mb) { return testkit::TettoMemoria(mb << 20) >> 20; }

// One connection that pipelines 180 downloads of an 8 MB document and reads nothing: the program
// stays small, a login is served meanwhile as without it, and once the answers have not drained
// for the idle time the connection is reset.
TEST(ServerHubLocale, UnClienteCheNonLeggeNonFaCrescereIlServer)
{
    ProgrammaHub hub;
    ASSERT_TRUE(hub.avvia()) << hub.processo.readAllStandardError().toStdString();
    // A signed envelope of 8 MB around an invoice: downloaded as it is.
    const QByteArray busta = QByteArray("0\x80" "busta", 7) + fattura(QStringLiteral("G1"), QStringLiteral("2017-05-02"))
                             + QByteArray(8 * 1024 * 1024, '\0');
    const QJsonObject documento{{QStringLiteral("id"), QStringLiteral("GRANDE")},
                                {QStringLiteral("base64Firmato"), QString::fromLatin1(busta.toBase64())}};
    ASSERT_TRUE(ProgrammaHub::attendi(hub.posta(QStringLiteral("/controllo/passive"),
                                                {{QStringLiteral("documenti"), QJsonArray{documento}}}, true))
                    .value(QStringLiteral("ok"))
                    .toBool());
    const QString token = hub.accedi();
    ASSERT_FALSE(token.isEmpty());
    const auto accesso = [&] { EXPECT_FALSE(hub.accedi().isEmpty()); };
    const qint64 senza = senzaCarico(accesso);
    const QByteArray corpo = QJsonDocument(QJsonObject{{QStringLiteral("token"), token},
                                                       {QStringLiteral("id"), QStringLiteral("GRANDE")},
                                                       {QStringLiteral("utente"), QStringLiteral("u")},
                                                       {QStringLiteral("togliFirma"), false}})
                                 .toJson(QJsonDocument::Compact);
    QByteArray richieste;
    for (int i = 0; i < 180; ++i)
        richieste += "POST /api/1/ScaricaFileFatturaPassiva HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: "
                     + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
    PresaCheNonLegge avido(hub.porta());
    ASSERT_TRUE(avido.invia(richieste));

    comeSenzaCarico(millisecondi(accesso), senza);
    EXPECT_FALSE(avido.resettata()) << "the login waited for the other client to go";
    finche([&] { return avido.resettata(); });
    EXPECT_LT(hub.piccoMb(), TettoMb(600));
    // Of the 180 downloads, only those answered before the answers passed the bound were taken.
    const QJsonObject chiamate = ProgrammaHub::attendi(hub.stato()).value(QStringLiteral("chiamate")).toObject();
    EXPECT_LE(chiamate.value(QStringLiteral("ScaricaFileFatturaPassiva")).toInt(), 2);
}

// A client that sends a JSON body of the given length a piece at a time (its own memory stays
// small), or only its first `fino` bytes, and reads its answer meanwhile.
struct InvioGrande {
    QTcpSocket socket;
    qint64 lunghezza;
    qint64 fino;
    qint64 inviati = 0;
    qint64 testata = 0;
    QByteArray letto;

    InvioGrande(quint16 porta, qint64 lunghezza_, qint64 fino_ = -1) : lunghezza(lunghezza_), fino(fino_ < 0 ? lunghezza_ : fino_)
    {
        QObject::connect(&socket, &QTcpSocket::connected, [this] {
            testata = socket.write("POST /api/1/InviaDocumento HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: "
                                   + QByteArray::number(lunghezza) + "\r\n\r\n");
            riempi();
        });
        QObject::connect(&socket, &QTcpSocket::bytesWritten, [this] { riempi(); });
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { letto += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, porta);
    }
    void riempi()
    {
        static const QByteArray inizio = R"({"token":"nessuno","contenuto":")";
        static const QByteArray fine = R"("})";
        static const QByteArray blocco(1024 * 1024, 'A');
        while (socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() < 2 * blocco.size() && inviati < fino) {
            const QByteArray pezzo = inviati == 0 ? inizio
                                     : inviati < lunghezza - fine.size() ? blocco.left(lunghezza - fine.size() - inviati)
                                                                         : fine;
            inviati += socket.write(pezzo.left(fino - inviati));
        }
    }
    // All it means to send has left it.
    bool inviato() const { return inviati == fino && socket.bytesToWrite() == 0; }
    bool risposto() const { return letto.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState; }
    int stato() const { return letto.startsWith("HTTP/1.1 ") ? letto.mid(9, 3).toInt() : 0; }
};

// 20 connections that each declare and send a body of 70 MB: the program holds a bounded share
// of them at once and answers 503 to the rest, each client gets its answer, and the room is
// there again afterwards.
TEST(ServerHubLocale, CorpiGrandiInsiemeHannoUnTetto)
{
    ProgrammaHub hub;
    ASSERT_TRUE(hub.avvia()) << hub.processo.readAllStandardError().toStdString();
    constexpr qint64 Lunghezza = 70LL * 1024 * 1024;
    std::vector<std::unique_ptr<InvioGrande>> invii;
    for (int i = 0; i < 20; ++i)
        invii.push_back(std::make_unique<InvioGrande>(hub.porta(), Lunghezza));
    ASSERT_TRUE(finche([&] { return std::all_of(invii.begin(), invii.end(), [](const auto& i) { return i->risposto(); }); }));
    int serviti = 0;
    for (const auto& i : invii) {
        // The token is unknown: 401 is the answer of a body that was served.
        EXPECT_TRUE(i->stato() == 401 || i->stato() == 503) << i->stato();
        serviti += i->stato() == 401;
    }
    EXPECT_GE(serviti, 1);
    EXPECT_LT(hub.piccoMb(), TettoMb(600));
    InvioGrande dopo(hub.porta(), Lunghezza);
    ASSERT_TRUE(finche([&] { return dopo.risposto(); }));
    EXPECT_EQ(dopo.stato(), 401);
}

// Four uploads that declare the largest body and send it slowly, twice the slowest rate: they
// hold what has come of them, not what they declared, and a login is answered meanwhile.
TEST(ServerHubLocale, CaricamentiLentiNonFermanoUnAccesso)
{
    ProgrammaHub hub;
    ASSERT_TRUE(hub.avvia()) << hub.processo.readAllStandardError().toStdString();
    const auto accesso = [&] { EXPECT_FALSE(hub.accedi().isEmpty()); };
    const qint64 senza = senzaCarico(accesso);
    const QByteArray testata = "POST /api/1/InviaDocumento HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: "
                               + QByteArray::number(64LL * 1024 * 1024) + "\r\n\r\n" + R"({"token":"nessuno","contenuto":")";
    std::vector<std::unique_ptr<ClienteGrezzo>> lenti;
    for (int i = 0; i < 4; ++i) {
        lenti.push_back(std::make_unique<ClienteGrezzo>(hub.porta()));
        lenti.back()->invia(testata);
    }
    const QByteArray goccia(6 * 1024, 'A');
    qint64 inviati = 0;
    QTimer ritmo;  // 6 KiB every 50 ms: 120 KiB/s each
    QObject::connect(&ritmo, &QTimer::timeout, [&] {
        for (const auto& l : lenti)
            l->invia(goccia);
        inviati += goccia.size();
    });
    ritmo.start(50);
    ASSERT_TRUE(finche([&] { return inviati >= 256 * 1024; }));
    comeSenzaCarico(millisecondi(accesso), senza);
    for (const auto& l : lenti)
        EXPECT_EQ(l->socket.state(), QAbstractSocket::ConnectedState);
}

// 100 clients download a document of 8 MB and never read: the program stays small, a login is
// answered meanwhile as without them, and a client that reads gets the whole document.
TEST(ServerHubLocale, CentoClientiCheNonLeggonoNonFermanoUnAccesso)
{
    ProgrammaHub hub;
    ASSERT_TRUE(hub.avvia()) << hub.processo.readAllStandardError().toStdString();
    QByteArray busta = QByteArray("0\x80" "busta", 7) + fattura(QStringLiteral("G1"), QStringLiteral("2017-05-02"));
    busta += QByteArray(8 * 1024 * 1024 - busta.size() + 1, '\x5a');  // one past a multiple of three: Base64 pads
    const QJsonObject documento{{QStringLiteral("id"), QStringLiteral("GRANDE")},
                                {QStringLiteral("base64Firmato"), QString::fromLatin1(busta.toBase64())}};
    ASSERT_TRUE(ProgrammaHub::attendi(hub.posta(QStringLiteral("/controllo/passive"),
                                                {{QStringLiteral("documenti"), QJsonArray{documento}}}, true))
                    .value(QStringLiteral("ok"))
                    .toBool());
    const QString token = hub.accedi();
    ASSERT_FALSE(token.isEmpty());
    const auto accesso = [&] { EXPECT_FALSE(hub.accedi().isEmpty()); };
    const qint64 senza = senzaCarico(accesso);
    const QJsonObject scarica{{QStringLiteral("token"), token}, {QStringLiteral("id"), QStringLiteral("GRANDE")},
                              {QStringLiteral("utente"), QStringLiteral("u")}, {QStringLiteral("togliFirma"), false}};
    const QByteArray corpo = QJsonDocument(scarica).toJson(QJsonDocument::Compact);
    const QByteArray richiesta = "POST /api/1/ScaricaFileFatturaPassiva HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: "
                                 + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
    std::vector<std::unique_ptr<PresaCheNonLegge>> avidi;
    for (int i = 0; i < 100; ++i) {
        avidi.push_back(std::make_unique<PresaCheNonLegge>(hub.porta()));
        ASSERT_TRUE(avidi.back()->invia(richiesta));
    }
    // Once the program has taken every download: the login then meets their unsent answers, not
    // the work of a hundred requests before it.
    finche([&] {
        const QJsonObject chiamate = ProgrammaHub::attendi(hub.stato()).value(QStringLiteral("chiamate")).toObject();
        return chiamate.value(QStringLiteral("ScaricaFileFatturaPassiva")).toInt() >= 100;
    });
    comeSenzaCarico(millisecondi(accesso), senza);
    EXPECT_TRUE(std::none_of(avidi.begin(), avidi.end(), [](const auto& a) { return a->resettata(); }))
        << "the login waited for the other clients to go";

    const QJsonObject letto = ProgrammaHub::attendi(hub.posta(QStringLiteral("/api/1/ScaricaFileFatturaPassiva"), scarica));
    xml::XmlDocument d;
    const xml::XmlNode radiceLetta = radice(d, letto.value(QStringLiteral("testoRisposta")).toString());
    const QByteArray dati = QByteArray::fromBase64(radiceLetta.selectSingleNode(QStringLiteral("base64")).text().toLatin1());
    EXPECT_EQ(dati.size(), busta.size());
    EXPECT_TRUE(dati == busta);
    EXPECT_EQ(radiceLetta.selectSingleNode(QStringLiteral("sha256")).text(),
              QString::fromLatin1(QCryptographicHash::hash(busta, QCryptographicHash::Sha256).toBase64()));
    EXPECT_LT(hub.piccoMb(), TettoMb(600));
}

// 32 uploads that declare 8 MiB and stop after 4 MiB hold the room of the large bodies: a
// login still has its room and is answered as without them, while they are there, and the
// bodies' room stays within its bound.
TEST(ServerHubLocale, CaricamentiFermiLascianoPostoAUnAccesso)
{
    testkit::HubLocale hub;
    const auto porta = static_cast<quint16>(QUrl(hub.indirizzo()).port());
    const QJsonObject credenziali{{QStringLiteral("utente"), testkit::HubLocale::Utente},
                                  {QStringLiteral("password"), testkit::HubLocale::Password},
                                  {QStringLiteral("azienda"), QStringLiteral("001")}};
    QByteArray risposta;
    const auto accesso = [&] {
        EXPECT_EQ(hub.posta(QStringLiteral("/api/1/Accedi"), QJsonDocument(credenziali).toJson(QJsonDocument::Compact), false,
                            &risposta),
                  200);
        EXPECT_FALSE(QJsonDocument::fromJson(risposta).object().value(QStringLiteral("token")).toString().isEmpty());
    };
    const qint64 senza = senzaCarico(accesso);
    std::vector<std::unique_ptr<InvioGrande>> invii;
    for (int i = 0; i < 32; ++i)
        invii.push_back(std::make_unique<InvioGrande>(porta, 8LL * 1024 * 1024, 4LL * 1024 * 1024 + 1024));
    // Every byte they sent taken by the server, kept or dropped.
    ASSERT_TRUE(finche([&] {
        qint64 inviati = 0;
        for (const auto& i : invii) {
            if (!i->inviato())
                return false;
            inviati += i->testata + i->inviati;
        }
        return hub.server().Misure().letti >= inviati;
    }));
    comeSenzaCarico(millisecondi(accesso), senza);
    EXPECT_TRUE(std::none_of(invii.begin(), invii.end(), [](const auto& i) { return i->risposto(); }))
        << "the login waited for the stopped uploads to go";
    EXPECT_LE(hub.server().Misure().corpiMassimo, hublocale::LimitiHttp{}.corpiInsieme);
}

// A client that pipelines a request over and over and reads none of the answers, not even
// into a library's buffer; it sends as the server takes them.
struct RichiesteInFila {
    QTcpSocket socket;
    QByteArray blocco;
    int blocchi;

    RichiesteInFila(quint16 porta, const QByteArray& richiesta, int quante) : blocco(richiesta.repeated(100)), blocchi(quante / 100)
    {
        socket.setReadBufferSize(1);
        QObject::connect(&socket, &QTcpSocket::connected, [this] { riempi(); });
        QObject::connect(&socket, &QTcpSocket::bytesWritten, [this] { riempi(); });
        socket.connectToHost(QHostAddress::LocalHost, porta);
    }
    void riempi()
    {
        while (blocchi > 0 && socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() < 4 * blocco.size()) {
            socket.write(blocco);
            --blocchi;
        }
    }
};

// 40 connections that pipeline 16,000 small requests each and read nothing take the unsent
// answers past their total: they are no longer read, another client's login is answered as
// without them, while they still hold the total, and the unsent answers pass the total by one
// answer per connection at most. Their answers are of 256 KiB and cost nothing to make: the total
// is reached after a thousand of them, and the kernel's buffers are soon full too. The login
// hashes a password, as the Hub's: work of its own to time against.
TEST(ServerHttpHub, RichiesteInFilaNonLetteNonFermanoGliAltri)
{
    const QByteArray grande(256 * 1024, 'x');
    const hublocale::LimitiHttp limiti;
    hublocale::ServerHttp server(limiti, [&](const hublocale::RichiestaHttp& r, const std::shared_ptr<hublocale::RispostaHttp>& a) {
        if (r.percorso == QLatin1String("/elenco"))
            a->Scrivi(200, grande, "text/plain");
        else
            a->Scrivi(200, hublocale::HashPassword(QStringLiteral("segreta"), "sale").toBase64(), "text/plain");
    });
    const quint16 porta = server.Ascolta(0);
    ASSERT_NE(porta, 0);
    const auto accesso = [&] {
        ClienteGrezzo cliente(porta);
        cliente.invia("POST /accedi HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
        EXPECT_EQ(cliente.stato(), 200);
    };
    const qint64 senza = senzaCarico(accesso);
    constexpr int Connessioni = 40;
    std::vector<std::unique_ptr<RichiesteInFila>> file;
    for (int i = 0; i < Connessioni; ++i)
        file.push_back(std::make_unique<RichiesteInFila>(porta, "POST /elenco HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", 16000));
    finche([&] { return server.Misure().nonInviate > limiti.risposteInsieme; });
    comeSenzaCarico(millisecondi(accesso), senza);
    EXPECT_GT(server.Misure().nonInviate, limiti.risposteInsieme) << "the request waited for the total to fall";
    // An answer is its body and a head of some tens of bytes.
    EXPECT_LE(server.Misure().nonInviateMassimo, limiti.risposteInsieme + (Connessioni + 1) * (grande.size() + 100));
}

// Answers not taken by their clients have a bound together: past it, a connection that holds
// some is not read further and is closed when its client takes none of them; a connection whose
// answers have all gone is served at once.
TEST(ServerHttpHub, RisposteNonInviateHannoUnTettoInsieme)
{
    std::vector<int> aperteAlServizio;
    hublocale::LimitiHttp limiti;
    limiti.risposteInsieme = 8 * 1024 * 1024;
    limiti.risposteInSospeso = 64 * 1024 * 1024;  // the total stops it, not its own bound
    limiti.inattivitaMs = 1000;
    hublocale::ServerHttp* servente = nullptr;
    hublocale::ServerHttp server(limiti, [&](const hublocale::RichiestaHttp& r, const std::shared_ptr<hublocale::RispostaHttp>& a) {
        aperteAlServizio.push_back(servente->Connessioni());
        a->Scrivi(200, r.percorso == QLatin1String("/grande") ? QByteArray(32 * 1024 * 1024, 'x') : QByteArray("ok"), "text/plain");
    });
    servente = &server;
    const quint16 porta = server.Ascolta(0);
    ASSERT_NE(porta, 0);
    PresaCheNonLegge avido(porta);
    ASSERT_TRUE(avido.invia("GET /grande HTTP/1.1\r\n\r\nGET /piccola HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(finche([&] { return aperteAlServizio.size() == 1; }));
    ASSERT_GT(server.Misure().nonInviate, limiti.risposteInsieme);
    ClienteGrezzo altro(porta);
    altro.invia("GET /piccola HTTP/1.1\r\n\r\n");
    EXPECT_EQ(altro.stato(), 200);
    ASSERT_EQ(aperteAlServizio.size(), 2u);
    EXPECT_EQ(aperteAlServizio[1], 2);
    EXPECT_TRUE(finche([&] { return avido.resettata(); }));
    EXPECT_EQ(aperteAlServizio.size(), 2u);
}

// What a request says is read one way only: a second Content-Length, a version other than 1.0
// and 1.1, a header name that is not one token are refused; the tokens of Connection are read
// one by one.
TEST(ServerHttpHub, RichiesteLetteConRigore)
{
    int servite = 0;
    hublocale::ServerHttp server(hublocale::LimitiHttp{}, [&](const hublocale::RichiestaHttp& r, const std::shared_ptr<hublocale::RispostaHttp>& a) {
        ++servite;
        a->Scrivi(200, r.corpo, "text/plain");
    });
    const quint16 porta = server.Ascolta(0);
    ASSERT_NE(porta, 0);
    struct Caso {
        const char* nome;
        QByteArray richiesta;
        int stato;
        bool chiude;  // the connection closes after the answer
    };
    const Caso casi[] = {
        {"una lunghezza", "POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 200, false},
        {"due lunghezze diverse", "POST /x HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 30\r\n\r\nabc", 400, true},
        {"due lunghezze uguali", "POST /x HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: 3\r\n\r\nabc", 400, true},
        {"lunghezze in lista", "POST /x HTTP/1.1\r\nContent-Length: 3, 3\r\n\r\nabc", 400, true},
        {"close fra altri", "POST /x HTTP/1.1\r\nConnection: close, TE\r\nTE: trailers\r\nContent-Length: 1\r\n\r\na", 200, true},
        {"Close in maiuscole", "GET /x HTTP/1.1\r\nConnection: TE,Close\r\n\r\n", 200, true},
        {"close in una seconda riga", "GET /x HTTP/1.1\r\nConnection: keep-alive\r\nConnection: close\r\n\r\n", 200, true},
        {"1.0 senza keep-alive", "GET /x HTTP/1.0\r\n\r\n", 200, true},
        {"1.0 con keep-alive fra altri", "GET /x HTTP/1.0\r\nConnection: TE, Keep-Alive\r\n\r\n", 200, false},
        {"versione 1.2", "GET /x HTTP/1.2\r\n\r\n", 505, true},
        {"versione 2.0", "GET /x HTTP/2.0\r\n\r\n", 505, true},
        {"versione 0.9", "GET /x HTTP/0.9\r\n\r\n", 505, true},
        {"non una versione", "GET /x HTTP/1.1x\r\n\r\n", 400, true},
        {"spazio prima dei due punti", "POST /x HTTP/1.1\r\nContent-Length : 3\r\n\r\nabc", 400, true},
        {"spazio nel nome", "GET /x HTTP/1.1\r\nX Prova: a\r\n\r\n", 400, true},
        {"riga ripiegata", "GET /x HTTP/1.1\r\nX-A: a\r\n X-B: b\r\n\r\n", 400, true},
        {"nome fatto di simboli ammessi", "GET /x HTTP/1.1\r\nX-A!#$%&'*+.^_`|~9: a\r\n\r\n", 200, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ClienteGrezzo cliente(porta);
        cliente.invia(c.richiesta);
        QByteArray letto;
        finche([&] {
            letto += cliente.socket.readAll();
            return letto.contains("\r\n\r\n") || cliente.socket.state() == QAbstractSocket::UnconnectedState;
        });
        EXPECT_TRUE(letto.startsWith("HTTP/1.1 " + QByteArray::number(c.stato) + ' ')) << letto.left(40).toStdString();
        EXPECT_EQ(letto.contains("Connection: close\r\n"), c.chiude) << letto.toStdString();
        if (c.chiude) {
            EXPECT_TRUE(cliente.chiusa());
        }
    }
    EXPECT_EQ(servite, 7);
}

} // namespace
