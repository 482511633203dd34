#pragma once

#include "platform/forms/controls/DataControl.h"
#include "platform/forms/grid/ColonnaGriglia.h"
#include "platform/forms/runtime/Control.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QTableView;

namespace forms {

class ModelloGriglia;
class VistaGriglia;
class EditoriCelle;
class SelezioneGriglia;

// VB's DataGrid over a QTableView. It shows a model: the recordset of a DataControl
// (setDataSource(DataControl*)) or any table model (setDataSource(QAbstractItemModel*)).
// Columns are created from the model's fields on binding unless the form defined its own
// (AddColumn), matched by DataField. Edits go to the model (the recordset model saves a row at
// once); a failed edit raises Error(DataError, Response) and, unless the handler sets Response
// to 0, shows the error's text. Moving to another row submits the model's pending changes and
// moves the data control's recordset to that row.
//
// A cell's editor opens on the value as the program shows it (dates "dd/mm/yyyy", numbers with
// "," and all their decimals, never the process locale's forms), takes what is typed or pasted
// up to its first line break, and writes it only when the text changed, read by the type,
// decimals and length of the column's field; a text the column cannot take is refused with the
// program's message ("Data non valida", "Valore non valido: " and the caption, then why) and
// the editor stays open with it. Every way out of the cell passes one gate (LasciaCella).
//
// Row is the current row counted from the first visible one, as VB's; Bookmark() is the row
// in the model. Events beyond the common ones are std::function members.
class DataGrid : public Control {
    Q_OBJECT

public:
    DataGrid(Form& form, const QString& nome, int indice, Control* contenitore);
    ~DataGrid() override;
    QString TypeName() const override { return QStringLiteral("DataGrid"); }

    // A new source: the rows shown before are left first, as lasciaRighe says (3426 when the
    // cell is refused or the row waiting cannot be written, and the grid keeps its source).
    void setDataSource(DataControl* dati);
    void setDataSource(QAbstractItemModel* modello);
    QAbstractItemModel* DataSource() const { return sorgente_; }

    int ColumnsCount() const { return int(colonne_.size()); }
    // 0-based; 9 ("Subscript out of range") outside the columns.
    ColonnaGriglia& Columns(int indice) const;
    // By DataField or, failing that, Caption (case ignored); 9 when none.
    ColonnaGriglia& Columns(const QString& nome) const;
    ColonnaGriglia& AddColumn(int indice, const QString& caption = {});
    void RemoveColumn(int indice);
    // Drops the columns; the next binding (or ReBind) creates them from the model.
    void ClearFields();
    void ReBind();

    bool AllowAddNew() const { return allowAddNew_; }
    void setAllowAddNew(bool v);
    bool AllowDelete() const { return allowDelete_; }
    void setAllowDelete(bool v) { allowDelete_ = v; }
    bool AllowUpdate() const { return allowUpdate_; }
    void setAllowUpdate(bool v);
    bool RecordSelectors() const;
    void setRecordSelectors(bool v);
    bool ColumnHeaders() const;
    void setColumnHeaders(bool v);
    bool AllowRowResizing() const { return allowRowResizing_; }
    void setAllowRowResizing(bool v);
    // 3 highlights the whole row; other values the cell.
    int MarqueeStyle() const { return marqueeStyle_; }
    void setMarqueeStyle(int s);
    // 0 Tab leaves the grid, 1 and 2 move across the columns first.
    int TabAction() const { return tabAction_; }
    void setTabAction(int a);
    QFont HeadFont() const;
    void setHeadFont(const QFont& f);
    int SplitsCount() const { return 1; }

    // Current row from the first visible one (-1 when none), current column (0-based).
    int Row() const;
    void setRow(int riga);
    int Col() const;
    void setCol(int colonna);
    // The current row of the model (QVariant() when none); setting moves there, or with
    // QVariant() leaves the grid without a current row.
    QVariant Bookmark() const;
    void setBookmark(const QVariant& riga);
    // The model row of the first visible row.
    int FirstRow() const;
    int VisibleRows() const;
    // Top of a visible row, twips from the grid's top edge.
    int RowTop(int riga) const;
    int RowHeight() const;
    void setRowHeight(double twips);
    // Rows selected with the record selectors.
    int SelBookmarksCount() const;
    QList<int> SelBookmarks() const;

    // The text of the current cell; setting it edits the cell (383 when the cell cannot be
    // edited: AllowUpdate off, a locked column, a field the model does not update).
    QString Text() const override;
    void setText(const QString& t) override;
    // Reads the rows again (the data control's Refresh does it too); not while a cell is refused.
    void Refresh();

    // The one way out of the cell being edited. Every move of the current cell (the user's keys
    // and clicks, Row, Col, Bookmark, the recordset followed), every reading of the rows or the
    // columns again (Refresh, a new source, the column members, the recordset read again,
    // closed or replaced in its data control), every end of the editing (AllowUpdate off, the
    // data control's UpdateRecord) and the form's exits (Form::LasciaCelle: its close, its
    // engines' saves and moves) pass here first: the typed text goes to the model; a text its
    // column cannot take is refused with its message (once per action), the editor stays open
    // with it, and the answer is false: the member then does nothing (AddColumn raises 5; a new
    // source, a recordset read again, closed or replaced raise 3426).
    bool LasciaCella() override;
    // True while the current row holds what the user changed and nothing has written yet: a
    // cell's typed text, or the row a recordset that writes by row keeps waiting.
    bool DataChanged() const;

    // Reports a data error as the grid's Error event (the recordset model's ErroreDati).
    void ErroreDati(long numero, const QString& descrizione);

    std::function<void(const QVariant& LastRow, int LastCol)> RowColChange;
    std::function<void(bool& Cancel)> SelChange;
    std::function<void(int ColIndex)> HeadClick;
    std::function<void(int ColIndex, bool& Cancel)> ColResize;
    std::function<void(int DataError, int& Response)> Error;
    std::function<void()> SplitChange;

protected:
    bool ConFuoco() const override { return true; }
    bool ClickDaMouse() const override { return true; }
    int RuoloSfondo() const override;
    int RuoloTesto() const override;
    int LarghezzaPredefinita() const override { return 4800; }
    int AltezzaPredefinita() const override { return 2400; }

private:
    friend class ColonnaGriglia;
    friend class ModelloGriglia;
    friend class VistaGriglia;
    friend class EditoriCelle;
    friend class SelezioneGriglia;
    void colonneDaModello();
    void abbinaColonne();
    void abbina();  // the columns matched to the source's fields, with no reset of the view
    void applicaColonne();
    int larghezzaMinima(int colonna) const;
    int larghezzaCelle(int colonna) const;
    void rigaCorrenteCambiata(const QModelIndex& ora, const QModelIndex& prima);
    void seguiRecordset();
    bool cancellaSelezionate();
    void cambiaSorgente(QAbstractItemModel* modello);
    // Before the current row is left for another: the cell through the gate and the row a
    // recordset keeps waiting written; false when either is refused (told).
    bool lasciaRiga();
    // Before its rows go (another source, the rows read again or dropped through the handle):
    // as leaving the row; false too, silently, while rows wait for the recordset's owner. A form
    // no longer loaded drops the cell.
    bool lasciaRighe();

    VistaGriglia* vista_;
    std::unique_ptr<ModelloGriglia> modello_;
    QPointer<QAbstractItemModel> sorgente_;
    QPointer<DataControl> dati_;
    std::vector<std::unique_ptr<ColonnaGriglia>> colonne_;
    bool colonneAutomatiche_ = true;
    bool allowAddNew_ = false;
    bool allowDelete_ = false;
    bool allowUpdate_ = true;
    bool allowRowResizing_ = true;
    int marqueeStyle_ = 6;
    int tabAction_ = 0;
    bool ridimensionando_ = false;
    QList<QMetaObject::Connection> collegamenti_;
    mutable QHash<int, int> larghezzeCelle_;  // by column: the widest figure of its first rows
    mutable QFont fontCelle_;
};

} // namespace forms
