#pragma once

#include "platform/forms/runtime/Control.h"

class QLabel;

namespace forms {

// VB's Label over a QLabel showing plain text. With UseMnemonic on (VB's default) "&x" marks
// an access key and "&&" shows one "&"; off, the caption shows as written. AutoSize fits the
// label to its caption: the widest line without WordWrap, the height for the current width
// with it. BackStyle 0 is transparent, 1 opaque.
class Label : public Control {
    Q_OBJECT

public:
    Label(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("Label"); }

    QString Caption() const override { return caption_; }
    void setCaption(const QString& c) override;
    int Alignment() const { return allineamento_; }
    void setAlignment(int a);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool v);
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool v);
    // 0 none, 1 fixed single.
    int BorderStyle() const { return bordo_; }
    void setBorderStyle(int b);
    int BackStyle() const { return backStyle_; }
    void setBackStyle(int s);
    bool UseMnemonic() const { return useMnemonic_; }
    void setUseMnemonic(bool v);

    void setWidth(double twips) override;
    void setFont(const QFont& f) override;
    QVariant ProprietaPredefinita() const override { return caption_; }
    void setProprietaPredefinita(const QVariant& v) override { setCaption(v.toString()); }
    DisposizioneDidascalia disposizioneDidascalia() const override { return {autoSize_, wordWrap_, allineamento_}; }

protected:
    bool ConTabIndex() const override { return true; }
    bool ClickDaMouse() const override { return true; }
    bool SenzaFinestra() const override { return true; }
    int AltezzaPredefinita() const override { return 255; }
    void copiaDa(const Control& modello) override;
    void applicaDisegno(const Disegno& d) override;

private:
    void mostra();
    void adatta();

    QLabel* etichetta_;
    QString caption_;
    int allineamento_ = 0;
    bool autoSize_ = false;
    bool wordWrap_ = false;
    int bordo_ = 0;
    int backStyle_ = 1;
    bool useMnemonic_ = true;
};

} // namespace forms
