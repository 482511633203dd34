/*
 * Shows a picture with a drawing above it, kept as two separate images so that either can change
 * without losing the other. Cls, Print and Line change the drawing and then ask for a repaint;
 * TelaPicture paints back colour, picture, drawing and border, in that order. Image() puts the
 * same layers together without the border.
 */
#include "platform/forms/controls/PictureBox.h"

#include "platform/forms/controls/Image.h"
#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace forms {

class TelaPicture : public QWidget {
public:
    explicit TelaPicture(PictureBox& p) : p_(p) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        if (!p_.picture_.isNull())
            g.drawImage(0, 0, p_.picture_);
        if (!p_.disegno_.isNull())
            g.drawImage(0, 0, p_.disegno_);
        if (p_.bordo_ == 1) {
            g.setPen(palette().color(QPalette::Dark));
            // drawRect() with this pen reaches one pixel past the rectangle's size, so it is
            // shrunk to keep the right and bottom edges visible.
            g.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    PictureBox& p_;
};

PictureBox::PictureBox(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), tela_(new TelaPicture(*this))
{
    // Without the fill, the transparent parts of the images would show the parent's background
    // instead of the control's.
    tela_->setAutoFillBackground(true);
    impostaWidget(tela_);
}

QWidget* PictureBox::areaFigli() const { return tela_; }

QImage& PictureBox::tela()
{
    // At least 1x1, since an empty size would give a null image that cannot be painted on.
    const QSize s = tela_->size().expandedTo(QSize(1, 1));
    if (disegno_.size() != s) {
        // The surface grows and never shrinks: a 200x100 drawing in a box now 150x120 becomes
        // 200x120, so what lies beyond a reduced edge survives.
        QImage nuova(s.expandedTo(disegno_.size()), QImage::Format_ARGB32_Premultiplied);
        nuova.fill(Qt::transparent);
        if (!disegno_.isNull()) {
            QPainter g(&nuova);
            g.drawImage(0, 0, disegno_);
        }
        disegno_ = nuova;
    }
    return disegno_;
}

void PictureBox::setPicture(const QImage& immagine)
{
    picture_ = immagine;
    // Removing the picture leaves the size alone.
    if (autoSize_ && !picture_.isNull()) {
        width_ = TwipsDaPixelX(picture_.width());
        height_ = TwipsDaPixelY(picture_.height());
        applicaGeometria();
    }
    tela_->update();
}

void PictureBox::LoadPicture(const QString& percorso)
{
    if (percorso.isEmpty()) {
        // An empty path removes the picture; the drawing stays.
        setPicture({});
        return;
    }
    if (!QFileInfo::exists(percorso))
        vb::SollevaErrore(53, Name());
    const QImage immagine = ImmagineDaFile(percorso);
    if (immagine.isNull())
        vb::SollevaErrore(481, Name());
    // Reached after both checks, so a failed load keeps the old picture.
    setPicture(immagine);
}

QImage PictureBox::Image() const
{
    const QSize s = tela_->size().expandedTo(QSize(1, 1));
    QImage r(s, QImage::Format_RGB32);
    if (r.isNull())  // no memory for it
        return r;
    // The back colour goes first, as the result is opaque and both images may have transparent or
    // uncovered parts.
    r.fill(ColoreQt(backColor_));
    QPainter g(&r);
    if (!picture_.isNull())
        g.drawImage(0, 0, picture_);
    if (!disegno_.isNull())
        g.drawImage(0, 0, disegno_);
    return r;
}

void PictureBox::Cls()
{
    // The next call of tela() makes a new transparent surface; the picture is untouched.
    disegno_ = QImage();
    currentX_ = 0;
    currentY_ = 0;
    tela_->update();
}

void PictureBox::Print(const QString& testo)
{
    QImage& t = tela();
    QPainter g(&t);
    g.setFont(Font());
    g.setPen(ColoreQt(foreColor_));
    const QFontMetrics fm(Font());
    const int x = PixelDaTwipsX(currentX_);
    int y = PixelDaTwipsY(currentY_);
    // CR LF is reduced to LF so that each break counts once. Empty text still gives one empty
    // line, so it moves CurrentY down.
    for (const QString& riga : QString(testo).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'))) {
        // drawText() takes the baseline; adding the ascent puts the top of the text at CurrentY.
        g.drawText(x, y + fm.ascent(), riga);
        y += fm.height();
    }
    currentX_ = 0;
    currentY_ = TwipsDaPixelY(y);
    tela_->update();
}

void PictureBox::Line(double x1, double y1, double x2, double y2, std::optional<long> colore)
{
    QImage& t = tela();
    QPainter g(&t);
    g.setPen(ColoreQt(colore.value_or(foreColor_)));
    g.drawLine(PixelDaTwipsX(x1), PixelDaTwipsY(y1), PixelDaTwipsX(x2), PixelDaTwipsY(y2));
    // The end point becomes the current position, where a following Print starts.
    currentX_ = x2;
    currentY_ = y2;
    tela_->update();
}

void PictureBox::setAutoSize(bool v)
{
    autoSize_ = v;
    // Setting the same picture again applies the new flag: on fits the box at once, off leaves its
    // size.
    setPicture(picture_);
}

void PictureBox::setBorderStyle(int b)
{
    if (b < 0 || b > 1)
        vb::SollevaErrore(380, Name());
    bordo_ = b;
    tela_->update();
}

void PictureBox::setAlign(int a)
{
    if (a < 0 || a > 4)
        vb::SollevaErrore(380, Name());
    align_ = a;
    riallinea();
}

int PictureBox::ScaleWidth() const { return TwipsDaPixelX(tela_->width()); }
int PictureBox::ScaleHeight() const { return TwipsDaPixelY(tela_->height()); }

void PictureBox::copiaDa(const Control& modello)
{
    Control::copiaDa(modello);
    const auto& m = static_cast<const PictureBox&>(modello);
    bordo_ = m.bordo_;
    autoRedraw_ = m.autoRedraw_;
    autoSize_ = m.autoSize_;
    // Comes after autoSize_, which setPicture() reads. The drawing is not copied.
    setPicture(m.picture_);
}

} // namespace forms
