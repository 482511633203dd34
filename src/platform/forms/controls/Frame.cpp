/*
 * Wraps a QGroupBox that shows the caption and border and is also the parent area offered to child
 * controls.
 */
#include "platform/forms/controls/Frame.h"

#include "platform/vb/ErroreVb.h"

#include <QGroupBox>

namespace forms {

Frame::Frame(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), gruppo_(new QGroupBox)
{
    impostaWidget(gruppo_);
}

QString Frame::Caption() const { return gruppo_->title(); }
void Frame::setCaption(const QString& c) { gruppo_->setTitle(c); }

void Frame::setBorderStyle(int b)
{
    if (b < 0 || b > 1)
        vb::SollevaErrore(380, Name());
    bordo_ = b;
    gruppo_->setFlat(b == 0);
}

QWidget* Frame::areaFigli() const { return gruppo_; }

// The cast requires the model to be a Frame too. Going through the setters updates the group box
// along with bordo_.
void Frame::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    const auto& m = static_cast<const Frame&>(modello);
    setCaption(m.Caption());
    setBorderStyle(m.bordo_);
}

// The base class applies its part of the design before the caption is set.
void Frame::applicaDisegno(const Disegno& d)
{
    Control::applicaDisegno(d);
    setCaption(d.Caption);
}

} // namespace forms
