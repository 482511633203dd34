/*
 * Declares a control whose whole geometry is two end points, with the inherited box, back colour
 * and font members closed off. The fields here are the single source of the segment; the drawing
 * widget, a friend, reads them when it paints. A change to them therefore has to be followed by a
 * new geometry or a repaint.
 */
#pragma once

#include "platform/forms/runtime/Control.h"

namespace forms {

class TrattoLinea;

// VB's Line: a segment from (X1, Y1) to (X2, Y2), twips in its container. It has no
// Left/Top/Width/Height, no back colour, no font, and ignores the mouse.
class Line : public Control {
    Q_OBJECT

public:
    Line(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("Line"); }

    int X1() const { return x1_; }
    int Y1() const { return y1_; }
    int X2() const { return x2_; }
    int Y2() const { return y2_; }
    void setX1(double v);
    void setY1(double v);
    void setX2(double v);
    void setY2(double v);
    long BorderColor() const { return colore_; }
    void setBorderColor(long c);
    int BorderWidth() const { return spessore_; }
    void setBorderWidth(int w);

    // nonSupportato() must leave by raising: the overrides with a result have no return statement,
    // so coming back from it would be undefined behaviour.
    int Left() const override { nonSupportato(); }
    int Top() const override { nonSupportato(); }
    int Width() const override { nonSupportato(); }
    int Height() const override { nonSupportato(); }
    void setLeft(double) override { nonSupportato(); }
    void setTop(double) override { nonSupportato(); }
    void setWidth(double) override { nonSupportato(); }
    void setHeight(double) override { nonSupportato(); }
    long BackColor() const override { nonSupportato(); }
    void setBackColor(long) override { nonSupportato(); }
    QFont Font() const override { nonSupportato(); }
    void setFont(const QFont&) override { nonSupportato(); }
    // The default property is Visible, so assigning a value to the control shows or hides it.
    QVariant ProprietaPredefinita() const override { return Visible(); }
    void setProprietaPredefinita(const QVariant& v) override { setVisible(v.toBool()); }

protected:
    bool SenzaFinestra() const override { return true; }
    // Replaces the base placement, since the widget's rectangle comes from the end points and the
    // pen width.
    void applicaGeometria() override;
    void copiaDa(const Control& modello) override;
    void applicaDisegno(const Disegno& d) override;

private:
    friend class TrattoLinea;
    TrattoLinea* tratto_;
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    // Has no initializer here; the constructor sets it.
    long colore_;
    int spessore_ = 1;
};

} // namespace forms
