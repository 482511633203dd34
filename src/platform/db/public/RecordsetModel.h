#pragma once

#include "platform/db/core/Field.h"
#include "platform/db/core/VistaRecordset.h"
#include "platform/vb/Legati.h"
#include "platform/vb/Variant.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QVector>
#include <QString>
#include <functional>
#include <memory>

namespace db {

namespace interno {
class Recordset;
}

// The DAO recordset of a handle, as a table model that a data grid binds to. It shares the
// handle's rows and current row: moving here moves AccessoDati's current row too. How edits
// through setData reach the database is the model's Scrittura: at once, or waiting (shown by the
// model) until they are written or dropped (revert()). Waiting edits whose write the database
// refuses keep waiting, so what was typed stays on screen; 3197 and 3167 are told in the forms'
// words (db::errore::DescrizioneDopoLettura), and revert() reads the refused rows again.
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

    enum class Scrittura {
        // Each edit saves its row at once; a refused one is dropped (ErroreDati).
        Subito,
        // The edits of one row wait until submit() writes them in one update (a bound grid calls
        // it when the user leaves the row); an edit of another row writes the waiting one first.
        PerRiga,
        // The edits of any rows wait for the model's owner, which writes them in its own
        // transaction (ScriviInSospeso) or drops them: leaving a row writes nothing, and a bound
        // grid keeps the rows from being read again or dropped while some wait (LasciaViste
        // answers false, and nobody is told). A line's sub-grid so waits for its line.
        DelProprietario,
    };
    void setScrittura(Scrittura s) { scrittura_ = s; }
    Scrittura ModoScrittura() const { return scrittura_; }
    // The first row whose edits wait to be written, -1 when none.
    int RigaInSospeso() const { return sospesi_.isEmpty() ? -1 : sospesi_.firstKey(); }
    // The views bound to the model leave what the user is editing in them (a grid's open cell,
    // the row it keeps waiting) before its rows are replaced, read again or dropped: false when
    // one refused (it told the user why, unless rows wait for the owner). Each view is asked
    // through `lascia`, in the order they were bound, until one refuses; binding a view again
    // replaces its `lascia`, and a view destroyed is asked no more.
    bool LasciaViste();
    void LegaVista(QObject* vista, std::function<bool()> lascia);
    void SciogliVista(QObject* vista);
    // The owner's frame around each write of a waiting row (PerRiga): it runs `scrivi` inside a
    // transaction of its own after its checks, and raises (vb::ErroreVb) what refuses the row,
    // which then keeps waiting, told through ErroreDati. A row written whose commit then failed
    // holds again what it held as read. Without a frame the row is written alone.
    using CorniceScrittura = std::function<void(const std::function<void()>& scrivi)>;
    void setCorniceScrittura(CorniceScrittura cornice) { cornice_ = std::move(cornice); }
    // Writes the waiting row (PerRiga); false, with ErroreDati and the row still waiting, when the
    // database refuses it. True and nothing written for rows waiting for their owner.
    bool submit() override;
    // Drops the waiting edits; the rows whose write was refused are read again.
    void revert() override;
    // For the owner, inside its transaction: writes every waiting row, raising what the database
    // refused (3197, 3167 ...). The rows keep waiting until ConcludiScrittura: after a commit
    // (true) they are written; after a rollback (false) the rows written hold again what they
    // held as read, and still wait with what was typed.
    void ScriviInSospeso();
    // The tables the rows are written to (its owner's write scope names them), as stored.
    QStringList TabelleScritte() const;
    void ConcludiScrittura(bool consolidata);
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
    // Writes `valori` (by column) into the row; raises what the database refused.
    void scrivi(int riga, const QHash<int, vb::Variant>& valori);
    void dimenticaSospesi();
    void notificaRiga(int riga);
    std::weak_ptr<interno::Recordset> rs_;
    Scrittura scrittura_ = Scrittura::Subito;
    // By row, then by column, as handed over (an exact Currency stays one).
    QMap<int, QHash<int, vb::Variant>> sospesi_;
    QSet<int> rifiutate_;                       // rows whose write the database refused
    QMap<int, QVector<vb::Variant>> scritte_;  // rows ScriviInSospeso wrote: what they held before
    vb::Legati<std::function<bool()>> viste_;
    CorniceScrittura cornice_;
};

} // namespace db
