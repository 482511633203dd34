/*
 * Drives the data grid, the flex grid and the file dialog as a user or the program's code would,
 * and checks what they show, which errors they raise and what ends up in the database. The base
 * fixture gives each test a new form; the derived one adds a temporary database with three rows, a
 * recordset handle, and a data control through which the grid reads it. Typed text goes from the
 * cell's editor through the recordset to the table, which the tests can read back with a query of
 * their own. Answers to modal boxes are prepared before the action that opens them.
 */
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/controls/FlexGrid.h"
#include "platform/forms/dialogs/CommonDialog.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMap>
#include <QPointer>
#include <QStandardItemModel>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

using namespace forms;

namespace {

class GriglieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = new Form(QStringLiteral("frmGriglie"));
        f->setWidth(9000);
        f->setHeight(6000);
    }
    void TearDown() override
    {
        if (f)
            f->Unload();
        // Runs what the unload left in the event queue now, while the fixture's members still
        // exist, and not during the next test.
        testkit::eseguiEventi();
    }

    // Becomes null when the form is deleted, so TearDown and the tests that close the form can ask
    // whether it is still there.
    QPointer<Form> f;
};

// A grid bound through a data control to the recordset of a real handle.
class DataGridTest : public GriglieTest {
protected:
    void SetUp() override
    {
        // The base goes first: it creates the form to which the controls below are added.
        GriglieTest::SetUp();
        const QString percorso = cartella.file(QStringLiteral("ditta.db"));
        QFile file(percorso);
        // Creates the empty file that ApriDatabase is then given. If this fails, GoogleTest skips
        // the test's body but still runs TearDown.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        id = conn.ApriDatabase(percorso);
        // The limit of 10 characters is what the tests of failed edits lean on: "Troppo lungo per
        // dieci" has 22, "Cartucce" has 8.
        conn.EseguiSql(id, QStringLiteral("CREATE TABLE Righe (Riga INTEGER PRIMARY KEY, Descrizione VARCHAR(10), "
                                          "Importo NUMERIC(19,4))"));
        // The keys count from 1 and the grid's rows from 0. With the ORDER BY of the query below,
        // Riga 2 (Toner, 89) is grid row 1, so scriviCella(1, ...) and importo(2) speak of the
        // same row.
        conn.EseguiSql(id, QStringLiteral("INSERT INTO Righe VALUES (1, 'Carta', 1234.5), (2, 'Toner', 89), (3, 'Penne', 0.25)"));
        h = ad.ApriRecordset(conn, id, {}, QStringLiteral("SELECT Riga, Descrizione, Importo FROM Righe ORDER BY Riga"));
        dati = f->Aggiungi<DataControl>(QStringLiteral("DatDett"));
        dati->setVisible(false);
        dbg = f->Aggiungi<DataGrid>(QStringLiteral("dbgDett"), {.Left = 0, .Top = 0, .Width = 8000, .Height = 4000});
        dati->setRecordset(ad.RecordsetDao(h));
        dbg->setDataSource(dati);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the form that shows the rows is unloaded first, then the recordset
        // is closed, then the database under it.
        GriglieTest::TearDown();
        ad.ChiudiRecordset(h);
        conn.ChiudiDatabase(id);
    }

    // As a user types over a cell: a double click on it, Ctrl+A, each character; left open.
    void scriviCella(int riga, const QString& colonna, const QString& testo)
    {
        // The column is given by name and turned into its index, since the click wants a position;
        // `riga` counts from 0.
        testkit::doppioClic(*dbg, riga, dbg->Columns(colonna).ColIndex());
        // Selects the text already in the cell, so that what is typed replaces it and is not added
        // to it.
        testkit::premi(*f, 'A', vbCtrlMask);
        testkit::digita(*f, testo);
    }
    // The text of the cell's editor open now; "-" when none is (on a real display the focus
    // comes back to it once the window manager has given the form back its activation).
    QString cellaAperta()
    {
        // The open editor is the widget that has the focus and lies inside the grid without being
        // the grid itself. It is looked up again at each call, because the focus can arrive while
        // the wait below is running.
        const auto aperta = [&]() -> QWidget* {
            QWidget* e = QApplication::focusWidget();
            return e && e != dbg->widget() && dbg->widget()->isAncestorOf(e) ? e : nullptr;
        };
        testkit::attendiFinche([&] { return aperta() != nullptr; }, 5000);
        QWidget* e = aperta();
        // Read as a Qt property, so the editor's class need not be known here; it only has to have
        // a `text` property.
        return e ? e->property("text").toString() : QStringLiteral("-");
    }
    double importo(int riga)
    {
        // A handle of its own, opened and closed here, reads what the table holds. The bound
        // recordset may hold a value still waiting to be written, and its current row must not
        // move. `riga` is the key, from 1.
        const QString h1 = ad.ApriRecordset(conn, id, {}, QStringLiteral("SELECT Importo FROM Righe WHERE Riga = %1").arg(riga));
        const double v = ad.ValoreCampo(h1, QStringLiteral("Importo")).toDouble();
        ad.ChiudiRecordset(h1);
        return v;
    }

    // Declared before the connection and so destroyed after it: the folder outlives the database
    // object that uses a file in it.
    testkit::CartellaTemp cartella;
    db::ConnessioneDb conn;
    db::AccessoDati ad;
    QString id;
    // A test that opens the handle again must store the result here, because TearDown closes
    // whatever this holds.
    QString h;
    // Both controls are created on the form by Aggiungi; the fixture only keeps pointers to them
    // and does not delete them.
    DataControl* dati = nullptr;
    DataGrid* dbg = nullptr;
};

// The whole text expected for a refused amount. It is compared as a list of one, so a second box
// fails a test just as a changed word does.
const QString ImportoRifiutato = QStringLiteral("Valore non valido: Importo\nÈ ammesso solo un numero, con la virgola per i decimali.");

TEST_F(DataGridTest, ColumnsComeFromTheRecordsetAndShowThroughTheirFormat)
{
    ASSERT_EQ(dbg->ColumnsCount(), 3);
    EXPECT_EQ(dbg->Columns(1).DataField(), QStringLiteral("Descrizione"));
    // The field is `Importo` and the name asked for is `importo`: the lookup by name does not
    // depend on case.
    dbg->Columns(QStringLiteral("importo")).setNumberFormat(QStringLiteral("#,##0.00"));
    // A hidden column still counts: the amount stays at index 2 and the description at index 1.
    dbg->Columns(0).setVisible(false);
    dbg->Columns(1).setCaption(QStringLiteral("Descrizione articolo"));
    dbg->Columns(1).setWidth(2400);
    testkit::mostra(*f);

    dbg->setBookmark(0);
    // Text goes through the format with Italian separators, so 1234.5 reads 1.234,50, while Value
    // gives back the plain number.
    EXPECT_EQ(dbg->Columns(2).Text(), QStringLiteral("1.234,50"));
    EXPECT_EQ(dbg->Columns(2).Value().toDouble(), 1234.5);
    EXPECT_EQ(dbg->Columns(1).Width(), 2400);
    // Hiding is no resize: the column keeps its width (a print of every column reads it).
    int ridimensionate = 0;
    dbg->ColResize = [&](int, bool&) { ++ridimensionate; };
    dbg->Columns(1).setVisible(false);
    EXPECT_EQ(dbg->Columns(1).Width(), 2400);
    EXPECT_EQ(ridimensionate, 0);
    dbg->Columns(1).setVisible(true);
    EXPECT_EQ(dbg->Columns(1).Width(), 2400);
    // The handler holds a reference to a counter local to this test, so it is taken off once the
    // counting is done.
    dbg->ColResize = nullptr;
    EXPECT_EQ(dbg->DataSource()->rowCount(), 3);
    EXPECT_EQ(dbg->VisibleRows(), 3);
    EXPECT_GT(dbg->RowTop(1), dbg->RowTop(0));
    // Tops and height are in the same unit and the rows touch: one row's top is the previous top
    // plus one row height.
    EXPECT_EQ(dbg->RowTop(1) - dbg->RowTop(0), dbg->RowHeight());
}

// A column is never narrower than the figures of its first rows, measured again when the rows
// or the column's format change (a width kept from before would cut a figure).
TEST_F(DataGridTest, TheMinimumWidthFollowsTheRowsAndTheFormat)
{
    testkit::mostra(*f);
    // Each call asks for the tiny width again, so what is read back is the minimum for the rows
    // and the format of that moment, not a width left by an earlier call.
    const auto minimo = [&] {
        dbg->Columns(2).setWidth(15);  // one pixel asked: the minimum decides
        return dbg->Columns(2).Width();
    };
    const int prima = minimo();
    // Row 3 goes from 0.25 to a figure with twelve digits before the decimals. The statement goes
    // straight to the table, so the rows have to be read again before the grid can measure it.
    conn.EseguiSql(id, QStringLiteral("UPDATE Righe SET Importo = 123456789012.5 WHERE Riga = 3"));
    ad.RieseguiQuery(h);
    const int rilette = minimo();
    EXPECT_GT(rilette, prima);
    dbg->Columns(2).setNumberFormat(QStringLiteral("#,##0.0000"));
    EXPECT_GT(minimo(), rilette);
}

TEST_F(DataGridTest, TheHeadingsKeepTheirFontWhenTheGridFontChanges)
{
    const double testata = dbg->HeadFont().pointSizeF();
    // Doubled, so that a size passed on to the headings could not be hidden by rounding.
    dbg->setFontSize(dbg->FontSize() * 2);
    EXPECT_EQ(dbg->HeadFont().pointSizeF(), testata);
}

TEST_F(DataGridTest, MovingInTheGridMovesTheRecordsetAndTheOtherWayOnRefresh)
{
    testkit::mostra(*f);
    QList<QVariant> lasciate;
    // The argument is the row being left, not the one entered: going from row 2 to row 1 adds a 2
    // to the list.
    dbg->RowColChange = [&](const QVariant& lastRow, int) { lasciate << lastRow; };
    dbg->setBookmark(2);
    EXPECT_EQ(dati->Recordset()->AbsolutePosition(), 2);
    EXPECT_EQ(dbg->Row(), 2);
    dbg->setRow(1);
    EXPECT_EQ(dati->Recordset()->AbsolutePosition(), 1);
    EXPECT_EQ(lasciate.last(), QVariant(2));

    // In this direction the grid is checked only after Refresh, which brings it to the recordset's
    // current row.
    dati->Recordset()->MoveFirst();
    dati->Refresh();
    EXPECT_EQ(dbg->Bookmark(), QVariant(0));
}

TEST_F(DataGridTest, EditsAreSavedAndAFailedEditRaisesTheErrorEvent)
{
    testkit::mostra(*f);
    dbg->setBookmark(1);
    dbg->setCol(1);
    QString messaggio;
    // Records any error that the valid edit below might raise; a message still empty afterwards
    // shows that none came.
    dbg->Error = [&](int numero, int& risposta) {
        messaggio = QStringLiteral("%1 %2").arg(numero).arg(dbg->Text());
        risposta = 0;
    };
    dbg->setText(QStringLiteral("Cartucce"));
    EXPECT_EQ(messaggio, QString());
    // No row is named: ValoreCampo reads the handle's current row, which setBookmark(1) made the
    // one being edited.
    EXPECT_EQ(ad.ValoreCampo(h, QStringLiteral("Descrizione")).toString(), QStringLiteral("Cartucce"));

    int errore = 0;
    dbg->Error = [&](int numero, int& risposta) {
        errore = numero;
        risposta = 0;  // handled here: no message
    };
    dbg->setText(QStringLiteral("Troppo lungo per dieci"));
    EXPECT_NE(errore, 0);
    EXPECT_EQ(dbg->Text(), QStringLiteral("Cartucce")) << "the row keeps its old value";

    // Unless the handler clears Response, the error's text is shown.
    testkit::RisposteModali risposte;
    // Prepared before the edit, because the box is modal and opens while setText is still running.
    risposte.msgBox(vbOK);
    dbg->Error = nullptr;
    dbg->setText(QStringLiteral("Troppo lungo per dieci"));
    EXPECT_EQ(risposte.testi().size(), 1);

    dbg->setAllowUpdate(false);
    // With updates turned off, the refusal is an exception thrown to the calling code. The failure
    // after the call is reached only if nothing is thrown.
    try {
        dbg->setText(QStringLiteral("Altro"));
        ADD_FAILURE() << "no error";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 383);
    }
    EXPECT_EQ(ad.ValoreCampo(h, QStringLiteral("Descrizione")).toString(), QStringLiteral("Cartucce"));
}

// A cell's editor undoes and redoes by the same keys as a text box, Ctrl+Y on every display.
TEST_F(DataGridTest, ACellsEditorUndoesWithCtrlZAndRedoesWithCtrlY)
{
    testkit::mostra(*f);
    scriviCella(0, QStringLiteral("Descrizione"), QStringLiteral("Blu"));
    // Backspace turns "Blu" into "Bl". Undo must then give "Blu" and redo "Bl" again, so each key
    // is seen to act by a different text.
    testkit::premi(*f, vbKeyBack);
    testkit::premi(*f, 'Z', vbCtrlMask);
    EXPECT_EQ(cellaAperta(), QStringLiteral("Blu"));
    testkit::premi(*f, 'Y', vbCtrlMask);
    EXPECT_EQ(cellaAperta(), QStringLiteral("Bl"));
    // Ends the edit, so that TearDown does not unload the form with a cell still open.
    testkit::premi(*f, vbKeyEscape);
}

// A data error reaches the data control first; what its handler leaves goes on to the grid.
TEST_F(DataGridTest, TheDataControlHearsADataErrorBeforeItsGrid)
{
    testkit::mostra(*f);
    dbg->setBookmark(1);
    dbg->setCol(1);
    QStringList eventi;
    int rispostaControllo = 0;
    dati->Error = [&](int numero, int& risposta) {
        EXPECT_EQ(risposta, 1) << "the text is shown unless the handler says otherwise";
        eventi << (numero != 0 ? QStringLiteral("Data") : QStringLiteral("Data senza numero"));
        // Taken by reference, so the same handler serves both halves: with 0 the error stops at
        // the data control, with 1 it goes on to the grid.
        risposta = rispostaControllo;
    };
    dbg->Error = [&](int, int& risposta) {
        eventi << QStringLiteral("Grid");
        // Cleared here too, so the error that reaches the grid opens no box; none is prepared for
        // in this part.
        risposta = 0;
    };
    dbg->setText(QStringLiteral("Troppo lungo per dieci"));
    EXPECT_EQ(eventi, QStringList{QStringLiteral("Data")}) << "handled by the data control: the grid is not told";

    eventi.clear();
    rispostaControllo = 1;
    dbg->setText(QStringLiteral("Troppo lungo per dieci"));
    EXPECT_EQ(eventi, (QStringList{QStringLiteral("Data"), QStringLiteral("Grid")}));

    // A data control with no grid bound shows the text itself.
    auto* solo = f->Aggiungi<DataControl>(QStringLiteral("DatSolo"));
    const QString h2 = ad.ApriRecordset(conn, id, {}, QStringLiteral("SELECT Riga, Descrizione FROM Righe ORDER BY Riga"));
    solo->setRecordset(ad.RecordsetDao(h2));
    testkit::RisposteModali risposte;
    risposte.msgBox(vbOK);
    // With no grid to type in, the edit is made on the model itself: row 0, column 1 is
    // Descrizione, with its limit of 10.
    solo->Recordset()->setData(solo->Recordset()->index(0, 1), QStringLiteral("Troppo lungo per dieci"), Qt::EditRole);
    EXPECT_EQ(risposte.testi().size(), 1);
    // The control lets go of the recordset before the handle behind it is closed.
    solo->setRecordset(nullptr);
    ad.ChiudiRecordset(h2);
}

// Whatever replaces the grid's rows or reads them again, the program's code or the handle's,
// first leaves the cell being edited through the gate. A text the column cannot take stops it
// with 3426 and leaves everything as it was: the rows shown, the handle open, the cell open
// with the text, the table untouched. A valid text is written first, then the member acts.
TEST_F(DataGridTest, WhatReplacesOrReadsTheRowsAgainPassesTheGateFirst)
{
    testkit::mostra(*f);
    const QString sql = QStringLiteral("SELECT Riga, Descrizione, Importo FROM Righe ORDER BY Riga");
    const QString h2 = ad.ApriRecordset(conn, id, {}, QStringLiteral("SELECT Riga, Descrizione, Importo FROM Righe WHERE Riga = 3"));
    // Each action runs twice, first on a refused text and then on a valid one. The functions read
    // the handle `h` when they run, so they follow the value assigned anew at each turn.
    const struct {
        const char* nome;
        std::function<void()> azione;
    } casi[] = {
        {"another recordset in the data control", [&] { dati->setRecordset(ad.RecordsetDao(h2)); }},
        {"the same recordset again", [&] { dati->setRecordset(ad.RecordsetDao(h)); }},
        {"another source for the grid", [&] { dbg->setDataSource(static_cast<QAbstractItemModel*>(ad.RecordsetDao(h2))); }},
        {"the rows read again through the handle", [&] { ad.RieseguiQuery(h); }},
        {"the handle closed", [&] { ad.ChiudiRecordset(h); }},
        {"the handle opened again on another query", [&] { h = ad.ApriRecordset(conn, id, h, sql); }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // The case before may have changed the amount, closed the handle or bound another source.
        // The value, the handle and both bindings are put back, so each case starts from the same
        // state and their order does not matter.
        conn.EseguiSql(id, QStringLiteral("UPDATE Righe SET Importo = 89 WHERE Riga = 2"));
        h = ad.ApriRecordset(conn, id, h, sql);
        dati->setRecordset(ad.RecordsetDao(h));
        dbg->setDataSource(dati);

        scriviCella(1, QStringLiteral("Importo"), QStringLiteral("12a"));
        {
            testkit::RisposteModali risposte;
            risposte.msgBox(vbOK);
            // The refusal is told twice over: the user gets one box and the calling code gets the
            // error number.
            EXPECT_EQ(testkit::numeroErrore(c.azione), 3426);
            EXPECT_EQ(risposte.testi(), QStringList{ImportoRifiutato});
        }
        EXPECT_EQ(cellaAperta(), QStringLiteral("12a"));
        EXPECT_EQ(dati->Recordset(), ad.RecordsetDao(h));
        EXPECT_EQ(dbg->DataSource(), ad.RecordsetDao(h));
        EXPECT_EQ(ad.ContaRecord(h), 3) << "the handle is open, with its rows";
        // Row 1 is the one being edited, so neither the rows nor the position have moved.
        EXPECT_EQ(dbg->Bookmark(), QVariant(1));
        EXPECT_EQ(importo(2), 89.0);

        {
            testkit::RisposteModali nessunAvviso;
            // The editor is still open after the refusal, so there is no new double click: the
            // refused text is selected and typed over.
            testkit::premi(*f, 'A', vbCtrlMask);
            testkit::digita(*f, QStringLiteral("7,5"));
            EXPECT_EQ(testkit::numeroErrore(c.azione), 0);
        }
        // The comma typed is the decimal sign: "7,5" is stored as 7.5. A value still at 89 would
        // mean that the action ran without writing the cell.
        EXPECT_EQ(importo(2), 7.5);
    }

    // A recordset that writes by row: the row typed and waiting is written first, not dropped.
    conn.EseguiSql(id, QStringLiteral("UPDATE Righe SET Importo = 89 WHERE Riga = 2"));
    h = ad.ApriRecordset(conn, id, h, sql);
    dati->setRecordset(ad.RecordsetDao(h));
    dbg->setDataSource(dati);
    dati->Recordset()->setScrittura(db::RecordsetModel::Scrittura::PerRiga);
    scriviCella(1, QStringLiteral("Importo"), QStringLiteral("8,25"));
    // Leaving the cell succeeds but only hands the value to the row: row 1 is waiting and the
    // table still has 89. The query run again below is what writes 8.25.
    ASSERT_TRUE(dbg->LasciaCella());
    ASSERT_EQ(dati->Recordset()->RigaInSospeso(), 1);
    EXPECT_EQ(importo(2), 89.0);
    ad.RieseguiQuery(h);
    EXPECT_EQ(importo(2), 8.25);
    dati->setRecordset(nullptr);
    ad.ChiudiRecordset(h2);
}

// A handler that moves the recordset row by row meets the refused cell at each move: the user
// is told once, and the grid stays on the cell.
TEST_F(DataGridTest, CodeThatMovesTheRecordsetTellsARefusedCellOnce)
{
    testkit::mostra(*f);
    scriviCella(0, QStringLiteral("Importo"), QStringLiteral("12a"));
    {
        testkit::RisposteModali risposte;
        risposte.msgBox(vbOK);
        // Runs the moves as the body of one event handler. All four meet the refused cell, yet the
        // list of texts below must hold a single entry.
        Intercetta([&] {
            db::RecordsetModel* rs = dati->Recordset();
            rs->MoveNext();
            rs->MoveNext();
            rs->MovePrevious();
            rs->MoveLast();
        });
        EXPECT_EQ(risposte.testi(), QStringList{ImportoRifiutato});
    }
    EXPECT_EQ(dbg->Bookmark(), QVariant(0));
    EXPECT_EQ(cellaAperta(), QStringLiteral("12a"));
    testkit::premi(*f, vbKeyEscape);
}

// A form that does nothing for its grid: its close (the close box, Alt+F4, Unload) passes the
// gate all the same. A refused cell keeps the form open; a valid one is written, then it closes.
TEST_F(DataGridTest, TheFormsCloseLeavesTheCellThroughTheGate)
{
    testkit::mostra(*f);
    scriviCella(0, QStringLiteral("Importo"), QStringLiteral("12a"));
    // Both ways of closing are tried on the same open cell: the first refusal must leave it just
    // as the second needs to find it.
    for (const char* via : {"box di chiusura", "Unload"}) {
        SCOPED_TRACE(via);
        testkit::RisposteModali risposte;
        risposte.msgBox(vbOK);
        // Unload reports the refusal by its result; the close box returns nothing here, so the
        // checks that follow serve for both.
        if (QLatin1String(via) == QLatin1String("Unload"))
            EXPECT_FALSE(f->Unload());
        else
            testkit::boxDiChiusura(*f);
        testkit::eseguiEventi();
        EXPECT_EQ(risposte.testi(), QStringList{ImportoRifiutato});
        // Stops the test when it fails, since the lines after the loop use the form, and the
        // pointer is null once the form is deleted.
        ASSERT_TRUE(f && f->Caricata()) << "the form closed";
        EXPECT_EQ(cellaAperta(), QStringLiteral("12a"));
    }
    EXPECT_EQ(importo(1), 1234.5);
    testkit::premi(*f, 'A', vbCtrlMask);
    testkit::digita(*f, QStringLiteral("1234,75"));
    {
        testkit::RisposteModali nessunAvviso;
        testkit::boxDiChiusura(*f);
        testkit::eseguiEventi();
    }
    // Deleted or only unloaded, the form counts as closed in both cases.
    EXPECT_FALSE(f && f->Caricata());
    EXPECT_EQ(importo(1), 1234.75);
}

TEST_F(GriglieTest, FormColumnsBindByDataFieldToAPlainModel)
{
    QStandardItemModel modello(2, 2);
    // For a plain model the horizontal headings act as the field names, and DataField is matched
    // against them.
    modello.setHorizontalHeaderLabels({QStringLiteral("Codice"), QStringLiteral("Data")});
    modello.setData(modello.index(0, 0), QStringLiteral("A1"));
    modello.setData(modello.index(0, 1), QDate(2024, 3, 5));
    auto* g = f->Aggiungi<DataGrid>(QStringLiteral("dbgRiga"));
    // The grid's column 0 takes the model's column 1: binding goes by name, not by position, and
    // `DATA` finds `Data` whatever the case.
    g->AddColumn(0, QStringLiteral("Il giorno")).setDataField(QStringLiteral("DATA"));
    g->Columns(0).setNumberFormat(QStringLiteral("dd/mm/yyyy"));
    g->AddColumn(1, QStringLiteral("Nessuno")).setDataField(QStringLiteral("Manca"));
    g->setDataSource(&modello);
    ASSERT_EQ(g->ColumnsCount(), 2) << "the form's own columns stay";
    testkit::mostra(*f);
    g->setBookmark(0);
    // Day and month differ, so 5 March comes out as 05/03/2024 only if the format keeps them in
    // order.
    EXPECT_EQ(g->Columns(0).Text(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(g->Columns(1).Text(), QString()) << "a column naming no field shows nothing";
    // This time the name is the caption, not the field, and again its case does not count.
    EXPECT_EQ(g->Columns(QStringLiteral("il giorno")).ColIndex(), 0);
    try {
        (void)g->Columns(5);
        ADD_FAILURE() << "no error";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 9);
    }
}

TEST_F(GriglieTest, TheFlexGridFillsRowsFromTabSeparatedText)
{
    auto* gri = f->Aggiungi<FlexGrid>(QStringLiteral("GriPri"));
    gri->setCols(3);
    // No fixed rows while the grid is emptied and filled, so the first line added becomes row 0.
    // Fixing one row afterwards makes that line the heading.
    gri->setFixedRows(0);
    gri->setRows(0);
    gri->AddItem(QStringLiteral("Stampante\tPorta\tCarta"));
    gri->AddItem(QStringLiteral("Ufficio\tLPT1:\tA4"));
    gri->AddItem(QStringLiteral("PDF\tFILE:"));
    gri->setFixedRows(1);
    EXPECT_EQ(gri->Rows(), 3);
    EXPECT_EQ(gri->TextMatrix(1, 1), QStringLiteral("LPT1:"));
    // The third line has only two parts, so its last cell stays empty.
    EXPECT_EQ(gri->TextMatrix(2, 2), QString());
    gri->setColWidth(0, 2400);
    EXPECT_EQ(gri->ColWidth(0), 2400);
    gri->setRow(2);
    gri->setCol(0);
    EXPECT_EQ(gri->Text(), QStringLiteral("PDF"));
    // Removes "Ufficio" and leaves the heading and "PDF". The same call again would take the only
    // row that is not fixed, and is refused with 30015.
    gri->RemoveItem(1);
    try {
        gri->RemoveItem(1);
        ADD_FAILURE() << "no error";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 30015) << "the last row that is not fixed stays";
    }
}

TEST_F(GriglieTest, TheOpenDialogJoinsManyFilesWithNulAndCancelRaisesWhenAsked)
{
    testkit::CartellaTemp cartella;
    for (const char* nome : {"a.xml", "b.xml"}) {
        QFile file(cartella.file(QString::fromUtf8(nome)));
        // Empty files are enough: the dialog only has to find them under their names.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto* cod = f->Aggiungi<CommonDialog>(QStringLiteral("codFile"));
    cod->setFilter(QStringLiteral("File XML|*.xml;*.XML|Tutti i file|*.*"));
    cod->setFlags(2628100);
    cod->setCancelError(true);

    testkit::RisposteModali risposte;
    risposte.file({cartella.file(QStringLiteral("a.xml")), cartella.file(QStringLiteral("b.xml"))});
    cod->ShowOpen();
    // Several files come back as one string: the folder, then each bare name, with a NUL between
    // them.
    QStringList parti = cod->FileName().split(QChar(0));
    // The order of the names is not part of the check, so they are sorted. The folder must stay
    // first and is left out; split gives at least one element, so begin() + 1 is valid.
    std::sort(parti.begin() + 1, parti.end());
    EXPECT_EQ(parti, (QStringList{cartella.percorso(), QStringLiteral("a.xml"), QStringLiteral("b.xml")}));

    risposte.file({cartella.file(QStringLiteral("b.xml"))});
    cod->ShowOpen();
    EXPECT_EQ(cod->FileName(), cartella.file(QStringLiteral("b.xml"))) << "one file: its full path";
    EXPECT_EQ(cod->FileTitle(), QStringLiteral("b.xml"));

    risposte.annullaDialogo();
    try {
        cod->ShowOpen();
        ADD_FAILURE() << "no error";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), cdlCancel);
    }
    // The same cancel now raises nothing, and FileName still holds the file chosen before.
    cod->setCancelError(false);
    risposte.annullaDialogo();
    EXPECT_NO_THROW(cod->ShowOpen());
    EXPECT_EQ(cod->FileName(), cartella.file(QStringLiteral("b.xml")));
}

// The file dialog speaks Italian and shows each filter's masks once.
TEST_F(GriglieTest, DialogoFileInItaliano)
{
    // The filter is a list of description and masks, divided by bars. "Xml (*.xml)" already names
    // its mask and stays as it is, while "File XML" gets "(*.xml *.XML)", with a space in place of
    // the semicolon.
    const struct {
        const char* filtro;
        QStringList attesi;
    } casi[] = {
        {"Xml (*.xml)|*.xml", {QStringLiteral("Xml (*.xml)")}},
        {"File XML|*.xml;*.XML|Tutti i file|*.*", {QStringLiteral("File XML (*.xml *.XML)"), QStringLiteral("Tutti i file (*.*)")}},
    };
    auto* cod = f->Aggiungi<CommonDialog>(QStringLiteral("codFile"));
    for (const auto& c : casi) {
        cod->setFilter(QString::fromUtf8(c.filtro));
        testkit::RisposteModali risposte;
        // The dialog is cancelled each time, since only the filters and the button texts it showed
        // are wanted.
        risposte.annullaDialogo();
        cod->ShowOpen();
        EXPECT_EQ(risposte.filtriFile(), c.attesi) << c.filtro;
        QStringList pulsanti = risposte.pulsantiFile();
        // The ampersand marks a button's shortcut letter and may stand anywhere in the word, so it
        // is removed before comparing.
        pulsanti.replaceInStrings(QStringLiteral("&"), QString());
        EXPECT_TRUE(pulsanti.contains(QStringLiteral("Apri"))) << pulsanti.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(pulsanti.contains(QStringLiteral("Annulla"))) << pulsanti.join(QLatin1Char('|')).toStdString();
    }
}

// The dialog's list as an Italian reads it: a folder is a "Cartella", a date and a size are
// written the Italian way whatever the process locale, and no heading is cut.
TEST_F(GriglieTest, ElencoDelDialogoFileInItaliano)
{
    testkit::CartellaTemp cartella;
    ASSERT_TRUE(QDir(cartella.percorso()).mkdir(QStringLiteral("sotto")));
    QFile file(cartella.file(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1500 bytes divided by 1024 are 1.4648, shown as 1,46 kB.
    file.write(QByteArray(1500, 'x'));
    // The bytes must reach the disk before the date is set: a later write would give the file a
    // new modification time.
    ASSERT_TRUE(file.flush());
    // A 13th cannot be taken for a month, so the order of the parts shows in 13/12/26.
    const QDateTime quando(QDate(2026, 12, 13), QTime(10, 20));
    ASSERT_TRUE(file.setFileTime(quando, QFileDevice::FileModificationTime));
    file.close();
    auto* cod = f->Aggiungi<CommonDialog>(QStringLiteral("codFile"));
    cod->setInitDir(cartella.percorso());
    QMap<QString, QStringList> righe;
    QStringList stretti;  // headings cut by their column
    // ShowOpen does not return while the dialog is open, so the list is read from here: the first
    // function is tried until it gives true, the second then closes the dialog.
    testkit::Quando lettore(
        [&] {
            // What the dialog's detail view shows of the folder.
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* vista = d ? d->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            const QAbstractItemModel* elenco = vista ? vista->model() : nullptr;
            const QModelIndex radice = vista ? vista->rootIndex() : QModelIndex();
            // The view fills in the background, so both the folder and the file are waited for.
            if (!elenco || elenco->rowCount(radice) < 2)
                return false;
            // An earlier try may have read a list only partly filled, so each one starts again
            // from nothing.
            righe.clear();
            stretti.clear();
            for (int c = 0; c < vista->header()->count(); ++c)
                if (vista->header()->sectionSize(c) < vista->header()->sectionSizeHint(c))
                    stretti << elenco->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < elenco->rowCount(radice); ++r) {
                QStringList colonne;
                // The name in column 0 is the key, so the values are stored from column 1: 0 is
                // the size, 1 the kind, 2 the date.
                for (int c = 1; c < 4; ++c)
                    colonne << elenco->index(r, c, radice).data().toString();
                righe.insert(elenco->index(r, 0, radice).data().toString(), colonne);
            }
            // The folder's date is the system's: only the kind is read for it.
            return !righe.value(QStringLiteral("sotto")).value(1).isEmpty();
        },
        [] { qobject_cast<QFileDialog*>(QApplication::activeModalWidget())->reject(); });
    cod->ShowOpen();
    ASSERT_TRUE(lettore.eseguita());
    EXPECT_EQ(righe.value(QStringLiteral("sotto")).value(1), QStringLiteral("Cartella"));
    EXPECT_EQ(righe.value(QStringLiteral("a.txt")).value(0), QStringLiteral("1,46 kB"));
    EXPECT_EQ(righe.value(QStringLiteral("a.txt")).value(2), QStringLiteral("13/12/26 10:20"));
    EXPECT_EQ(stretti, QStringList());
}

} // namespace
