#pragma once

#include "platform/db/core/Field.h"
#include "platform/db/core/VistaRecordset.h"
#include "platform/vb/Legati.h"
#include "platform/vb/Variant.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

namespace db {

namespace interno {
class Recordset;
}

// The DAO recordset of a handle, as a table model that a data grid binds to. It shares the
// handle's rows and current row: moving here moves AccessoDati's current row too. Edits
// through setData save the row at once, unless the model writes by row (setScritturaPerRiga):
// then the edits of one row wait, shown by the model, until submit() writes them in one update
// (a bound grid calls it when the user leaves the row) or revert() drops them; an edit of
// another row writes the waiting one first, and a re-read or a removal of rows drops it.
// After ChiudiRecordset the model is empty and every member raises 3420. Before its rows are
// read again (RieseguiQuery) or dropped (ChiudiRecordset), as before a data control takes
// another recordset, the views bound to it leave what the user is editing (LasciaViste); one
// that refuses stops that member with 3426 and nothing changes.
// A list read on demand answers data() without waiting for a new server connection: with the
// server's session lost, the rows not read yet answer nothing (a grid shows them blank); a failed
// read is told once through ErroreDati after the event in hand (never inside a grid's painting);
// once rows are read again or the database has a new session, dataChanged covers every row, so
// that a grid reads in place the rows it shows blank.
class RecordsetModel : public QAbstractTableModel, private interno::VistaRecordset {
    Q_OBJECT
public:
    // The recordset's model, made at the first call; it goes once the recordset is closed.
    static RecordsetModel* Di(const std::shared_ptr<interno::Recordset>& rs);
    ~RecordsetModel() override;

    long RecordCount() const;
    // 0-based position of the current row, -1 when there is none; setting it raises 3021
    // out of range.
    long AbsolutePosition() const;
    void SetAbsolutePosition(long posizione);
    bool Bof() const;  // DAO's BOF and EOF (EOF is a C macro)
    bool Eof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    Field Fields(const QString& nome) const;
    int FieldCount() const;
    Field Fields(int indice) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void setScritturaPerRiga(bool perRiga) { perRiga_ = perRiga; }
    bool ScritturaPerRiga() const { return perRiga_; }
    // The row whose edits wait to be written, -1 when none.
    int RigaInSospeso() const { return rigaSospesa_; }
    // The views bound to the model leave what the user is editing in them (a grid's open cell,
    // the row it keeps waiting) before its rows are replaced, read again or dropped: false when
    // one refused (it told the user why). Each view is asked through `lascia`, in the order they
    // were bound, until one refuses; binding a view again replaces its `lascia`, and a view
    // destroyed is asked no more.
    bool LasciaViste();
    void LegaVista(QObject* vista, std::function<bool()> lascia);
    void SciogliVista(QObject* vista);
    // Writes the waiting row; false (and ErroreDati, the row as stored) when the write fails.
    bool submit() override;
    void revert() override;
    // A list read on demand shows the rows known so far; scrolling to its end reads more.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // An edit through setData failed (the grid's error event): the row keeps its old values.
    void ErroreDati(long numero, const QString& descrizione);
    // The current row was moved by code (SetAbsolutePosition, Move*): a bound grid follows.
    // Moves through AccessoDati on the same handle do not signal.
    void PosizioneCambiata();

private:
    explicit RecordsetModel(std::shared_ptr<interno::Recordset> rs);
    interno::Recordset& rs() const;
    // What the recordset tells its views.
    bool lasciaViste() override { return LasciaViste(); }
    void inizioAzzeramento() override { beginResetModel(); }
    void fineAzzeramento() override { endResetModel(); }
    void inizioInserimento(int prima, int ultima) override { beginInsertRows({}, prima, ultima); }
    void fineInserimento() override { endInsertRows(); }
    void inizioRimozione(int prima, int ultima) override { beginRemoveRows({}, prima, ultima); }
    void fineRimozione() override { endRemoveRows(); }
    void righeCambiate(int prima, int ultima, int colonne) override;
    void erroreDati(long numero, const QString& descrizione) override { emit ErroreDati(numero, descrizione); }
    void dopoLEvento(std::function<void()> f) override;
    void rilascia() override { deleteLater(); }
    bool scriviRiga(int riga, const QHash<int, vb::Variant>& valori);
    void dimenticaSospesa();
    std::weak_ptr<interno::Recordset> rs_;
    bool perRiga_ = false;
    int rigaSospesa_ = -1;
    QHash<int, vb::Variant> sospesi_;  // by column, as handed over (an exact Currency stays one)
    vb::Legati<std::function<bool()>> viste_;
};

} // namespace db
