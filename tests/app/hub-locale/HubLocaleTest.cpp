#include "DemoHub.h"
#include "ModelloHub.h"
#include "Persistenza.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNodeList.h"
#include "support/HubLocale.h"
#include "support/TestKit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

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

} // namespace
