#pragma once

#include "platform/forms/runtime/Collezione.h"
#include "platform/forms/runtime/Control.h"

#include <functional>

class QTabBar;

namespace forms {

class TabStrip;

// A tab of a TabStrip (VB's Tab object).
class Scheda {
public:
    int Index() const { return indice_; }
    QString Key() const { return chiave_; }
    QString Caption() const;
    void setCaption(const QString& c);
    QString ToolTipText() const;
    void setToolTipText(const QString& t);
    QString Tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }
    bool Selected() const;
    // Selecting a tab by code acts as a click on it (Click is raised).
    void setSelected(bool v);
    // Geometry of the tab in twips, in the coordinates of the strip's container.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

private:
    friend class TabStrip;
    friend class Collezione<Scheda>;
    Scheda(TabStrip& s, const QString& chiave) : strip_(s), chiave_(chiave) {}

    TabStrip& strip_;
    int indice_ = 0;
    QString chiave_;
    QString tag_;
};

// The TabStrip of the common controls: a row of tabs over a framed client area. It holds no
// controls: forms place their pages (usually picture boxes) over the client area, whose
// position ClientLeft/ClientTop/ClientWidth/ClientHeight give in the container's twips.
// Every change of the selected tab, by the user (a click, the keys of the tab row) or by code,
// passes one gate: the strip takes the focus (the box being typed in runs its exit), then
// BeforeClick is raised, with the tab being left still selected and shown, so a form that refuses to leave its page (a value it cannot take) tells why over that page and
// sets Cancel, which keeps it (so does an error the handler raises, or one its own trap caught:
// it is shown, and the tab stays, IntercettaDecisione); otherwise the new tab is selected and
// Click is raised.
class TabStrip : public Control {
    Q_OBJECT

public:
    TabStrip(Form& form, const QString& nome, int indice, Control* contenitore);
    ~TabStrip() override;
    QString TypeName() const override { return QStringLiteral("TabStrip"); }

    Collezione<Scheda>& Tabs() { return schede_; }
    Scheda& Tabs(int indice) { return schede_(indice); }
    Scheda& Tabs(const QString& chiave) { return schede_(chiave); }
    Scheda& AddTab(const QString& chiave = {}, const QString& caption = {}, std::optional<int> indice = {});
    void RemoveTab(int indice);
    // The selected tab; nullptr when the strip has none.
    Scheda* SelectedItem() const;
    void setSelectedItem(Scheda& s) { s.setSelected(true); }

    int ClientLeft() const;
    int ClientTop() const;
    int ClientWidth() const;
    int ClientHeight() const;

    // Raised before the selected tab changes, the tab being left still selected; Cancel keeps it.
    std::function<void(bool& Cancel)> BeforeClick;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    bool ConFuoco() const override { return true; }
    int LarghezzaPredefinita() const override { return 3600; }
    int AltezzaPredefinita() const override { return 2400; }

private:
    friend class Scheda;
    QRect areaCliente() const;
    void disponi();
    void cambiata(int indice);

    QTabBar* barra_;
    QWidget* corpo_;
    Collezione<Scheda> schede_;
    int selezionata_ = -1;       // the bar's index of the tab shown, as last let through
    bool nelCancello_ = false;   // BeforeClick running: what its handler selects goes straight
};

} // namespace forms
