#include "ArchivioMenu.h"
#include "AziendaDemo.h"
#include "DemoHub.h"
#include "ModelloHub.h"
#include "common/ConnessioneDitta.h"
#include "hub/InvioCodaHub.h"
#include "hub/WebService.h"
#include "hub/frmFEAppo.h"
#include "hub/frmFELisAtt.h"
#include "hub/frmFELisBase.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/hub/ClientHubHttp.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/util/UtilGenerali.h"
#include "platform/xml/XmlDocument.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"
#include "shell/frmConn.h"
#include "support/FormsKit.h"
#include "support/HubLocale.h"
#include "support/TestKit.h"
#include "support/HubDelProgramma.h"
#include "support/ProvaDitta.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Base = QStringLiteral("Select FatTestFE.*, FatTest.*,FattDocumenti.Segno from ((FatTestFE inner join FatTest On "
                                    "FatTestFE.Anno = FatTest.Anno And FatTestFE.NumRif = FatTest.NumRif) LEFT JOIN "
                                    "FattDocumenti ON FatTest.FattDocumento = FattDocumenti.FattDocumento) Where "
                                    "FatTestFE.FEHubInvio = 'A'");

TEST(InvioCoda, SqlDellaCoda)
{
    EXPECT_EQ(InvioCodaHub::SqlFattureDaInviare(QString()), Base);
    EXPECT_EQ(InvioCodaHub::SqlFattureDaInviare(QStringLiteral("T1")), Base + QStringLiteral(" And FatTestFE.FEHubTermInvio = 'T1'"));
    EXPECT_EQ(InvioCodaHub::SqlFattureDaInviare(QStringLiteral("O'T")), Base + QStringLiteral(" And FatTestFE.FEHubTermInvio = 'O''T'"));
}

TEST(InvioCoda, NomeSulHub)
{
    const QList<QPair<QString, QString>> casi = {
        {"x.xml", "x.xml"}, {"x.XML", "x.XML"}, {"x.p7m", "x.xml"}, {"x.xml.p7m", "x.xml.xml"}, {"x", "x.xml"}};
    for (const auto& [nome, atteso] : casi)
        EXPECT_EQ(InvioCodaHub::NomeFileHub(nome), atteso) << nome.toStdString();
}

TEST(InvioCoda, DescrizioneDelDocumento)
{
    EXPECT_EQ(InvioCodaHub::DescrizioneDocumento("ZubPc0987654321026NV§C00100042", "", "§", "42", "05/03/2026"),
              QStringLiteral("<document id=\"ZubPc0987654321026NV§C00100042\" state=\"DN\" info=\"QUENTARO\"><attributes>"
                             "<attribute name=\"REGIVA\" value=\".\" /><attribute name=\"IDDOCUMEN\" value=\"§\\42 05/03/2026\"/>"
                             "</attributes></document>"));
    // A quote or an ampersand in a value stays inside its attribute.
    const QString d = InvioCodaHub::DescrizioneDocumento("Z\"1", "DF", "A\"&B", "7", "01/02/2026");
    xml::XmlDocument documento;
    ASSERT_TRUE(documento.loadXML(d));
    EXPECT_EQ(documento.documentElement().getAttributeNode("id").nodeValue().toString(), "Z\"1");
    EXPECT_EQ(documento.documentElement().getAttributeNode("state").nodeValue().toString(), "DF");
    EXPECT_EQ(documento.selectSingleNode("//attribute[@name='IDDOCUMEN']").getAttributeNode("value").nodeValue().toString(),
              "A\"&B\\7 01/02/2026");
}

class InvioHub : public testkit::ProvaDitta {
protected:
    void SetUp() override
    {
        PreparaProgramma({{QStringLiteral("frmFEAppo"), [] { return new frmFEAppo; }},
                          {QStringLiteral("frmFELisAtt"), [] { return new frmFELisAtt; }}});
        menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QStringLiteral("09876543210"));
        ListeHub::ImpostaOrologio([] { return QDate(2026, 3, 10); });
        testkit::UsaHubLocale(hub);
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2026, 3, 10);
        ASSERT_NO_FATAL_FAILURE(PreparaDitta(schema::Contenuto::SoloSchema));
        ASSERT_NO_FATAL_FAILURE(PreparaIni(QStringLiteral("DirFe=fe")));
        QDir(cartella.percorso()).mkpath(QStringLiteral("fe"));
        sql(QStringLiteral("Insert Into FattDocumenti (FattDocumento, Segno) Values ('FT', '+')"));
        // Another window of the program stays open, so a job's end does not close the program.
        altra = new forms::Form(QStringLiteral("frmAltra"));
        altra->Load();
    }

    void TearDown() override
    {
        testkit::eseguiEventi();
        ProvaDitta::TearDown();
        testkit::LasciaHub();
        ListeHub::ImpostaOrologio(nullptr);
    }

    void sql(const QString& testo) { ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, testo); }

    // A queued invoice of terminal T1 with its file in the e-invoice folder (`file` "" = none).
    QString accoda(int numRif, const QString& stato, const QString& data, int numDoc, const QString& file,
                   const QString& terminale = QStringLiteral("T1"))
    {
        QString percorso;
        if (!file.isEmpty()) {
            percorso = cartella.file(QStringLiteral("fe/") + file);
            QFile::remove(percorso);
            EXPECT_TRUE(QFile::copy(testkit::fixture(QStringLiteral("xml/fattura_indentata.xml")), percorso));
        }
        sql(QStringLiteral("Insert Into FatTest (Anno, NumRif, FattDocumento, Stato, DataDoc, NumDoc, PreDoc, ContoCli) Values "
                           "(2026, %1, 'FT', '%2', '%3', %4, 'A', 'C001')")
                .arg(numRif).arg(stato, data).arg(numDoc));
        sql(QStringLiteral("Insert Into FatTestFE (Anno, NumRif, FEHubInvio, FEHubTermInvio, FEFileXML) Values (2026, %1, 'A', '%2', '%3')")
                .arg(numRif).arg(terminale, percorso));
        return percorso;
    }

    QString colonna(int numRif, const QString& nome)
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                                           QStringLiteral("Select * From FatTestFE Where NumRif = %1").arg(numRif));
        db::ChiusuraRecordset c{ad, h};
        return ad.LeggiCampo(h, nome).toString();
    }

    QString inviaCoda(long& inviate, bool p7m = false)
    {
        EXPECT_EQ(WebService::ApriSessioneHub().toLong(), 0);
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                                           InvioCodaHub::SqlFattureDaInviare(QStringLiteral("T1")));
        db::ChiusuraRecordset c{ad, h};
        const QString esito = InvioCodaHub::InviaPlimor(ad, h, p7m, inviate);
        WebService::ChiudiSessioneHub();
        return esito;
    }

    QString log()
    {
        QFile f(cartella.file(QStringLiteral("fe/LogInvioHub.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Opens the transfer form as the menu does for a launcher; the form once its job has run.
    QPointer<forms::Form> lancia(const QString& parametro, const QString& chiave, const QString& chiaveSec = {})
    {
        DispatcherForm::ApriForm(QStringLiteral("frmFEAppo"), -1, QStringLiteral("W9"), chiave, chiaveSec, parametro);
        QPointer<forms::Form> form;
        for (forms::Form* f : forms::Forms())
            if (dynamic_cast<frmFEAppo*>(f))
                form = f;
        testkit::eseguiEventi();
        return form;
    }

    // Runs `azione` once the Hub holds the delayed call planned by the test (its fault taken).
    void quandoInAttesa(std::function<void()> azione)
    {
        attesa_.setInterval(20);
        QObject::disconnect(&attesa_, nullptr, nullptr, nullptr);
        QObject::connect(&attesa_, &QTimer::timeout, [this, azione] {
            if (!hub.modello().guasti().isEmpty())
                return;
            attesa_.stop();
            azione();
        });
        attesa_.start();
    }

    // Opens the issued list as the menu does, shown.
    frmFELisAtt* apriListaEmesse()
    {
        DispatcherForm::ApriForm(QStringLiteral("frmFELisAtt"), -1, QStringLiteral("W001"), QString(), QString(), QString());
        for (forms::Form* f : forms::Forms())
            if (auto* l = dynamic_cast<frmFELisAtt*>(f)) {
                testkit::mostra(*l);
                return l;
            }
        return nullptr;
    }

    forms::Form* altra = nullptr;
    QTimer attesa_;
    testkit::HubLocale hub;
};

TEST_F(InvioHub, ControlliDiOgniFattura)
{
    accoda(1, "", "2017-01-01", 0, "");                // never printed wins over everything
    accoda(2, "S", "2017-05-01", 1, "b.xml");
    accoda(3, "S", "2026-03-01", 0, "c.xml");
    accoda(4, "S", "2026-03-01", 4, "");
    sql("Insert Into FatTest (Anno, NumRif, Stato, DataDoc, NumDoc, PreDoc) Values (2026, 5, 'S', '2026-03-01', 5, 'A')");
    sql("Insert Into FatTestFE (Anno, NumRif, FEHubInvio, FEHubTermInvio, FEFileXML) Values (2026, 5, 'A', 'T1', '/non/esiste.xml')");
    long inviate = -1;
    const QString esito = inviaCoda(inviate);
    EXPECT_EQ(esito, CrLf + "Fattura anno: 2026 n.rif: 1 - Fattura non stampata" + CrLf
                         + "Fattura anno: 2026 n.rif: 2 - Data documento non valida" + CrLf
                         + "Fattura anno: 2026 n.rif: 3 - Numero documento non valido" + CrLf
                         + "Fattura anno: 2026 n.rif: 4 - Manca percorso file XML" + CrLf
                         + "Fattura anno: 2026 n.rif: 5 - Percorso file XML non valido");
    EXPECT_EQ(inviate, 0);
    EXPECT_TRUE(log().isEmpty());  // no invoice reached the Hub
}

TEST_F(InvioHub, EsitiDellInvio)
{
    const QString riuscita = accoda(1, "S", "2026-03-01", 42, "uno.xml");
    const QString guasta = accoda(2, "S", "2026-03-02", 43, "due.xml");
    const QString altroTerminale = accoda(3, "S", "2026-03-02", 44, "tre.xml", "T2");
    hub.modello().guasti().append({.operazione = "InviaDocumento", .dopo = 1, .volte = 1, .tipo = "stato", .codice = 7,
                                   .testo = "Servizio sospeso"});
    long inviate = 0;
    const QString esito = inviaCoda(inviate);
    EXPECT_EQ(esito, CrLf + "Fattura anno: 2026 n.rif: 2 - Errore 7: Servizio sospeso");
    EXPECT_EQ(inviate, 1);
    EXPECT_EQ(colonna(1, "FEHubInvio"), "I");
    EXPECT_EQ(colonna(1, "FEIDHub"), "ZubPc0987654321026A00042");
    EXPECT_FALSE(QFile::exists(riuscita));
    EXPECT_EQ(colonna(2, "FEHubInvio"), "A");
    EXPECT_TRUE(QFile::exists(guasta));
    EXPECT_EQ(colonna(3, "FEHubInvio"), "A");
    EXPECT_TRUE(QFile::exists(altroTerminale));
    EXPECT_EQ(log(), "10/03/2026 - Invio Fattura anno: 2026 n.rif: 1: Riuscito" + CrLf
                         + "10/03/2026 - Fattura anno: 2026 n.rif: 2 - Errore 7: Servizio sospeso" + CrLf);

}

TEST_F(InvioHub, SessioneScadutaDuranteLInvio)
{
    // The expired session is logged into again and the invoice sent with the new token.
    const QString uno = accoda(1, "S", "2026-03-01", 42, "uno.xml");
    hub.modello().guasti().append({.operazione = "InviaDocumento", .dopo = 0, .volte = 1, .tipo = "scaduta", .codice = 0, .testo = {}});
    long inviate = 0;
    EXPECT_EQ(inviaCoda(inviate), QString());
    EXPECT_EQ(inviate, 1);
    EXPECT_EQ(colonna(1, "FEHubInvio"), "I");
    EXPECT_FALSE(QFile::exists(uno));
}

TEST_F(InvioHub, NessunLogESoloFileDellaFattura)
{
    menu.ImpostaParametroPersonale(QStringLiteral("XML"), QStringLiteral("FaiLogInvio"), QStringLiteral("N"));
    const QString vero = accoda(1, "S", "2026-03-01", 42, "uno.xml");
    const QString collegamento = cartella.file("fe/link.xml");
    ASSERT_TRUE(QFile::link(vero, collegamento));
    sql("Update FatTestFE Set FEFileXML = '" + collegamento + "' Where NumRif = 1");
    long inviate = 0;
    EXPECT_EQ(inviaCoda(inviate), QString());
    EXPECT_EQ(inviate, 1);
    EXPECT_TRUE(QFileInfo(collegamento).isSymLink());  // a link is sent but never deleted
    EXPECT_FALSE(QFile::exists(cartella.file("fe/LogInvioHub.txt")));
}

// A link standing at the send log's name is never followed: the run stops before any invoice is
// sent, the file the link points to stays as it was, the invoice stays queued with its file.
TEST_F(InvioHub, CollegamentoAlPostoDelLogRifiutato)
{
    const QString uno = accoda(1, "S", "2026-03-01", 42, "uno.xml");
    const QString vittima = cartella.file("vittima.txt");
    ASSERT_TRUE(testkit::scriviFile(vittima, "da non toccare"));
    ASSERT_TRUE(QFile::link(vittima, cartella.file("fe/LogInvioHub.txt")));
    long inviate = 0;
    const QString esito = inviaCoda(inviate);
    EXPECT_TRUE(esito.startsWith(CrLf + QStringLiteral(" - Errore(75): "))) << esito.toStdString();
    // The source in words: the log's file, never the name of the code that writes it.
    EXPECT_TRUE(esito.endsWith(QStringLiteral("Errore(75): Errore di accesso al percorso/file - registro degli invii ")
                               + QDir::toNativeSeparators(cartella.file("fe/LogInvioHub.txt"))))
        << esito.toStdString();
    EXPECT_EQ(inviate, 0);
    EXPECT_EQ(testkit::leggiFile(vittima), QByteArray("da non toccare"));
    EXPECT_TRUE(QFileInfo(cartella.file("fe/LogInvioHub.txt")).isSymLink());
    EXPECT_EQ(colonna(1, "FEHubInvio"), "A");
    EXPECT_TRUE(QFile::exists(uno));
}

TEST_F(InvioHub, InvioFirmato)
{
    const QString xml = accoda(1, "S", "2026-03-01", 42, "uno.xml");
    ASSERT_TRUE(QFile::rename(xml, xml + ".p7m"));
    long inviate = 0;
    // The stand-in Hub reads the content: a plain file named .p7m is accepted.
    const QString esito = inviaCoda(inviate, true);
    EXPECT_EQ(inviate, 1) << esito.toStdString();
    EXPECT_FALSE(QFile::exists(xml + ".p7m"));
}

// The Hub's answers of one run, one row each: a refusal takes the invoice out of the queue, a
// document already delivered counts as sent without its id, an empty answer keeps it queued.
TEST_F(InvioHub, RisposteDelHubPerFattura)
{
    const QString rifiutata = accoda(1, "S", "2026-03-01", 41, "uno.xml");
    QFile altro(rifiutata);
    ASSERT_TRUE(altro.open(QIODevice::WriteOnly | QIODevice::Truncate));
    altro.write("<?xml version=\"1.0\"?><Altro/>");
    altro.close();
    const QString consegnata = accoda(2, "S", "2026-03-01", 42, "due.xml");
    hublocale::DocumentoEmesso giaSulHub;
    giaSulHub.id = QStringLiteral("ZubPc0987654321026A00042");
    giaSulHub.partitaIvaAzienda = QStringLiteral("09876543210");
    giaSulHub.stato = QStringLiteral("CO");
    hub.modello().emessi().append(giaSulHub);
    const QString senzaRisposta = accoda(3, "S", "2026-03-01", 43, "tre.xml");
    hub.modello().guasti().append({.operazione = "InviaDocumento", .dopo = 2, .volte = 1, .tipo = "vuoto", .codice = 0, .testo = {}});
    // A bare name is a file of the working folder.
    const QString nudo = QStringLiteral("invio-nudo-%1.xml").arg(QCoreApplication::applicationPid());
    const QString nelTemp = util::UtilGenerali::Globale().CartellaTemp() + nudo;
    QFile::remove(nelTemp);
    ASSERT_TRUE(QFile::copy(testkit::fixture(QStringLiteral("xml/fattura_indentata.xml")), nelTemp));
    accoda(4, "S", "2026-03-01", 44, "");
    sql("Update FatTestFE Set FEFileXML = '" + nudo + "' Where NumRif = 4");

    long inviate = 0;
    const QStringList righe = inviaCoda(inviate).split(CrLf);
    const bool rimasto = QFile::exists(nelTemp);
    QFile::remove(nelTemp);
    ASSERT_EQ(righe.size(), 4) << righe.join("|").toStdString();
    EXPECT_EQ(righe[0], QString());  // the answer begins with CR LF
    EXPECT_TRUE(righe[1].startsWith("Fattura anno: 2026 n.rif: 1 - Errore ")) << righe[1].toStdString();
    EXPECT_EQ(righe[2], "Fattura anno: 2026 n.rif: 2 - Errore Il documento ZubPc0987654321026A00042 con stato [CO] non può essere "
                        "aggiornato!");
    EXPECT_EQ(righe[3], "Fattura anno: 2026 n.rif: 3 - Errore non identificato");
    EXPECT_EQ(inviate, 1);

    struct Caso {
        int numRif;
        QString coda, idHub;
        QString file;
        bool fileResta;
    };
    const QList<Caso> casi = {
        {1, "", "", rifiutata, false},
        {2, "I", "", consegnata, false},
        {3, "A", "", senzaRisposta, true},
        {4, "I", "ZubPc0987654321026A00044", nelTemp, false},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(colonna(c.numRif, "FEHubInvio"), c.coda) << c.numRif;
        EXPECT_EQ(colonna(c.numRif, "FEIDHub"), c.idHub) << c.numRif;
        if (c.numRif != 4) {
            EXPECT_EQ(QFile::exists(c.file), c.fileResta) << c.numRif;
        }
    }
    EXPECT_FALSE(rimasto);
    const QStringList log = this->log().split(CrLf, Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[2], "10/03/2026 - Fattura anno: 2026 n.rif: 3 - Errore non identificato");
    EXPECT_EQ(log[3], "10/03/2026 - Invio Fattura anno: 2026 n.rif: 4: Riuscito");

    // Nothing left for T2: nothing sent, nothing to say.
    sql("Update FatTestFE Set FEHubInvio = 'I'");
    EXPECT_EQ(inviaCoda(inviate), QString());
    EXPECT_EQ(inviate, 0);
}

// ---- jobs through the fake menu

vb::Variant::Array risposta(menu::MenuClientFinto& menu)
{
    const auto chiamate = menu.Chiamate(QStringLiteral("ScriviValoreParametro"));
    if (chiamate.isEmpty())
        return {};
    return chiamate.last().argomenti.last().toArray();
}

TEST_F(InvioHub, LavoriInBackground)
{
    accoda(1, "S", "2026-03-01", 42, "uno.xml");
    struct Caso {
        QString parametro;
        QString comando, primo;
        int stato;
        QString testo;  // "" = not checked
        int elementi;
    };
    const QList<Caso> casi = {
        {"FEInvio T9", "FEInvio", "T9", -1, "Non ci sono fatture da inviare per il terminale T9", 7},
        {"FEInvio A-T1", "FEInvio", "A", 0, "", 7},
        {"FEInfo a§*b", "FEInfo", "a", -1, "Errore(9): Indice non compreso nell'intervallo", 7},
        {"FEInfo a§*b§*NONCE", "FEInfo", "a", 0, "", 6},
        {"feattesa x", "feattesa", "x", 0, "", 6},
    };
    for (const Caso& c : casi) {
        menu.SvuotaChiamate();
        QPointer<forms::Form> form = lancia(c.parametro, QStringLiteral("LANCIA"), QStringLiteral("SEC"));
        const vb::Variant::Array r = risposta(menu);
        ASSERT_EQ(r.size(), c.elementi) << c.parametro.toStdString();
        EXPECT_EQ(r[0].toString(), c.comando);
        EXPECT_EQ(r[1].toString(), c.primo);
        EXPECT_EQ(r[2].toLong(), c.stato) << c.parametro.toStdString() << " " << r[3].toString().toStdString();
        EXPECT_EQ(r[2].tipo(), vb::TipoVar::Integer);
        if (!c.testo.isEmpty()) {
            EXPECT_EQ(r[3].toString(), c.testo);
        }
        EXPECT_EQ(r[4].toString(), "LANCIA");
        EXPECT_EQ(r[5].toString(), "SEC");
        if (c.parametro == "FEInvio A-T1") {
            EXPECT_EQ(r[6].tipo(), vb::TipoVar::Long);
            EXPECT_EQ(r[6].toLong(), 1);
            EXPECT_EQ(colonna(1, "FEHubInvio"), "I");
        }
        if (c.comando == "feattesa") {
            EXPECT_EQ(r[3].tipo(), vb::TipoVar::Long);
        }
        EXPECT_TRUE(form.isNull() || !form->Caricata()) << c.parametro.toStdString();
    }
}

// The jobs' refusals and counts, each answer as the launcher reads it.
TEST_F(InvioHub, LavoriRifiutiEConteggi)
{
    accoda(1, "S", "2026-03-01", 42, "uno.xml");
    accoda(2, "", "2026-03-01", 43, "due.xml", "T2");
    // Received documents around the waiting count's range (11/09/2025 - 11/03/2026).
    QFile fattura(testkit::fixture(QStringLiteral("xml/fattura_indentata.xml")));
    ASSERT_TRUE(fattura.open(QIODevice::ReadOnly));
    const QByteArray xml = fattura.readAll();
    const QList<QPair<QDateTime, bool>> ricevuti = {
        {QDateTime(QDate(2025, 9, 10), QTime(23, 0)), false}, {QDateTime(QDate(2025, 9, 11), QTime(8, 0)), false},
        {QDateTime(QDate(2026, 3, 11), QTime(20, 0)), false}, {QDateTime(QDate(2026, 3, 12), QTime(8, 0)), false},
        {QDateTime(QDate(2026, 1, 5), QTime(8, 0)), true}};
    for (const auto& [quando, scaricato] : ricevuti) {
        hublocale::DocumentoRicevuto d;
        d.xml = xml;
        d.partitaIvaAzienda = QStringLiteral("09876543210");
        d.ricezioneSdi = quando;
        d.scaricato = scaricato;
        d.nomeFile = QStringLiteral("IT01234567890_%1.xml").arg(quando.toString("yyMMdd"));
        QString errore;
        ASSERT_FALSE(hub.modello().AggiungiRicevuto(d, &errore).isEmpty()) << errore.toStdString();
    }
    menu.ImpostaParametro(QStringLiteral("FeHubIdCedente"), testkit::HubLocale::IdAzienda);

    struct Caso {
        QString parametro, primo;
        std::function<void()> prima;
        int stato;
        QString testo;
        int elementi;
        long inviate;  // element 6, -1 = absent
    };
    const auto senzaPartitaIva = [this] { menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QString()); };
    const auto conPartitaIva = [this] { menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QStringLiteral("09876543210")); };
    const auto passwordErrata = [] { ImpostazioniAvvio::Programma().gsHubPwd = QStringLiteral("sbagliata"); };
    const auto passwordGiusta = [] { ImpostazioniAvvio::Programma().gsHubPwd = testkit::HubLocale::Password; };
    const auto guastoInfo = [this] {
        hub.modello().guasti().append({.operazione = "LeggiInfoDocumenti", .tipo = "stato", .codice = 12, .testo = "Id sconosciuto"});
    };
    const QList<Caso> casi = {
        {"FEInvio A-T1", "A", [&] { senzaPartitaIva(); }, -1, "Manca la partita iva nella tabella ditta", 7, 0},
        {"FEInvio A-T1", "A", [&] { conPartitaIva(); passwordErrata(); }, 0, "Hub non partito - ", 7, 0},
        {"FEInfo a§*b§*ID", "a", [] {}, 0, "Hub non partito - ", 7, 0},
        {"FEInfo a§*b§*ID", "a", [&] { passwordGiusta(); guastoInfo(); }, 12, "Errore nella richiesta dati - Id sconosciuto", 6, -1},
        // Every terminal: the never-printed invoice of T2 is listed, the other one is sent.
        {"FEInvio", "", [] {}, 0, CrLf + "Fattura anno: 2026 n.rif: 2 - Fattura non stampata", 7, 1},
        {"FEAttesa", "", [] {}, 0, "", 6, -1},
    };
    for (const Caso& c : casi) {
        c.prima();
        menu.SvuotaChiamate();
        lancia(c.parametro, QStringLiteral("LANCIA"));
        const vb::Variant::Array r = risposta(menu);
        const std::string caso = c.parametro.toStdString() + " " + c.testo.toStdString();
        ASSERT_EQ(r.size(), c.elementi) << caso;
        EXPECT_EQ(r[1].toString(), c.primo) << caso;
        if (c.testo == "Hub non partito - ") {
            // The login's own status and text.
            EXPECT_NE(r[2].toLong(), 0) << caso;
            EXPECT_EQ(r[2].tipo(), vb::TipoVar::Long) << caso;
            EXPECT_TRUE(r[3].toString().startsWith(c.testo)) << r[3].toString().toStdString();
            EXPECT_GT(r[3].toString().size(), c.testo.size()) << caso;
        } else {
            EXPECT_EQ(r[2].toLong(), c.stato) << caso << " " << r[3].toString().toStdString();
            if (c.parametro == "FEAttesa") {
                EXPECT_EQ(r[3].toLong(), 2) << caso;  // in the range and not downloaded
            } else {
                EXPECT_EQ(r[3].toString(), c.testo) << caso;
            }
        }
        if (c.inviate >= 0) {
            EXPECT_EQ(r[6].toLong(), c.inviate) << caso;
        }
    }
    EXPECT_EQ(colonna(1, "FEHubInvio"), "I");
    EXPECT_EQ(colonna(2, "FEHubInvio"), "A");
}

// A launch that arrives while a job waits for the Hub runs after it, on the same form, which
// closes after the last one.
TEST_F(InvioHub, SecondoLancioDuranteUnLavoro)
{
    accoda(1, "S", "2026-03-01", 42, "uno.xml");
    hub.modello().guasti().append({.operazione = "InviaDocumento", .tipo = "ritardo", .codice = 0, .testo = {}, .ritardoMs = 1500});
    bool inCorso = false;
    quandoInAttesa([&] {
        inCorso = menu.Chiamate(QStringLiteral("ScriviValoreParametro")).isEmpty();
        DispatcherForm::ApriForm(QStringLiteral("frmFEAppo"), -1, QStringLiteral("W9"), QStringLiteral("SECONDO"), QString(),
                                 QStringLiteral("FEInfo x§*y§*ID"));
    });
    QPointer<forms::Form> form = lancia(QStringLiteral("FEInvio T1"), QStringLiteral("PRIMO"));
    testkit::attendiFinche([&] { return menu.Chiamate(QStringLiteral("ScriviValoreParametro")).size() >= 2; });
    EXPECT_TRUE(inCorso);
    const auto chiamate = menu.Chiamate(QStringLiteral("ScriviValoreParametro"));
    ASSERT_EQ(chiamate.size(), 2);
    const vb::Variant::Array primo = chiamate[0].argomenti.last().toArray();
    const vb::Variant::Array secondo = chiamate[1].argomenti.last().toArray();
    EXPECT_EQ(primo.value(0).toString(), "FEInvio");
    EXPECT_EQ(primo.value(4).toString(), "PRIMO");
    EXPECT_EQ(primo.value(6).toLong(), 1);
    EXPECT_EQ(secondo.value(0).toString(), "FEInfo");
    EXPECT_EQ(secondo.value(1).toString(), "x");
    EXPECT_EQ(secondo.value(4).toString(), "SECONDO");
    EXPECT_TRUE(testkit::attendiFinche([&] { return form.isNull() || !form->Caricata(); }));
    int aperte = 0;
    for (forms::Form* f : forms::Forms())
        aperte += dynamic_cast<frmFEAppo*>(f) != nullptr;
    EXPECT_EQ(aperte, 0);
    EXPECT_EQ(WebService::giHubSessioni(), 0);
}

TEST_F(InvioHub, ComandiSenzaLavoro)
{
    for (const QString& p : {QStringLiteral("FEChiudi"), QStringLiteral("FEChiudi x"), QStringLiteral("Altro")}) {
        menu.SvuotaChiamate();
        QPointer<forms::Form> form = lancia(p, QStringLiteral("LANCIA"));
        EXPECT_TRUE(menu.Chiamate(QStringLiteral("ScriviValoreParametro")).isEmpty()) << p.toStdString();
        const bool aperta = !form.isNull() && form->Caricata();
        EXPECT_EQ(aperta, p != "FEChiudi") << p.toStdString();
        if (form)
            form->Unload();
        testkit::eseguiEventi();
    }
    // Without a launcher the form refuses to open, silently, and takes its loading window away.
    EXPECT_TRUE(lancia(QStringLiteral("FEInvio"), QString()).isNull());
    EXPECT_TRUE(menu.MessaggiMostrati().isEmpty());
    EXPECT_EQ(frmConn::Aperta(), nullptr) << "\"Caricamento maschera\" left on screen";
}

// The texts of the message dialogs `azione` shows, each answered with its button (0 = the first).
QStringList messaggi(const std::function<void()>& azione, const QList<int>& pulsanti)
{
    QStringList testi;
    testkit::RisposteModali risposte;
    for (int p : pulsanti)
        risposte.form([&testi, p](forms::Form& f) {
            auto* m = dynamic_cast<frmMsgCom*>(&f);
            if (!m) {
                ADD_FAILURE() << "attesa la finestra dei messaggi";
                f.Unload();
                return;
            }
            testi.append(m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
            testkit::clic(m->ComEsegui(p));
        });
    azione();
    return testi;
}

TEST_F(InvioHub, ChiusuraDuranteIlLavoro)
{
    accoda(1, "S", "2026-03-01", 42, "uno.xml");
    accoda(2, "S", "2026-03-01", 43, "due.xml");
    QPointer<frmFEAppo> appo = new frmFEAppo;
    appo->osComLocale = QStringLiteral("Invia");
    appo->Load();
    appo->Show();
    QString errore;
    ASSERT_TRUE(appo->AttivaComLocale(errore)) << errore.toStdString();
    EXPECT_EQ(messaggi([&] { appo->Unload(); }, {1}), QStringList{"Ci sono elaborazioni in corso: chiudere ugualmente"});
    ASSERT_TRUE(appo && appo->Caricata());  // "&annulla" keeps it
    // "&Ok" stops the send before the next invoice: both stay queued with their files.
    messaggi([&] { appo->Unload(); }, {0});
    ASSERT_TRUE(appo && appo->Interrotto());
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(), InvioCodaHub::SqlFattureDaInviare("T1"));
    long inviate = 0;
    EXPECT_EQ(appo->InviaPlimor(ad, h, false, inviate), QString());
    ad.ChiudiRecordset(h);
    EXPECT_EQ(inviate, 0);
    EXPECT_EQ(colonna(1, "FEHubInvio"), "A");
    appo->FineComLocale();
    EXPECT_TRUE(appo.isNull() || !appo->Caricata());
    EXPECT_EQ(WebService::giHubSessioni(), 0);
}

// Closing the transfer form while a background send waits for the Hub: "&annulla" keeps it
// working, "&Ok" aborts the call, and the launcher still gets its answer before the form goes.
TEST_F(InvioHub, ChiusuraDuranteUnInvioInBackground)
{
    const QString uno = accoda(1, "S", "2026-03-01", 42, "uno.xml");
    const QString due = accoda(2, "S", "2026-03-01", 43, "due.xml");
    hub.modello().guasti().append({.operazione = "InviaDocumento", .tipo = "ritardo", .codice = 0, .testo = {}, .ritardoMs = 4000});
    QStringList domande;
    quandoInAttesa([&] {
        frmFEAppo* appo = nullptr;
        for (forms::Form* f : forms::Forms())
            if (auto* a = dynamic_cast<frmFEAppo*>(f))
                appo = a;
        if (!appo) {
            ADD_FAILURE() << "transfer form not open during the send";
            return;
        }
        domande << messaggi([&] { appo->Unload(); }, {1});
        EXPECT_TRUE(appo->Caricata());
        domande << messaggi([&] { appo->Unload(); }, {0});
    });
    QPointer<forms::Form> form = lancia(QStringLiteral("FEInvio T1"), QStringLiteral("LANCIA"));
    testkit::attendiFinche([&] { return !menu.Chiamate(QStringLiteral("ScriviValoreParametro")).isEmpty(); });
    EXPECT_EQ(domande, QStringList(2, "Ci sono elaborazioni in corso: chiudere ugualmente"));
    const vb::Variant::Array r = risposta(menu);
    ASSERT_EQ(r.size(), 7);
    EXPECT_EQ(r[2].toLong(), -1);
    EXPECT_TRUE(r[3].toString().startsWith("Operazione interrotta")) << r[3].toString().toStdString();
    EXPECT_EQ(r[6].toLong(), 0);
    // Neither invoice left the queue or lost its file.
    EXPECT_EQ(colonna(1, "FEHubInvio"), "A");
    EXPECT_EQ(colonna(2, "FEHubInvio"), "A");
    EXPECT_TRUE(QFile::exists(uno));
    EXPECT_TRUE(QFile::exists(due));
    EXPECT_TRUE(testkit::attendiFinche([&] { return form.isNull() || !form->Caricata(); }));
    EXPECT_EQ(WebService::giHubSessioni(), 0);
}

// "&Interrompi" of the list during its send: the call in progress is aborted, the next invoice
// is never sent, both stay queued with their files.
TEST_F(InvioHub, InterrompiLInvioDallaLista)
{
    const QString uno = accoda(1, "S", "2026-03-01", 42, "uno.xml");
    const QString due = accoda(2, "S", "2026-03-01", 43, "due.xml");
    hub.modello().guasti().append({.operazione = "InviaDocumento", .tipo = "ritardo", .codice = 0, .testo = {}, .ritardoMs = 4000});
    frmFELisAtt* lista = apriListaEmesse();
    ASSERT_NE(lista, nullptr);
    lista->txt(40).setText(QStringLiteral("T1"));
    bool visibile = false;
    quandoInAttesa([&] {
        QWidget* pulsante = lista->ComInterrompi(0).widget();
        visibile = pulsante && pulsante->isVisible();
        testkit::clic(lista->ComInterrompi(0));
    });
    const QStringList testi = messaggi([&] { testkit::clic(*lista->comInviaDoc); }, {0, 0});
    EXPECT_TRUE(visibile);
    ASSERT_EQ(testi.size(), 2);
    EXPECT_EQ(testi[1], "Inviate 0 fatture" + CrLf + "Fatture non inviate per errori" + CrLf
                            + "Fattura anno: 2026 n.rif: 1 - Errore -1: Operazione interrotta");
    EXPECT_EQ(colonna(1, "FEHubInvio"), "A");
    EXPECT_EQ(colonna(2, "FEHubInvio"), "A");
    EXPECT_TRUE(QFile::exists(uno));
    EXPECT_TRUE(QFile::exists(due));
    EXPECT_EQ(hub.modello().chiamate.value(QStringLiteral("InviaDocumento")), 0);
}

TEST_F(InvioHub, InviaDallaListaEmesse)
{
    frmFELisAtt* lista = apriListaEmesse();
    ASSERT_NE(lista, nullptr);
    // Nothing to send, for one terminal or for all; no company VAT number.
    struct Rifiuto {
        QString terminale, partitaIva, messaggio;
    };
    const QList<Rifiuto> rifiuti = {{"T1", "09876543210", "Non ci sono fatture da inviare per il terminale T1"},
                                    {"", "09876543210", "Non ci sono fatture da inviare"},
                                    {"T1", "", "Manca la partita iva nella tabella ditta"}};
    for (const Rifiuto& r : rifiuti) {
        lista->txt(40).setText(r.terminale);
        menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), r.partitaIva);
        EXPECT_EQ(messaggi([&] { testkit::clic(*lista->comInviaDoc); }, {0}), QStringList{r.messaggio});
    }
    menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QStringLiteral("09876543210"));
    lista->txt(40).setText(QStringLiteral("T1"));

    accoda(1, "S", "2026-03-01", 42, "uno.xml");
    accoda(2, "", "2026-03-01", 43, "due.xml");
    accoda(3, "S", "2026-03-01", 44, "tre.xml", "T2");
    // "&Annulla" sends nothing.
    EXPECT_EQ(messaggi([&] { testkit::clic(*lista->comInviaDoc); }, {1}),
              QStringList{"Confermi l'invio di 2 fatture predisposte dal terminale T1"});
    EXPECT_EQ(colonna(1, "FEHubInvio"), "A");

    lista->txt(40).setText(QString());
    const QStringList testi = messaggi([&] { testkit::clic(*lista->comInviaDoc); }, {0, 0});
    ASSERT_EQ(testi.size(), 2);
    EXPECT_EQ(testi[0], "Confermi l'invio di 3 fatture senza selezione sul terminale che le ha predisposte");
    EXPECT_EQ(testi[1], "Inviate 2 fatture" + CrLf + "Fatture non inviate per errori" + CrLf
                            + "Fattura anno: 2026 n.rif: 2 - Fattura non stampata");
    EXPECT_EQ(colonna(3, "FEHubInvio"), "I");
    EXPECT_EQ(WebService::giHubSessioni(), 0);  // the transfer form released its use
    for (forms::Form* f : forms::Forms())
        EXPECT_EQ(dynamic_cast<frmFEAppo*>(f), nullptr);

    // A refused login closes the transfer form with the Hub's status and text.
    sql("Update FatTestFE Set FEHubInvio = 'A'");
    ImpostazioniAvvio::Programma().gsHubPwd = QStringLiteral("sbagliata");
    const QStringList rifiuto = messaggi([&] { testkit::clic(*lista->comInviaDoc); }, {0, 0});
    ASSERT_EQ(rifiuto.size(), 2);
    EXPECT_TRUE(rifiuto[1].startsWith("Errore ")) << rifiuto[1].toStdString();
    EXPECT_FALSE(rifiuto[1].startsWith("Errore 0")) << rifiuto[1].toStdString();
}

// A new user sends the demo company's queue from the issued list and follows the documents on
// the Hub until their SdI data are copied into the company.
TEST_F(InvioHub, CodaDimostrativaDallInvioAllaLista)
{
    const QString demo = cartella.file(QStringLiteral("demo"));
    {
        ArchivioMenu archivio;
        QString errore;
        ASSERT_TRUE(AziendaDemo::Prepara(demo, archivio, QStringLiteral("T01"), QStringLiteral("MARIO"), &errore))
            << errore.toStdString();
    }
    ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
    idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(AziendaDemo::FileAzienda(demo));
    ConnessioneDitta::IdDb() = idDb;
    gsFileIni = AziendaDemo::FileIni(demo);
    menu.ImpostaCodiceUtente(QStringLiteral("MARIO"));
    TabelleAvvio::CaricaStatiFE();
    ListeHub::ImpostaOrologio([] { return QDate::currentDate(); });
    hub.modello().ritardoSdiSec = 1000000;  // the SdI moves only when told

    frmFELisAtt* lista = apriListaEmesse();
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(lista->txt(40).Text(), "MARIO");
    const QStringList inviate = messaggi([&] { testkit::clic(*lista->comInviaDoc); }, {0, 0});
    ASSERT_EQ(inviate.size(), 2);
    EXPECT_EQ(inviate[0], "Confermi l'invio di 4 fatture predisposte dal terminale MARIO");
    const int annoNonStampata = QDate::currentDate().addDays(-15).year();
    EXPECT_EQ(inviate[1], "Inviate 3 fatture" + CrLf + "Fatture non inviate per errori" + CrLf + "Fattura anno: "
                              + QString::number(annoNonStampata) + " n.rif: 5 - Fattura non stampata");

    const auto stati = [&] {
        testkit::clic(*lista->ComLista);
        QStringList righe;
        for (long p = 0; p < lista->elenco.mlNumDoc; ++p) {
            const long d = lista->elenco.Documento(p);
            righe << lista->elenco.TestoCella(d, 5) + "|" + (lista->elenco.TestoCella(d, 11).isEmpty() ? "" : "ric")
                         + (lista->elenco.TestoCella(d, 12).isEmpty() ? "" : "+cons");
        }
        righe.sort();
        return righe;
    };
    EXPECT_EQ(stati(), QStringList(3, "Da inviare a SdI|"));
    hub.controllo(QStringLiteral("avanza-sdi"), {{QStringLiteral("passi"), 1}});
    EXPECT_EQ(stati(), QStringList(3, "In attesa di consegna|ric"));
    hub.controllo(QStringLiteral("avanza-sdi"), {{QStringLiteral("passi"), 1}});
    EXPECT_EQ(stati(), QStringList(3, "Consegnato|ric+cons"));
    testkit::fotografa(*lista, QStringLiteral("frmFELisAtt-inviate.png"));

    // "Dati Ric. SDI" on every row copies the SdI data of the three sent invoices.
    lista->elenco.SelezionaTutto(true);
    lista->VScr_Change();
    const QStringList dati = messaggi([&] { testkit::clic(*lista->comDatiSdi); }, {0, 0});
    ASSERT_EQ(dati.size(), 2);
    EXPECT_EQ(dati[1], "Elaborazione terminata" + CrLf + "Aggiornate 3 fatture");
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                                       QStringLiteral("Select NumRif, FEHubInvio, FEIDHub, FEidentificativoSdi, FEDataRicSdi "
                                                      "From FatTestFE Order By NumRif"));
    db::ChiusuraRecordset c{ad, h};
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        const int numRif = ad.LeggiCampo(h, "NumRif").toLong();
        const bool inviata = numRif <= 3;
        EXPECT_EQ(ad.LeggiCampo(h, "FEHubInvio").toString(), inviata ? "I" : "A") << numRif;
        EXPECT_EQ(ad.LeggiCampo(h, "FEidentificativoSdi").toString().isEmpty(), !inviata) << numRif;
        EXPECT_EQ(ad.ValoreCampo(h, "FEDataRicSdi").IsNull(), !inviata) << numRif;
    }
}

// "&Interrompi" of a list stops the list's own reading only: a background send waiting for the
// Hub underneath it goes on and is recorded as sent.
TEST_F(InvioHub, InterrompiDellaListaNonFermaUnInvioInBackground)
{
    accoda(1, "S", "2026-03-01", 42, "uno.xml");
    hub.modello().guasti().append({.operazione = "InviaDocumento", .tipo = "ritardo", .codice = 0, .testo = {}, .ritardoMs = 1500});
    QStringList testi;
    quandoInAttesa([&] {
        frmFELisAtt* lista = apriListaEmesse();
        if (!lista) {
            ADD_FAILURE() << "issued list not open";
            return;
        }
        hub.modello().guasti().append(
            {.operazione = "ElencoFattureAttive", .tipo = "ritardo", .codice = 0, .testo = {}, .ritardoMs = 5000});
        quandoInAttesa([lista] { testkit::clic(lista->ComInterrompi(0)); });
        testi = messaggi([&] { testkit::clic(*lista->ComLista); }, {0});
    });
    lancia(QStringLiteral("FEInvio T1"), QStringLiteral("LANCIA"));
    testkit::attendiFinche([&] { return !menu.Chiamate(QStringLiteral("ScriviValoreParametro")).isEmpty(); });
    EXPECT_EQ(testi, QStringList{"Errore nella lettura dei dati" + CrLf + "Operazione interrotta"});
    const vb::Variant::Array r = risposta(menu);
    ASSERT_EQ(r.size(), 7);
    EXPECT_EQ(r[2].toLong(), 0) << r[3].toString().toStdString();
    EXPECT_EQ(r[6].toLong(), 1);
    EXPECT_EQ(colonna(1, "FEHubInvio"), "I");
}

// A job that raises while launches wait behind it: each of them is answered with -1 and the
// error, none is dropped, and the form closes.
TEST_F(InvioHub, LanciInCodaDopoUnErroreRicevonoRisposta)
{
    accoda(1, "S", "2026-03-01", 42, "uno.xml");
    hub.modello().guasti().append({.operazione = "InviaDocumento", .tipo = "ritardo", .codice = 0, .testo = {}, .ritardoMs = 1000});
    quandoInAttesa([&] {
        DispatcherForm::ApriForm(QStringLiteral("frmFEAppo"), -1, QStringLiteral("W9"), QStringLiteral("SECONDO"), QString(),
                                 QStringLiteral("FEInfo a§*b"));
        DispatcherForm::ApriForm(QStringLiteral("frmFEAppo"), -1, QStringLiteral("W9"), QStringLiteral("TERZO"), QStringLiteral("S3"),
                                 QStringLiteral("FEInfo x§*y§*ID"));
    });
    QPointer<forms::Form> form = lancia(QStringLiteral("FEInvio T1"), QStringLiteral("PRIMO"));
    testkit::attendiFinche([&] { return menu.Chiamate(QStringLiteral("ScriviValoreParametro")).size() >= 3; });
    const auto chiamate = menu.Chiamate(QStringLiteral("ScriviValoreParametro"));
    ASSERT_EQ(chiamate.size(), 3);
    EXPECT_EQ(chiamate[0].argomenti.last().toArray().value(2).toLong(), 0);
    const vb::Variant::Array secondo = chiamate[1].argomenti.last().toArray();
    const vb::Variant::Array terzo = chiamate[2].argomenti.last().toArray();
    EXPECT_EQ(secondo.value(4).toString(), "SECONDO");
    EXPECT_EQ(secondo.value(3).toString(), "Errore(9): Indice non compreso nell'intervallo");
    ASSERT_EQ(terzo.size(), 7);
    EXPECT_EQ(terzo.value(0).toString(), "FEInfo");
    EXPECT_EQ(terzo.value(1).toString(), "x");
    EXPECT_EQ(terzo.value(2).toLong(), -1);
    EXPECT_EQ(terzo.value(3).toString(), "Errore(9): Indice non compreso nell'intervallo");
    EXPECT_EQ(terzo.value(4).toString(), "TERZO");
    EXPECT_EQ(terzo.value(5).toString(), "S3");
    EXPECT_TRUE(testkit::attendiFinche([&] { return form.isNull() || !form->Caricata(); }));
    EXPECT_EQ(WebService::giHubSessioni(), 0);
}

} // namespace
