/*
 * Puts a VB command button on a QPushButton. A user's click and a press from code both arrive as
 * Qt's clicked signal, which raises Click. The default and cancel roles are agreed with the form,
 * while the flags here mirror them.
 */
#include "platform/forms/controls/CommandButton.h"

#include "platform/forms/runtime/DidascaliaACapo.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QPalette>
#include <QPushButton>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

namespace forms {

namespace {

// A push button whose caption goes on to further lines, as a VB command button's does.
using PulsanteVb = interno::ConDidascaliaACapo<QPushButton, QStyle::SE_PushButtonContents>;

} // namespace

CommandButton::CommandButton(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), pulsante_(new PulsanteVb)
{
    // Otherwise, in a dialog, Qt would let Enter press whichever button has the focus, bypassing
    // the form's default button.
    pulsante_->setAutoDefault(false);
    pulsante_->setFocusPolicy(Qt::StrongFocus);
    impostaWidget(pulsante_);
    connect(pulsante_, &QPushButton::clicked, this, [this] { Intercetta([&] { scatena(eventi().Click); }); });
}

QString CommandButton::Caption() const { return static_cast<PulsanteVb*>(pulsante_)->didascalia(); }
void CommandButton::setCaption(const QString& c) { static_cast<PulsanteVb*>(pulsante_)->impostaDidascalia(c); }

void CommandButton::setDefault(bool v)
{
    default_ = v;
    // The form answers with the button whose flag must be cleared; with a null answer the cast
    // gives null and nothing changes.
    if (auto* prima = qobject_cast<CommandButton*>(Parent().impostaPulsante(this, false, v)))
        prima->default_ = false;
}

void CommandButton::setCancel(bool v)
{
    cancel_ = v;
    if (auto* prima = qobject_cast<CommandButton*>(Parent().impostaPulsante(this, true, v)))
        prima->cancel_ = false;
}

void CommandButton::setValue(bool v)
{
    // Setting True presses the button, while False does nothing.
    if (v)
        premi();
}

void CommandButton::setStyle(int s)
{
    if (s < 0 || s > 1)
        vb::SollevaErrore(380, Name());
    stile_ = s;
    // The picture shows in Style 1 only. In Style 0 it stays stored in immagine_, ready for a
    // later change of style.
    pulsante_->setIcon(s == 1 && !immagine_.isNull() ? QIcon(immagine_) : QIcon());
}

void CommandButton::setPicture(const QPixmap& p)
{
    immagine_ = p;
    setStyle(stile_);
}

// QPushButton::click does nothing on a disabled button, so no Click is raised then.
void CommandButton::premi() { pulsante_->click(); }

bool CommandButton::PuoPremere() const
{
    // Visibility is judged relative to the form's window, so a form not yet shown does not count
    // against the button, but a hidden container does.
    return Enabled() && pulsante_->isVisibleTo(Parent().finestra());
}

int CommandButton::RuoloSfondo() const { return QPalette::Button; }
int CommandButton::RuoloTesto() const { return QPalette::ButtonText; }

void CommandButton::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    const auto& m = static_cast<const CommandButton&>(modello);
    setCaption(m.Caption());
    // Must precede setStyle, which builds the icon from it.
    immagine_ = m.immagine_;
    setStyle(m.stile_);
}

void CommandButton::applicaDisegno(const Disegno& d)
{
    Control::applicaDisegno(d);
    setCaption(d.Caption);
}

} // namespace forms
