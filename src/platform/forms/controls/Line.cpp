/*
 * Draws a line segment as a small child widget that covers just the segment's bounding box. The
 * setters, the copy and the design data write the end points in twips and end in
 * applicaGeometria(), which places the widget. TrattoLinea keeps no state and reads the Line's
 * fields at each paint.
 */
#include "platform/forms/controls/Line.h"

#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

namespace forms {

class TrattoLinea : public QWidget {
public:
    explicit TrattoLinea(Line& l) : l_(l) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        g.setPen(QPen(ColoreQt(l_.colore_), l_.spessore_));
        // The end points are in container coordinates while the painter starts at the widget's
        // corner, so pos() is subtracted.
        const QPoint origine = pos();
        g.drawLine(QPoint(PixelDaTwipsX(l_.x1_), PixelDaTwipsY(l_.y1_)) - origine,
                   QPoint(PixelDaTwipsX(l_.x2_), PixelDaTwipsY(l_.y2_)) - origine);
    }

private:
    Line& l_;
};

Line::Line(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), tratto_(new TrattoLinea(*this)), colore_(vbWindowText)
{
    impostaWidget(tratto_);
}

void Line::applicaGeometria()
{
    if (!tratto_)
        return;
    // Room for the pen's thickness around the end points. With width 1 the margin is 1, so a
    // segment from pixel (10, 20) to (50, 20) gets a 43x3 widget at (9, 19).
    const int margine = spessore_ / 2 + 1;
    const QRect r = QRect(QPoint(PixelDaTwipsX(std::min(x1_, x2_)), PixelDaTwipsY(std::min(y1_, y2_))),
                          QPoint(PixelDaTwipsX(std::max(x1_, x2_)), PixelDaTwipsY(std::max(y1_, y2_))))
                        .adjusted(-margine, -margine, margine, margine);
    tratto_->setGeometry(r);
    // A new segment can fill the same rectangle, say with its diagonal flipped; setGeometry()
    // alone would then repaint nothing.
    tratto_->update();
}

void Line::setX1(double v) { x1_ = int(std::lround(v)); applicaGeometria(); }
void Line::setY1(double v) { y1_ = int(std::lround(v)); applicaGeometria(); }
void Line::setX2(double v) { x2_ = int(std::lround(v)); applicaGeometria(); }
void Line::setY2(double v) { y2_ = int(std::lround(v)); applicaGeometria(); }

void Line::setBorderColor(long c)
{
    colore_ = NormalizzaColore(c);
    tratto_->update();
}

void Line::setBorderWidth(int w)
{
    if (w < 1)
        vb::SollevaErrore(380, Name());
    spessore_ = w;
    // The margin depends on the width, so a repaint alone would clip a thicker line.
    applicaGeometria();
}

void Line::copiaDa(const Control& modello)
{
    const auto& m = static_cast<const Line&>(modello);
    x1_ = m.x1_;
    y1_ = m.y1_;
    x2_ = m.x2_;
    y2_ = m.y2_;
    colore_ = m.colore_;
    spessore_ = m.spessore_;
    applicaGeometria();
}

// The design line gives the segment: Left/Top the first point, Width/Height the run to the second.
void Line::applicaDisegno(const Disegno& d)
{
    x1_ = d.Left;
    y1_ = d.Top;
    // A negative extent counts as 0: Left 100 with Width 500 gives x2_ 600, with Width -1 it gives
    // 100.
    x2_ = d.Left + std::max(d.Width, 0);
    y2_ = d.Top + std::max(d.Height, 0);
    applicaGeometria();
}

} // namespace forms
