#pragma once

#include "platform/forms/runtime/Form.h"

#include <QPointer>
#include <QString>

namespace forms {
class DataGrid;
}
namespace db {
class RecordsetModel;
}

namespace motori {

class MotoreElenco;

// The list-print dialog, as the list engine hands itself to it.
class DialogoStampaElenco {
public:
    virtual ~DialogoStampaElenco() = default;
    virtual void ogParsel(MotoreElenco* motore) = 0;
};

// The selection panel's print object: the list-print dialog and the progress window that the
// list form sets at load.
struct DatiStampaElenco {
    QPointer<forms::Form> ofrmParselStampa;
    QPointer<forms::Form> ofrmStampaInCorso;
};

// The list as a print source: the grid's columns and each cell's text as the grid shows it.
class FonteStampaElenco {
public:
    FonteStampaElenco(forms::DataGrid& griglia, db::RecordsetModel& righe) : griglia_(&griglia), righe_(&righe) {}
    int NumeroColonne() const;
    QString Titolo(int col) const;
    int Larghezza(int col) const;  // twips
    int Allineamento(int col) const;
    bool Visibile(int col) const;
    long NumeroRighe() const;
    QString Testo(long riga, int col) const;  // 0-based

private:
    QPointer<forms::DataGrid> griglia_;
    QPointer<db::RecordsetModel> righe_;
};

} // namespace motori
