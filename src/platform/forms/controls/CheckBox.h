#pragma once

#include "platform/forms/runtime/Control.h"

class QCheckBox;

namespace forms {

// VB's CheckBox: Value 0 unchecked, 1 checked, 2 grayed (set by code only; a click moves
// between 0 and 1). Click is raised whenever Value changes, by the user or by code; setting
// the value it already has raises nothing. Alignment 0 puts the box left, 1 right. Locked: the
// user's clicks and keys change nothing (code still may).
class CheckBox : public Control {
    Q_OBJECT

public:
    CheckBox(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("CheckBox"); }

    int Value() const;
    // Raises 380 outside 0..2.
    void setValue(int v);
    QString Caption() const override;
    void setCaption(const QString& c) override;
    int Alignment() const { return allineamento_; }
    void setAlignment(int a);
    bool Locked() const override;
    void setLocked(bool v) override;

    QVariant ProprietaPredefinita() const override { return Value(); }
    void setProprietaPredefinita(const QVariant& v) override { setValue(v.toInt()); }

protected:
    bool ConFuoco() const override { return true; }
    void copiaDa(const Control& modello) override;
    void applicaDisegno(const Disegno& d) override;

private:
    QCheckBox* casella_;
    int allineamento_ = 0;
    bool silenzio_ = false;
};

} // namespace forms
