/*
 * Wraps a QPushButton as a form control. Its clicked signal raises the Click event, whether the
 * press comes from the user or from code through premi. Default and cancel roles are stored here
 * and also passed to the parent form.
 */
#include "platform/forms/CommandButton.h"

#include "platform/forms/Form.h"
#include "platform/vb/ErroreVb.h"

#include <QPalette>
#include <QPushButton>

namespace forms {

CommandButton::CommandButton(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), pulsante_(new QPushButton)
{
    // Qt's auto-default would let Enter in a dialog press a button merely because it has the
    // focus.
    pulsante_->setAutoDefault(false);
    pulsante_->setFocusPolicy(Qt::StrongFocus);
    impostaWidget(pulsante_);
    connect(pulsante_, &QPushButton::clicked, this, [this] { scatena(eventi().Click); });
}

QString CommandButton::Caption() const { return pulsante_->text(); }
void CommandButton::setCaption(const QString& c) { pulsante_->setText(c); }

void CommandButton::setDefault(bool v)
{
    default_ = v;
    Parent().impostaPulsante(this, false, v);
}

void CommandButton::setCancel(bool v)
{
    cancel_ = v;
    Parent().impostaPulsante(this, true, v);
}

void CommandButton::setValue(bool v)
{
    if (v)
        premi();
}

void CommandButton::setStyle(int s)
{
    if (s < 0 || s > 1)
        vb::SollevaErrore(380, Name());
    stile_ = s;
    // Style 0 clears only the icon; immagine_ stays, so going back to 1 shows the picture again.
    pulsante_->setIcon(s == 1 && !immagine_.isNull() ? QIcon(immagine_) : QIcon());
}

void CommandButton::setPicture(const QPixmap& p)
{
    immagine_ = p;
    setStyle(stile_);
}

void CommandButton::premi() { pulsante_->click(); }

bool CommandButton::PuoPremere() const
{
    // Visibility is judged relative to the form's window, so a hidden container rules the button
    // out.
    return Enabled() && pulsante_->isVisibleTo(Parent().finestra());
}

int CommandButton::RuoloSfondo() const { return QPalette::Button; }
int CommandButton::RuoloTesto() const { return QPalette::ButtonText; }

void CommandButton::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    const auto& m = static_cast<const CommandButton&>(modello);
    setCaption(m.Caption());
    // The picture comes before setStyle, which builds the icon from it.
    immagine_ = m.immagine_;
    setStyle(m.stile_);
}

void CommandButton::applicaDisegno(const Disegno& d)
{
    Control::applicaDisegno(d);
    setCaption(d.Caption);
}

} // namespace forms
