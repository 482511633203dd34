/*
 * Keeps a table view, an adapter model and a list of column objects in step with a bound source,
 * which is a data control's recordset or a bare model. Binding a source or changing the columns
 * matches fields to source columns, reloads the adapter and then applies widths and visibility.
 * The current row travels both ways: moving in the view submits the row left and moves the
 * recordset, and a move of the recordset moves the view. Operations that would take away an open
 * edit or a waiting row first ask LasciaCella or lasciaRighe, which can refuse.
 */
#include "platform/forms/grid/DataGrid.h"

#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/grid/ModelloGriglia.h"
#include "platform/forms/grid/SelezioneGriglia.h"
#include "platform/forms/grid/VistaGriglia.h"
#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>
#include <vector>

namespace forms {

namespace {

// The width of a text in a font, kept: a new recordset, its captions and its widths measure
// the same headings and first rows again (shaping a text is most of the cost).
int larghezzaTesto(const QFont& font, const QString& testo)
{
    struct Misure {
        QFont font;
        QHash<QString, int> larghezze;
    };
    // Shared by all grids and kept until the program ends. No lock guards it, so it is for the GUI
    // thread alone.
    static std::vector<Misure> perFont;
    auto it = std::find_if(perFont.begin(), perFont.end(), [&](const Misure& m) { return m.font == font; });
    if (it == perFont.end()) {
        // At most 8 fonts are kept and, below, 4096 texts for each. A full table is dropped whole
        // and fills up again, which costs new measuring but changes no result.
        if (perFont.size() >= 8)
            perFont.clear();
        perFont.push_back({font, {}});
        it = perFont.end() - 1;
    }
    if (auto l = it->larghezze.constFind(testo); l != it->larghezze.cend())
        return l.value();
    if (it->larghezze.size() >= 4096)
        it->larghezze.clear();
    return it->larghezze.insert(testo, QFontMetrics(font).horizontalAdvance(testo)).value();
}

const QRegularExpression& figura()
{
    // Matches "1.234,56", "-12", "12:30" and "31/12/1999", but not "12 kg" or "A12". A sign may
    // only lead, and a digit must follow it.
    static const QRegularExpression r(QStringLiteral("^[-+]?[0-9][0-9.,/: -]*$"));
    return r;
}

} // namespace

// ---- column widths

// A column is never narrower than its heading, nor than the figures and dates of its first
// rows: those must read whole (descriptions may end in an ellipsis).
int DataGrid::larghezzaMinima(int colonna) const
{
    QStyle* stile = vista_->style();
    const QString testata = modello_->headerData(colonna, Qt::Horizontal, Qt::DisplayRole).toString();
    // The heading's text, the header margin on both sides and 2 pixels more: a text of 50 with a
    // margin of 4 needs 50 + 8 + 2 = 60. An empty heading asks for nothing.
    const int minimo = testata.isEmpty() ? 0
                                         : larghezzaTesto(vista_->horizontalHeader()->font(), testata)
                                               + 2 * stile->pixelMetric(QStyle::PM_HeaderMargin, nullptr, vista_->horizontalHeader()) + 2;
    return std::max(minimo, larghezzaCelle(colonna));
}

// Kept until the rows, the columns or a format change: a new recordset, its captions and its
// widths ask for it column by column.
int DataGrid::larghezzaCelle(int colonna) const
{
    const QFont font = vista_->font();
    // None of the model's signals tells of a new font, so it is compared at each call; widths
    // measured in the old one are dropped.
    if (font != fontCelle_) {
        larghezzeCelle_.clear();
        fontCelle_ = font;
    }
    if (auto it = larghezzeCelle_.constFind(colonna); it != larghezzeCelle_.cend())
        return it.value();
    // The space Qt's item delegate leaves on both sides of a text, plus 2 pixels: with a focus
    // frame margin of 2, 2 * (2 + 1) + 2 = 8.
    const int margine = 2 * (vista_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista_) + 1) + 2;
    int massimo = 0;
    // Reads 20 rows at most, so a wider figure further down does not count. A column without
    // figures gives 0, which is cached like any other width and spares reading the rows again.
    for (int r = 0; r < std::min(modello_->rowCount(), 20); ++r) {
        const QString testo = modello_->index(r, colonna).data(Qt::DisplayRole).toString().trimmed();
        if (!testo.isEmpty() && figura().match(testo).hasMatch())
            massimo = std::max(massimo, larghezzaTesto(font, testo) + margine);
    }
    larghezzeCelle_.insert(colonna, massimo);
    return massimo;
}

// ---- grid

DataGrid::DataGrid(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), vista_(new VistaGriglia(*this)),
      modello_(std::make_unique<ModelloGriglia>(*this))
{
    backColor_ = vbWindowBackground;
    foreColor_ = vbWindowText;
    vista_->setModel(modello_.get());
    {
        // setSelectionModel does not delete the model it replaces, so the one Qt made in setModel
        // is deleted here. The connections to selectionModel() below must come after this
        // exchange, or they would go with the old one.
        QItemSelectionModel* diQt = vista_->selectionModel();
        vista_->setSelectionModel(new SelezioneGriglia(*this, modello_.get(), vista_));
        delete diQt;
    }
    // The cached widths depend on the rows and texts shown, so each of these signals drops them
    // all. A new number format drops its own column's alone.
    const auto dimentica = [this] { larghezzeCelle_.clear(); };
    connect(modello_.get(), &QAbstractItemModel::modelReset, this, dimentica);
    connect(modello_.get(), &QAbstractItemModel::dataChanged, this, dimentica);
    connect(modello_.get(), &QAbstractItemModel::rowsInserted, this, dimentica);
    connect(modello_.get(), &QAbstractItemModel::rowsRemoved, this, dimentica);
    connect(modello_.get(), &QAbstractItemModel::layoutChanged, this, dimentica);
    vista_->setTabKeyNavigation(false);
    vista_->setFocusPolicy(Qt::StrongFocus);
    vista_->setSelectionBehavior(QAbstractItemView::SelectItems);
    vista_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vista_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // Rows and row selectors start at 240 twips, a sixth of an inch: 16 pixels at 96 dpi.
    vista_->verticalHeader()->setDefaultSectionSize(PixelDaTwipsY(240));
    vista_->verticalHeader()->setFixedWidth(PixelDaTwipsX(240));
    impostaWidget(vista_);
    // Mouse events over the cells reach the viewport, a widget of its own inside the view, so it
    // is registered as well.
    registraWidget(vista_->viewport());
    vista_->viewport()->setMouseTracking(true);

    connect(vista_->selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::rigaCorrenteCambiata);
    connect(vista_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        bool cancel = false;
        if (SelChange)
            Intercetta([&] { SelChange(cancel); });
    });
    // The headings keep a font of their own (HeadFont): changing the grid's font leaves them,
    // so the screen fitting that scales both does not scale the headings twice.
    {
        QFont testata = vista_->horizontalHeader()->font();
        testata.setFamilies(testata.families());  // marked as the header's own, not inherited
        testata.setPointSizeF(testata.pointSizeF());
        testata.setWeight(testata.weight());
        testata.setItalic(testata.italic());
        vista_->horizontalHeader()->setFont(testata);
        // Qt marks the columns of the selection with bold headings, which then outgrow the
        // widths measured for them; the grid's headings keep one font, as VB's do.
        vista_->horizontalHeader()->setHighlightSections(false);
    }
    connect(vista_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (HeadClick)
            Intercetta([&] { HeadClick(c); });
    });
    connect(vista_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int vecchia, int) {
        // Widths the grid sets itself run under ridimensionando_ and stop here: they fire no event
        // and do not replace the width asked for. For the others the view has already resized when
        // ColResize runs, so a cancel puts the old width back, under the same flag to keep that
        // from firing again.
        if (ridimensionando_ || c < 0 || c >= ColumnsCount())
            return;
        bool cancel = false;
        if (ColResize)
            Intercetta([&] { ColResize(c, cancel); });
        if (cancel) {
            ridimensionando_ = true;
            vista_->setColumnWidth(c, vecchia);
            ridimensionando_ = false;
        } else {
            colonne_[size_t(c)]->larghezza_ = TwipsDaPixelX(vista_->columnWidth(c));
        }
    });
}

// The adapter model dies with the grid, so a view that is still there lets go of it first.
DataGrid::~DataGrid()
{
    // The form's window, and the view with it, may already be gone.
    if (widget())
        vista_->setModel(nullptr);
}

// Binds the grid to a data control. The rows shown must be given up first: a refusal raises an
// error and leaves the old binding whole. The old control's connections and its link to the grid
// are then undone before the new ones are made.
void DataGrid::setDataSource(DataControl* dati)
{
    if (!lasciaRighe())
        vb::SollevaErrore(db::errore::AnnullataDaOggettoAssociato, Name());
    for (const auto& c : collegamenti_)
        disconnect(c);
    collegamenti_.clear();
    if (dati_)
        dati_->SciogliGriglia(this);
    dati_ = dati;
    if (!dati) {
        // dati_ is null by now, so the other overload has no control to unlink and just empties
        // the source.
        setDataSource(static_cast<QAbstractItemModel*>(nullptr));
        return;
    }
    // Runs once below and again at each recordsetCambiato, reading the recordset anew from dati_.
    // The unique connection keeps a recordset met twice from calling seguiRecordset twice for one
    // move. Widths come after the source is set, since they measure its rows, and the current row
    // comes last.
    auto lega = [this] {
        db::RecordsetModel* rs = dati_ ? dati_->Recordset() : nullptr;
        cambiaSorgente(rs);
        if (rs)
            connect(rs, &db::RecordsetModel::PosizioneCambiata, this, &DataGrid::seguiRecordset, Qt::UniqueConnection);
        modello_->impostaSorgente(rs, [this] { abbina(); });
        applicaColonne();
        seguiRecordset();
    };
    // Data errors reach the grid through its data control, which raises its own Error first.
    collegamenti_ << connect(dati, &DataControl::erroreNonGestito, this, &DataGrid::ErroreDati);
    // The control calls this when the grid must give up its open cell. With `tieni` the edit is
    // left in the normal way, which can fail and answer false; without it the edit is dropped and
    // the answer is true.
    dati->LegaGriglia(this, [this](bool tieni) {
        if (tieni)
            return LasciaCella();
        vista_->abbandona();
        return true;
    });
    collegamenti_ << connect(dati, &DataControl::recordsetCambiato, this, lega);
    collegamenti_ << connect(dati, &DataControl::aggiornato, this, &DataGrid::Refresh);
    lega();
}

void DataGrid::setDataSource(QAbstractItemModel* modello)
{
    if (!lasciaRighe())
        vb::SollevaErrore(db::errore::AnnullataDaOggettoAssociato, Name());
    // A model that is the bound control's own recordset leaves that binding alone; a different one
    // first unlinks the grid from the control.
    if (!dati_ || (dati_ && static_cast<QAbstractItemModel*>(dati_->Recordset()) != modello)) {
        for (const auto& c : collegamenti_)
            disconnect(c);
        collegamenti_.clear();
        if (dati_)
            dati_->SciogliGriglia(this);
        dati_ = nullptr;
    }
    cambiaSorgente(modello);
    modello_->impostaSorgente(modello, [this] { abbina(); });
    applicaColonne();
}

void DataGrid::cambiaSorgente(QAbstractItemModel* modello)
{
    if (sorgente_ && sorgente_ != modello) {
        // Cuts all signals from the old source to this grid, PosizioneCambiata included, so a
        // recordset that lives on no longer moves the grid's row. Setting the same model again
        // skips this and keeps them.
        disconnect(sorgente_, nullptr, this, nullptr);
        if (auto* prima = qobject_cast<db::RecordsetModel*>(sorgente_.data()))
            prima->SciogliVista(this);
    }
    sorgente_ = modello;
    // Its rows read again or dropped through its handle: the grid leaves them first.
    if (auto* rs = qobject_cast<db::RecordsetModel*>(modello))
        rs->LegaVista(this, [this] { return lasciaRighe(); });
}

// Tells whether all the rows shown may be dropped, as a change of source needs. The open cell and
// the waiting row are settled first; after that only a recordset in DelProprietario mode with a
// row still waiting refuses. A RigaInSospeso below 0 means that no row waits.
bool DataGrid::lasciaRighe()
{
    if (!Parent().Caricata()) {
        vista_->abbandona();  // the form is going: nobody is left to tell
        return true;
    }
    if (!lasciaRiga())
        return false;
    // Rows waiting for the recordset's owner would go with the rows shown: the owner writes or
    // drops them first (it has nothing to tell here).
    auto* rs = qobject_cast<db::RecordsetModel*>(sorgente_.data());
    return !rs || rs->ModoScrittura() != db::RecordsetModel::Scrittura::DelProprietario || rs->RigaInSospeso() < 0;
}

// Settles the open cell and then the row waiting to be written. False means the row cannot be
// left: the cell refused, submit answered false, or it threw an error, which has by then been
// reported through ErroreDati.
bool DataGrid::lasciaRiga()
{
    // The cell goes before the row is looked at, as its edit may be what leaves a row waiting.
    if (!LasciaCella())
        return false;
    auto* rs = qobject_cast<db::RecordsetModel*>(sorgente_.data());
    if (!rs || rs->RigaInSospeso() < 0)
        return true;
    // A grid locked while a row waited (its form turned read only when the write was refused)
    // writes nothing more: the row goes as stored when it is left.
    if (!allowUpdate_ && rs->ModoScrittura() == db::RecordsetModel::Scrittura::PerRiga) {
        rs->revert();
        return true;
    }
    try {
        return rs->submit();
    } catch (const vb::ErroreVb& e) {
        ErroreDati(e.numero(), e.descrizione());
        return false;
    }
}

// The model's fields in its order. A field the grid showed before keeps its column as the form
// left it (caption, width, visibility, format, alignment): a save, a delete or a refresh reads
// the rows again, often through a new row set, never the form's layout. Without a model the
// columns wait for the next one; ClearFields starts afresh.
void DataGrid::colonneDaModello()
{
    if (!sorgente_)
        return;
    // The old columns are moved aside and claimed by field name. From fields A, B to B, C, column
    // B keeps its object, C gets a new one and A is destroyed on return, which ends any reference
    // to it from Columns(). A claimed entry is left null and the search skips it, so two source
    // fields of one name never share an object.
    std::vector<std::unique_ptr<ColonnaGriglia>> prima = std::move(colonne_);
    colonne_.clear();
    for (int c = 0; c < sorgente_->columnCount(); ++c) {
        const QString campo = sorgente_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        auto stessa = std::find_if(prima.begin(), prima.end(), [&](const std::unique_ptr<ColonnaGriglia>& p) {
            return p && p->dataField_.compare(campo, Qt::CaseInsensitive) == 0;
        });
        if (stessa != prima.end()) {
            colonne_.push_back(std::move(*stessa));
            continue;
        }
        auto col = std::unique_ptr<ColonnaGriglia>(new ColonnaGriglia(*this));
        col->dataField_ = campo;
        col->caption_ = campo;
        colonne_.push_back(std::move(col));
    }
}

// Matching comes first, so that the adapter reloads with the columns' new indices and sources;
// widths and visibility come last, when the view has those columns.
void DataGrid::abbinaColonne()
{
    abbina();
    modello_->ricarica();
    applicaColonne();
}

// Renumbers the columns by their place in the list and finds the source column for each DataField,
// the first one when names repeat. The list itself is rebuilt from the source only while
// colonneAutomatiche_ holds; AddColumn and RemoveColumn turn that off and ClearFields turns it on
// again.
void DataGrid::abbina()
{
    if (colonneAutomatiche_)
        colonneDaModello();
    for (size_t i = 0; i < colonne_.size(); ++i) {
        ColonnaGriglia& col = *colonne_[i];
        col.indice_ = int(i);
        col.sorgente_ = -1;
        if (!sorgente_ || col.dataField_.isEmpty())
            continue;
        for (int c = 0; c < sorgente_->columnCount(); ++c)
            if (sorgente_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().compare(col.dataField_, Qt::CaseInsensitive) == 0) {
                col.sorgente_ = c;
                break;
            }
    }
}


void DataGrid::applicaColonne()
{
    // Without the flag, sectionResized would fire ColResize for each column and store the widened
    // width as the one asked for.
    ridimensionando_ = true;
    for (const auto& col : colonne_) {
        // The wider of the width asked for and the minimum: 600 twips are 40 pixels at 96 dpi, so
        // with a minimum of 55 the column shows 55.
        vista_->setColumnWidth(col->indice_, std::max(PixelDaTwipsX(col->larghezza_), larghezzaMinima(col->indice_)));
        vista_->setColumnHidden(col->indice_, !col->visibile_);
    }
    ridimensionando_ = false;
}


ColonnaGriglia& DataGrid::Columns(int indice) const
{
    // Error 9 is VB's "Subscript out of range".
    if (indice < 0 || indice >= ColumnsCount())
        vb::SollevaErrore(9, Name());
    return *colonne_[size_t(indice)];
}

ColonnaGriglia& DataGrid::Columns(const QString& nome) const
{
    // All the field names are tried before any caption, so a caption that equals another column's
    // field does not hide that field.
    for (const auto& c : colonne_)
        if (c->dataField_.compare(nome, Qt::CaseInsensitive) == 0)
            return *c;
    for (const auto& c : colonne_)
        if (c->caption_.compare(nome, Qt::CaseInsensitive) == 0)
            return *c;
    vb::SollevaErrore(9, Name());
}

ColonnaGriglia& DataGrid::AddColumn(int indice, const QString& caption)
{
    // An index equal to ColumnsCount() is allowed and appends the column.
    if (indice < 0 || indice > ColumnsCount())
        vb::SollevaErrore(9, Name());
    if (!LasciaCella())
        vb::SollevaErrore(5, Name());
    // From here on the list is the program's own: abbina no longer rebuilds it from the source's
    // fields.
    colonneAutomatiche_ = false;
    auto col = std::unique_ptr<ColonnaGriglia>(new ColonnaGriglia(*this));
    col->caption_ = caption;
    // The column lives on the heap, so this reference stays good when its pointer moves into the
    // list and when abbinaColonne runs.
    ColonnaGriglia& r = *col;
    colonne_.insert(colonne_.begin() + indice, std::move(col));
    abbinaColonne();
    return r;
}

void DataGrid::RemoveColumn(int indice)
{
    // Called just for its range check, which raises error 9 before anything changes.
    Columns(indice);
    if (!LasciaCella())
        return;
    colonneAutomatiche_ = false;
    colonne_.erase(colonne_.begin() + indice);
    abbinaColonne();
}

void DataGrid::ClearFields()
{
    if (!LasciaCella())
        return;
    // The column objects are destroyed, and with them any reference the caller had from Columns().
    // Fresh ones, without the old captions and widths, are made from the source's fields when
    // abbina next runs, as through ReBind.
    colonne_.clear();
    colonneAutomatiche_ = true;
    modello_->ricarica();
}

void DataGrid::ReBind()
{
    if (!LasciaCella())
        return;
    abbinaColonne();
    seguiRecordset();
}

void DataGrid::setAllowAddNew(bool v)
{
    if (!LasciaCella())
        return;
    allowAddNew_ = v;
    modello_->ricarica();
    applicaColonne();
}

void DataGrid::setAllowUpdate(bool v)
{
    if (!v && !LasciaCella())  // an edit left open would write past the permission
        return;
    allowUpdate_ = v;
    vista_->viewport()->update();
}

bool DataGrid::RecordSelectors() const { return !vista_->verticalHeader()->isHidden(); }
void DataGrid::setRecordSelectors(bool v) { vista_->verticalHeader()->setVisible(v); }
bool DataGrid::ColumnHeaders() const { return !vista_->horizontalHeader()->isHidden(); }
void DataGrid::setColumnHeaders(bool v) { vista_->horizontalHeader()->setVisible(v); }

void DataGrid::setAllowRowResizing(bool v)
{
    allowRowResizing_ = v;
    vista_->verticalHeader()->setSectionResizeMode(v ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void DataGrid::setMarqueeStyle(int s)
{
    if (s < 0 || s > 7)
        vb::SollevaErrore(380, Name());
    marqueeStyle_ = s;
    // Style 3 alone works by whole rows; the others select cells.
    vista_->setSelectionBehavior(s == 3 ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DataGrid::setTabAction(int a)
{
    if (a < 0 || a > 2)
        vb::SollevaErrore(380, Name());
    tabAction_ = a;
    // With 0 Tab leaves the grid for the next control. 1 and 2 both let it move between cells, and
    // differ here just in the stored value.
    vista_->setTabKeyNavigation(a != 0);
}

QFont DataGrid::HeadFont() const { return vista_->horizontalHeader()->font(); }
void DataGrid::setHeadFont(const QFont& f)
{
    vista_->horizontalHeader()->setFont(f);
    applicaColonne();  // the headings' new size
}

int DataGrid::FirstRow() const
{
    // rowAt answers -1 when no row lies at the top of the viewport, as in an empty grid; that
    // counts as row 0.
    const int r = vista_->rowAt(0);
    return r < 0 ? 0 : r;
}

int DataGrid::Row() const
{
    const QModelIndex c = vista_->currentIndex();
    // Counted from the row at the top, as setRow and RowTop take it: with row 12 current and row
    // 10 at the top the answer is 2. Scrolling alone changes it, while Bookmark holds the absolute
    // row.
    return c.isValid() ? c.row() - FirstRow() : -1;
}

void DataGrid::setRow(int riga)
{
    const int assoluta = FirstRow() + riga;
    if (riga < 0 || assoluta >= modello_->rowCount())
        vb::SollevaErrore(6148, Name());
    // Keeps the current column; with no current cell Col() is -1 and the first column is taken.
    vista_->setCurrentIndex(modello_->index(assoluta, std::max(Col(), 0)));
}

int DataGrid::Col() const
{
    const QModelIndex c = vista_->currentIndex();
    return c.isValid() ? c.column() : -1;
}

void DataGrid::setCol(int colonna)
{
    if (colonna < 0 || colonna >= ColumnsCount())
        vb::SollevaErrore(6149, Name());
    const QModelIndex c = vista_->currentIndex();
    // With no current cell the first row is taken.
    vista_->setCurrentIndex(modello_->index(c.isValid() ? c.row() : 0, colonna));
}

QVariant DataGrid::Bookmark() const
{
    const QModelIndex c = vista_->currentIndex();
    return c.isValid() ? QVariant(c.row()) : QVariant();
}

void DataGrid::setBookmark(const QVariant& riga)
{
    if (!riga.isValid()) {
        vista_->selectionModel()->clear();  // no current row, none highlighted
        return;
    }
    const int r = riga.toInt();
    if (r < 0 || r >= modello_->rowCount())
        vb::SollevaErrore(6148, Name());
    vista_->setCurrentIndex(modello_->index(r, std::max(Col(), 0)));
    vista_->scrollTo(vista_->currentIndex());
}

int DataGrid::VisibleRows() const
{
    const int altezza = vista_->viewport()->height();
    const int riga = std::max(1, vista_->verticalHeader()->defaultSectionSize());
    // Whole rows of the default height that fit, but no more than are left from the top row down:
    // 170 pixels with rows of 16 give 10, or 4 when only 4 remain. The floor of 1 above keeps this
    // division from a zero height.
    return std::min(altezza / riga, std::max(0, modello_->rowCount() - FirstRow()));
}

int DataGrid::RowTop(int riga) const
{
    const int y = vista_->rowViewportPosition(FirstRow() + riga);
    const int testata = vista_->horizontalHeader()->isHidden() ? 0 : vista_->horizontalHeader()->height();
    // The row's position is measured inside the viewport, which begins below the headings and
    // within the frame. Adding both gives the distance from the grid's own top edge.
    return TwipsDaPixelY(y + testata + vista_->frameWidth());
}

int DataGrid::RowHeight() const { return TwipsDaPixelY(vista_->verticalHeader()->defaultSectionSize()); }

void DataGrid::setRowHeight(double twips)
{
    if (twips <= 0)
        vb::SollevaErrore(380, Name());
    vista_->verticalHeader()->setDefaultSectionSize(PixelDaTwipsY(twips));
}

QList<int> DataGrid::SelBookmarks() const
{
    QList<int> r;
    // selectedRows lists only rows selected in all their columns, so a few marked cells make no
    // bookmark. Its order is not fixed, hence the sort; cancellaSelezionate needs the rows
    // ascending.
    for (const QModelIndex& i : vista_->selectionModel()->selectedRows())
        r.append(i.row());
    std::sort(r.begin(), r.end());
    return r;
}

int DataGrid::SelBookmarksCount() const { return int(SelBookmarks().size()); }

QString DataGrid::Text() const
{
    const QModelIndex c = vista_->currentIndex();
    return c.isValid() ? c.data(Qt::DisplayRole).toString() : QString();
}

void DataGrid::setText(const QString& t)
{
    const QModelIndex c = vista_->currentIndex();
    if (!c.isValid())
        return;
    // The adapter's flags decide whether the cell may be written, so code meets the same bar as
    // they set for an edit by hand.
    if (!modello_->flags(c).testFlag(Qt::ItemIsEditable))
        vb::SollevaErrore(383, Name(), QStringLiteral("La proprietà 'Text' è di sola lettura"));
    modello_->setData(c, t, Qt::EditRole);
}

void DataGrid::Refresh()
{
    if (!LasciaCella())
        return;
    // Reloading comes first, so that the widths are measured on the new rows; the current row is
    // then taken again from the recordset.
    modello_->ricarica();
    applicaColonne();
    seguiRecordset();
}

bool DataGrid::LasciaCella() { return vista_->lascia(); }

bool DataGrid::DataChanged() const
{
    // A change can wait in two places: in the editor of the current cell, not yet left, or in the
    // recordset, as a row not yet written.
    if (vista_->cellaCambiata())
        return true;
    const auto* rs = qobject_cast<const db::RecordsetModel*>(sorgente_.data());
    return rs && rs->RigaInSospeso() >= 0;
}

// The way a failed write or move reaches the user. The Error handler runs first and may set
// `risposta` to 0 to keep the message from showing; with no handler the message shows.
void DataGrid::ErroreDati(long numero, const QString& descrizione)
{
    int risposta = 1;  // show the message
    if (Error)
        Intercetta([&] { Error(int(numero), risposta); });
    if (risposta != 0)
        MsgBox(descrizione, vbExclamation);
}

// Runs at each change of the current cell, in a fixed order: the row left is submitted, the
// recordset moves to the new row, then RowColChange fires, so its handler finds the recordset
// already there. An error in one of the first two steps is reported and does not stop the next.
void DataGrid::rigaCorrenteCambiata(const QModelIndex& ora, const QModelIndex& prima)
{
    if (prima.isValid() && ora.row() != prima.row() && sorgente_) {
        try {
            sorgente_->submit();
        } catch (const vb::ErroreVb& e) {
            ErroreDati(e.numero(), e.descrizione());
        }
    }
    if (ora.isValid() && dati_ && dati_->Recordset() && ora.row() < modello_->righeSorgente()) {
        try {
            // A recordset already on this row is not moved again. That ends the round trip when
            // seguiRecordset has just moved the view to the recordset's position.
            if (dati_->Recordset()->AbsolutePosition() != ora.row())
                dati_->Recordset()->SetAbsolutePosition(ora.row());
        } catch (const vb::ErroreVb& e) {
            ErroreDati(e.numero(), e.descrizione());
        }
    }
    if (RowColChange && (ora.row() != prima.row() || ora.column() != prima.column()))
        Intercetta([&] {
            // The handler gets the absolute row and the column that were left, or an invalid
            // variant and -1 when no cell was current before.
            RowColChange(prima.isValid() ? QVariant(prima.row()) : QVariant(), prima.isValid() ? prima.column() : -1);
        });
}

// The grid's current row follows the data control's recordset.
void DataGrid::seguiRecordset()
{
    if (!dati_ || !dati_->Recordset())
        return;
    try {
        const long p = dati_->Recordset()->AbsolutePosition();
        // A negative position, or one beyond the rows shown, leaves the view where it is. So does
        // the row already current, which also avoids scrolling to it again.
        if (p >= 0 && p < modello_->rowCount() && vista_->currentIndex().row() != p) {
            vista_->setCurrentIndex(modello_->index(int(p), std::max(Col(), 0)));
            vista_->scrollTo(vista_->currentIndex());
        }
    } catch (const vb::ErroreVb&) {
        // 3420 and the like: a recordset already closed shows nothing to follow
    }
}

bool DataGrid::cancellaSelezionate()
{
    const QList<int> righe = SelBookmarks();
    try {
        // Goes from the last row up, because removing a row shifts those below it: with rows 2 and
        // 5, taking 2 first would turn 5 into 4. Rows past the source's own are skipped. The first
        // refusal or error stops the loop, and the rows removed before it stay removed.
        for (auto it = righe.crbegin(); it != righe.crend(); ++it)
            if (*it < modello_->righeSorgente() && !sorgente_->removeRows(*it, 1))
                return false;
    } catch (const vb::ErroreVb& e) {
        ErroreDati(e.numero(), e.descrizione());
        return false;
    }
    return true;
}

// Item views draw their cells on Base with Text, not on Window with WindowText as plain widgets
// do.
int DataGrid::RuoloSfondo() const { return QPalette::Base; }
int DataGrid::RuoloTesto() const { return QPalette::Text; }

} // namespace forms
