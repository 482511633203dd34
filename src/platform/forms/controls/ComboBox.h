#pragma once

#include "platform/forms/runtime/Control.h"

class QComboBox;

namespace forms {

// VB's ComboBox: Style 0 is a drop-down with an editable text, Style 2 a drop-down list that
// takes no typed text. The list members are those of ListBox (0-based, ListIndex -1 = none,
// Sorted ascending with case ignored). The choice of a Style 0 box is what it shows: its
// ListIndex is the item whose text it holds, -1 for a text that is no item's; nothing is
// completed as the user types. Click is raised when an item is chosen, by the user or by code;
// Change when the user edits the text of a Style 0 box. Setting Text on a Style 2 box selects
// the item with that text, or raises 383 when there is none.
class ComboBox : public Control {
    Q_OBJECT

public:
    ComboBox(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("ComboBox"); }

    int Style() const { return stile_; }
    void setStyle(int s);
    void AddItem(const QString& testo, std::optional<int> indice = {});
    void RemoveItem(int indice);
    void Clear();
    int ListCount() const;
    int ListIndex() const;
    void setListIndex(int indice);
    QString List(int indice) const;
    void setList(int indice, const QString& testo);
    long ItemData(int indice) const;
    void setItemData(int indice, long dato);
    int NewIndex() const { return nuovoIndice_; }
    bool Sorted() const { return ordinata_; }
    void setSorted(bool v) { ordinata_ = v; }
    bool Locked() const override { return locked_; }
    void setLocked(bool v) override;

    QString Text() const override;
    void setText(const QString& t) override;
    QVariant ProprietaPredefinita() const override { return Text(); }
    void setProprietaPredefinita(const QVariant& v) override { setText(v.toString()); }

protected:
    bool ConFuoco() const override { return true; }
    int RuoloSfondo() const override;
    int RuoloTesto() const override;
    int AltezzaPredefinita() const override { return 315; }
    void copiaDa(const Control& modello) override;
    void applicaDisegno(const Disegno& d) override;

private:
    void controllaIndice(int indice) const;

    QComboBox* combo_;
    int stile_ = 0;
    bool ordinata_ = false;
    bool locked_ = false;
    int nuovoIndice_ = -1;
};

} // namespace forms
