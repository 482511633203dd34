#pragma once

#include "platform/forms/runtime/Control.h"

#include <QImage>

namespace forms {

class TelaPicture;

// VB's PictureBox: a panel that holds other controls and a drawing surface. Picture is the
// background image; Cls, Print and Line draw on the persistent image above it (AutoRedraw),
// measured in twips from the top-left corner; Image() gives picture and drawing together.
// It never takes the focus. Align 1/2 sticks it to the top
// or bottom edge of the form.
class PictureBox : public Control {
    Q_OBJECT

public:
    PictureBox(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("PictureBox"); }

    QImage Picture() const { return picture_; }
    void setPicture(const QImage& immagine);
    // Loads a picture file; 53 when it does not exist, 481 when it is not a picture.
    void LoadPicture(const QString& percorso);
    // Writes Image() to a file (format from the extension, BMP when none); 7 when the image
    // cannot be made, 75 when the file cannot be written.
    // Picture and drawing together; a null image when there is no memory for it.
    QImage Image() const;

    void Cls();
    // Writes a line of text at CurrentX/CurrentY in the control's font and ForeColor, then
    // moves CurrentX to 0 and CurrentY to the next line.
    void Print(const QString& testo);
    void Line(double x1, double y1, double x2, double y2, std::optional<long> colore = {});
    double CurrentX() const { return currentX_; }
    void setCurrentX(double v) { currentX_ = v; }
    double CurrentY() const { return currentY_; }
    void setCurrentY(double v) { currentY_ = v; }

    bool AutoRedraw() const { return autoRedraw_; }
    void setAutoRedraw(bool v) { autoRedraw_ = v; }
    // AutoSize fits the box to its picture.
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool v);
    // 0 none, 1 fixed single.
    int BorderStyle() const { return bordo_; }
    void setBorderStyle(int b);
    int Align() const { return align_; }
    void setAlign(int a);
    // Inner size in twips.
    int ScaleWidth() const;
    int ScaleHeight() const;

    QWidget* areaFigli() const override;
    QVariant ProprietaPredefinita() const override { return picture_; }
    void setProprietaPredefinita(const QVariant& v) override { setPicture(v.value<QImage>()); }

protected:
    bool ConTabIndex() const override { return true; }
    bool ClickDaMouse() const override { return true; }
    int allineamento() const override { return align_; }
    int LarghezzaPredefinita() const override { return 1215; }
    int AltezzaPredefinita() const override { return 1215; }
    void copiaDa(const Control& modello) override;

private:
    friend class TelaPicture;
    QImage& tela();

    TelaPicture* tela_;
    QImage picture_;
    QImage disegno_;  // the persistent drawing, transparent where nothing was drawn
    double currentX_ = 0;
    double currentY_ = 0;
    bool autoRedraw_ = false;
    bool autoSize_ = false;
    int bordo_ = 1;
    int align_ = 0;
};

} // namespace forms
