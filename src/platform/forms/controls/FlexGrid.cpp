/*
 * Keeps a table of texts whose leading rows and columns act as headers, over a QTableWidget that
 * holds the cells and their sizes. The code relies on every cell having an item: whatever adds
 * rows or columns must run aspettoFisse before a text is written, since the writers use the item
 * unchecked. Row 0 is stored as a normal row but displayed through the horizontal header, so a
 * change to its texts must be followed by testata. The current row and column are kept here too,
 * because they may point at fixed cells, which never become the table's current cell.
 */
#include "platform/forms/controls/FlexGrid.h"

#include "platform/forms/runtime/Trappola.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QHeaderView>
#include <QTableWidget>

namespace forms {

FlexGrid::FlexGrid(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), tabella_(new QTableWidget(2, 2))
{
    tabella_->verticalHeader()->hide();
    tabella_->horizontalHeader()->setHighlightSections(false);
    tabella_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabella_->setSelectionMode(QAbstractItemView::SingleSelection);
    tabella_->setTabKeyNavigation(false);
    tabella_->setFocusPolicy(Qt::StrongFocus);
    tabella_->verticalHeader()->setDefaultSectionSize(PixelDaTwipsY(240));
    tabella_->horizontalHeader()->setDefaultSectionSize(PixelDaTwipsX(960));
    impostaWidget(tabella_);
    // Qt delivers a scroll area's mouse events to its viewport, so the viewport is registered as
    // well as the table.
    registraWidget(tabella_->viewport());
    setAllowUserResizing(0);
    // Creates the items of the initial 2 x 2 table, before any text can be set.
    aspettoFisse();
    // Runs for moves by the user and for those made by setRow and setCol. The fields are updated
    // before RowColChange is called, so the handler reads the new position.
    connect(tabella_, &QTableWidget::currentCellChanged, this, [this](int r, int c, int rp, int cp) {
        // Qt reports -1 when no cell is current; the last position is then kept.
        if (r < 0 || c < 0)
            return;
        riga_ = r;
        colonna_ = c;
        if (RowColChange && (r != rp || c != cp))
            Intercetta([&] { RowColChange(); });
    });
    connect(tabella_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (SelChange)
            Intercetta([&] { SelChange(); });
    });
}

// Raises 381 unless the cell exists. Callers that need only a row or a column pass 0 for the
// other, so they also need at least one column or row.
void FlexGrid::controlla(int riga, int colonna) const
{
    if (riga < 0 || riga >= Rows() || colonna < 0 || colonna >= Cols())
        vb::SollevaErrore(381, Name(), QStringLiteral("Indice non compreso nell'intervallo"));
}

// Fixed rows and columns look like headers and cannot be selected.
void FlexGrid::aspettoFisse()
{
    const QBrush fondo = tabella_->palette().brush(QPalette::Button);
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Cols(); ++c) {
            // Items that exist are reused, so texts survive; only flags and background are set
            // again, which also turns a cell that is no longer fixed back into a normal one.
            QTableWidgetItem* v = tabella_->item(r, c);
            if (!v) {
                v = new QTableWidgetItem;
                tabella_->setItem(r, c, v);
            }
            const bool fissa = r < fixedRows_ || c < fixedCols_;
            v->setFlags(fissa ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            v->setBackground(fissa ? fondo : QBrush());
        }
    testata();
}

// The first fixed row is shown as the header, so the user resizes the columns on it.
void FlexGrid::testata()
{
    // Only row 0 moves into the header. With fixedRows_ = 2, row 1 stays in the body with the
    // button background; with 0, the header is hidden and row 0 shows again.
    const bool conTestata = fixedRows_ >= 1 && Rows() > 0;
    tabella_->horizontalHeader()->setVisible(conTestata);
    if (Rows() > 0)
        tabella_->setRowHidden(0, conTestata);
    if (!conTestata)
        return;
    QStringList etichette;
    for (int c = 0; c < Cols(); ++c)
        etichette << tabella_->item(0, c)->text();
    tabella_->setHorizontalHeaderLabels(etichette);
}

int FlexGrid::Rows() const { return tabella_->rowCount(); }
int FlexGrid::Cols() const { return tabella_->columnCount(); }

void FlexGrid::setRows(int n)
{
    if (n < fixedRows_ || n < 0)
        vb::SollevaErrore(30009, Name());
    // Growing the table leaves the new cells without items, and aspettoFisse fills them in. The
    // same holds for setCols.
    tabella_->setRowCount(n);
    aspettoFisse();
}

void FlexGrid::setCols(int n)
{
    if (n < fixedCols_ || n < 0)
        vb::SollevaErrore(30010, Name());
    tabella_->setColumnCount(n);
    aspettoFisse();
}

void FlexGrid::setFixedRows(int n)
{
    if (n < 0 || n > Rows())
        vb::SollevaErrore(30011, Name());
    fixedRows_ = n;
    aspettoFisse();
}

void FlexGrid::setFixedCols(int n)
{
    if (n < 0 || n > Cols())
        vb::SollevaErrore(30012, Name());
    fixedCols_ = n;
    aspettoFisse();
}

QString FlexGrid::TextMatrix(int riga, int colonna) const
{
    controlla(riga, colonna);
    const QTableWidgetItem* v = tabella_->item(riga, colonna);
    return v ? v->text() : QString();
}

void FlexGrid::setTextMatrix(int riga, int colonna, const QString& testo)
{
    controlla(riga, colonna);
    // The item is there because aspettoFisse ran after the last change of size.
    tabella_->item(riga, colonna)->setText(testo);
    if (riga == 0)
        testata();
}

// The row is recorded even when it is fixed, so that Text can reach a header cell, but the table's
// current cell moves only when both coordinates are outside the fixed area. With one fixed row and
// column, Row = 0 then Col = 2 moves nothing on screen; a later Row = 3 selects cell (3, 2).
// setCol mirrors this.
void FlexGrid::setRow(int r)
{
    controlla(r, 0);
    riga_ = r;
    if (r >= fixedRows_ && colonna_ >= fixedCols_)
        tabella_->setCurrentCell(r, colonna_);
}

void FlexGrid::setCol(int c)
{
    controlla(0, c);
    colonna_ = c;
    if (riga_ >= fixedRows_ && c >= fixedCols_)
        tabella_->setCurrentCell(riga_, c);
}

QString FlexGrid::Text() const { return TextMatrix(riga_, colonna_); }
void FlexGrid::setText(const QString& t) { setTextMatrix(riga_, colonna_, t); }

int FlexGrid::ColWidth(int colonna) const
{
    controlla(0, colonna);
    return TwipsDaPixelX(tabella_->columnWidth(colonna));
}

void FlexGrid::setColWidth(int colonna, double twips)
{
    controlla(0, colonna);
    // A negative width counts as 0; setRowHeight treats heights the same way.
    tabella_->setColumnWidth(colonna, PixelDaTwipsX(std::max(0.0, twips)));
}

int FlexGrid::RowHeight(int riga) const
{
    controlla(riga, 0);
    return TwipsDaPixelY(tabella_->rowHeight(riga));
}

void FlexGrid::setRowHeight(int riga, double twips)
{
    controlla(riga, 0);
    tabella_->setRowHeight(riga, PixelDaTwipsY(std::max(0.0, twips)));
}

int FlexGrid::ColAlignment(int colonna) const
{
    controlla(0, colonna);
    // The first row that is not fixed speaks for the column, or the last row when all are fixed.
    const QTableWidgetItem* v = tabella_->item(std::min(fixedRows_, Rows() - 1), colonna);
    const int a = v ? v->textAlignment() : 0;
    // Only the horizontal side is stored, so a value reads back as the one for its side: 5 is set
    // as centre and reads 4, 8 reads 7, 0 reads 1.
    return (a & Qt::AlignHCenter) ? 4 : (a & Qt::AlignRight) ? 7 : 1;
}

void FlexGrid::setColAlignment(int colonna, int a)
{
    controlla(0, colonna);
    const Qt::Alignment o = a >= 6 ? Qt::AlignRight : a >= 3 ? Qt::AlignHCenter : Qt::AlignLeft;
    for (int r = 0; r < Rows(); ++r)
        tabella_->item(r, colonna)->setTextAlignment(o | Qt::AlignVCenter);
}

void FlexGrid::AddItem(const QString& testo, std::optional<int> indice)
{
    const int riga = indice.value_or(Rows());
    if (riga < 0 || riga > Rows())
        vb::SollevaErrore(30009, Name());
    tabella_->insertRow(riga);
    // The new row needs its items before the texts below are written.
    aspettoFisse();
    const QStringList celle = testo.split(QLatin1Char('\t'));
    // Surplus texts are dropped and missing ones leave cells empty: with 3 columns, two texts fill
    // columns 0 and 1.
    for (int c = 0; c < Cols() && c < celle.size(); ++c)
        tabella_->item(riga, c)->setText(celle[c]);
    // aspettoFisse built the header while this row was still empty, so it is built again.
    if (riga == 0)
        testata();
}

void FlexGrid::RemoveItem(int indice)
{
    controlla(indice, 0);
    // At least one row that is not fixed must remain. With 1 fixed row, removing row 1 of 2 gives
    // 1 < 2 and raises; with 3 rows, 2 < 2 is false and the row goes.
    if (Rows() - 1 < fixedRows_ + 1 && indice >= fixedRows_)
        vb::SollevaErrore(30015, Name());
    tabella_->removeRow(indice);
    aspettoFisse();
}

void FlexGrid::Clear()
{
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Cols(); ++c)
            tabella_->item(r, c)->setText({});
    // The header holds its own copy of the texts and would go on showing the old ones.
    testata();
}

void FlexGrid::setAllowUserResizing(int v)
{
    if (v < 0 || v > 3)
        vb::SollevaErrore(380, Name());
    ridimensionamento_ = v;
    // The value is read as two bits, 1 for columns and 2 for rows, so 3 sets both.
    tabella_->horizontalHeader()->setSectionResizeMode((v & 1) ? QHeaderView::Interactive : QHeaderView::Fixed);
    tabella_->verticalHeader()->setSectionResizeMode((v & 2) ? QHeaderView::Interactive : QHeaderView::Fixed);
}

int FlexGrid::TopRow() const
{
    // The row at the top edge of the viewport, whatever the scrolling; -1 means no row is there.
    const int r = tabella_->rowAt(0);
    return r < 0 ? fixedRows_ : r;
}

void FlexGrid::setTopRow(int r)
{
    controlla(r, 0);
    tabella_->scrollToItem(tabella_->item(r, 0), QAbstractItemView::PositionAtTop);
}

} // namespace forms
