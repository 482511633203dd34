#pragma once

#include "platform/forms/runtime/Control.h"

class QGroupBox;

namespace forms {

// VB's Frame: a captioned group that holds other controls (give it as their Container).
// The children's Left/Top count from the frame's top-left corner, caption included.
class Frame : public Control {
    Q_OBJECT

public:
    Frame(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("Frame"); }

    QString Caption() const override;
    void setCaption(const QString& c) override;
    // 0 none, 1 fixed single.
    int BorderStyle() const { return bordo_; }
    void setBorderStyle(int b);

    QWidget* areaFigli() const override;
    QVariant ProprietaPredefinita() const override { return Caption(); }
    void setProprietaPredefinita(const QVariant& v) override { setCaption(v.toString()); }

protected:
    bool ConTabIndex() const override { return true; }
    bool ClickDaMouse() const override { return true; }
    int LarghezzaPredefinita() const override { return 2415; }
    int AltezzaPredefinita() const override { return 1575; }
    void copiaDa(const Control& modello) override;
    void applicaDisegno(const Disegno& d) override;

private:
    QGroupBox* gruppo_;
    int bordo_ = 1;
};

} // namespace forms
