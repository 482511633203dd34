/*
 * Checks the loading of XML invoices into the header, line, VAT and payment tables: which files
 * are refused, how documents are numbered, what ends up in the columns, and that a failed load
 * leaves nothing behind. Most tests copy a fixture into a temporary folder, load it through the
 * test environment and then look at the result, the message, the assigned number and the rows.
 * Failures inside the load are provoked with database triggers, a faulty menu or a changed schema.
 * The load context in the environment lives on between the loads of one test, so what one document
 * leaves there can reach the next.
 */
#include "import/supporto/AmbienteProva.h"

#include "import/CaricaXml.h"
#include "platform/db/public/Transazione.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/xml/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <stdexcept>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

using provaimport::AmbienteProva;
using provaimport::Opzioni;

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Reads the raw bytes, so that comparisons also notice changes in line ends or encoding. A file
// that can't be opened gives an empty array.
QByteArray leggi(const QString& percorso)
{
    QFile f(percorso);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

class Caricamento : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each starts with its own
    // environment.
    AmbienteProva amb;
};

// ---- documents refused before anything is written ----

struct CasoRifiuto {
    const char* fixture;
    const char* testo;  // after "File: " + path
};

// Kept apart from Caricamento because a test with parameters needs a fixture derived from
// TestWithParam.
class Rifiuti : public ::testing::TestWithParam<CasoRifiuto> {
protected:
    AmbienteProva amb;
};

// A refusal returns false, adds one line to the caller's message and leaves the other output
// arguments and the tables alone.
TEST_P(Rifiuti, FalsoConLaRigaENessunaRiga)
{
    const CasoRifiuto c = GetParam();
    const QString file = amb.copia(QString::fromLatin1(c.fixture), QString::fromLatin1(c.fixture));
    // The outputs start with recognisable values, so that an assignment made before the refusal
    // would be noticed.
    QString messaggio = QStringLiteral("Precedente");
    QString partitaIva = QStringLiteral("immutata");
    std::int32_t numRif = -7;
    const bool ok = CaricaXml::CaricaFileXml(amb.contesto, file, messaggio, false, QStringLiteral("ID1"), QString(),
                                             QString(), QString(), QString(), QString(), QString(), QString(),
                                             QString(), QString(), false, QString(), QString(), false, partitaIva,
                                             numRif);
    EXPECT_FALSE(ok);
    // The new line is appended after CR LF, so a run over several files can collect its messages
    // in one string.
    EXPECT_EQ(messaggio, QStringLiteral("Precedente") + CrLf + QStringLiteral("File: ") + file
                             + QString::fromUtf8(c.testo));
    EXPECT_EQ(partitaIva, QStringLiteral("immutata"));
    EXPECT_EQ(numRif, -7);
    EXPECT_EQ(amb.righeTotali(), 0);
}

// A file that is no XML at all gets the same reason as XML of another kind, and a date that can't
// be read the same as a missing one.
INSTANTIATE_TEST_SUITE_P(
    Documenti, Rifiuti,
    ::testing::Values(
        CasoRifiuto{"non_fattura.xml", " File non di tipo FatturaElettronica"},
        CasoRifiuto{"non_xml.xml", " File non di tipo FatturaElettronica"},
        CasoRifiuto{"senza_data.xml", " Manca la Data Fattura"},
        CasoRifiuto{"data_non_valida.xml", " Manca la Data Fattura"},
        CasoRifiuto{"lotto_due_corpi.xml",
                    " File con 2 fatture (lotto con più FatturaElettronicaBody): non caricato, caricare una fattura "
                    "per file"}));

TEST_F(Caricamento, FileOltreIlLimiteRifiutatoSenzaLeggerlo)
{
    const QString file = amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("grande.xml"));
    QFile f(file);
    // One byte over the limit is the smallest size to be refused. Growing the file also spoils its
    // XML, so the message shows that the size is judged before the content.
    ASSERT_TRUE(f.resize(CaricaXml::DimensioneMassimaFile + 1));
    const auto e = amb.carica(file);
    EXPECT_FALSE(e.risultato);
    EXPECT_EQ(e.messaggio, CrLf + QStringLiteral("File: ") + file + QStringLiteral(" File troppo grande (oltre 50 MB): non caricato"));
    EXPECT_EQ(amb.righeTotali(), 0);
}

TEST_F(Caricamento, FileMancanteDaErroreEFalso)
{
    const auto e = amb.carica(amb.cartella.file(QStringLiteral("inesistente.xml")));
    EXPECT_FALSE(e.risultato);
    // 53 is the Visual Basic number for "file not found".
    EXPECT_TRUE(e.messaggio.startsWith(CrLf + QStringLiteral("Errore(53): "))) << e.messaggio.toStdString();
}

// The file is read once, when it is loaded: what its name leads to then decides, and no more
// than the limit and one byte is ever read.
TEST_F(Caricamento, FileCambiatoDopoLaSceltaLettoUnaVoltaEntroIlLimite)
{
    // Copied and then removed, so that the path was valid when chosen and leads nowhere when
    // loaded.
    const QString sparito = amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("sparito.xml"));
    ASSERT_TRUE(QFile::remove(sparito));
    // Makes a link in the test folder to a system path. It uses EXPECT, since ASSERT can't be used
    // in a function that returns a value.
    auto collegamento = [&](const char* nome, const char* destinazione) {
        const QString percorso = amb.cartella.file(QString::fromLatin1(nome));
        EXPECT_TRUE(QFile::link(QString::fromLatin1(destinazione), percorso));
        return percorso;
    };
    struct Caso {
        QString percorso;
        QString riga;  // after CR LF
    };
    // /dev/zero is a device that never reaches an end, so it has to be refused by its kind, before
    // any attempt to read it whole. The "-wal" file, added below when the tests run on SQLite, is
    // the write-ahead log that SQLite keeps beside an open database.
    std::vector<Caso> casi = {
        {sparito, QStringLiteral("Errore(53): File non trovato: ") + sparito},
        {collegamento("zero.xml", "/dev/zero"), QStringLiteral("File: ") + amb.cartella.file(QStringLiteral("zero.xml"))
                                                 + QStringLiteral(" Il percorso indicato non è un file ordinario: non caricato")},
        // Size 0 when looked at, endless when read: a file grown past the limit after any check.
        {collegamento("cresciuto.xml", "/proc/self/pagemap"),
         QStringLiteral("File: ") + amb.cartella.file(QStringLiteral("cresciuto.xml"))
             + QStringLiteral(" File troppo grande (oltre 50 MB): non caricato")},
    };
    // The open company database chosen as a document: opened and closed here, it would lose the
    // engine's locks.
    if (!testkit::SuPostgres())
        casi.push_back({amb.percorso + QStringLiteral("-wal"), QStringLiteral("File: ") + amb.percorso
                                                                   + QStringLiteral("-wal Il file appartiene al database aperto: non caricato")});
    for (const Caso& c : casi) {
        const auto e = amb.carica(c.percorso);
        EXPECT_FALSE(e.risultato) << c.percorso.toStdString();
        EXPECT_EQ(e.messaggio, CrLf + c.riga);
    }
    EXPECT_EQ(amb.righeTotali(), 0);
}

// ---- key and control columns ----

TEST_F(Caricamento, DocumentiDelloStessoAnnoNumeratiDaUno)
{
    // The same invoice under two file names is loaded twice, with numbers 1 and 2 of the year
    // 2024.
    const auto a = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")));
    const auto b = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("b.xml")));
    // The year in the key comes from the invoice date, not from the day of loading. Moving the
    // date to 2023-12-31 starts another series, so c.xml gets number 1 again, and the number alone
    // doesn't identify a document.
    QByteArray altroAnno = leggi(provaimport::fixtureImport(QStringLiteral("fattura_semplice.xml")));
    altroAnno.replace("<Data>2024-03-15</Data>", "<Data>2023-12-31</Data>");
    const auto c = amb.carica(amb.scrivi(QStringLiteral("c.xml"), altroAnno));

    ASSERT_TRUE(a.risultato) << a.messaggio.toStdString();
    ASSERT_TRUE(b.risultato) << b.messaggio.toStdString();
    ASSERT_TRUE(c.risultato) << c.messaggio.toStdString();
    EXPECT_EQ(a.numRif, 1);
    EXPECT_EQ(b.numRif, 2);
    EXPECT_EQ(c.numRif, 1);
    EXPECT_TRUE(a.messaggio.isEmpty()) << a.messaggio.toStdString();
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest"), QStringLiteral("XmlAnno = 2024")), 2);
    EXPECT_EQ(amb.valore(QStringLiteral("Select XmlNumRif as v from FatXmlTest Where NomeFile = 'c.xml'")).toLong(), 1);
    EXPECT_EQ(amb.valore(QStringLiteral("Select XmlAnno as v from FatXmlTest Where NomeFile = 'c.xml'")).toLong(), 2023);
}

// The load keeps its recordsets from one document to the next: a company closed and opened
// again in between (its recordsets closed with it) or a schema changed in between still loads
// the next document whole.
TEST_F(Caricamento, IlDocumentoSeguenteSiCaricaDopoLaRiaperturaOUnoSchemaCambiato)
{
    ASSERT_TRUE(amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"))).risultato);
    amb.connessione.ChiudiDatabase(amb.idDb);
    // The new database id has to reach each place that holds one: the company connection, the
    // fixture and the environment. One left with the old id would still refer to the closed
    // database.
    ConnessioneDitta::IdDb() = amb.idDb = amb.ambiente.idDb = amb.connessione.ApriDatabase(amb.percorso);
    const auto b = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("b.xml")));
    EXPECT_TRUE(b.risultato) << b.messaggio.toStdString();
    // A recordset opened before this doesn't know the new column, so the load must notice the
    // change and not go on with the old one.
    amb.esegui(QStringLiteral("ALTER TABLE FatXmlDett ADD COLUMN NotaProva VARCHAR(10)"));
    const auto c = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("c.xml")));
    EXPECT_TRUE(c.risultato) << c.messaggio.toStdString();
    // The numbering goes on from the rows in the database, so neither the reopening nor the new
    // column restarts it.
    EXPECT_EQ(c.numRif, 3);
    // The fixture gives one row in each table, so three loads give three. A missing row would mean
    // that a document was stored in part.
    for (const char* t : {"FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag"})
        EXPECT_EQ(amb.conta(QString::fromLatin1(t)), 3) << t;
}

TEST_F(Caricamento, ColonneDiControlloEIdFacoltativi)
{
    // These values come with the file from the hub and are not read from the XML. The second
    // document is loaded without them.
    Opzioni o;
    o.idHub = QStringLiteral("HUB-42");
    o.dataRicSdi = QStringLiteral("16/03/2024 09:15:00");
    o.idSdi = QStringLiteral("987654321");
    const auto conId = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("IT01234567890_A1.xml")), o);
    const auto senzaId = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("IT01234567890_A2.xml")));
    ASSERT_TRUE(conId.risultato) << conId.messaggio.toStdString();
    ASSERT_TRUE(senzaId.risultato) << senzaId.messaggio.toStdString();

    // Reads one column of a 2024 document by its number. The alias v lets the same helper serve
    // any column.
    auto colonna = [&](const char* nome, int numRif) {
        return amb.valore(QStringLiteral("Select ") + QString::fromLatin1(nome)
                          + QStringLiteral(" as v from FatXmlTest Where XmlAnno = 2024 And XmlNumRif = ")
                          + QString::number(numRif));
    };
    EXPECT_EQ(colonna("NomeFile", 1).toString(), QStringLiteral("IT01234567890_A1.xml"));
    EXPECT_EQ(colonna("FEIDHub", 1).toString(), QStringLiteral("HUB-42"));
    // The text is read day first and its time is kept: "16/03/2024 09:15:00" becomes 16 March,
    // 9:15.
    EXPECT_EQ(colonna("DataRicSdi", 1).toDate(), vb::Date(2024, 3, 16, 9, 15, 0));
    EXPECT_EQ(colonna("identificativoSdi", 1).toString(), QStringLiteral("987654321"));
    for (int n : {1, 2}) {
        EXPECT_EQ(colonna("Stampato", n).toString(), QStringLiteral("N"));
        EXPECT_EQ(colonna("Contabilizzato", n).toString(), QStringLiteral("N"));
        EXPECT_EQ(colonna("Ivata", n).toString(), QStringLiteral("N"));
        // These amounts and weights have to stay NULL. A zero would look like a value stated in
        // the invoice.
        for (const char* nulla : {"CP_REA_CapitaleSociale", "DGD_DR_ImportoRitenuta", "DGD_DR_AliquotaRitenuta",
                                  "DGD_DB_ImportoBollo", "DGD_DT_NumeroColli", "DGD_DT_PesoLordo",
                                  "DGD_DT_PesoNetto"})
            EXPECT_TRUE(colonna(nulla, n).IsNull()) << nulla;
    }
    EXPECT_EQ(colonna("NomeFile", 2).toString(), QStringLiteral("IT01234567890_A2.xml"));
    // Options left out are stored as NULL too, not as empty strings or a default date.
    EXPECT_TRUE(colonna("FEIDHub", 2).IsNull());
    EXPECT_TRUE(colonna("DataRicSdi", 2).IsNull());
    EXPECT_TRUE(colonna("identificativoSdi", 2).IsNull());
}

TEST_F(Caricamento, ParametriLettiPerDocumentoEFornitorePrecedenteDimenticato)
{
    amb.menu.ImpostaParametroPersonale(QStringLiteral("XML"), QStringLiteral("ContoPrior"), QStringLiteral("A"));
    amb.menu.ImpostaParametroPersonale(QStringLiteral("Clienti"), QStringLiteral("CodStatoDef"), QStringLiteral("IT"));
    // A lower-case "n" is enough to switch the setting off, as the check of RigaZeroDescr below
    // shows.
    amb.menu.ImpostaParametroPersonale(QStringLiteral("Plimor"), QStringLiteral("RigaZeroDescr"), QStringLiteral("n"));
    amb.menu.ImpostaParametro(QStringLiteral("CauCon.GruppoAcq"), QStringLiteral("60"));
    // What an earlier load left of its supplier must not reach this document.
    amb.contesto.PagamentoFor = QStringLiteral("RB30");
    amb.contesto.BancaFor = QStringLiteral("BANCA1");
    amb.contesto.GruppoCassaPrev = QStringLiteral("62");

    const auto e = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")));
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    EXPECT_EQ(amb.contesto.ContoPrior, QStringLiteral("A"));
    EXPECT_EQ(amb.contesto.CodStatoDef, QStringLiteral("IT"));
    EXPECT_FALSE(amb.contesto.RigaZeroDescr);
    EXPECT_EQ(amb.contesto.GruppoAcq, QStringLiteral("60"));
    // Only the name is kept, without the folder the file was loaded from.
    EXPECT_EQ(amb.contesto.NomeFileXml, QStringLiteral("a.xml"));
    EXPECT_EQ(amb.contesto.NumeroFattura, QStringLiteral("12/A"));
    EXPECT_EQ(amb.contesto.DataFattura, vb::Date(2024, 3, 15));
    EXPECT_FALSE(amb.contesto.Semplificata);
    EXPECT_TRUE(amb.contesto.BancaFor.isEmpty());
    EXPECT_TRUE(amb.contesto.PagamentoFor.isEmpty());
    // No supplier: the document's payment mode differs from the supplier's (empty) one, so the
    // payment terms are left unwritten.
    EXPECT_TRUE(amb.valore(QStringLiteral("Select Pagamento as v from FatXmlTest")).IsNull());
    // The "62" placed in the context above must not reach the header row.
    EXPECT_TRUE(amb.valore(QStringLiteral("Select GruppoCassaPrev as v from FatXmlTest")).IsNull());
}

TEST_F(Caricamento, MessaggioDelChiamanteConservato)
{
    QString messaggio = QStringLiteral("Riga del chiamante");
    QString partitaIva;
    std::int32_t numRif = 0;
    const QString file = amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    EXPECT_TRUE(CaricaXml::CaricaFileXml(amb.contesto, file, messaggio, false, QString(), QString(), QString(),
                                         QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                                         false, QString(), QString(), false, partitaIva, numRif));
    // A successful load adds no line of its own, and it doesn't clear what the caller had already
    // collected.
    EXPECT_EQ(messaggio, QStringLiteral("Riga del chiamante"));
    EXPECT_EQ(numRif, 1);
}

TEST_F(Caricamento, CommentiIstruzioniEdElementiVuotiNonFannoFallire)
{
    const auto e = amb.carica(amb.copia(QStringLiteral("commenti_e_vuoti.xml"), QStringLiteral("vuoti.xml")));
    // Nodes that are not elements, and elements without text, must not stop the load; the invoice
    // number is still found among them.
    EXPECT_TRUE(e.risultato) << e.messaggio.toStdString();
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 1);
    EXPECT_EQ(amb.contesto.NumeroFattura, QStringLiteral("A/9"));
}

// ---- the whole document in one transaction ----

TEST_F(Caricamento, ErroreInUnPassoSuccessivoNonLasciaRighe)
{
    // The trigger refuses updates of the header but lets its insert through. The load therefore
    // fails after it has already written, and only a rollback can leave the tables empty.
    amb.trigger(QStringLiteral("prova_blocco"), QStringLiteral("UPDATE"), QStringLiteral("FatXmlTest"), {}, {},
                QStringLiteral("testata bloccata dalla prova"));
    const auto e = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")));
    EXPECT_FALSE(e.risultato);
    EXPECT_TRUE(e.messaggio.startsWith(CrLf + QStringLiteral("Errore("))) << e.messaggio.toStdString();
    EXPECT_TRUE(e.messaggio.contains(QStringLiteral("testata bloccata dalla prova"))) << e.messaggio.toStdString();
    // The caller gets no document number, since the one used inside the transaction was rolled
    // back.
    EXPECT_EQ(e.numRif, -1);
    EXPECT_EQ(amb.righeTotali(), 0);

    // The failed load left no transaction behind: the next document loads.
    amb.esegui(testkit::SqlEliminaTrigger(QStringLiteral("prova_blocco"), QStringLiteral("FatXmlTest")));
    const auto dopo = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("b.xml")));
    EXPECT_TRUE(dopo.risultato) << dopo.messaggio.toStdString();
    // The failed load used up no number: the next document is number 1.
    EXPECT_EQ(dopo.numRif, 1);
}

TEST_F(Caricamento, SostituzioneFallitaRestituisceIlDocumentoPrecedente)
{
    const QString file = amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    ASSERT_TRUE(amb.carica(file).risultato);
    // Mark the line the load wrote, so that the earlier document can be told from the new one.
    amb.esegui(QStringLiteral("UPDATE FatXmlDett SET Descrizione = 'riga' WHERE XmlAnno = 2024 AND XmlNumRif = 1"));
    // Set only now, because the first load must succeed for there to be something to replace.
    amb.trigger(QStringLiteral("prova_blocco"), QStringLiteral("UPDATE"), QStringLiteral("FatXmlTest"), {}, {},
                QStringLiteral("testata bloccata dalla prova"));
    Opzioni o;
    // Replacing removes the earlier rows and writes new ones in the same transaction, so the
    // failure has to bring the removed rows back.
    o.sovrascrivi = true;
    const auto e = amb.carica(file, o);
    EXPECT_FALSE(e.risultato);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 1);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDett"), QStringLiteral("XmlNumRif = 1 And Descrizione = 'riga'")), 1);
    // Together with the count before, this shows that the marked line is there and that no line of
    // the failed load stands beside it.
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDett"), QStringLiteral("XmlNumRif = 1")), 1);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlIva"), QStringLiteral("XmlNumRif = 1")), 1);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlPag"), QStringLiteral("XmlNumRif = 1")), 1);
}

TEST_F(Caricamento, ChiaveOccupataNelFrattempoPrendeIlNumeroSuccessivo)
{
    // Another workstation stores number 1 between the reading of the highest number and the
    // first save (the row vanishes with the refused statement, as the other's would not).
    amb.trigger(QStringLiteral("prova_concorrente"), QStringLiteral("INSERT"), QStringLiteral("FatXmlTest"),
                QStringLiteral("NEW.NomeFile <> 'altro.xml' AND NEW.XmlNumRif = 1"),
                QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (NEW.XmlAnno, 1, 'altro.xml')"));
    // The condition on the file name keeps the trigger from firing on its own insert. The load
    // tries number 1, is refused for a duplicate key, and tries 2, which the trigger leaves alone.
    const auto e = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")));
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    EXPECT_EQ(e.numRif, 2);
    // The repeated attempt is not reported, since the document was stored as asked.
    EXPECT_TRUE(e.messaggio.isEmpty());
}

TEST_F(Caricamento, VentunoChiaviDoppieDiSeguitoFannoFallire)
{
    // Whatever number the load tries is taken just before its own insert, so no attempt can
    // succeed and only the limit on attempts ends the loop. The row named ombra.xml is exempt, or
    // the trigger would set itself off.
    amb.trigger(QStringLiteral("prova_sempre_occupata"), QStringLiteral("INSERT"), QStringLiteral("FatXmlTest"),
                QStringLiteral("NEW.NomeFile <> 'ombra.xml'"),
                QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) "
                               "VALUES (NEW.XmlAnno, NEW.XmlNumRif, 'ombra.xml')"));
    const auto e = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")));
    EXPECT_FALSE(e.risultato);
    // This line starts with a blank, without the CR LF and the file name that other failures
    // carry.
    EXPECT_EQ(e.messaggio, QStringLiteral(" Superati 20 tentativi di chiave doppia"));
    // The rows inserted by the trigger belong to the refused statements and vanish with them.
    EXPECT_EQ(amb.righeTotali(), 0);
}

// The menu of the test, whose personal parameter InvNotaCredNeg (read inside the load's
// transaction) fails as a library does.
class MenuGuasto : public menu::MenuClientFinto {
protected:
    // The name is looked for inside the key, which may hold more than the bare parameter name.
    // Other parameters are answered by the normal fake, so the load gets as far as this reading.
    vb::Variant leggiValoreParametro(const QString& chiave, const QString& predefinito) override
    {
        if (chiave.contains(QLatin1String("InvNotaCredNeg")))
            throw std::runtime_error("guasto della prova");
        return MenuClientFinto::leggiValoreParametro(chiave, predefinito);
    }
};

// Whatever fails inside the load, even an exception that is no run-time error of the
// program, ends as a message line naming the file, with nothing written and no transaction
// left open. A box of a matcher that fails once the load has ended leaves the load's answer as
// it was, and says so in the same way.
TEST_F(Caricamento, EccezioneQualsiasiDiventaRigaDelMessaggio)
{
    const QString file = amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    // 51 is the Visual Basic number for an internal error. Its standard description takes the
    // place of the exception's own text.
    const QString riga = CrLf + QStringLiteral("File: ") + file + QStringLiteral(" Errore(51): ") + vb::DescrizioneErrore(51);
    {
        MenuGuasto guasto;
        // The faulty menu exists only in this block, so the previous pointer is kept and put back
        // before the block ends. EXPECT_NO_THROW doesn't leave the test on failure, so the
        // restoring line is reached even then.
        menu::MenuClient* prima = std::exchange(ggMenuClient, &guasto);
        provaimport::Esito e;
        EXPECT_NO_THROW(e = amb.carica(file));
        ggMenuClient = prima;
        EXPECT_FALSE(e.risultato);
        // A library's own text (English, as a rule) goes to the log, not to the user.
        EXPECT_EQ(e.messaggio, riga);
        EXPECT_EQ(amb.righeTotali(), 0);
        // Level 0 means that no transaction is open. One left open would swallow the work of the
        // next load.
        EXPECT_EQ(db::Transazione::Livello(), 0);
    }

    amb.esegui(QStringLiteral("DROP TABLE TabIva"));
    // Without TabIva a step after the save runs into an error and wants to show it, and the
    // function that shows it throws in turn. The same file can be used again because the first
    // attempt left no rows.
    amb.ambiente.mostraErrore = [](const vb::ErroreVb&) { throw std::runtime_error("guasto della prova"); };
    provaimport::Esito e;
    EXPECT_NO_THROW(e = amb.carica(file));
    // The document was already stored when the failure came, so the answer stays true and the row
    // remains. Only the message tells of the fault.
    EXPECT_TRUE(e.risultato);
    // Only the end is compared, as the message may hold other lines before this one.
    EXPECT_TRUE(e.messaggio.endsWith(riga)) << e.messaggio.toStdString();
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 1);
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

// A duplicate check that fails on the database is a fault, not a file loaded before: the
// answer is false, so that the run stops with the reason.
TEST_F(Caricamento, VerificaDeiDoppioniFallitaFermaIlCaricamento)
{
    const QString file = amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    // The first load has to succeed, so that the second finds an earlier row to check against.
    ASSERT_TRUE(amb.carica(file).risultato);
    if (testkit::SuPostgres())
        GTEST_SKIP() << "guasto in lettura provocato con una colonna calcolata di SQLite";
    // The earlier row cannot be read any more: its computed column overflows.
    amb.esegui(QStringLiteral("ALTER TABLE FatXmlTest ADD COLUMN prova_guasto INTEGER GENERATED ALWAYS AS "
                              "(CASE WHEN XmlNumRif = 1 THEN abs(-9223372036854775807 - 1) END) VIRTUAL"));
    // The smallest 64-bit integer has no positive counterpart, so abs() of it fails with an
    // overflow. A VIRTUAL column is worked out only when it is read: the ALTER succeeds, and the
    // error appears when the duplicate check reads document 1.
    const auto e = amb.carica(file);
    EXPECT_FALSE(e.risultato);
    EXPECT_TRUE(e.messaggio.startsWith(CrLf + QStringLiteral("File a.xml errore nella verifica di univocità: ")
                                       + CrLf + QStringLiteral("Errore ")))
        << e.messaggio.toStdString();
    // The earlier document is still there, and the second load added none.
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 1);
}

// A document addressed to another company loads, with a line in the report.
TEST_F(Caricamento, DestinatarioDiversoDallaDittaSegnalato)
{
    // Each case sets the company's VAT number and tax code. The invoice stays the same: its
    // customer has the tax code 09876543210 and no VAT number.
    struct {
        const char* partitaIva;
        const char* codiceFiscale;
        bool segnalato;
    } casi[] = {
        {"09876543210", "", false},             // the customer's tax code is the company's VAT number
        {"11111111111", "", true},
        {"11111111111", "09876543210", false},
        {"", "", false},                        // the company's identifiers are not known
    };
    // Gives each round a new file name, so that the invoice isn't taken for one loaded before.
    int n = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.partitaIva + std::string("/") + c.codiceFiscale);
        // Changing the parameters between loads works because they are read again for each
        // document.
        amb.menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QString::fromLatin1(c.partitaIva));
        amb.menu.ImpostaParametro(QStringLiteral("Ditta.CodFisc"), QString::fromLatin1(c.codiceFiscale));
        const QString nome = QStringLiteral("destinatario%1.xml").arg(++n);
        const auto e = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), nome));
        ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
        // The two blanks after "P.Iva" are where the customer's missing VAT number would stand.
        const QString riga = CrLf + QStringLiteral("File ") + nome
            + QStringLiteral(" intestato ad altra ditta: cessionario con P.Iva  e Cod.Fisc. 09876543210 diversi da "
                             "quelli della ditta");
        // The load succeeds whether or not the line is there: this is a warning, not a refusal.
        EXPECT_EQ(e.messaggio, c.segnalato ? riga : QString());
    }
}

// ---- "&#128;" ----

TEST_F(Caricamento, EuroScrittoComeCodiceAnsiCaricatoSenzaToccareIlFile)
{
    // 128 is the euro sign in the Windows-1252 code page, but in XML "&#128;" means the control
    // character U+0080. The euro sign is U+20AC, written "&#8364;".
    const QString file = amb.copia(QStringLiteral("euro_128.xml"), QStringLiteral("euro.xml"));
    const QByteArray originale = leggi(file);

    QString copia;
    // True means that something was corrected and that copia holds the path of a new file, which
    // the caller has to delete.
    ASSERT_TRUE(CaricaXml::CorreggiEuroXml(file, copia));
    EXPECT_NE(copia, file);
    EXPECT_FALSE(QFileInfo(copia).fileName() == QStringLiteral("euro.xml"));
    QByteArray atteso = originale;
    atteso.replace("&#128;", "&#8364;");
    // Compared byte by byte: apart from the replaced reference the copy equals the original.
    EXPECT_EQ(leggi(copia), atteso);
    xml::XmlDocument doc;
    // The corrected copy must also be readable as XML, with the real euro sign in the text.
    ASSERT_TRUE(doc.load(copia));
    EXPECT_EQ(doc.getElementsByTagName(QStringLiteral("Causale")).item(0).text(), QStringLiteral("Prezzo in € netti"));
    QFile::remove(copia);

    QString nessuna;
    // Without the reference there is nothing to correct: the answer is false, the path stays
    // empty, and the caller goes on with the original file.
    EXPECT_FALSE(CaricaXml::CorreggiEuroXml(amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")), nessuna));
    EXPECT_TRUE(nessuna.isEmpty());

    const QDir temp(util::UtilGenerali::Globale().CartellaTemp());
    const QStringList filtro{QStringLiteral("fattura-euro-*")};
    // The temporary folder may already hold such copies from elsewhere, so the number before and
    // after the load is compared instead of expecting none.
    const auto prima = temp.entryList(filtro, QDir::Files).size();
    const auto e = amb.carica(file);
    EXPECT_TRUE(e.risultato) << e.messaggio.toStdString();
    // The load makes its own corrected copy and has to remove it when done.
    EXPECT_EQ(temp.entryList(filtro, QDir::Files).size(), prima);
    // The user's file keeps its bytes, since the correction is made only in the copy.
    EXPECT_EQ(leggi(file), originale);
}

} // namespace
