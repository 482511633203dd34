// Invoice 2024/745 loaded again ("Sovrascrivi" of its file, with another header and line) while a
// form of the program shows it. A form that holds the invoice (the lines editor, the other-data
// editor) makes the load refuse it, in the report's line, and the document stays as it was, the
// form writing onto the document it read (the other-data editor's Salva and row change alike).
// Open read only, the other-data editor holds nothing either: replaced meanwhile, by this program
// or another station, its editing turned on shows what is stored and writes onto it, nothing told.
// The card holds nothing between writes: the load goes
// through, this program's or another station's, and the card's Salva or Cancella over the typing is
// refused in words that say the record was replaced, showing what is stored; the new document stays
// whole, also when its header is the one shown (the same file with another purchase order: there
// another station is the program's own load in a process of its own, on a company made now or on
// one made before the load's mark, which the program's opening adds). So are the card's marks and
// its posting with nothing typed, and a Salva, a move, "Duplica" or the close with nothing left to
// save after the typing was saved onto the document replaced; with nothing saved, a move goes on and
// says nothing. The posting holds the invoice from its check: a load that lands as the card takes it
// is seen by the check, and the new document is never posted. On a company the opening could not add the mark to (another
// program holding it), the opening says so once and the card writes no stored invoice, saying why.

#include "DueStazioni.h"
#include "common/ConnessioneDitta.h"
#include "common/FormAttivataDaAltri.h"
#include "common/MessaggiMotori.h"
#include "editors/frmFEPassDatiGen.h"
#include "editors/frmFEPassDett.h"
#include "import/TabelleFatXml.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/Transazione.h"
#include "platform/engines/Messaggi.h"
#include "register/DirittoScrittura.h"
#include "register/frmFEPassTest.h"
#include "shell/AperturaDatabase.h"
#include "shell/StatoAvvio.h"
#include "shell/TabelleAvvio.h"
#include "support/FileConNocase.h"
#include "support/FormsKit.h"
#include "support/SchedaFattura.h"
#include "support/ServerPostgres.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QProcess>
#include <QTableView>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

using provaeditori::DueStazioni;
using provaeditori::Fattura;
using testkit::FormeConStampa;
using testkit::rispondi;
using testkit::StampaFinta;

enum class Forma { Righe, AltriDati, Scheda };
enum class Comando { Salva, Cancella, AltraRiga };

struct Caso {
    const char* nome;
    Forma forma;
    Comando comando;
    bool altraStazione;  // another station replaces the document, else this program's load
    bool senzaBlocco = false;  // the other-data editor read only at the load, editing turned on after it
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

const QString RifiutoDelCaricamento = QStringLiteral(
    "La fattura 745/2024 è aperta in questo programma e va chiusa prima di sovrascriverla: il documento non è stato "
    "sovrascritto");

class DocumentoSostituito : public DueStazioni {
protected:
    // Another station's load deletes the document and writes another under its key, with a load
    // mark of its own.
    void sovrascriveAltrove()
    {
        for (const char* sql :
             {"DELETE FROM FatXmlDett WHERE XmlAnno = 2024 AND XmlNumRif = 745",
              "DELETE FROM FatXmlTest WHERE XmlAnno = 2024 AND XmlNumRif = 745",
              "INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, GruppoFor, MastroFor, ContoFor, "
              "IdCaricamento) VALUES (2024, 745, 'f745.xml', '12/A', '2024-03-15', '40', '01', '0001', 'altra-stazione')",
              "INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, Quantita, PrezzoUnitario, "
              "PrezzoTotale, Iva, AliquotaIVA, GruppoCPartita, MastroCPartita, ContoCPartita) VALUES (2024, 745, 1, 1, "
              "'Consulenza', 1, 100, 100, '22', 22, '60', '01', '0001')"})
            eseguiAltrove(QString::fromLatin1(sql));
    }

    // The company as the version before the load's mark made it: FatXmlTest without the column
    // (kept as the schema declares it in `marca`).
    void senzaMarca()
    {
        marca = db::Database(idDb).TableDefs(QStringLiteral("FatXmlTest")).Fields(TabelleFatXml::ColonnaIdCaricamento);
        esegui(QStringLiteral("ALTER TABLE FatXmlTest DROP COLUMN ") + TabelleFatXml::ColonnaIdCaricamento);
    }

    // The company closed and opened again as the program's start opens it
    // (AperturaDatabase::ApriDatabaseDitta, on an INI of the test's): what the opening told.
    QStringList apriComeAllAvvio()
    {
        ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
        ConnessioneDitta::IdDb().clear();
        idDb.clear();
        PreparaIni(QStringLiteral("[Parametri Generali]\r\nOrdIniDBase=") + cartella.file(QStringLiteral("ditta.ini")));
        StatoAvvio::Programma().gsNomeDbAzie = nomeDitta;
        const qsizetype prima = ui->Messaggi().size();
        QString id;
        EXPECT_EQ(AperturaDatabase::ApriDatabaseDitta(QStringLiteral("zubarno.ini"), ConnessioneDitta::ggConnessioneDb(),
                                                      id, AperturaDatabase::LuoghiIni::DelProgramma(QString())),
                  0);
        EXPECT_FALSE(id.isEmpty() || id.startsWith(QLatin1String("Err"))) << id.toStdString();
        idDb = id;
        ConnessioneDitta::IdDb() = id;
        preparaAiuto();
        return ui->Messaggi().mid(prima);
    }

    // The load's mark as the company declares it now; an empty name when it lacks it.
    db::Field marcaOra()
    {
        const db::TableDef tabella = db::Database(idDb).TableDefs(QStringLiteral("FatXmlTest"));
        for (const db::Field& f : tabella.Fields())
            if (f.Name().compare(TabelleFatXml::ColonnaIdCaricamento, Qt::CaseInsensitive) == 0)
                return f;
        return {};
    }

    db::Field marca;

    static QString ordineAcquisto(const QString& id)
    {
        return QStringLiteral("<DatiOrdineAcquisto><IdDocumento>%1</IdDocumento></DatiOrdineAcquisto>").arg(id);
    }

    // The other-data grid's cell as the user reads it.
    static QString cella(forms::DataGrid& g, int riga, int colonna)
    {
        const QAbstractItemModel* m = qobject_cast<QTableView*>(g.widget())->model();
        return m->index(riga, colonna).data(Qt::DisplayRole).toString();
    }

    // The invoice's purchase orders as stored: how many, the first and last Id_Documento.
    QStringList ordini()
    {
        const QString doa = QStringLiteral(" FROM FatXmlDatiGen WHERE XMLIdent = 'DatiOrdineAcquisto' AND ");
        return lettoAltrove({QStringLiteral("SELECT COUNT(*) AS v") + doa,
                             QStringLiteral("SELECT COALESCE(MIN(DGD_DOA_IdDocumento), '') AS v") + doa,
                             QStringLiteral("SELECT COALESCE(MAX(DGD_DOA_IdDocumento), '') AS v") + doa});
    }

    // The invoice as stored: its number, its telephone, its lines' descriptions.
    QStringList memorizzata()
    {
        return lettoAltrove({QStringLiteral("SELECT DGD_Numero AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COALESCE(CP_Contatti_Telefono, '') AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COUNT(*) AS v FROM FatXmlDett WHERE "),
                             QStringLiteral("SELECT COALESCE(MIN(Descrizione), '') AS v FROM FatXmlDett WHERE ")});
    }
};

class Sostituzione : public DocumentoSostituito, public ::testing::WithParamInterface<Caso> {};

TEST_P(Sostituzione, NessunaFormScriveSulDocumentoSostituito)
{
    const Caso& c = GetParam();
    ASSERT_NE(c.forma == Forma::Righe ? static_cast<forms::Form*>(apriRighe()) : apriScheda(), nullptr);
    const QStringList vecchia{QStringLiteral("A-745"), QString(), QStringLiteral("1"), QStringLiteral("Carta")};
    ASSERT_EQ(memorizzata(), vecchia);

    if (c.forma == Forma::AltriDati) {
        for (int n : {1, 2})
            esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, "
                                  "DGD_DOA_IdDocumento) VALUES (2024, 745, 'DatiOrdineAcquisto', 0, %1, 'OA-%1')")
                       .arg(n));
        QPointer<frmFEPassDatiGen> altri = apriAltriDatiInModifica(!c.senzaBlocco);
        ASSERT_NE(altri, nullptr);
        const QString rapporto = c.altraStazione ? QString() : caricaDiNuovo(QStringLiteral(
            "<DatiOrdineAcquisto><IdDocumento>N-1</IdDocumento></DatiOrdineAcquisto>"
            "<DatiOrdineAcquisto><IdDocumento>N-2</IdDocumento></DatiOrdineAcquisto>"));
        forms::DataGrid& g = *altri->dbgAltriDati;
        const int colonna = g.Columns(QStringLiteral("DGD_DOA_IdDocumento")).ColIndex();
        // As a user types: F2 on the first row's Id_Documento, the text over what it held.
        const auto digita = [&] {
            g.setBookmark(0);
            g.setCol(colonna);
            testkit::premi(g, forms::vbKeyF2);
            QWidget* editor = testkit::widgetConFuoco();
            ASSERT_NE(editor, g.widget()) << "no cell editor opened";
            testkit::premi(*altri, 'A', forms::vbCtrlMask);
            testkit::digita(*altri, QStringLiteral("OA-9"));
        };
        const auto scrive = [&] {
            if (c.comando == Comando::Salva)
                testkit::clic(*altri->tolComandi, QStringLiteral("Salva"));
            else
                testkit::selezionaRiga(g, 1);
        };
        if (!c.senzaBlocco) {
            // The editor holds the invoice: the load refuses it, and the editor writes onto the
            // document it read, which is the one stored: nothing to tell.
            EXPECT_TRUE(rapporto.contains(QStringLiteral("\r\n") + RifiutoDelCaricamento)) << rapporto.toStdString();
            EXPECT_EQ(memorizzata(), vecchia);
            ASSERT_NO_FATAL_FAILURE(digita());
            EXPECT_EQ(testkit::messaggi(scrive, {}), QStringList());
            EXPECT_EQ(memorizzata(), vecchia);
            EXPECT_EQ(ordini(), (QStringList{QStringLiteral("2"), QStringLiteral("OA-2"), QStringLiteral("OA-9")}));
        } else {
            // Nobody held it: the document was replaced. Editing turned on, the editor shows what
            // is stored and the typing goes onto the row shown: never the old document's row
            // written over the new one, nor a change of this program told as another station's.
            if (c.altraStazione) {
                sovrascriveAltrove();
                eseguiAltrove(QStringLiteral("DELETE FROM FatXmlDatiGen WHERE ") + Fattura);
                for (int n : {1, 2})
                    eseguiAltrove(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, "
                                                 "XmlNumEle, DGD_DOA_IdDocumento) VALUES (2024, 745, "
                                                 "'DatiOrdineAcquisto', 0, %1, 'N-%1')")
                                      .arg(n));
            } else {
                EXPECT_FALSE(rapporto.contains(QStringLiteral("aperta"))) << rapporto.toStdString();
            }
            const QStringList nuova = memorizzata();
            ASSERT_EQ(nuova.value(0), QStringLiteral("12/A"));
            ASSERT_EQ(ordini(), (QStringList{QStringLiteral("2"), QStringLiteral("N-1"), QStringLiteral("N-2")}));
            testkit::clic(*altri->comAbilDisab);
            ASSERT_TRUE(g.AllowUpdate());
            EXPECT_EQ(cella(g, 0, colonna), QStringLiteral("N-1"));
            EXPECT_EQ(cella(g, 1, colonna), QStringLiteral("N-2"));
            ASSERT_NO_FATAL_FAILURE(digita());
            EXPECT_EQ(testkit::messaggi(scrive, {}), QStringList());
            EXPECT_EQ(memorizzata(), nuova);
            EXPECT_EQ(ordini(), (QStringList{QStringLiteral("2"), QStringLiteral("N-2"), QStringLiteral("OA-9")}));
        }
        // Everything typed was written: the close asks nothing.
        EXPECT_EQ(testkit::messaggi([&] { altri->Unload(); }, {}), QStringList());
        EXPECT_FALSE(altri && altri->Visible());
        return;
    }

    if (c.forma == Forma::Righe) {
        scrivi(righe->txt(60), QStringLiteral("Carta mia"));
        const QString rapporto = caricaDiNuovo();
        EXPECT_TRUE(rapporto.contains(QStringLiteral("\r\n") + RifiutoDelCaricamento)) << rapporto.toStdString();
        EXPECT_EQ(memorizzata(), vecchia);
        // The editor writes onto the document it read, which is the one stored: nothing to tell.
        if (c.comando == Comando::Salva) {
            EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*righe, 'S', forms::vbAltMask); }, {}), QStringList());
            EXPECT_EQ(memorizzata(), (QStringList{QStringLiteral("A-745"), QString(), QStringLiteral("1"),
                                                  QStringLiteral("Carta mia")}));
        } else {
            EXPECT_EQ(testkit::messaggi([&] { righe->ButtonComando(QStringLiteral("Cancella")); }).size(), 1);
            EXPECT_EQ(memorizzata(), (QStringList{QStringLiteral("A-745"), QString(), QStringLiteral("0"), QString()}));
        }
        return;
    }

    // The card, in "Variazione" with a telephone typed.
    scrivi(scheda->txt(290), QStringLiteral("222"));
    if (c.altraStazione) {
        sovrascriveAltrove();
    } else {
        const QString rapporto = caricaDiNuovo();
        EXPECT_FALSE(rapporto.contains(QStringLiteral("aperta"))) << rapporto.toStdString();
        EXPECT_FALSE(rapporto.contains(QStringLiteral("in uso"))) << rapporto.toStdString();
    }
    const QStringList nuova = memorizzata();
    ASSERT_EQ(nuova.value(0), QStringLiteral("12/A"));
    ASSERT_EQ(nuova.value(3), QStringLiteral("Consulenza"));

    // Another station's replacement is known only as the delete writes: its question comes first.
    const QStringList testi =
        c.comando == Comando::Salva
            ? testkit::messaggi([&] { testkit::premi(*scheda, 'S', forms::vbAltMask); }, {0})
        : c.altraStazione ? testkit::messaggi([&] { scheda->ButtonComando(QStringLiteral("Cancella")); }, {0, 0})
                          : testkit::messaggi([&] { scheda->ButtonComando(QStringLiteral("Cancella")); }, {0});
    EXPECT_EQ(memorizzata(), nuova) << "the new document stays whole";
    ASSERT_FALSE(testi.isEmpty());
    EXPECT_EQ(testi.last(), motori::testi::RecordSostituito(c.comando == Comando::Cancella))
        << testi.join(u'|').toStdString();
    EXPECT_EQ(scheda->txt(40).Text(), QStringLiteral("12/A")) << "the card shows what is stored";
    EXPECT_EQ(scheda->txt(290).Text(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Forme, Sostituzione,
    ::testing::Values(Caso{"righe_salva", Forma::Righe, Comando::Salva, false},
                      Caso{"righe_cancella", Forma::Righe, Comando::Cancella, false},
                      Caso{"altri_dati_salva", Forma::AltriDati, Comando::Salva, false},
                      Caso{"altri_dati_altra_riga", Forma::AltriDati, Comando::AltraRiga, false},
                      Caso{"altri_dati_salva_senza_blocco", Forma::AltriDati, Comando::Salva, false, true},
                      Caso{"altri_dati_altra_riga_senza_blocco", Forma::AltriDati, Comando::AltraRiga, false, true},
                      Caso{"altri_dati_salva_altra_stazione", Forma::AltriDati, Comando::Salva, true, true},
                      Caso{"scheda_salva", Forma::Scheda, Comando::Salva, false},
                      Caso{"scheda_cancella", Forma::Scheda, Comando::Cancella, false},
                      Caso{"scheda_salva_altra_stazione", Forma::Scheda, Comando::Salva, true},
                      Caso{"scheda_cancella_altra_stazione", Forma::Scheda, Comando::Cancella, true}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// The same file loaded again with another purchase order while the card shows it with a telephone
// typed: the header is the one shown but for the load's mark. Salva and Cancella write nothing and
// say the record was replaced; the card shows what is stored. Another station's load is the
// program's own in a process of its own, on a company of now or on one made before the load's mark
// (the invoice loaded there as the load did then, without it), which the program's opening completes.
struct CasoStessaTestata {
    const char* nome;
    Comando comando;
    bool altraStazione;
    bool senzaMarca = false;  // the company made before the load's mark
};

void PrintTo(const CasoStessaTestata& c, std::ostream* os) { *os << c.nome; }

class StessaTestata : public DocumentoSostituito, public ::testing::WithParamInterface<CasoStessaTestata> {};

TEST_P(StessaTestata, SalvaECancellaRifiutati)
{
    const CasoStessaTestata& c = GetParam();
    if (c.senzaMarca) {
        ASSERT_NO_FATAL_FAILURE(senzaMarca());
    }
    caricaDiNuovo(ordineAcquisto(QStringLiteral("OA-1")));  // the invoice as its load wrote it
    if (c.senzaMarca) {
        ASSERT_EQ(marcaOra().Name(), QString());
        EXPECT_EQ(apriComeAllAvvio(), QStringList()) << "nothing to tell";
        const db::Field aggiunta = marcaOra();
        EXPECT_FALSE(aggiunta.Name().isEmpty());
        EXPECT_EQ(aggiunta.Name(), marca.Name()) << "added as the schema declares it";
        EXPECT_EQ(aggiunta.Type(), marca.Type());
        EXPECT_EQ(aggiunta.Size(), marca.Size());
        EXPECT_TRUE(valore(QStringLiteral("SELECT IdCaricamento AS v FROM FatXmlTest WHERE ") + Fattura).IsNull());
    }
    ASSERT_NE(apriScheda(), nullptr);
    ASSERT_EQ(scheda->txt(40).Text(), QStringLiteral("12/A"));
    scrivi(scheda->txt(290), QStringLiteral("222"));
    const QString rapporto = c.altraStazione ? caricaAltrove(ordineAcquisto(QStringLiteral("OA-2")))
                                             : caricaDiNuovo(ordineAcquisto(QStringLiteral("OA-2")));
    EXPECT_FALSE(rapporto.contains(QStringLiteral("sovrascritto"))) << rapporto.toStdString();
    const QStringList nuova = memorizzata();
    ASSERT_EQ(nuova, (QStringList{QStringLiteral("12/A"), QString(), QStringLiteral("1"), QStringLiteral("Consulenza")}));
    const QStringList ordiniNuovi{QStringLiteral("1"), QStringLiteral("OA-2"), QStringLiteral("OA-2")};
    ASSERT_EQ(ordini(), ordiniNuovi);

    const bool cancella = c.comando == Comando::Cancella;
    const QStringList testi =
        !cancella ? testkit::messaggi([&] { testkit::premi(*scheda, 'S', forms::vbAltMask); }, {0})
        : c.altraStazione ? testkit::messaggi([&] { scheda->ButtonComando(QStringLiteral("Cancella")); }, {0, 0})
                          : testkit::messaggi([&] { scheda->ButtonComando(QStringLiteral("Cancella")); }, {0});
    ASSERT_FALSE(testi.isEmpty());
    EXPECT_EQ(testi.last(), motori::testi::RecordSostituito(cancella)) << testi.join(u'|').toStdString();
    EXPECT_EQ(memorizzata(), nuova) << "the new document stays whole";
    EXPECT_EQ(ordini(), ordiniNuovi);
    EXPECT_EQ(scheda->txt(290).Text(), QString()) << "the card shows what is stored";
    // What is shown now is the record stored: its own save goes through.
    scrivi(scheda->txt(290), QStringLiteral("333"));
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*scheda, 'S', forms::vbAltMask); }, {}), QStringList());
    EXPECT_EQ(salvato("FatXmlTest", "CP_Contatti_Telefono"), QStringLiteral("333"));
    EXPECT_EQ(ordini(), ordiniNuovi);
}

INSTANTIATE_TEST_SUITE_P(
    Scheda, StessaTestata,
    ::testing::Values(CasoStessaTestata{"salva", Comando::Salva, false},
                      CasoStessaTestata{"cancella", Comando::Cancella, false},
                      CasoStessaTestata{"salva_altra_stazione", Comando::Salva, true},
                      CasoStessaTestata{"cancella_altra_stazione", Comando::Cancella, true},
                      CasoStessaTestata{"salva_altra_stazione_ditta_senza_marca", Comando::Salva, true, true},
                      CasoStessaTestata{"cancella_altra_stazione_ditta_senza_marca", Comando::Cancella, true, true}),
    [](const ::testing::TestParamInfo<CasoStessaTestata>& i) { return std::string(i.param.nome); });

// A company made before the load's mark, which the opening cannot complete: another program holds
// it (SQLite's shell writing the file, a transaction of psql reading the table), or the program's
// server role may not alter the table (not its owner). The opening goes on, saying so once and why.
// The card then writes no stored invoice, whatever the road (its save with a telephone typed, its
// delete, its marks, its posting), each refused in words that say why, before any question,
// nothing changed. Opened again once the other program has finished, or by the tables' owner, the
// company gets the mark without a word.
enum class Ostacolo { AltroProgramma, RuoloSenzaModifica };

class MarcaNonAggiunta : public DocumentoSostituito, public ::testing::WithParamInterface<Ostacolo> {};

TEST_P(MarcaNonAggiunta, LaSchedaNonScriveEDiceIlPerche)
{
    const bool ruolo = GetParam() == Ostacolo::RuoloSenzaModifica;
    if (ruolo && !testkit::SuPostgres())
        GTEST_SKIP() << "un ruolo del server: sul file non ce n'è";
    ASSERT_NO_FATAL_FAILURE(senzaMarca());
    const QString database = nomeDitta.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0);
    const QString proprietario = nomeDitta;
    QProcess altro;
    altro.setProcessChannelMode(QProcess::MergedChannels);
    if (ruolo) {
        // A role that may read and write the company's rows, and owns none of its tables.
        const QString nome = QStringLiteral("senza_modifica_") + database;
        QString uscita;
        ASSERT_TRUE(testkit::ServerDiProva()->psql(
            database,
            {QStringLiteral("-c"),
             QStringLiteral("CREATE ROLE %1 LOGIN; GRANT USAGE ON SCHEMA plimor_dati, plimor_sql TO %1; "
                            "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA plimor_dati TO %1")
                 .arg(nome)},
            &uscita))
            << uscita.toStdString();
        nomeDitta.replace(QStringLiteral("UID=") + testkit::ServerPostgres::utente(), QStringLiteral("UID=") + nome);
    } else if (testkit::SuPostgres()) {
        ASSERT_EQ(testkit::ServerDiProva()->transazioneAperta(altro, database, "SELECT COUNT(*) FROM FatXmlTest;"),
                  QString());
    } else {
        altro.start(QStringLiteral("sqlite3"), {nomeDitta});
        ASSERT_TRUE(altro.waitForStarted(60000)) << altro.errorString().toStdString();
        altro.write("BEGIN IMMEDIATE;\n");
        ASSERT_TRUE(testkit::attendiFinche([&] {
            return !testkit::EseguiComeAltroProgramma(nomeDitta, QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;"), 0).isEmpty();
        }, 60000)) << "the shell never took the file";
    }
    const QStringList detto = apriComeAllAvvio();
    if (!ruolo) {
        altro.write("ROLLBACK;\n");
        altro.closeWriteChannel();
        ASSERT_TRUE(altro.waitForFinished(60000));
    }
    const QString motivo =
        ruolo ? QStringLiteral("Chiamata ODBC non riuscita: l'utente del database non ha il permesso di fare questa "
                               "operazione.")
        : testkit::SuPostgres() ? QStringLiteral("Impossibile aggiornare: il database è bloccato da un altro utente.")
                                : db::errore::DescrizioneFileOccupato();
    EXPECT_EQ(detto, QStringList{AperturaDatabase::TestoColonneNonAggiunte({QStringLiteral("FatXmlTest.IdCaricamento")},
                                                                           motivo)});
    ASSERT_EQ(marcaOra().Name(), QString());
    esegui(QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S' WHERE ") + Fattura);  // "togli stampato" has a mark to clear
    const QStringList prima = memorizzata();
    const auto stampatoEContabilizzato = [&] {
        return lettoAltrove({QStringLiteral("SELECT COALESCE(Stampato, '') AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COALESCE(Contabilizzato, '') AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COUNT(*) AS v FROM MovPnTes WHERE ")});
    };
    const QStringList segni = stampatoEContabilizzato();

    const auto contabil = [&](int pulsante) {
        const forms::PulsanteToolbar& b = scheda->tolTirsel->Buttons(QStringLiteral("Contabil"));
        if (pulsante == forms::vbRightButton)
            scheda->tolTirsel_MouseUp(forms::vbRightButton, 0, b.Left() + b.Width() / 2, b.Top() + b.Height() / 2);
        else
            testkit::clic(*scheda->tolTirsel, QStringLiteral("Contabil"));
    };
    const struct {
        const char* nome;
        std::function<void()> comando;
    } comandi[] = {
        {"Salva", [&] {
             scrivi(scheda->txt(290), QStringLiteral("222"));
             testkit::premi(*scheda, 'S', forms::vbAltMask);
         }},
        {"Cancella", [&] { scheda->ButtonComando(QStringLiteral("Cancella")); }},
        {"segna contabilizzata", [&] { contabil(forms::vbRightButton); }},
        {"togli stampato", [&] { testkit::clic(*scheda->tolTirsel, QStringLiteral("DeStampa")); }},
        {"contabilizza", [&] { contabil(forms::vbLeftButton); }},
    };
    ASSERT_NE(apriScheda(), nullptr);
    for (const auto& c : comandi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(testkit::messaggi(c.comando), QStringList{DirittoScrittura::TestoSenzaMarcaCaricamento()});
        EXPECT_EQ(memorizzata(), prima);
        EXPECT_EQ(stampatoEContabilizzato(), segni);
        EXPECT_EQ(db::Transazione::Livello(), 0);
        // Read only now: back to the search without a question, then the invoice shown anew.
        EXPECT_EQ(testkit::messaggi([&] { scheda->ButtonComando(QStringLiteral("Ricerca")); }, {}), QStringList());
        testkit::MostraFattura(*scheda, 2024, 745);
        testkit::premi(*scheda, '1', forms::vbAltMask);
        ASSERT_EQ(scheda->txt(40).Text(), QStringLiteral("A-745"));
    }
    EXPECT_EQ(testkit::messaggi([&] { scheda->Unload(); }, {}), QStringList());
    testkit::eseguiEventi();

    // The next start, nobody holding the company, as the tables' owner: the mark is added, nothing told.
    nomeDitta = proprietario;
    EXPECT_EQ(apriComeAllAvvio(), QStringList());
    EXPECT_EQ(marcaOra().Name(), marca.Name());
}

INSTANTIATE_TEST_SUITE_P(Scheda, MarcaNonAggiunta,
                         ::testing::Values(Ostacolo::AltroProgramma, Ostacolo::RuoloSenzaModifica),
                         [](const ::testing::TestParamInfo<Ostacolo>& i) {
                             return std::string(i.param == Ostacolo::AltroProgramma ? "altro_programma"
                                                                                    : "ruolo_senza_modifica");
                         });

// The card's typing saved by its opening of the line editor, then the same file loaded again by
// this program from another menu entry: a Salva, a move, "sTampa", "Duplica" or the close (its
// "Chiudi" or the window's box) with nothing left to save says that the document was replaced and
// shows what is stored, instead of leaving the user believing the telephone is stored; the card
// stays on the invoice, prints nothing and copies nothing. Told once: the next close closes.
class NienteDaSalvare : public DocumentoSostituito, public ::testing::WithParamInterface<const char*> {};

TEST_P(NienteDaSalvare, DiceCheIlDocumentoESostituito)
{
    const QString comando = QString::fromLatin1(GetParam());
    const bool chiude = comando == QLatin1String("Chiudi") || comando == QLatin1String("BoxDiChiusura");
    QPointer<StampaFinta> stampa;
    FormeConStampa(stampa);
    caricaDiNuovo(ordineAcquisto(QStringLiteral("OA-1")));
    ASSERT_NE(apriScheda(), nullptr);
    scrivi(scheda->txt(290), QStringLiteral("222"));
    scheda->ButtonComando(QStringLiteral("Dettaglio"));
    testkit::eseguiEventi();
    righe = testkit::formVisibile<frmFEPassDett>();
    ASSERT_NE(righe, nullptr);
    ASSERT_EQ(memorizzata().value(1), QStringLiteral("222")) << "the card saved first";
    righe->Unload();
    testkit::eseguiEventi();
    caricaDiNuovo(ordineAcquisto(QStringLiteral("OA-2")));
    ASSERT_EQ(memorizzata().value(1), QString());
    ASSERT_EQ(scheda->txt(290).Text(), QStringLiteral("222"));

    const auto esegui = [&] {
        if (comando == QLatin1String("Salva"))
            testkit::premi(*scheda, 'S', forms::vbAltMask);
        else if (comando == QLatin1String("Stampa"))
            testkit::premi(*scheda, 'T', forms::vbAltMask);
        else if (comando == QLatin1String("BoxDiChiusura"))
            testkit::boxDiChiusura(*scheda);
        else
            scheda->ButtonComando(comando);
    };
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& messaggio) {
            testkit::fotografa(messaggio, QStringLiteral("NienteDaSalvare-%1.png").arg(comando));
            rispondi(&testi)(messaggio);
        });
        esegui();
        testkit::eseguiEventi();
    }
    EXPECT_EQ(testi, QStringList{motori::testi::RecordSostituito(motori::testi::SalvateSulSostituito())});
    ASSERT_TRUE(scheda && scheda->Caricata()) << "the card closed";
    EXPECT_EQ(scheda->ogTirsel()->LeggiStato(), 1) << "the card left the invoice";
    EXPECT_TRUE(stampa.isNull()) << "a print offered the invoice the card no longer shows";
    EXPECT_EQ(scheda->txt(10).Text(), QStringLiteral("745")) << "the card stays on the invoice";
    EXPECT_EQ(scheda->txt(290).Text(), QString()) << "the card shows what is stored";
    EXPECT_EQ(memorizzata().value(1), QString());
    testkit::fotografa(*scheda, QStringLiteral("NienteDaSalvare-%1-scheda.png").arg(comando));
    // Told once: the record shown now is the one stored.
    if (chiude) {
        EXPECT_EQ(testkit::messaggi(esegui, {}), QStringList());
        EXPECT_FALSE(scheda && scheda->Caricata()) << "the card stayed open";
    } else {
        EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*scheda, 'S', forms::vbAltMask); }, {}), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Scheda, NienteDaSalvare,
                         ::testing::Values("Salva", "Successivo", "Ricerca", "Stampa", "Duplica", "Chiudi",
                                           "BoxDiChiusura"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// The card on the invoice with nothing typed and nothing saved, the document loaded again under it
// by this program's "Sovrascrivi" or another station's: the card put nothing onto that record, so
// ▶, "Ricerca", "sTampa" and Salva say nothing of saved changes. ▶ shows the next invoice,
// "Ricerca" leaves for the search and so does "sTampa", the print then offered the invoice; Salva
// has nothing to save.
struct CasoNullaSalvato {
    const char* nome;
    const char* comando;
    bool altraStazione;
};

void PrintTo(const CasoNullaSalvato& c, std::ostream* os) { *os << c.nome; }

class NullaSalvato : public DocumentoSostituito, public ::testing::WithParamInterface<CasoNullaSalvato> {};

TEST_P(NullaSalvato, IlComandoVaAvantiSenzaParlareDiModificheSalvate)
{
    const CasoNullaSalvato& c = GetParam();
    const QString comando = QString::fromLatin1(c.comando);
    QPointer<StampaFinta> stampa;
    FormeConStampa(stampa);
    esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data) VALUES (2024, "
                          "746, 'f746.xml', 'A-746', '2024-03-02')"));
    ASSERT_NE(apriScheda(), nullptr);
    EXPECT_EQ(c.altraStazione ? caricaAltrove() : caricaDiNuovo(), QString()) << "the load did not go through";
    const QStringList nuova = memorizzata();
    ASSERT_EQ(nuova.value(0), QStringLiteral("12/A"));

    const QStringList testi = testkit::messaggi(
        [&] {
            if (comando == QLatin1String("Salva"))
                testkit::premi(*scheda, 'S', forms::vbAltMask);
            else if (comando == QLatin1String("Stampa"))
                testkit::premi(*scheda, 'T', forms::vbAltMask);
            else
                scheda->ButtonComando(comando);
        },
        {});
    EXPECT_EQ(testi, QStringList());
    EXPECT_EQ(memorizzata(), nuova);
    testkit::fotografa(*scheda, QStringLiteral("NullaSalvato-%1.png").arg(QLatin1String(c.nome)));
    const std::int16_t stato = scheda->ogTirsel()->LeggiStato();
    if (comando == QLatin1String("Successivo")) {
        EXPECT_EQ(stato, 1);
        EXPECT_EQ(scheda->txt(10).Text(), QStringLiteral("746")) << "the card did not move";
        EXPECT_EQ(scheda->txt(40).Text(), QStringLiteral("A-746"));
    } else if (comando == QLatin1String("Salva")) {
        EXPECT_EQ(stato, 1);
        EXPECT_EQ(scheda->txt(10).Text(), QStringLiteral("745"));
    } else {
        EXPECT_EQ(stato, 0) << "the card stayed on the invoice";
    }
    if (comando == QLatin1String("Stampa")) {
        ASSERT_FALSE(stampa.isNull()) << "no print form";
        EXPECT_EQ(stampa->ricevuto, QStringLiteral("|A-745|2024|745"));
    } else {
        EXPECT_TRUE(stampa.isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scheda, NullaSalvato,
    ::testing::Values(CasoNullaSalvato{"successivo", "Successivo", false}, CasoNullaSalvato{"ricerca", "Ricerca", false},
                      CasoNullaSalvato{"stampa", "Stampa", false}, CasoNullaSalvato{"salva", "Salva", false},
                      CasoNullaSalvato{"successivo_altra_stazione", "Successivo", true},
                      CasoNullaSalvato{"ricerca_altra_stazione", "Ricerca", true},
                      CasoNullaSalvato{"stampa_altra_stazione", "Stampa", true},
                      CasoNullaSalvato{"salva_altra_stazione", "Salva", true}),
    [](const ::testing::TestParamInfo<CasoNullaSalvato>& i) { return std::string(i.param.nome); });

// The card on the invoice with nothing typed, the document replaced under it by this program's
// "Sovrascrivi" or another station's: "segna come contabilizzata", "togli stampato" and the posting
// write nothing onto the new document, say the record was replaced and that the command was not
// done (nothing of typing: there was none), and show what is stored.
enum class Segno { Contabilizzata, TogliStampato, Contabilizza };

struct CasoSegno {
    const char* nome;
    Segno segno;
    bool altraStazione;
};

void PrintTo(const CasoSegno& c, std::ostream* os) { *os << c.nome; }

class SegnoSulSostituito : public DocumentoSostituito, public ::testing::WithParamInterface<CasoSegno> {
protected:
    QStringList stato()
    {
        return lettoAltrove({QStringLiteral("SELECT DGD_Numero AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COALESCE(Contabilizzato, '') AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COALESCE(Stampato, '') AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COUNT(*) AS v FROM MovPnTes WHERE ")});
    }
};

TEST_P(SegnoSulSostituito, NullaScrittoSulDocumentoNuovo)
{
    const CasoSegno& c = GetParam();
    esegui(QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S' WHERE ") + Fattura);
    ASSERT_NE(apriScheda(), nullptr);
    if (c.altraStazione)
        EXPECT_EQ(caricaAltrove(), QString());
    else
        caricaDiNuovo();
    // The new document printed too: "togli stampato" would have something to clear.
    eseguiAltrove(QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S' WHERE ") + Fattura);
    const QStringList prima = stato();
    ASSERT_EQ(prima.value(0), QStringLiteral("12/A"));
    ASSERT_NE(prima.value(1), QStringLiteral("S"));
    ASSERT_EQ(prima.value(2), QStringLiteral("S"));
    ASSERT_EQ(prima.value(3), QStringLiteral("0"));

    QString domanda, esito;
    const QStringList testi = testkit::messaggi(
        [&] {
            switch (c.segno) {
            case Segno::Contabilizzata: {
                const forms::PulsanteToolbar& b = scheda->tolTirsel->Buttons(QStringLiteral("Contabil"));
                scheda->tolTirsel_MouseUp(forms::vbRightButton, 0, b.Left() + b.Width() / 2, b.Top() + b.Height() / 2);
                domanda = QStringLiteral("Vuoi segnare questa fattura come contabilizzata senza creare movimento in prima nota");
                esito = QStringLiteral("la fattura non è stata segnata come contabilizzata.");
                break;
            }
            case Segno::TogliStampato:
                testkit::clic(*scheda->tolTirsel, QStringLiteral("DeStampa"));
                domanda = QStringLiteral("Vuoi togliere la spunta di stampato da questa fattura");
                esito = QStringLiteral("la spunta di stampato non è stata tolta.");
                break;
            case Segno::Contabilizza:
                testkit::clic(*scheda->tolTirsel, QStringLiteral("Contabil"));
                domanda = QStringLiteral("Confermi contabilizzazione della fattura corrente");
                esito = QStringLiteral("la fattura non è stata contabilizzata.");
                break;
            }
        },
        {0, 0});
    EXPECT_EQ(testi, (QStringList{domanda, motori::testi::RecordSostituito(esito)}));
    EXPECT_EQ(stato(), prima) << "nothing written onto the new document";
    EXPECT_EQ(scheda->txt(40).Text(), QStringLiteral("12/A")) << "the card shows what is stored";
    EXPECT_EQ(db::Transazione::Livello(), 0);
    EXPECT_EQ(valore(QStringLiteral("SELECT COUNT(*) AS v FROM LockGest WHERE Tipo = 'FX' AND NumReg = 745")).toInt(), 0) << "the card let the invoice go";
}

INSTANTIATE_TEST_SUITE_P(
    Scheda, SegnoSulSostituito,
    ::testing::Values(CasoSegno{"segna_contabilizzata", Segno::Contabilizzata, false},
                      CasoSegno{"togli_stampato", Segno::TogliStampato, false},
                      CasoSegno{"contabilizza", Segno::Contabilizza, false},
                      CasoSegno{"segna_contabilizzata_altra_stazione", Segno::Contabilizzata, true},
                      CasoSegno{"togli_stampato_altra_stazione", Segno::TogliStampato, true},
                      CasoSegno{"contabilizza_altra_stazione", Segno::Contabilizza, true}),
    [](const ::testing::TestParamInfo<CasoSegno>& i) { return std::string(i.param.nome); });

// A delete refused because the row changed after the card read it says that nothing was deleted,
// and that another window of this program changed it only when every change is this program's own:
// not when another station changed another column too, nor when it wrote over the column this
// program wrote.
enum class Chi { QuestoProgramma, AltraStazione, EntrambiInColonneDiverse, AltraStazioneSopraQuestoProgramma };

struct CasoCancellazione {
    const char* nome;
    Chi chi;
};

void PrintTo(const CasoCancellazione& c, std::ostream* os) { *os << c.nome; }

class CancellazioneRifiutata : public DocumentoSostituito, public ::testing::WithParamInterface<CasoCancellazione> {
protected:
    // Another window of this program writes the row, through a recordset on the program's connection.
    static void altraFinestra(const QString& colonna, const QString& valore)
    {
        const testkit::Preparazione altraFinestra;
        db::AccessoDati ad;
        QString h;
        db::ChiusuraRecordset chiudi{ad, h};
        h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), h,
                             QStringLiteral("SELECT * FROM FatXmlTest WHERE ") + Fattura);
        ad.ModificaRecord(h);
        ad.ScriviCampo(h, colonna, valore);
        ad.AggiornaRecord(h);
    }
};

TEST_P(CancellazioneRifiutata, DiceCheNonHaCancellatoEChiHaCambiato)
{
    const Chi chi = GetParam().chi;
    ASSERT_NE(apriScheda(), nullptr);
    const QString selezione = QStringLiteral("SELECT * FROM FatXmlTest WHERE ") + Fattura;
    QString telefono = QStringLiteral("333"), numero = QStringLiteral("A-745");
    switch (chi) {
    case Chi::QuestoProgramma:
        altraFinestra(QStringLiteral("CP_Contatti_Telefono"), telefono);
        break;
    case Chi::AltraStazione:
        salvaAltrove(selezione, QStringLiteral("CP_Contatti_Telefono"), telefono);
        break;
    case Chi::EntrambiInColonneDiverse:
        altraFinestra(QStringLiteral("CP_Contatti_Telefono"), telefono);
        numero = QStringLiteral("B-745");
        salvaAltrove(selezione, QStringLiteral("DGD_Numero"), numero);
        break;
    case Chi::AltraStazioneSopraQuestoProgramma:
        altraFinestra(QStringLiteral("CP_Contatti_Telefono"), QStringLiteral("222"));
        salvaAltrove(selezione, QStringLiteral("CP_Contatti_Telefono"), telefono);
        break;
    }
    const QStringList testi = testkit::messaggi([&] { scheda->ButtonComando(QStringLiteral("Cancella")); }, {0, 0});
    EXPECT_EQ(testi.value(1), motori::testi::CancellazioneRifiutata(db::errore::CambiatoDaAltri, chi == Chi::QuestoProgramma));
    EXPECT_TRUE(testi.value(1).contains(QStringLiteral("non è stato cancellato")));
    EXPECT_EQ(memorizzata(), (QStringList{numero, telefono, QStringLiteral("1"), QStringLiteral("Carta")}));
    EXPECT_EQ(scheda->txt(290).Text(), telefono) << "the card shows what is stored";
    EXPECT_EQ(scheda->txt(40).Text(), numero);
}

INSTANTIATE_TEST_SUITE_P(
    Scheda, CancellazioneRifiutata,
    ::testing::Values(CasoCancellazione{"questo_programma", Chi::QuestoProgramma},
                      CasoCancellazione{"altra_stazione", Chi::AltraStazione},
                      CasoCancellazione{"questo_programma_e_altra_stazione", Chi::EntrambiInColonneDiverse},
                      CasoCancellazione{"altra_stazione_sopra_questo_programma", Chi::AltraStazioneSopraQuestoProgramma}),
    [](const ::testing::TestParamInfo<CasoCancellazione>& i) { return std::string(i.param.nome); });

// The company's connection, with a moment when a take of a lock asks for its session's mark: just
// before the take writes its row, after it looked for one.
class ConnessioneAllaPresa : public db::ConnessioneDb {
public:
    std::function<void()> allaPresa;
    QString ContrassegnoSessione(const QString& idDb) override
    {
        if (allaPresa)
            std::exchange(allaPresa, {})();
        return db::ConnessioneDb::ContrassegnoSessione(idDb);
    }
};

// The posting asked for on the card, nothing typed, and another station's load of the invoice's file
// ("Sovrascrivi") landing as the card takes the invoice, between its look for the lock row and its
// own: the card checks the document after its take, so it sees the replacement, says so and posts
// nothing; the new document is never posted, nor anything written onto it.
class ContabilizzazioneSostituita : public DocumentoSostituito {
protected:
    void SetUp() override
    {
        auto c = std::make_unique<ConnessioneAllaPresa>();
        connessione = c.get();
        ConnessioneDitta::SostituisciConnessione(std::move(c));
        DocumentoSostituito::SetUp();
    }
    void TearDown() override
    {
        DocumentoSostituito::TearDown();
        ConnessioneDitta::SostituisciConnessione(nullptr);
    }

    ConnessioneAllaPresa* connessione = nullptr;
};

TEST_F(ContabilizzazioneSostituita, IlCaricamentoAllaPresaNonFaContabilizzareIlDocumentoNuovo)
{
    ASSERT_NE(apriScheda(), nullptr);
    QString rapporto;
    bool caricato = false;
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& domanda) {
            // From the answer on, the next take of a lock meets the other station's load.
            connessione->allaPresa = [&] {
                caricato = true;
                rapporto = caricaAltrove();
            };
            rispondi(&testi, 0)(domanda);
        });
        risposte.form(rispondi(&testi));
        testkit::clic(*scheda->tolTirsel, QStringLiteral("Contabil"));
        testkit::eseguiEventi();
    }
    ASSERT_TRUE(caricato) << "no lock was taken after the question";
    EXPECT_EQ(rapporto, QString()) << "the other station's load did not go through";
    EXPECT_EQ(testi, (QStringList{QStringLiteral("Confermi contabilizzazione della fattura corrente"),
                                  motori::testi::RecordSostituito(QStringLiteral("la fattura non è stata contabilizzata."))}))
        << testi.join(u'|').toStdString();
    EXPECT_EQ(memorizzata().value(0), QStringLiteral("12/A"));
    EXPECT_EQ(lettoAltrove({QStringLiteral("SELECT COALESCE(Contabilizzato, '') AS v FROM FatXmlTest WHERE "),
                            QStringLiteral("SELECT COUNT(*) AS v FROM MovPnTes WHERE ")}),
              (QStringList{QStringLiteral("N"), QStringLiteral("0")}))
        << "the new document posted";
    EXPECT_EQ(scheda->txt(40).Text(), QStringLiteral("12/A")) << "the card shows what is stored";
    EXPECT_EQ(db::Transazione::Livello(), 0);
    EXPECT_EQ(valore(QStringLiteral("SELECT COUNT(*) AS v FROM LockGest WHERE Tipo = 'FX' AND NumReg = 745")).toInt(), 0);
}

// Run as the other station by caricaAltrove: the program on the company the parent names, loading
// the invoice's file again with "Sovrascrivi"; it prints its report on one line.
class CaricamentoAltrove : public DueStazioni {
protected:
    void SetUp() override
    {
        const QString ditta = qEnvironmentVariable(provaeditori::VarDittaAltrove);
        if (ditta.isEmpty())
            GTEST_SKIP() << "eseguito solo come processo figlio";
        PreparaProgramma({}, false);
        MessaggiMotori::Installa();
        menu.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2024"));
        menu.ImpostaParametro(QStringLiteral("Ditta.Moneta"), QStringLiteral("Euro"));
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2024, 5, 10);
        nomeDitta = ditta;
        idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(nomeDitta);
        ConnessioneDitta::IdDb() = idDb;
        preparaAiuto();
        TabelleAvvio::InitTipiDatiGen();
    }
};

TEST_F(CaricamentoAltrove, CaricaDiNuovoLaFattura)
{
    QString rapporto = caricaDiNuovo(qEnvironmentVariable(provaeditori::VarDatiGeneraliAltrove));
    ASSERT_FALSE(HasFailure());
    rapporto.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
    std::printf("CARICATA %s\n", rapporto.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace
