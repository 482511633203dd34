// Record card: 500 "Successivo" steps and one "Salva" with every column of FatXmlTest bound;
// list: open and moves over 100,000 invoices; line grid: a 2,000-line invoice.
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ConnessioneQt.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/db/public/Transazione.h"
#include "platform/engines/FiltriElenco.h"
#include "platform/engines/Messaggi.h"
#include "platform/engines/MotoreElenco.h"
#include "platform/engines/MotoreRighe.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/engines/RichiamiElenco.h"
#include "platform/engines/RichiamiRighe.h"
#include "platform/engines/RichiamiScheda.h"
#include "platform/forms/runtime/ControlArray.h"
#include "schema/CreaDatabase.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The form behind the card engine. Its callbacks return zero or do nothing, so the timings hold no
// work of a particular form. The text boxes are not made here: scheda() creates one for each
// column of the table.
class Scheda : public forms::Form, public motori::RichiamiScheda {
public:
    Scheda() : forms::Form(QStringLiteral("frmBench")) {}
    vb::Variant PersPagPri(std::int16_t, vb::Variant&, vb::Variant&) override { return std::int16_t(0); }
    vb::Variant PersPagDop(std::int16_t, vb::Variant&, vb::Variant&) override { return std::int16_t(0); }
    void ChiudiFrm() override {}
    void MenuFrm() override {}
    void AbilDisabVariaz(bool, bool) override {}
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
};

// The form behind the line grid. The callbacks give back empty values, zero or nothing; the text
// boxes that righe() binds live in a control array local to that function.
class Righe : public forms::Form, public motori::RichiamiRighe {
public:
    Righe() : forms::Form(QStringLiteral("frmBenchRighe")) {}
    void ChiudiFrm() override {}
    void MenuFrm() override {}
    void DatRefresh() override {}
    vb::Variant ovField(std::int16_t&, const QString&) override { return {}; }
    vb::Variant ovfrmBookmark() const override { return {}; }
    void ovfrmBookmark(const vb::Variant&) override {}
    std::int16_t PersVorPri(std::int16_t, vb::Variant&, vb::Variant&) override { return 0; }
    std::int16_t PersVorDop(std::int16_t, vb::Variant&, vb::Variant&) override { return 0; }
    QString PrepSql() override { return {}; }
    void PersColonne() override {}
    void AggNonText() override {}
    void CompletaInserisci(QString&) override {}
};

// The form behind the list. Two callbacks matter to the run: SettaRecordset hands the SQL it
// receives back to the engine, which opens the list on it, and ColToSourceField names Fornitore
// whatever column it is asked about.
class Elenco : public forms::Form, public motori::RichiamiElenco {
public:
    Elenco() : forms::Form(QStringLiteral("frmBenchElenco")) {}
    void impOggBase(motori::MotoreScheda&) override {}
    void ListaAvanti() override {}
    void ListaIndietro() override {}
    QString PrepSql(const QString&) override { return {}; }
    bool VerSelez() override { return true; }
    void SettaRecordset(QString& sql, const vb::Variant&) override { motore->ApriElenco(sql); }
    void PersColonne() override {}
    void DatRefresh() override {}
    vb::Variant ovField(int, const QString&) override { return {}; }
    QString ColToSourceField(int) override { return QStringLiteral("Fornitore"); }
    void ChiudiFrm() override {}
    void MenuFrm() override {}
    QString osSql() const override { return {}; }
    vb::Variant ovfrmBookmark() const override { return {}; }
    void ovfrmBookmark(const vb::Variant&) override {}
    std::int16_t oiStaAtt() const override { return 0; }
    void oiStaAtt(std::int16_t) override {}
    QString osListaOrdin() const override { return {}; }
    QString PersListaVarie(std::int16_t, motori::CampoFiltro&, vb::Variant&) override { return {}; }
    bool PersListaKey(vb::Variant&) override { return true; }
    void CompilaKey() override {}
    void ListaKey() override {}
    // Not owned: it points to the engine on the stack of elenco(), which sets it before any call
    // that could end in SettaRecordset, where it is used without a null check.
    motori::MotoreElenco* motore = nullptr;
};

// Builds one company file and returns the id it was opened under, which the callers then use with
// connections of their own. The file name carries the invoice count, giving ditta1000.db and
// ditta100000.db, so two calls with the same count would meet in one file.
QString ditta(const QTemporaryDir& dir, int fatture, int righe)
{
    const QString percorso = dir.filePath(QStringLiteral("ditta%1.db").arg(fatture));
    schema::CreaDatabaseDitta(percorso, schema::Contenuto::SoloSchema);
    db::ConnessioneDb cn;
    const QString id = cn.ApriDatabase(percorso);
    // Both inserts run between Avvia and Consolida, as one transaction rather than one commit for
    // each statement.
    db::Transazione::Avvia();
    // The recursive table counts up to the number asked for: with 1000, row 999 still passes i <
    // 1000 and yields 1000, which yields nothing more. Invoice 100 gets the year 2020 + 0 and the
    // account 100 % 97 = 3, padded to '000003'. There are at most 97 accounts, so many invoices
    // share a supplier when the list is sorted.
    cn.EseguiSql(id, QStringLiteral(
        "INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DataRicSdi, GruppoFor, MastroFor, ContoFor, DGD_Numero, "
        "DGD_ImportoTotaleDocumento) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "SELECT 2020 + (i % 5), i, 'f' || i || '.xml', '2024-01-01', '40', '01', substr('000000' || (i % 97), -6), "
        "'N' || i, i * 1.5 FROM n").arg(fatture));
    // Every line goes to the invoice with year 2021 and number 1, which the first insert made
    // because i = 1 gives 2020 + 1. righe() selects by the same pair, so the two places must
    // change together.
    cn.EseguiSql(id, QStringLiteral(
        "INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, AliquotaIVA, ImponibileImporto, Iva) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "SELECT 2021, 1, i, 22, i, '22' FROM n").arg(righe));
    db::Transazione::Consolida();
    return id;
}

// Binds the columns, starts the engine, goes to the first record, then times the steps and the
// save separately. Binding and start stay outside both measures.
void scheda(const QString& id, int fatture)
{
    db::ConnessioneDb cn;
    Scheda f;
    auto* m = new motori::MotoreScheda;
    m->ImpostaTabella(QStringLiteral("FatXmlTest"));
    const db::TableDef def = cn.DatabaseDao(id).TableDefs(QStringLiteral("FatXmlTest"));
    int i = 1;
    for (const db::Field& c : def.Fields()) {
        // The index starts at 1 and ends one past the last box, which is why i - 1 is printed as
        // the number of columns.
        forms::TextBox* b = f.txt.Crea(i++);
        // Year and number together form the key, so both pass 1 as the fourth argument; XmlNumRif
        // alone passes 1 as the last one too.
        const bool chiave = c.Name() == QLatin1String("XmlAnno") || c.Name() == QLatin1String("XmlNumRif");
        m->DefinisciCampo(c.Name(), *b, {}, chiave ? 1 : 0, {}, {}, {}, {}, {}, {}, c.Name() == QLatin1String("XmlNumRif") ? 1 : 0);
    }
    forms::Form* lista = nullptr;
    m->Inizializza(f, cn, id, lista);
    m->EseguiComando(QStringLiteral("Inizio"));
    QElapsedTimer t;
    t.start();
    // The smaller company has 1,000 invoices, so 500 steps from the first record never reach the
    // end and each one is a real move.
    for (int k = 0; k < 500; ++k)
        m->EseguiComando(QStringLiteral("Successivo"));
    const double passo = double(t.nsecsElapsed()) / 1e6 / 500;
    // Box 47 exists only if the table has at least 47 columns; with fewer, box 2 is used. The edit
    // comes before the clock restarts, so Salva has a change to write but the edit itself is not
    // timed.
    f.txt(47 < i ? 47 : 2).setText(QStringLiteral("X"));
    t.restart();
    m->EseguiComando(QStringLiteral("Salva"));
    const double salva = double(t.nsecsElapsed()) / 1e6;
    std::printf("scheda, %6d fatture, %d campi: Successivo %.2f ms per passo, Salva %.2f ms\n", fatture, i - 1, passo, salva);
    // Deleted while the form and its boxes still exist, because the engine was given references to
    // them.
    delete m;
}

// The engine and the anchor both run this text, which keeps their times comparable. All generated
// invoices have the same DataRicSdi, so XmlNumRif decides the order. Counted from 0, Fornitore is
// column 4, the number elenco() passes to OrdinaColonna.
const QString SqlElenco = QStringLiteral(
    "SELECT XmlAnno, XmlNumRif, DataRicSdi, DGD_Numero, GruppoFor || '-' || MastroFor || '-' || ContoFor AS Fornitore, "
    "DGD_ImportoTotaleDocumento FROM FatXmlTest ORDER BY DataRicSdi, XmlNumRif");

// Resident memory of this process as Linux reports it, or 0 where the file or the line is not
// there. A line such as "VmRSS:  5120 kB" loses its first six characters and the blanks around it,
// and the first word left is 5120.
long memoriaKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith("VmRSS:"))
            return riga.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The anchor: a plain QSqlQueryModel in a QTableView, fetching as that model must.
void ancora(const QString& percorso, double& apertura, double& ultima)
{
    {
        // The inner block ends the life of the view, the model and the connection handle before
        // removeDatabase runs; Qt wants no open query or handle on a connection when it is
        // removed.
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ancora"));
        d.setDatabaseName(percorso);
        d.open();
        db::PreparaConnessioneQt(d.driver()->handle(), false);  // the file declares the program's collation
        QSqlQueryModel modello;
        QTableView vista;
        vista.resize(1000, 600);
        vista.show();
        QElapsedTimer t;
        t.start();
        modello.setQuery(SqlElenco, d);
        vista.setModel(&modello);
        QApplication::processEvents();
        apertura = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        // The model takes SQLite rows in blocks, since the driver cannot tell the size of a
        // result. The last row can be shown only after every block has been fetched, and that cost
        // belongs to the measure.
        while (modello.canFetchMore())
            modello.fetchMore();
        vista.scrollToBottom();
        QApplication::processEvents();
        ultima = double(t.nsecsElapsed()) / 1e6;
        vista.setModel(nullptr);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ancora"));
}

// Times the list engine on a visible form, then the anchor on the same file and query, and prints
// both with their ratios.
void elenco(const QString& id, int fatture)
{
    Elenco f;
    auto* barra = f.Aggiungi<forms::Toolbar>(QStringLiteral("tolParsel"));
    auto* dati = f.Aggiungi<forms::DataControl>(QStringLiteral("DatRiga"));
    auto* griglia = f.Aggiungi<forms::DataGrid>(QStringLiteral("dbgRiga"));
    motori::MotoreElenco m;
    f.motore = &m;
    m.ImpostaForm(f);
    m.ImpostaToolbar(*barra);
    m.ImpostaGriglia(*griglia);
    m.ImpostaDataControl(*dati);
    m.ImpostaDatabase(db::Database(id));
    // The window is shown before the first memory reading and before the clock starts, so creating
    // it counts in neither.
    f.Show();
    const long memoriaPrima = memoriaKb();
    QElapsedTimer t;
    t.start();
    m.ApriElenco(SqlElenco);
    // Lets the grid paint before the time is read, as ancora() does after setting its model.
    QApplication::processEvents();
    const double apertura = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    m.EseguiComando(QStringLiteral("Fine"));
    // For 100,000 invoices this is position 50,000, a jump to the middle between the two ends of
    // the list.
    m.LeggiRecordset()->SetAbsolutePosition(fatture / 2);
    m.EseguiComando(QStringLiteral("Inizio"));
    QApplication::processEvents();
    const double moti = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    QString sql;
    m.OrdinaColonna(4, sql);
    const double ordina = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    // Twenty moves of 25 rows, 500 rows in all from wherever the sort left the list. Positions
    // count from 0, so the minimum stops at fatture - 1, the last row.
    for (int i = 0; i < 20; ++i)
        m.LeggiRecordset()->SetAbsolutePosition(std::min<long>(fatture - 1, m.LeggiRecordset()->AbsolutePosition() + 25));
    QApplication::processEvents();
    const double pagine = double(t.nsecsElapsed()) / 1e6;
    // Read before the anchor runs, so its rows and widgets are not charged to the engine.
    const long memoria = memoriaKb() - memoriaPrima;
    std::printf("elenco, %6d fatture: apertura %.1f ms, 20 pagine %.1f ms, Fine + riga %d + Inizio %.1f ms, "
                "ordina per Fornitore %.1f ms, memoria +%ld KB\n",
                fatture, apertura, pagine, fatture / 2, moti, ordina, memoria);
    double aperturaAncora = 0, ultimaAncora = 0;
    ancora(db::Database(id).Name(), aperturaAncora, ultimaAncora);
    // A ratio under 1 means the engine was faster. The second one sets three moves of the engine
    // against a single trip of the anchor to its last row.
    std::printf("ancora QSqlQueryModel: apertura %.1f ms, ultima riga %.1f ms; rapporti apertura %.2f, ultima riga %.2f\n",
                aperturaAncora, ultimaAncora, apertura / aperturaAncora, moti / ultimaAncora);
}

// Times the opening of one long invoice and the save of one changed line. The count n is only
// printed; the rows come from ditta(), so the caller must pass the same number to both.
void righe(const QString& id, int n)
{
    db::ConnessioneDb cn;
    Righe f;
    forms::ControlArray<forms::TextBox> txt{f, QStringLiteral("txt")};
    auto* dati = f.Aggiungi<forms::DataControl>(QStringLiteral("DatRiga"));
    auto* griglia = f.Aggiungi<forms::DataGrid>(QStringLiteral("dbgRiga"));
    auto* m = new motori::MotoreRighe;
    m->ImpostaForm(f);
    m->ImpostaConnessione(cn);
    m->ImpostaDatabase(id);
    m->ImpostaGriglia(*griglia);
    m->ImpostaDataControl(*dati);
    m->ImpostaTabella(QStringLiteral("FatXmlIva"));
    m->DefinisciCampo(QStringLiteral("XmlRigDet"), *txt.Crea(5), {}, {}, {}, true);
    m->DefinisciCampo(QStringLiteral("Iva"), *txt.Crea(10));
    m->DefinisciCampo(QStringLiteral("ImponibileImporto"), *txt.Crea(40), {}, {}, {}, {}, 7, {}, {}, {}, {}, -14.2);
    QElapsedTimer t;
    t.start();
    m->AvviaGriglia(QStringLiteral("SELECT * FROM FatXmlIva WHERE XmlAnno = 2021 AND XmlNumRif = 1 ORDER BY XmlRigDet"));
    m->MostraIniziale();
    const double avvio = double(t.nsecsElapsed()) / 1e6;
    // Box 10 is bound to Iva, where each generated line holds '22', so '10' is a different value
    // for Salva to write.
    txt(10).setText(QStringLiteral("10"));
    t.restart();
    m->EseguiComando(QStringLiteral("Salva"));
    const double salva = double(t.nsecsElapsed()) / 1e6;
    std::printf("righe, %d righe: AvviaGriglia + MostraIniziale %.1f ms, Salva %.1f ms\n", n, avvio, salva);
    delete m;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is built, which is when Qt chooses its platform plugin; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Messages are printed and answered with 1 at once, since nobody is there to close a window
    // and a waiting one would stop the run.
    motori::ImpostaMessaggi([](const QString& testo, int) {
        std::printf("messaggio: %s\n", qPrintable(testo));
        return 1;
    });
    QTemporaryDir dir;
    const QString piccola = ditta(dir, 1000, 2000);
    // The large company gets 10 lines only, because the line grid is measured on the small one.
    const QString grande = ditta(dir, 100000, 10);
    scheda(piccola, 1000);
    scheda(grande, 100000);
    elenco(grande, 100000);
    righe(piccola, 2000);
    return 0;
}
