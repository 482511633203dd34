#pragma once

#include "platform/forms/grid/LetturaCella.h"

#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

namespace forms {

class DataGrid;

// The cells' editors. A cell opens as the text the program's boxes show for its value (a date
// "dd/mm/yyyy", a number with "," and every decimal it holds); leaving it (Tab, Enter, another
// row, "Salva") writes the typed text, read by the rules of the column's type, and nothing when
// the text is the one it opened with. A text the column cannot take (a day that does not exist,
// a decimal in a whole number, more decimals or characters than the column keeps) is refused
// with the program's message, which says why, and the editor stays open with it. Qt's own
// editors (spin boxes) do neither: they round to two decimals, keep parts of the old date and
// write untouched cells.
class EditoriCelle : public QStyledItemDelegate {
public:
    EditoriCelle(DataGrid& g, QObject* padre) : QStyledItemDelegate(padre), g_(g) {}

    QWidget* createEditor(QWidget* padre, const QStyleOptionViewItem&, const QModelIndex& indice) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& indice) const override;

    // The view closes the editor: from now on it is no longer the cell's.
    void dimentica(QWidget* editor) const { aperti_.removeAll(editor); }

    // The editors open now (a hidden grid's included).
    QList<QWidget*> aperti() const;

    void setEditorData(QWidget* editor, const QModelIndex& indice) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override;

    // The editor's text may be written: unchanged, or a value of the column.
    bool accettabile(QWidget* editor) const;

    // The message for a text the column cannot take; the editor keeps it and the focus.
    void rifiuta(QWidget* editor) const;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    GenereCella genere(const QModelIndex& indice) const;

    DataGrid& g_;
    mutable QList<QPointer<QWidget>> aperti_;
    mutable bool avvisando_ = false;  // the message shows: the focus it takes refuses nothing more
};

} // namespace forms
