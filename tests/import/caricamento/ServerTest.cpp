#include "import/supporto/AmbienteProva.h"
#include "import/supporto/ConfermaTrattenuta.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/RecordsetModel.h"
#include "support/FormsKit.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

using provaimport::AmbienteProva;
using provaimport::ConfermaTrattenuta;

namespace {

QString cartellaEsempi()
{
    const QString daAmbiente = qEnvironmentVariable("PLIMOR_CAMPIONI_FATTURAPA");
    return daAmbiente.isEmpty()
               ? QDir::cleanPath(testkit::cartellaSorgenti() + QStringLiteral("/../shared/samples/fatturapa"))
               : daAmbiente;
}

// Every row of a table, key order, as "column=value" texts (names lower-case: the server
// keeps them so). The moment of the load differs between the two loads.
QStringList righe(AmbienteProva& amb, const QString& tabella, const QString& ordine)
{
    db::AccessoDati a;
    const QString h = a.ApriRecordset(amb.connessione, amb.idDb, {},
                                      QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(tabella, ordine), false,
                                      db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{a, h};
    QStringList testo;
    const db::RecordsetModel* modello = a.RecordsetDao(h);
    for (; !a.FineRecordset(h); a.RecordSuccessivo(h)) {
        QStringList campi;
        for (int i = 0; i < modello->columnCount(); ++i) {
            const QString nome = modello->headerData(i, Qt::Horizontal).toString().toLower();
            if (nome == QLatin1String("datacar") || nome == QLatin1String("oracar"))
                continue;
            const vb::Variant v = a.ValoreCampo(h, nome);
            // Each load marks its document with a value of its own: compared as there or not.
            if (nome == QLatin1String("idcaricamento")) {
                campi << nome + u'=' + (v.IsNull() ? QStringLiteral("Null") : QStringLiteral("caricamento"));
                continue;
            }
            campi << nome + u'=' + (v.IsNull() ? QStringLiteral("Null") : v.toString());
        }
        campi.sort();
        testo << campi.join(u'|');
    }
    return testo;
}

// The published examples give the same rows on the file and on the server.
TEST(DueMotori, GliEsempiPubblicatiDannoLeStesseRighe)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "eseguito dal test _pg, che ha anche il server";
    const QDir esempi(cartellaEsempi());
    const QStringList file = esempi.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    if (file.isEmpty()) {
        const std::string motivo = "esempi FatturaPA non trovati in " + esempi.path().toStdString();
        if (testkit::PostgresObbligatorio())
            FAIL() << motivo;
        GTEST_SKIP() << motivo;
    }
    AmbienteProva server;
    testkit::CartellaTemp cartella;
    const QString percorsoFile = cartella.file(QStringLiteral("ditta.db"));
    QString errore;
    ASSERT_TRUE(schema::CreaDatabaseDitta(percorsoFile, schema::Contenuto::SoloSchema, &errore))
        << errore.toStdString();
    AmbienteProva sulFile(percorsoFile);
    for (const QString& nome : file) {
        SCOPED_TRACE(nome.toStdString());
        bool caricato[2] = {};
        int n = 0;
        for (AmbienteProva* amb : {&server, &sulFile}) {
            const QString copia = amb->cartella.file(nome);
            ASSERT_TRUE(QFile::copy(esempi.filePath(nome), copia));
            caricato[n++] = amb->carica(copia).risultato;  // a batch of two invoices is refused on both
        }
        EXPECT_EQ(caricato[0], caricato[1]);
    }
    const std::pair<const char*, const char*> tabelle[] = {
        {"FatXmlTest", "XmlAnno, XmlNumRif"},
        {"FatXmlDett", "XmlAnno, XmlNumRif, XmlRigDet"},
        {"FatXmlIva", "XmlAnno, XmlNumRif, XmlRigDet"},
        {"FatXmlPag", "XmlAnno, XmlNumRif, XmlRigDet, NumCond"},
        {"FatXmlDatiGen", "XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle"},
    };
    for (const auto& [tabella, ordine] : tabelle) {
        SCOPED_TRACE(tabella);
        const QStringList attese = righe(sulFile, QString::fromLatin1(tabella), QString::fromLatin1(ordine));
        EXPECT_FALSE(attese.isEmpty());
        EXPECT_EQ(righe(server, QString::fromLatin1(tabella), QString::fromLatin1(ordine)), attese);
    }
}

} // namespace

namespace {

// Another role that may create objects in public plants "=" for varchar and text and LIKE there
// while the program's session is open: the next load, with its lookups and its saves, and the
// reads after it call none of them.
TEST(DueMotori, UnCaricamentoNonChiamaCioCheUnAltroRuoloPiantaInPublic)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "solo sul database server";
    AmbienteProva amb;
    ASSERT_TRUE(amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"))).risultato);
    const testkit::RuoloEstraneo estraneo(*testkit::ServerDiProva(), amb.percorso);
    estraneo.piantaUguaglianze();
    const auto b = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("b.xml")));
    EXPECT_TRUE(b.risultato) << b.messaggio.toStdString();
    EXPECT_EQ(b.numRif, 2);
    EXPECT_EQ(amb.valore(QStringLiteral("Select XmlNumRif as v from FatXmlTest Where NomeFile = 'B.xml'")).toLong(), 2);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest"), QStringLiteral("NomeFile LIKE 'B.%'")), 1);
    EXPECT_GT(amb.conta(QStringLiteral("FatXmlDett"), QStringLiteral("XmlNumRif = 2")), 0);
    EXPECT_EQ(estraneo.chiamate(), 0);
}

// The server ends the session in the middle of a load (as when the network drops).
TEST(DueMotori, UnaSessioneInterrottaNonLasciaRigheEDiceCosaEAccaduto)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "solo sul database server";
    AmbienteProva amb;
    amb.trigger(QStringLiteral("prova_interrompe"), QStringLiteral("INSERT"), QStringLiteral("FatXmlDett"), {},
                QStringLiteral("PERFORM pg_terminate_backend(pg_backend_pid())"));
    const auto e = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")));
    EXPECT_FALSE(e.risultato);
    const QString detto = e.messaggio + amb.erroriMostrati.join(u'\n');
    EXPECT_TRUE(detto.contains(db::errore::DescrizioneConnessionePersa())) << detto.toStdString();
    EXPECT_FALSE(detto.contains(QStringLiteral("terminating"))) << "the server's own words go to the log";

    // A new session refuses a database with a trigger on its tables: it goes through the server's
    // own client first.
    QString uscita;
    ASSERT_TRUE(testkit::ServerDiProva()->psql(
        amb.percorso.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0),
        {QStringLiteral("-c"), QStringLiteral("DROP TRIGGER prova_interrompe ON plimor_dati.FatXmlDett")}, &uscita))
        << uscita.toStdString();
    AmbienteProva dopo(amb.percorso);
    EXPECT_EQ(dopo.righeTotali(), 0);
    const auto ancora = dopo.carica(dopo.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")));
    EXPECT_TRUE(ancora.risultato) << ancora.messaggio.toStdString();
}

// The load's COMMIT waits (a deferred foreign key of the test's own, from the header's year, whose
// row another session is deleting) and the user stops waiting. The load then asks a new session
// what the server did: the other session gives the row back and the server commits the load (the
// attachments stay beside the stored document); the administrator ends the load's session (nothing
// stored, no file left); the user stops that wait too (not known: the files stay, and the report says
// so).
TEST(DueMotori, UnaConfermaSenzaRispostaLasciaGliAllegatiFinchENotoCheIlDocumentoNonCE)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server";
    enum class Server { Completa, Termina, NonAttesa };
    const struct {
        const char* nome;
        Server server;
        bool caricato;   // what the load answers
        bool registrato;  // the document is stored once the server is done
        const char* esito;
    } casi[] = {
        {"committed", Server::Completa, true, true, "il documento risulta caricato."},
        {"ended", Server::Termina, false, false, "il documento non risulta caricato."},
        {"not waited for", Server::NonAttesa, false, true,
         "non è noto se il documento sia stato caricato; gli allegati estratti restano nella cartella del file. "
         "Quando il server sarà di nuovo raggiungibile, controllare il documento prima di caricarlo di nuovo."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbienteProva amb;
        ConfermaTrattenuta conferma(amb.connessione, amb.idDb, amb.percorso);
        ASSERT_EQ(conferma.errore(), QString());
        const qint64 sessione = amb.valore(QStringLiteral("Select pg_backend_pid() as v")).toLong();
        const QString file = amb.copia(QStringLiteral("righe_allegati.xml"), QStringLiteral("allegati.xml"));

        QStringList attese;
        QString messaggio;
        QString nota;
        QString partitaIva;
        std::int32_t numero = 0;
        bool caricato = false;
        {
            testkit::RisposteModali risposte;
            risposte.attesaServer([&](QWidget& w) {
                attese << testkit::testoAttesa(w);
                if (c.server == Server::Termina)
                    ::kill(pid_t(sessione), SIGTERM);  // the window goes with the session's end
                else
                    testkit::interrompiAttesa(w);
            });
            // The check waits for the load's session to end its transaction (an ended one holds
            // nothing).
            if (c.server != Server::Termina)
                risposte.attesaServer([&](QWidget& w) {
                    attese << testkit::testoAttesa(w);
                    if (c.server == Server::NonAttesa)
                        testkit::interrompiAttesa(w);
                    else
                        conferma.rilascia();
                });
            caricato = CaricaXml::CaricaFileXml(amb.contesto, file, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {},
                                                {}, {}, true, {}, {}, false, partitaIva, numero, &nota);
        }
        // A document stored is loaded, with a note; one not stored, or not known, is a failure.
        EXPECT_EQ(caricato, c.caricato) << messaggio.toStdString();
        const QString esito = QStringLiteral("La connessione con il server del database si è interrotta durante la "
                                             "conferma del caricamento: ")
            + QString::fromUtf8(c.esito);
        EXPECT_EQ(c.caricato ? nota : messaggio.right(esito.size()), esito) << messaggio.toStdString();
        EXPECT_FALSE(messaggio.contains(esito) && nota.contains(esito)) << "told once";
        EXPECT_EQ(numero, c.caricato ? 1 : 0);
        ASSERT_EQ(attese.size(), c.server == Server::Termina ? 1 : 2);
        EXPECT_TRUE(attese[0].startsWith(
            QStringLiteral("Il server del database non risponde ancora alla conferma delle modifiche.")))
            << attese[0].toStdString();
        if (c.server != Server::Termina) {
            EXPECT_TRUE(attese[1].startsWith(QStringLiteral("Verifica in corso: il programma controlla se il server del "
                                                            "database ha registrato il caricamento del documento")))
                << attese[1].toStdString();
        }

        // Once the load's session has ended, the folder holds the attachments where the document is
        // stored, and only there.
        conferma.rilascia();
        ASSERT_TRUE(testkit::attendiFinche([&] {
            return amb.conta(QStringLiteral("pg_stat_activity"), QStringLiteral("pid = %1").arg(sessione)) == 0;
        }));
        EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), c.registrato ? 1 : 0);
        const QStringList allegati =
            QDir(amb.cartella.percorso()).entryList({QStringLiteral("allegati_*")}, QDir::Files);
        if (c.registrato)
            EXPECT_TRUE(allegati.contains(QStringLiteral("allegati_a_b"))) << allegati.join(u' ').toStdString();
        else
            EXPECT_EQ(allegati, QStringList());
        EXPECT_EQ(QDir(amb.cartella.percorso()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
                  QStringList());
    }
}

} // namespace

namespace {

// A load whose outcome was not known (the user stopped both waits) and which the server then did
// not keep (its session ended before the COMMIT went through) leaves its attachments, as its report
// says; the same file loaded again stores the document and takes those files: each attachment is
// on disk once.
TEST(DueMotori, IlCaricamentoDiNuovoDopoUnEsitoIgnotoNonDuplicaGliAllegati)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server";
    AmbienteProva amb;
    const QString file = amb.copia(QStringLiteral("righe_allegati.xml"), QStringLiteral("allegati.xml"));
    const auto allegati = [&] {
        return QDir(amb.cartella.percorso()).entryList({QStringLiteral("allegati_*")}, QDir::Files, QDir::Name);
    };
    const auto carica = [&](QString& messaggio) {
        QString partitaIva;
        std::int32_t numero = 0;
        return CaricaXml::CaricaFileXml(amb.contesto, file, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                        true, {}, {}, false, partitaIva, numero);
    };

    QStringList lasciati;
    {
        ConfermaTrattenuta conferma(amb.connessione, amb.idDb, amb.percorso);
        ASSERT_EQ(conferma.errore(), QString());
        const qint64 sessione = amb.valore(QStringLiteral("Select pg_backend_pid() as v")).toLong();
        QString messaggio;
        {
            testkit::RisposteModali risposte;
            for (int attesa = 0; attesa < 2; ++attesa)  // the COMMIT's, then the check's
                risposte.attesaServer([](QWidget& w) { testkit::interrompiAttesa(w); });
            EXPECT_FALSE(carica(messaggio));
        }
        EXPECT_TRUE(messaggio.contains(QStringLiteral("non è noto se il documento sia stato caricato")))
            << messaggio.toStdString();
        ::kill(pid_t(sessione), SIGTERM);
        ASSERT_TRUE(testkit::attendiFinche([&] {
            return amb.conta(QStringLiteral("pg_stat_activity"), QStringLiteral("pid = %1").arg(sessione)) == 0;
        }));
        ASSERT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 0);
        lasciati = allegati();
        ASSERT_EQ(lasciati.size(), 2) << lasciati.join(u' ').toStdString();
    }

    QString messaggio;
    ASSERT_TRUE(carica(messaggio)) << messaggio.toStdString();
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 1);
    EXPECT_EQ(allegati(), lasciati);
    EXPECT_EQ(QDir(amb.cartella.percorso()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
              QStringList());
}

} // namespace
