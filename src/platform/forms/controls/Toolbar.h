#pragma once

#include "platform/forms/controls/ImageList.h"
#include "platform/forms/runtime/Collezione.h"
#include "platform/forms/runtime/Control.h"

#include <QPointer>
#include <functional>

class QHBoxLayout;
class QToolButton;

namespace forms {

class Toolbar;

// A button of a Toolbar (VB's Button object).
class PulsanteToolbar {
public:
    int Index() const { return indice_; }
    QString Key() const { return chiave_; }
    QString Caption() const { return caption_; }
    void setCaption(const QString& c);
    bool Enabled() const { return abilitato_; }
    void setEnabled(bool v);
    bool Visible() const { return visibile_; }
    void setVisible(bool v);
    // 1-based index into the toolbar's ImageList, 0 for none.
    int Image() const { return immagine_; }
    void setImage(int indice);
    // 0 default, 1 check, 2 button group, 3 separator, 4 placeholder.
    int Style() const { return stile_; }
    // Pressed state of check and group buttons (0 up, 1 down).
    int Value() const;
    void setValue(int v);
    QString ToolTipText() const { return toolTip_; }
    void setToolTipText(const QString& t);
    QString Tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }
    // Geometry in twips within the toolbar; Width of a placeholder can be set.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void setWidth(double twips);

private:
    friend class Toolbar;
    friend class Collezione<PulsanteToolbar>;
    PulsanteToolbar(Toolbar& barra, const QString& chiave, int stile) : barra_(barra), chiave_(chiave), stile_(stile) {}
    QWidget* widget() const { return widget_; }

    Toolbar& barra_;
    int indice_ = 0;
    QString chiave_;
    QString caption_;
    QString toolTip_;
    QString tag_;
    int stile_ = 0;
    int immagine_ = 0;
    bool abilitato_ = true;
    bool visibile_ = true;
    QPointer<QWidget> widget_;
};

// The Toolbar of the common controls: a row of buttons reached by 1-based index or by key.
// By default it sticks to the top of the form (Align 1) and takes the form's width.
// ButtonClick receives the button clicked; a disabled or hidden button raises nothing.
class Toolbar : public Control {
    Q_OBJECT

public:
    Toolbar(Form& form, const QString& nome, int indice, Control* contenitore);
    ~Toolbar() override;
    QString TypeName() const override { return QStringLiteral("Toolbar"); }

    Collezione<PulsanteToolbar>& Buttons() { return pulsanti_; }
    PulsanteToolbar& Buttons(const QString& chiave) { return pulsanti_(chiave); }
    PulsanteToolbar& Buttons(int indice) { return pulsanti_(indice); }
    PulsanteToolbar& AddButton(const QString& chiave = {}, const QString& caption = {}, int stile = 0,
                               int immagine = 0, std::optional<int> indice = {});
    void RemoveButton(int indice);

    void setImageList(ImageList* lista);
    ImageList* imageList() const { return immagini_; }
    // Size of the buttons in twips.
    int ButtonWidth() const { return larghezzaPulsante_; }
    int ButtonHeight() const { return altezzaPulsante_; }
    void setButtonWidth(double twips);
    void setButtonHeight(double twips);
    int Align() const { return align_; }
    void setAlign(int a);

    std::function<void(PulsanteToolbar& Button)> ButtonClick;
    // The toolbar's buttons changed: one added, removed, shown or hidden (its layout changed).
    std::function<void()> Change;

signals:
    // A placeholder moved or changed size within the toolbar (for the control shown on it).
    void segnapostoSpostato(const QString& chiave);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    int allineamento() const override { return align_; }
    int AltezzaPredefinita() const override { return 420; }

private:
    friend class PulsanteToolbar;
    void aggiornaPulsante(PulsanteToolbar& p);
    void cliccato(PulsanteToolbar* p);
    void cambiata();

    QWidget* barra_;
    QHBoxLayout* riga_;
    Collezione<PulsanteToolbar> pulsanti_;
    QPointer<ImageList> immagini_;
    int larghezzaPulsante_ = 345;
    int altezzaPulsante_ = 330;
    int align_ = 1;
};

} // namespace forms
