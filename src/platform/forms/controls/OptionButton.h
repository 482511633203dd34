#pragma once

#include "platform/forms/runtime/Control.h"

class QRadioButton;

namespace forms {

// VB's OptionButton. The option buttons of one container (form, frame or picture box) form
// one group: selecting one clears the others. Setting Value True by code raises Click as the
// user's click does; setting it False raises nothing and may leave the whole group unselected.
// Locked: the user's clicks and keys select nothing (code still may).
class OptionButton : public Control {
    Q_OBJECT

public:
    OptionButton(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("OptionButton"); }

    bool Value() const;
    void setValue(bool v);
    QString Caption() const override;
    void setCaption(const QString& c) override;
    bool Locked() const override;
    void setLocked(bool v) override;

    QVariant ProprietaPredefinita() const override { return Value(); }
    void setProprietaPredefinita(const QVariant& v) override { setValue(v.toBool()); }

protected:
    bool ConFuoco() const override { return true; }
    void copiaDa(const Control& modello) override;
    void applicaDisegno(const Disegno& d) override;

private:
    QRadioButton* opzione_;
};

} // namespace forms
