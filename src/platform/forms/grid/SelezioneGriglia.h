#pragma once

#include <QItemSelectionModel>

namespace forms {

class DataGrid;

// Every move of the current cell passes here, the user's (keys, clicks, the record selectors)
// and the code's (Row, Col, Bookmark, the recordset followed), and first through the gate: a
// cell whose typed text is refused keeps the cursor, and the selection stays as it is meanwhile.
// To another row, the row left is written first: one the database refuses keeps the cursor too.
class SelezioneGriglia : public QItemSelectionModel {
public:
    SelezioneGriglia(DataGrid& g, QAbstractItemModel* modello, QObject* padre) : QItemSelectionModel(modello, padre), g_(g) {}

    void setCurrentIndex(const QModelIndex& indice, SelectionFlags comando) override;
    void clearCurrentIndex() override;
    void clear() override;

    // The model read again (Qt's reset clears through clear() and clearCurrentIndex()): the rows
    // the editor was on are gone already, there is no way to stay.
    void reset() override;

    // A click or a key refused by the gate goes on to select: the message was given once.
    void select(const QItemSelection& selezione, SelectionFlags comando) override;
    using QItemSelectionModel::select;

private:
    DataGrid& g_;
    bool azzerando_ = false;
};

} // namespace forms
