#pragma once

#include "platform/forms/runtime/Control.h"

class QListWidget;

namespace forms {

// VB's ListBox, single selection. Items are 0-based; ListIndex -1 means no selection. With
// Sorted on, AddItem keeps the items in ascending text order, case ignored (an item equal to
// others goes after them). Click is raised whenever ListIndex changes, by the user or by code.
// Index arguments out of range raise 381 ("Invalid property array index") for List/ItemData
// and 5 for AddItem/RemoveItem.
class ListBox : public Control {
    Q_OBJECT

public:
    ListBox(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("ListBox"); }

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
    // The index of the item added last, -1 when none.
    int NewIndex() const { return nuovoIndice_; }
    int TopIndex() const;
    void setTopIndex(int indice);
    // Sorted takes effect for the items added afterwards, as VB's design property.
    bool Sorted() const { return ordinata_; }
    void setSorted(bool v) { ordinata_ = v; }

    // The selected item's text ("" when none); setting it selects the first item with that text.
    QString Text() const override;
    void setText(const QString& t) override;
    QVariant ProprietaPredefinita() const override { return Text(); }
    void setProprietaPredefinita(const QVariant& v) override { setText(v.toString()); }

protected:
    bool ConFuoco() const override { return true; }
    int RuoloSfondo() const override;
    int RuoloTesto() const override;
    int AltezzaPredefinita() const override { return 1035; }
    void copiaDa(const Control& modello) override;

private:
    void controllaIndice(int indice) const;

    QListWidget* lista_;
    bool ordinata_ = false;
    int nuovoIndice_ = -1;
};

// Where AddItem puts a new item among `conteggio` (list and combo boxes alike): at `indice`
// (5 when outside 0..conteggio); else with `ordinata` after the last item whose text does not
// sort after `testo`, case ignored; else at the end.
int PosizioneNuovaVoce(const QString& nome, int conteggio, std::optional<int> indice, bool ordinata,
                       const QString& testo, const std::function<QString(int)>& testoVoce);

} // namespace forms
