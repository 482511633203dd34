#pragma once

#include "platform/forms/runtime/Control.h"

#include <QImage>
#include <QPixmap>

class QLabel;

namespace forms {

// The picture a file holds, read through vb::FileInLettura (so never from a file of an open
// database); a null image when the file cannot be read or holds no picture.
QImage ImmagineDaFile(const QString& percorso);

// VB's Image: shows a picture; Stretch fits the picture to the control, otherwise the control
// takes the picture's size. It has no back colour and never takes the focus.
class Image : public Control {
    Q_OBJECT

public:
    Image(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("Image"); }

    QPixmap Picture() const { return picture_; }
    void setPicture(const QPixmap& p);
    // Loads a picture file; 53 when it does not exist, 481 when it is not a picture.
    void LoadPicture(const QString& percorso);
    bool Stretch() const { return stretch_; }
    void setStretch(bool v);
    int BorderStyle() const { return bordo_; }
    void setBorderStyle(int b);

    long BackColor() const override { nonSupportato(); }
    void setBackColor(long) override { nonSupportato(); }
    QVariant ProprietaPredefinita() const override { return picture_; }
    void setProprietaPredefinita(const QVariant& v) override { setPicture(v.value<QPixmap>()); }

protected:
    bool ClickDaMouse() const override { return true; }
    bool SenzaFinestra() const override { return true; }
    void copiaDa(const Control& modello) override;

private:
    void mostra();

    QLabel* vista_;
    QPixmap picture_;
    bool stretch_ = false;
    int bordo_ = 0;
};

} // namespace forms
