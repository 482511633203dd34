#include "AmbienteMotori.h"
#include "EsempioElenco.h"
#include "EsempioScheda.h"

#include "platform/db/public/RecordsetModel.h"
#include "support/FormsKit.h"
#include "support/ScrittureSorvegliate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTableView>

class MotoreElencoTest : public AmbienteMotori {
protected:
    // The list alone, shown, with its first search done.
    frmEsempioElenco& lista()
    {
        auto* l = new frmEsempioElenco(idDb);
        l->Load();
        testkit::mostra(*l);
        testkit::eseguiEventi();
        return *l;
    }
    // The card with the list as its list form, the list opened by "Lista".
    frmEsempioScheda& schedaConLista(frmEsempioElenco*& l)
    {
        l = new frmEsempioElenco(idDb);
        auto* s = new frmEsempioScheda(cn, idDb, nullptr);
        s->Load();
        testkit::mostra(*s);
        // The card's list form: handed over as the register's card does at load.
        forms::Form* f = l;
        motori::MotoreScheda* m = s->motore;
        m->ImpostaCreaLista([f] { return f; });
        s->ButtonComando(QStringLiteral("Lista"));
        testkit::eseguiEventi();
        return *s;
    }
    static QStringList chiavi(frmEsempioElenco& l)
    {
        QStringList r;
        db::RecordsetModel* rs = l.motore->LeggiRecordset();
        const long prima = rs->AbsolutePosition();
        for (long i = 0; i < rs->RecordCount(); ++i) {
            rs->SetAbsolutePosition(i);
            r << l.motore->ChiaveCorrente().value(0).toString();
        }
        rs->SetAbsolutePosition(prima);
        return r;
    }
    static QString posizione(frmEsempioElenco& l) { return l.txtRiga->Text(); }
    // Invoices 2024/100 to 2024/`ultima`, with the further `colonne` set to `valori` (i the number).
    void aggiungiFatture(int ultima, const char* colonne, const char* valori)
    {
        esegui(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                          "INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, %2) "
                                          "SELECT 2024, i, 'f' || i || '.xml', %3 FROM n")
                               .arg(ultima)
                               .arg(QLatin1String(colonne), QLatin1String(valori)));
    }
};

TEST_F(MotoreElencoTest, CondizioneDaiCriteri)
{
    frmEsempioElenco& l = lista();
    struct Caso {
        int box;
        const char* testo;
        const char* parte;  // nullptr: not valid
    };
    const Caso casi[] = {
        {1, "  ", ""},
        {1, "2024", "(XmlAnno >= 2024)"},
        {4, "12", "(XmlNumRif <= 12)"},
        {5, "01/03/2024", "(DataRicSdi >= '2024-03-01')"},
        {6, "15/03/2024", "(DataRicSdi < '2024-03-16')"},
        {8, "AC'Q", "(Contabilizzato = 'AC''Q')"},
        {7, "40-01-0001", "(GruppoFor = '40' AND MastroFor = '01' AND ContoFor = '0001')"},
        {7, "nessuno", ""},
        {1, "20x4", nullptr},
    };
    for (const Caso& c : casi) {
        for (int i = 1; i <= 8; ++i) {
            l.txt(i).setText(QString());
            l.txt(i).setBackColor(0xFFFFFF);
        }
        l.txt(c.box).setText(QString::fromUtf8(c.testo));
        QString uscita;
        EXPECT_EQ(l.pannello.ControllaSelezioni({}, &uscita), c.parte == nullptr) << c.testo;
        if (c.parte)
            EXPECT_EQ(l.pannello.Condizione(), QString::fromUtf8(c.parte)) << c.testo;
        else
            EXPECT_EQ(uscita, QStringLiteral("Valore non valido: XmlAnno\nÈ ammesso solo un numero intero."));
    }
    l.txt(1).setText(QStringLiteral("2024"));
    l.txt(1).setBackColor(0xFFFFFF);
    l.txt(5).setText(QStringLiteral("15/03/2024"));
    EXPECT_EQ(l.pannello.Condizione(), QStringLiteral("(XmlAnno >= 2024) AND (DataRicSdi >= '2024-03-15')"));
}

TEST_F(MotoreElencoTest, PrimaRicercaEAnnoNonValido)
{
    frmEsempioElenco& l = lista();
    EXPECT_EQ(chiavi(l), (QStringList{QStringLiteral("2024"), QStringLiteral("2024"), QStringLiteral("2024")}));
    EXPECT_EQ(posizione(l), QStringLiteral("1 / 3"));
    EXPECT_TRUE(l.tolParsel->Buttons(QStringLiteral("Inizio")).Enabled());
    EXPECT_FALSE(l.tolParsel->Buttons(QStringLiteral("Seleziona")).Enabled()) << "no card linked";
    testkit::fotografa(l, QStringLiteral("frmEsempioElenco.png"));

    l.txt(1).setText(QStringLiteral("2025"));
    l.ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Selezione non valida")});
    EXPECT_EQ(posizione(l), QStringLiteral("1 / 3")) << "nothing opened";
    l.txt(1).setText(QStringLiteral("20x4"));
    l.ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_EQ(messaggi.size(), 2);
    EXPECT_EQ(posizione(l), QStringLiteral("1 / 3"));

    l.ButtonComando(QStringLiteral("AzzSel"));
    EXPECT_EQ(l.txt(1).Text(), QString());
    EXPECT_EQ(l.txt(1).BackColor(), 0xFFFFFF);
    l.ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_EQ(posizione(l), QStringLiteral("1 / 5"));
}

TEST_F(MotoreElencoTest, OrdinamentoCercaPuntaAggiorna)
{
    frmEsempioElenco& l = lista();
    l.ButtonComando(QStringLiteral("AzzSel"));
    l.ButtonComando(QStringLiteral("Ricerca"));
    l.ButtonComando(QStringLiteral("Fine"));
    EXPECT_EQ(posizione(l), QStringLiteral("5 / 5"));
    const QVector<vb::Variant> ultima = l.motore->ChiaveCorrente();

    // A title click sorts by that column, a second one reverses; the current invoice stays.
    QString sql;
    EXPECT_EQ(l.motore->OrdinaColonna(3, sql), 0);
    // Text case-blind and Null first, alike on both engines.
    EXPECT_TRUE(sql.contains(QStringLiteral("ORDER BY FatXmlTest.DGD_Numero COLLATE PLIMOR_NOCASE NULLS FIRST, XmlAnno, XmlNumRif")))
        << sql.toStdString();
    EXPECT_EQ(l.motore->ChiaveCorrente(), ultima);
    QStringList numeri;
    for (int i = 0; i < 5; ++i) {
        l.motore->LeggiRecordset()->SetAbsolutePosition(i);
        numeri << l.motore->LeggiRecordset()->data(l.motore->LeggiRecordset()->index(i, 3)).toString();
    }
    EXPECT_EQ(numeri.join(' '), QStringLiteral("2024/12 2024/19 2024/7 A-101 A-117"));
    l.motore->OrdinaColonna(3, sql);
    EXPECT_TRUE(sql.contains(QStringLiteral(" DESC"))) << sql.toStdString();
    EXPECT_EQ(l.motore->OrdinaColonna(6, sql), 1) << "a memo column";
    l.ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_TRUE(l.osSql().contains(QStringLiteral("DESC"))) << "the order survives a new search";

    // "Cerca" in its four directions.
    l.ButtonComando(QStringLiteral("Trova"));
    EXPECT_TRUE(l.FraCerca->Visible());
    ASSERT_GT(l.CobCerca->ListCount(), 3);
    l.CobCerca->setListIndex(3);
    l.txtCerca->setText(QStringLiteral("2024/"));
    struct Verso {
        int opzione;
        long partenza;
        long attesa;
    };
    // Descending by number, 2024/7, 2024/19, 2024/12.
    const Verso versi[] = {{0, 5, 3}, {1, 3, 4}, {2, 4, 3}, {3, 1, 5}};
    for (const Verso& v : versi) {
        l.motore->LeggiRecordset()->SetAbsolutePosition(v.partenza - 1);
        l.optDirez(v.opzione).setValue(true);
        l.ButtonComando(QStringLiteral("Cerca"));
        long c = 0, t = 0;
        l.motore->RecCorrSuTot(c, t);
        EXPECT_EQ(c, v.attesa) << v.opzione;
    }
    messaggi.clear();
    l.txtCerca->setText(QStringLiteral("zzz"));
    l.ButtonComando(QStringLiteral("Cerca"));
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Testo non trovato")});
    l.ButtonComando(QStringLiteral("Trova"));
    EXPECT_FALSE(l.FraCerca->Visible());

    // Punta / VaiA, and Aggiorna keeping the invoice and showing a new one.
    l.motore->LeggiRecordset()->SetAbsolutePosition(1);
    l.ButtonComando(QStringLiteral("Punta"));
    l.ButtonComando(QStringLiteral("Inizio"));
    l.ButtonComando(QStringLiteral("VaiA"));
    EXPECT_EQ(posizione(l), QStringLiteral("2 / 5"));
    const QVector<vb::Variant> seconda = l.motore->ChiaveCorrente();
    esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero) VALUES (2024, 9, 'n.xml', 'Z-9')"));
    l.ButtonComando(QStringLiteral("Aggiorna"));
    EXPECT_EQ(l.motore->ChiaveCorrente(), seconda);
    EXPECT_TRUE(posizione(l).endsWith(QStringLiteral("/ 6")));
    esegui(QStringLiteral("DELETE FROM FatXmlTest WHERE XmlNumRif = 9"));
    l.ButtonComando(QStringLiteral("VaiA"));
    EXPECT_TRUE(messaggi.isEmpty() || messaggi.last() != QStringLiteral("Nessun record trovato"));
}

// Moves far down a list longer than the grid: the grid scrolls, its Row counts from the first
// visible row, and the list's position must still be the row in the list.
TEST_F(MotoreElencoTest, UnaListaPiuLungaDellaGrigliaTieneLaPosizione)
{
    aggiungiFatture(399, "DGD_Numero", "'N' || i");
    frmEsempioElenco& l = lista();
    l.ButtonComando(QStringLiteral("AzzSel"));
    l.ButtonComando(QStringLiteral("Ricerca"));
    testkit::eseguiEventi();
    l.ButtonComando(QStringLiteral("Fine"));
    testkit::eseguiEventi();
    EXPECT_EQ(posizione(l), QStringLiteral("305 / 305"));
    for (int i = 0; i < 50; ++i)
        l.motore->Sposta(-1);
    testkit::eseguiEventi();
    EXPECT_EQ(posizione(l), QStringLiteral("255 / 305"));
    EXPECT_EQ(l.motore->LeggiRecordset()->AbsolutePosition(), 254);
}

TEST_F(MotoreElencoTest, SelezionaETorna)
{
    frmEsempioElenco* l = nullptr;
    frmEsempioScheda& s = schedaConLista(l);
    ASSERT_TRUE(l->Visible());
    EXPECT_EQ(l->pannello.LeggiMotoreScheda(), s.motore.data());
    EXPECT_TRUE(l->tolParsel->Buttons(QStringLiteral("Seleziona")).Enabled());
    EXPECT_EQ(posizione(*l), QStringLiteral("1 / 3"));
    // Listed by reception date: 2024/1, 2024/2, 2024/3.
    l->motore->LeggiRecordset()->SetAbsolutePosition(1);
    l->ButtonComando(QStringLiteral("Seleziona"));
    EXPECT_FALSE(l->Visible());
    EXPECT_EQ(s.motore->LeggiStato(), 1);
    EXPECT_EQ(s.txt(10).Text(), QStringLiteral("2"));
    EXPECT_EQ(l->compilazioni, 1);

    // The card walks the listed rows and stops at the ends.
    s.ButtonComando(QStringLiteral("ListaAvanti"));
    EXPECT_EQ(s.txt(10).Text(), QStringLiteral("3"));
    s.ButtonComando(QStringLiteral("ListaAvanti"));
    EXPECT_EQ(s.txt(10).Text(), QStringLiteral("3"));
    s.ButtonComando(QStringLiteral("ListaInd"));
    s.ButtonComando(QStringLiteral("ListaInd"));
    s.ButtonComando(QStringLiteral("ListaInd"));
    EXPECT_EQ(s.txt(10).Text(), QStringLiteral("1"));

    s.ButtonComando(QStringLiteral("Lista"));
    EXPECT_TRUE(l->Visible());
    l->ButtonComando(QStringLiteral("Torna"));
    EXPECT_FALSE(l->Visible());

    // Closing the list turns the card's list buttons off; closing the card closes the list.
    s.ButtonComando(QStringLiteral("Lista"));
    QPointer<frmEsempioElenco> lp = l;
    l->ButtonComando(QStringLiteral("Chiudi"));
    testkit::eseguiEventi();
    EXPECT_FALSE(s.tolTirsel->Buttons(QStringLiteral("ListaAvanti")).Enabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(lp);
}

namespace {
class frmDialogoStampaFinto : public forms::Form, public motori::DialogoStampaElenco {
public:
    frmDialogoStampaFinto() : forms::Form(QStringLiteral("frmDialogoStampaFinto")) { setCaption(QStringLiteral("Stampa lista")); }
    void ogParsel(motori::MotoreElenco* m) override { motore = m; }
    motori::MotoreElenco* motore = nullptr;
};
} // namespace

TEST_F(MotoreElencoTest, StampaConsegnaIlMotoreAlDialogo)
{
    frmEsempioElenco& l = lista();
    auto* dialogo = new frmDialogoStampaFinto;
    l.pannello.LeggiStampa().ofrmParselStampa = dialogo;
    // Modeless: the print it starts shows the preview and the progress window.
    l.ButtonComando(QStringLiteral("Stampa"));
    EXPECT_TRUE(dialogo->Visible());
    EXPECT_EQ(dialogo->motore, l.motore.data());
    dialogo->Hide();
    dialogo->motore = nullptr;
    l.staAtt = 1;
    l.ButtonComando(QStringLiteral("Stampa"));  // a print already running: nothing opens
    EXPECT_EQ(dialogo->motore, nullptr);

    // The list as a print source: headings, widths, visibility and the texts as shown.
    l.dbgRiga->Columns(6).setVisible(false);
    l.dbgRiga->Columns(2).setNumberFormat(QStringLiteral("dd/mm/yyyy"));
    motori::FonteStampaElenco fonte(*l.dbgRiga, *l.motore->LeggiRecordset());
    EXPECT_EQ(fonte.NumeroColonne(), 9);
    EXPECT_EQ(fonte.NumeroRighe(), 3);
    EXPECT_EQ(fonte.Titolo(1), QStringLiteral("XmlNumRif"));
    EXPECT_FALSE(fonte.Visibile(6));
    EXPECT_GT(fonte.Larghezza(0), 0);
    EXPECT_EQ(fonte.Testo(0, 2), QStringLiteral("15/03/2024"));
    EXPECT_EQ(fonte.Testo(0, 4), QStringLiteral("40-01-0001"));
    dialogo->Unload();
}

// A statement that fails leaves the list as it was: its rows, its position and its statement.
TEST_F(MotoreElencoTest, UnaRicercaFallitaLasciaLaListaComEra)
{
    frmEsempioElenco& l = lista();
    const QStringList prima = chiavi(l);
    ASSERT_FALSE(prima.isEmpty());
    const QString posizionePrima = posizione(l);
    EXPECT_THROW(l.motore->ApriElenco(QStringLiteral("SELECT Manca FROM FatXmlTest")), vb::ErroreVb);
    EXPECT_EQ(chiavi(l), prima);
    EXPECT_EQ(posizione(l), posizionePrima);
    EXPECT_EQ(l.motore->LeggiRecordset(), l.dbgRiga->DataSource());
}

TEST_F(MotoreElencoTest, UnaLetturaFallitaDaUnSoloErrore)
{
    frmEsempioElenco& l = lista();
    esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) WITH RECURSIVE n(i) AS "
                                      "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) SELECT 2024, 100 + i, 'g' || i || '.xml' FROM n"));
    l.ButtonComando(QStringLiteral("Aggiorna"));
    messaggi.clear();
    esegui(QStringLiteral("ALTER TABLE FatXmlTest RENAME TO FatXmlTestVecchia"));
    l.ButtonComando(QStringLiteral("Fine"));
    l.dbgRiga->Refresh();
    testkit::eseguiEventi();
    l.motore->LeggiRecordset()->SetAbsolutePosition(500);
    testkit::eseguiEventi();
    ASSERT_EQ(messaggi.size(), 1) << messaggi.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(messaggi.first().startsWith(QStringLiteral("Errore("))) << messaggi.first().toStdString();
}

// A list longer than its first screen: the count shows once known, and the current row and the
// bookmark, far from the rows first read, hold across a sort.
TEST_F(MotoreElencoTest, ContoDopoLaPrimaSchermataESegnaliAttraversoLOrdinamento)
{
    aggiungiFatture(699, "DGD_Numero", "'N' || (1000 - i)");
    frmEsempioElenco& l = lista();
    l.ButtonComando(QStringLiteral("AzzSel"));
    // The count is read apart: the first screen shows without it, and it follows.
    l.ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_EQ(posizione(l), QStringLiteral("1 / …"));
    EXPECT_EQ(l.motore->LeggiRecordset()->rowCount(), 201);
    EXPECT_TRUE(testkit::attendiFinche([&] { return posizione(l) == QStringLiteral("1 / 605"); })) << posizione(l).toStdString();
    EXPECT_EQ(l.motore->LeggiRecordset()->rowCount(), 605);
    // An answer for the list before a new "Ricerca" is dropped: the rows added show in the count.
    l.ButtonComando(QStringLiteral("Ricerca"));
    esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero) VALUES (2024, 900, 'f900.xml', 'N100')"));
    l.ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_TRUE(testkit::attendiFinche([&] { return posizione(l) == QStringLiteral("1 / 606"); })) << posizione(l).toStdString();
    testkit::eseguiEventi();
    EXPECT_EQ(posizione(l), QStringLiteral("1 / 606"));

    ASSERT_TRUE(l.motore->VaiAChiave({vb::Variant(2024), vb::Variant(650)}));
    l.ButtonComando(QStringLiteral("Punta"));
    const QString qui = posizione(l);
    QString sql;
    EXPECT_EQ(l.motore->OrdinaColonna(3, sql), 0);  // by number, "N350" among the first
    EXPECT_EQ(l.motore->ChiaveCorrente(), (QVector<vb::Variant>{vb::Variant(2024), vb::Variant(650)}));
    EXPECT_NE(posizione(l), qui);
    l.ButtonComando(QStringLiteral("Fine"));
    l.ButtonComando(QStringLiteral("VaiA"));
    EXPECT_EQ(l.motore->ChiaveCorrente(), (QVector<vb::Variant>{vb::Variant(2024), vb::Variant(650)}));
    l.motore->Sposta(1);
    EXPECT_EQ(l.motore->ChiaveCorrente(), (QVector<vb::Variant>{vb::Variant(2024), vb::Variant(649)}));
}

// The list filtered to the invoices not posted, its count shown; another station then posts two in
// three of them, among the rows read and beyond. The wheel scrolls the grid to its end: its last
// rows are invoices, and the position box counts the rows the grid shows.
TEST_F(MotoreElencoTest, LeRigheUsciteDalFiltroNonLascianoRigheVuote)
{
    aggiungiFatture(568, "DataRicSdi, Contabilizzato", "'2024-06-01', 'N'");
    frmEsempioElenco& l = lista();
    l.ButtonComando(QStringLiteral("AzzSel"));
    testkit::digita(l.txt(8), QStringLiteral("N"));
    l.ButtonComando(QStringLiteral("Ricerca"));
    ASSERT_TRUE(testkit::attendiFinche([&] { return posizione(l) == QStringLiteral("1 / 473"); })) << posizione(l).toStdString();

    // The first 201 rows read: the four invoices of the fixture, then 100 to 296.
    db::ConnessioneDb altra;
    const QString altro = altra.ApriDatabase(cartella.file(QStringLiteral("ditta.db")));
    {
        const testkit::Preparazione altraPostazione;
        altra.EseguiSql(altro, QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'S' WHERE XmlNumRif >= 100 AND XmlNumRif % 3 <> 0"));
    }
    altra.ChiudiDatabase(altro);
    ASSERT_EQ(conta(QStringLiteral("FatXmlTest"), QStringLiteral("Contabilizzato = 'N'")), 473 - 313);
    const int raggiungibili = 201 + 91;  // then 297, 300 ... 567

    auto* vista = qobject_cast<QTableView*>(l.dbgRiga->widget());
    ASSERT_NE(vista, nullptr);
    QScrollBar* barra = vista->verticalScrollBar();
    for (int giro = 0; giro < 100 && !(barra->value() > 0 && barra->value() == barra->maximum()); ++giro)
        testkit::rotella(*l.dbgRiga, 10);
    testkit::eseguiEventi();
    EXPECT_EQ(posizione(l).toStdString(), QStringLiteral("1 / %1").arg(raggiungibili).toStdString());
    const QAbstractItemModel* righe = vista->model();
    EXPECT_EQ(righe->rowCount(), raggiungibili);
    // The last screen: the invoices after those read still not posted, 297, 300 ... 567.
    ASSERT_GT(vista->rowAt(0), 201);
    QStringList diverse;
    for (int r = vista->rowAt(0); r < righe->rowCount(); ++r)
        if (righe->data(righe->index(r, 1)).toString() != QString::number(297 + 3 * (r - 201)))
            diverse << QString::number(r);
    EXPECT_TRUE(diverse.isEmpty()) << "grid rows " << diverse.join(u' ').toStdString();
}
