#pragma once

#include "platform/forms/runtime/Collezione.h"
#include "platform/forms/runtime/Control.h"

#include <QPointer>

class QHBoxLayout;
class QLabel;
class QTimer;

namespace forms {

class StatusBar;

// A panel of a StatusBar (VB's Panel object).
class PannelloStato {
public:
    int Index() const { return indice_; }
    QString Key() const { return chiave_; }
    QString Text() const { return testo_; }
    void setText(const QString& t);
    // Width in twips (AutoSize 1 panels share the room left and never go below it).
    int Width() const;
    void setWidth(double twips);
    int MinWidth() const { return minimo_; }
    void setMinWidth(double twips);
    // 0 text, 5 time, 6 date (kept up to date by the bar).
    int Style() const { return stile_; }
    void setStyle(int s);
    // 0 none, 1 spring (takes the room left), 2 contents.
    int AutoSize() const { return autoSize_; }
    void setAutoSize(int a);
    // 0 left, 1 centre, 2 right.
    int Alignment() const { return allineamento_; }
    void setAlignment(int a);
    bool Visible() const { return visibile_; }
    void setVisible(bool v);
    QString ToolTipText() const { return toolTip_; }
    void setToolTipText(const QString& t);
    QString Tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }
    // Position in twips within the bar.
    int Left() const;

private:
    friend class StatusBar;
    friend class Collezione<PannelloStato>;
    PannelloStato(StatusBar& barra, const QString& chiave) : barra_(barra), chiave_(chiave) {}
    QString testoMostrato() const;

    StatusBar& barra_;
    int indice_ = 0;
    QString chiave_;
    QString testo_;
    QString toolTip_;
    QString tag_;
    int larghezza_ = 1440;
    int minimo_ = 0;
    int stile_ = 0;
    int autoSize_ = 0;
    int allineamento_ = 0;
    bool visibile_ = true;
    QPointer<QLabel> etichetta_;
};

// The StatusBar of the common controls: panels by 1-based index or key, stuck to the bottom
// of the form by default (Align 2). Time (5) and date (6) panels show "hh:mm" and
// "dd/mm/yyyy" and follow the clock.
class StatusBar : public Control {
    Q_OBJECT

public:
    StatusBar(Form& form, const QString& nome, int indice, Control* contenitore);
    ~StatusBar() override;
    QString TypeName() const override { return QStringLiteral("StatusBar"); }

    Collezione<PannelloStato>& Panels() { return pannelli_; }
    PannelloStato& Panels(const QString& chiave) { return pannelli_(chiave); }
    PannelloStato& Panels(int indice) { return pannelli_(indice); }
    PannelloStato& AddPanel(const QString& chiave = {}, const QString& testo = {}, int stile = 0,
                            std::optional<int> indice = {});
    void RemovePanel(int indice);
    int Align() const { return align_; }
    void setAlign(int a);

protected:
    int allineamento() const override { return align_; }
    int AltezzaPredefinita() const override { return 375; }

private:
    friend class PannelloStato;
    void aggiornaPannello(PannelloStato& p);
    void aggiornaOrologio();

    QWidget* barra_;
    QHBoxLayout* riga_;
    QTimer* orologio_;
    Collezione<PannelloStato> pannelli_;
    int align_ = 2;
};

} // namespace forms
