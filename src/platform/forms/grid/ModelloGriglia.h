#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <QPointer>
#include <functional>

namespace forms {

class DataGrid;

// The model the view shows: the grid's columns over the bound model's fields, the values
// formatted by NumberFormat, and with AllowAddNew one empty row at the end for a new record.
class ModelloGriglia : public QAbstractProxyModel {
public:
    explicit ModelloGriglia(DataGrid& g) : g_(g) {}

    // `poi` runs inside the same reset: the view lays out the new source once.
    void impostaSorgente(QAbstractItemModel* m, const std::function<void()>& poi = {});
    void ricarica();

    int righeSorgente() const { return sorgente_ ? sorgente_->rowCount() : 0; }
    bool rigaNuova(int riga) const;

    int rowCount(const QModelIndex& p = {}) const override;
    int columnCount(const QModelIndex& p = {}) const override;
    QModelIndex index(int r, int c, const QModelIndex& p = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }

    QModelIndex mapToSource(const QModelIndex& i) const override;
    QModelIndex mapFromSource(const QModelIndex& s) const override;

    QVariant data(const QModelIndex& i, int ruolo) const override;
    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    bool setData(const QModelIndex& i, const QVariant& valore, int ruolo) override;

private:
    DataGrid& g_;
    QPointer<QAbstractItemModel> sorgente_;
    QList<QMetaObject::Connection> collegamenti_;
};

} // namespace forms
