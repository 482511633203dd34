#pragma once

#include <QString>
#include <QVariant>

namespace forms {

class DataGrid;
class ModelloGriglia;
class EditoriCelle;

// A column of a DataGrid (VB's Column object), 0-based.
class ColonnaGriglia {
public:
    int ColIndex() const { return indice_; }
    // The field shown: a column name of the bound model (case ignored).
    QString DataField() const { return dataField_; }
    void setDataField(const QString& campo);
    QString Caption() const { return caption_; }
    void setCaption(const QString& c);
    // Width in twips.
    int Width() const;
    void setWidth(double twips);
    // A VB Format mask applied to the shown value ("#,##0.00", "dd/mm/yyyy" ...).
    QString NumberFormat() const { return numberFormat_; }
    void setNumberFormat(const QString& maschera);
    bool Visible() const { return visibile_; }
    void setVisible(bool v);
    // 0 left, 1 right, 2 centre, 3 general (numbers right, the rest left).
    int Alignment() const { return allineamento_; }
    void setAlignment(int a);
    bool Locked() const { return locked_; }
    void setLocked(bool v) { locked_ = v; }
    // The value and the shown text in the current row.
    QVariant Value() const;
    QString Text() const;

private:
    friend class DataGrid;
    friend class ModelloGriglia;
    friend class EditoriCelle;
    ColonnaGriglia(DataGrid& g) : griglia_(g) {}

    DataGrid& griglia_;
    int indice_ = 0;
    int sorgente_ = -1;  // column of the bound model, -1 when DataField names none
    QString dataField_;
    QString caption_;
    QString numberFormat_;
    bool visibile_ = true;
    int allineamento_ = 3;
    bool locked_ = false;
    int larghezza_ = 1215;
};

} // namespace forms
