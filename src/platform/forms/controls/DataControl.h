#pragma once

#include "platform/db/public/RecordsetModel.h"
#include "platform/forms/runtime/Control.h"
#include "platform/vb/Legati.h"

#include <QPointer>
#include <functional>

class QLabel;

namespace forms {

// VB's Data control: holds the recordset that data grids bound to it show. The program
// assigns the recordset of a handle (AccessoDati) and empties DatabaseName/RecordSource;
// the navigation members are the recordset's own (Recordset()->MoveLast() ...). After moving
// the recordset by code, Refresh() brings the bound grids to its current row.
class DataControl : public Control {
    Q_OBJECT

public:
    DataControl(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("Data"); }

    db::RecordsetModel* Recordset() const { return recordset_; }
    // The bound grids show `rs`. They leave the rows shown before first, as when the recordset
    // is read again or closed through its handle: the cell being edited passes the grid's gate
    // and the row a recordset keeps waiting is written; a refusal (told by the grid) raises 3426
    // and the control keeps its recordset.
    void setRecordset(db::RecordsetModel* rs);
    QString DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& n) { databaseName_ = n; }
    QString RecordSource() const { return recordSource_; }
    void setRecordSource(const QString& s) { recordSource_ = s; }
    QString Connect() const { return connect_; }
    void setConnect(const QString& c) { connect_ = c; }
    QString Caption() const override;
    void setCaption(const QString& c) override;
    // The bound grids read the rows again (a grid with a refused cell keeps it).
    void Refresh();
    // The edit in progress in the bound grids (with a recordset that writes by row): written to
    // its row now (UpdateRecord), or dropped, the row showing as stored (UpdateControls).
    // UpdateRecord answers false when nothing was written: a cell holding a text its column
    // cannot take is refused with its message and stays open, or the database refused the row
    // (a data error).
    bool UpdateRecord();
    void UpdateControls();

    // A data error of the recordset (a row that cannot be read or written) that no code of the
    // program was running: Response starts at 1 (show the error's text); a handler that sets it
    // to 0 has dealt with it, and the grids bound to the control are not told.
    std::function<void(int DataErr, int& Response)> Error;

    // A bound grid, asked to close the cell being edited, keeping what was typed (`tieni`) or not,
    // through `chiudi`: false when it refuses the typed text. Grids are asked in the order they
    // were bound; binding one again replaces its `chiudi`, and a grid destroyed is asked no more.
    void LegaGriglia(QObject* griglia, std::function<bool(bool tieni)> chiudi);
    void SciogliGriglia(QObject* griglia);

signals:
    void recordsetCambiato();
    void aggiornato();
    // An error the Error handler left to the bound grids (which raise their own Error event).
    void erroreNonGestito(long numero, const QString& descrizione);

protected:
    void applicaDisegno(const Disegno& d) override;

private:
    void erroreDati(long numero, const QString& descrizione);
    // Every bound grid closes its cell (see LegaGriglia): false when one refused.
    bool chiudiCelle(bool tieni);

    QLabel* etichetta_;

    QPointer<db::RecordsetModel> recordset_;
    vb::Legati<std::function<bool(bool)>> griglie_;
    QString databaseName_;
    QString recordSource_;
    QString connect_ = QStringLiteral("Access");
};

} // namespace forms
