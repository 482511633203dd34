/*
 * Shows a pixmap in a QLabel and keeps the control's size in step with it. Files are read into a
 * QImage, turned into a pixmap and passed to setPicture; mostra then refreshes the label and,
 * without Stretch, the geometry.
 */
#include "platform/forms/controls/Image.h"

#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"

#include <QFileInfo>
#include <QLabel>

namespace forms {

Image::Image(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), vista_(new QLabel)
{
    vista_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    impostaWidget(vista_);
}

void Image::mostra()
{
    vista_->setScaledContents(stretch_);
    vista_->setPixmap(picture_);
    // A null picture has no size to take, so clearing the picture leaves the control as large as
    // it was.
    if (!stretch_ && !picture_.isNull()) {
        width_ = TwipsDaPixelX(picture_.width());
        height_ = TwipsDaPixelY(picture_.height());
        applicaGeometria();
    }
}

void Image::setPicture(const QPixmap& p)
{
    picture_ = p;
    mostra();
}

QImage ImmagineDaFile(const QString& percorso)
{
    constexpr qint64 MassimoImmagine = 64 * 1024 * 1024;
    const vb::FileInLettura file = vb::FileInLettura::Leggi(percorso, MassimoImmagine);
    // Both a failed read and bytes that are no picture end as a null image, which LoadPicture
    // turns into 481.
    return file.esito() == vb::FileInLettura::Esito::Letto ? QImage::fromData(file.dati()) : QImage();
}

void Image::LoadPicture(const QString& percorso)
{
    // An empty path clears the picture instead of raising 53.
    if (percorso.isEmpty()) {
        setPicture({});
        return;
    }
    if (!QFileInfo::exists(percorso))
        vb::SollevaErrore(53, Name());
    const QPixmap p = QPixmap::fromImage(ImmagineDaFile(percorso));
    if (p.isNull())
        vb::SollevaErrore(481, Name());
    // Reached only after both checks, so a failed load keeps the picture shown before.
    setPicture(p);
}

void Image::setStretch(bool v)
{
    stretch_ = v;
    mostra();
}

void Image::setBorderStyle(int b)
{
    if (b < 0 || b > 1)
        vb::SollevaErrore(380, Name());
    bordo_ = b;
    vista_->setFrameStyle(b == 1 ? QFrame::Box : QFrame::NoFrame);
}

void Image::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    const auto& m = static_cast<const Image&>(modello);
    // Written directly because setStretch would lay out the picture still held here; setPicture at
    // the end shows the new one with the copied setting.
    stretch_ = m.stretch_;
    setBorderStyle(m.bordo_);
    setPicture(m.picture_);
}

} // namespace forms
