#pragma once

#include "platform/forms/runtime/Control.h"

class QScrollBar;

namespace forms {

// VB's HScrollBar and VScrollBar. Min, Max, Value, SmallChange and LargeChange are 16-bit
// Integers: a value outside -32768..32767 raises 6 (Overflow); a Value outside Min..Max
// raises 380. Change is raised when Value changes (by code, a click, or at the end of a
// drag); Scroll while the thumb is dragged. Min may exceed Max (the bar then runs reversed).
// While the program waits for the database server (ServerInAttesa) a held click repeats nothing.
class ScrollBar : public Control {
    Q_OBJECT

public:
    ScrollBar(Form& form, const QString& nome, int indice, Control* contenitore, Qt::Orientation verso);
    QString TypeName() const override;

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Value() const;
    int SmallChange() const;
    int LargeChange() const;
    void setMin(long v);
    void setMax(long v);
    void setValue(long v);
    void setSmallChange(long v);
    void setLargeChange(long v);
    // Long grids: Min, Max and Value as 32-bit values instead of the 16-bit ones (off by default).
    void setValori32(bool attivo) { valori32_ = attivo; }

    QVariant ProprietaPredefinita() const override { return Value(); }
    void setProprietaPredefinita(const QVariant& v) override { setValue(v.toLongLong()); }

protected:
    bool ConFuoco() const override { return true; }
    void copiaDa(const Control& modello) override;

private:
    void applicaIntervallo();
    int daBarra(int v) const;

    QScrollBar* barra_;
    int min_ = 0;
    int max_ = 32767;
    bool valori32_ = false;
    Qt::Orientation verso_;
};

class HScrollBar : public ScrollBar {
    Q_OBJECT

public:
    HScrollBar(Form& form, const QString& nome, int indice, Control* contenitore)
        : ScrollBar(form, nome, indice, contenitore, Qt::Horizontal)
    {
    }
};

class VScrollBar : public ScrollBar {
    Q_OBJECT

public:
    VScrollBar(Form& form, const QString& nome, int indice, Control* contenitore)
        : ScrollBar(form, nome, indice, contenitore, Qt::Vertical)
    {
    }
};

} // namespace forms
