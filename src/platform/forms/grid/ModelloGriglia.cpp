/*
 * Shows the bound model through the grid's own columns: row numbers pass unchanged, while a column
 * number is translated through the source column held by each grid column. The source's signals
 * are forwarded as this model's own, so the view follows row changes, resets and layouts. Reads go
 * through mapToSource, then the column's format and alignment; writes go back the same way, except
 * on the extra last row, which first inserts a source row. Columns and permissions are read live
 * from the grid, so nothing is cached here.
 */
#include "platform/forms/grid/ModelloGriglia.h"

#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/grid/LetturaCella.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/vb/Variant.h"

namespace forms {

// Everything happens between one begin and one end of reset, so the view never asks for cells
// while the pointer, the connections and the columns disagree. A null source is accepted and
// leaves the grid without rows.
void ModelloGriglia::impostaSorgente(QAbstractItemModel* m, const std::function<void()>& poi)
{
    beginResetModel();
    // The old source may outlive the change: still connected, it would go on announcing rows that
    // are no longer shown.
    for (const auto& c : collegamenti_)
        disconnect(c);
    collegamenti_.clear();
    sorgente_ = m;
    if (m) {
        collegamenti_ << connect(m, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex& a, const QModelIndex& b) {
                                     // The grid's columns need not follow the source's order, so a
                                     // change in one field repaints the changed rows across their
                                     // whole width. With no columns there is no valid index to
                                     // announce.
                                     if (columnCount() > 0)
                                         emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
                                 });
        collegamenti_ << connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                 [this](const QModelIndex&, int a, int b) { beginInsertRows({}, a, b); });
        collegamenti_ << connect(m, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        collegamenti_ << connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 [this](const QModelIndex&, int a, int b) { beginRemoveRows({}, a, b); });
        collegamenti_ << connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        collegamenti_ << connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        // The columns are matched inside the source's reset: the view lays out once.
        collegamenti_ << connect(m, &QAbstractItemModel::modelReset, this, [this] {
            g_.abbina();
            endResetModel();
            g_.applicaColonne();
        });
        collegamenti_ << connect(m, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
        collegamenti_ << connect(m, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
        // Source columns moving shifts the numbers the grid's columns hold, with no matching
        // insertion on this side; the change is therefore announced as a whole reset.
        collegamenti_ << connect(m, &QAbstractItemModel::columnsAboutToBeInserted, this, [this] { beginResetModel(); });
        collegamenti_ << connect(m, &QAbstractItemModel::columnsInserted, this, [this] { endResetModel(); g_.abbinaColonne(); });
        collegamenti_ << connect(m, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this] { beginResetModel(); });
        collegamenti_ << connect(m, &QAbstractItemModel::columnsRemoved, this, [this] { endResetModel(); g_.abbinaColonne(); });
    }
    // Calling an empty std::function would throw, hence the test.
    if (poi)
        poi();
    endResetModel();
}

void ModelloGriglia::ricarica()
{
    beginResetModel();
    endResetModel();
}

// With 5 source rows numbered 0 to 4, row 5 is the new one, provided AllowAddNew is on.
bool ModelloGriglia::rigaNuova(int riga) const { return g_.allowAddNew_ && riga == righeSorgente(); }

int ModelloGriglia::rowCount(const QModelIndex& p) const
{
    // A valid parent has no children, as the table is flat. Without a source not even the new row
    // is counted.
    return p.isValid() || !sorgente_ ? 0 : righeSorgente() + (g_.allowAddNew_ ? 1 : 0);
}

int ModelloGriglia::columnCount(const QModelIndex& p) const { return p.isValid() ? 0 : int(g_.colonne_.size()); }

QModelIndex ModelloGriglia::index(int r, int c, const QModelIndex& p) const
{
    return p.isValid() || r < 0 || c < 0 || r >= rowCount() || c >= columnCount() ? QModelIndex() : createIndex(r, c);
}

QModelIndex ModelloGriglia::mapToSource(const QModelIndex& i) const
{
    // The new row exists only here, so it has no source index; callers tell it from a bound row by
    // the invalid result.
    if (!i.isValid() || !sorgente_ || i.row() >= righeSorgente() || i.column() >= columnCount())
        return {};
    // A negative source column marks a grid column bound to no field.
    const int s = g_.colonne_[size_t(i.column())]->sorgente_;
    return s < 0 ? QModelIndex() : sorgente_->index(i.row(), s);
}

QModelIndex ModelloGriglia::mapFromSource(const QModelIndex& s) const
{
    if (!s.isValid())
        return {};
    // When two grid columns show the same field, the first one answers.
    for (size_t c = 0; c < g_.colonne_.size(); ++c)
        if (g_.colonne_[c]->sorgente_ == s.column())
            return index(s.row(), int(c));
    return {};
}

QVariant ModelloGriglia::data(const QModelIndex& i, int ruolo) const
{
    if (!i.isValid())
        return {};
    const ColonnaGriglia& col = *g_.colonne_[size_t(i.column())];
    const QModelIndex s = mapToSource(i);
    // Alignment is answered before the source index is tested, so unbound columns and the new row
    // have one too.
    if (ruolo == Qt::TextAlignmentRole) {
        int a = col.allineamento_;
        // 3 aligns by the value's type: doubles and integers go right, everything else left,
        // including a cell without a source. The edit value is asked for because the display one
        // may already be text.
        if (a == 3) {
            const QVariant v = s.isValid() ? sorgente_->data(s, Qt::EditRole) : QVariant();
            a = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ? 1 : 0;
        }
        return int((a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (!s.isValid())
        return {};
    if (ruolo == Qt::EditRole)
        return sorgente_->data(s, Qt::EditRole);
    if (ruolo != Qt::DisplayRole)
        return sorgente_->data(s, ruolo);
    const QVariant v = sorgente_->data(s, Qt::DisplayRole);
    // A null stays null and never reaches the formatter.
    if (v.isNull())
        return v;
    // Without a mask, dates and doubles take the program's own text instead of the one Qt would
    // make by locale; other types pass through untouched.
    if (col.numberFormat_.isEmpty()) {
        const int tipo = v.typeId();
        if (tipo == QMetaType::QDate || tipo == QMetaType::QDateTime || tipo == QMetaType::Double)
            return testoDelProgramma(vb::Variant::fromQVariant(v));
        return v;
    }
    try {
        return vb::Format(vb::Variant::fromQVariant(v), col.numberFormat_);
    } catch (const vb::ErroreVb&) {
        return v;  // 13: a value the mask cannot format is shown as it is
    }
}

QVariant ModelloGriglia::headerData(int sezione, Qt::Orientation verso, int ruolo) const
{
    if (ruolo != Qt::DisplayRole)
        return {};
    if (verso == Qt::Horizontal)
        return sezione >= 0 && sezione < columnCount() ? g_.colonne_[size_t(sezione)]->caption_ : QString();
    return rigaNuova(sezione) ? QStringLiteral("*") : QString();
}

Qt::ItemFlags ModelloGriglia::flags(const QModelIndex& i) const
{
    if (!i.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const ColonnaGriglia& col = *g_.colonne_[size_t(i.column())];
    if (col.locked_ || col.sorgente_ < 0)
        return f;
    // The new row depends on AllowAddNew alone: a grid with AllowUpdate off can still take new
    // records.
    if (rigaNuova(i.row()))
        return f | Qt::ItemIsEditable;
    const QModelIndex s = mapToSource(i);
    if (g_.allowUpdate_ && s.isValid() && sorgente_->flags(s).testFlag(Qt::ItemIsEditable))
        f |= Qt::ItemIsEditable;
    return f;
}

bool ModelloGriglia::setData(const QModelIndex& i, const QVariant& valore, int ruolo)
{
    if (!i.isValid() || ruolo != Qt::EditRole || !sorgente_)
        return false;
    const int colonnaSorgente = g_.colonne_[size_t(i.column())]->sorgente_;
    try {
        if (rigaNuova(i.row())) {
            // The count is taken before the insertion, since afterwards the same number is the row
            // just created: with 5 rows, row 5 is inserted and then written. The typed value goes
            // in only if the insertion succeeded.
            const int riga = righeSorgente();
            if (!sorgente_->insertRows(riga, 1))
                return false;
            return sorgente_->setData(sorgente_->index(riga, colonnaSorgente), valore, Qt::EditRole);
        }
        return sorgente_->setData(mapToSource(i), valore, Qt::EditRole);
    } catch (const vb::ErroreVb& e) {
        // An error raised by the source goes to the grid's error event and becomes a plain false,
        // so it does not travel up through Qt's event code.
        g_.ErroreDati(e.numero(), e.descrizione());
        return false;
    }
}

} // namespace forms
