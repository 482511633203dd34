#pragma once

#include "platform/forms/runtime/Control.h"

#include <functional>

class QTableWidget;

namespace forms {

// VB's MSFlexGrid over a QTableWidget: a grid of texts with fixed (header) rows and columns,
// all 0-based. The first fixed row shows as the column header (where the user resizes the
// columns when AllowUserResizing allows it). AddItem adds a row from a Tab-separated text.
// Cells are not edited by the user. Out-of-range rows or columns raise 381.
class FlexGrid : public Control {
    Q_OBJECT

public:
    FlexGrid(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("MSFlexGrid"); }

    int Rows() const;
    void setRows(int n);
    int Cols() const;
    void setCols(int n);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int n);
    QString TextMatrix(int riga, int colonna) const;
    void setTextMatrix(int riga, int colonna, const QString& testo);
    int Row() const { return riga_; }
    void setRow(int r);
    int Col() const { return colonna_; }
    void setCol(int c);
    // The text of the current cell.
    QString Text() const override;
    void setText(const QString& t) override;
    // Widths and heights in twips.
    int ColWidth(int colonna) const;
    void setColWidth(int colonna, double twips);
    int RowHeight(int riga) const;
    void setRowHeight(int riga, double twips);
    // 0 left, 1 left-centre ... as VB's flexAlign values: 0-2 left, 3-5 centre, 6-8 right.
    int ColAlignment(int colonna) const;
    void setColAlignment(int colonna, int a);
    // Adds a row from a text whose cells are separated by Tab; at the end, or before `indice`.
    void AddItem(const QString& testo, std::optional<int> indice = {});
    // Raises 30015 when only fixed rows would remain.
    void RemoveItem(int indice);
    // Empties every cell (the size stays).
    void Clear();
    // 0 none, 1 columns, 2 rows, 3 both.
    int AllowUserResizing() const { return ridimensionamento_; }
    void setAllowUserResizing(int v);
    int TopRow() const;
    void setTopRow(int r);

    QVariant ProprietaPredefinita() const override { return Text(); }
    void setProprietaPredefinita(const QVariant& v) override { setText(v.toString()); }

    std::function<void()> RowColChange;
    std::function<void()> SelChange;

protected:
    bool ConFuoco() const override { return true; }
    bool ClickDaMouse() const override { return true; }
    int LarghezzaPredefinita() const override { return 4800; }
    int AltezzaPredefinita() const override { return 2400; }

private:
    void controlla(int riga, int colonna) const;
    void aspettoFisse();
    void testata();

    QTableWidget* tabella_;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int riga_ = 1;
    int colonna_ = 1;
    int ridimensionamento_ = 0;
};

} // namespace forms
