#pragma once

#include "platform/forms/runtime/Control.h"

#include <QPixmap>

class QPushButton;

namespace forms {

// VB's CommandButton over a QPushButton. Caption with "&" access keys; Default makes Enter
// press it, Cancel makes Esc press it (one of each per form). Click comes from the mouse,
// the space bar, Enter while it has the focus, its access key, Default/Cancel and Value = True.
class CommandButton : public Control {
    Q_OBJECT

public:
    CommandButton(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("CommandButton"); }

    QString Caption() const override;
    void setCaption(const QString& c) override;
    bool Default() const { return default_; }
    void setDefault(bool v);
    bool Cancel() const { return cancel_; }
    void setCancel(bool v);
    // Always False when read; True presses the button.
    bool Value() const { return false; }
    void setValue(bool v);
    // 0 standard, 1 graphical (shows Picture).
    int Style() const { return stile_; }
    void setStyle(int s);
    QPixmap Picture() const { return immagine_; }
    void setPicture(const QPixmap& p);

    QVariant ProprietaPredefinita() const override { return Value(); }
    void setProprietaPredefinita(const QVariant& v) override { setValue(v.toBool()); }

    // For the runtime: presses the button as a click does.
    bool Premibile() const override { return true; }
    void premi() override;
    bool PuoPremere() const override;

protected:
    bool ConFuoco() const override { return true; }
    int RuoloSfondo() const override;
    int RuoloTesto() const override;
    void copiaDa(const Control& modello) override;
    void applicaDisegno(const Disegno& d) override;

private:
    QPushButton* pulsante_;
    bool default_ = false;
    bool cancel_ = false;
    int stile_ = 0;
    QPixmap immagine_;
};

} // namespace forms
