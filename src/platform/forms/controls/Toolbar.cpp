/*
 * Keeps a row of buttons in step with Qt widgets. The PulsanteToolbar setters for caption, state,
 * image and tooltip store the value and have the toolbar copy it to the widget through
 * aggiornaPulsante; the pressed state lives in the widget alone. Clicks come back through cliccato
 * to ButtonClick, and changes to the row are announced through cambiata. Separators and
 * placeholders are plain widgets in the same layout, so they take part in the order but not in
 * clicks.
 */
#include "platform/forms/controls/Toolbar.h"

#include "platform/forms/controls/ImageList.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QToolButton>

namespace forms {

// ---- button

void PulsanteToolbar::setCaption(const QString& c)
{
    caption_ = c;
    barra_.aggiornaPulsante(*this);
}

void PulsanteToolbar::setEnabled(bool v)
{
    abilitato_ = v;
    barra_.aggiornaPulsante(*this);
}

void PulsanteToolbar::setVisible(bool v)
{
    // Change is raised only on a real flip, and after the widget has followed, so a handler reads
    // the new layout.
    const bool cambia = visibile_ != v;
    visibile_ = v;
    barra_.aggiornaPulsante(*this);
    if (cambia)
        barra_.cambiata();
}

void PulsanteToolbar::setImage(int indice)
{
    immagine_ = indice;
    barra_.aggiornaPulsante(*this);
}

int PulsanteToolbar::Value() const
{
    auto* b = qobject_cast<QToolButton*>(widget_.data());
    return b && b->isChecked() ? 1 : 0;
}

// Raises no ButtonClick, as Qt emits clicked for clicks and not for setChecked. Qt also refuses to
// release the pressed button of a group that has others: there 0 does nothing, and pressing
// another releases it.
void PulsanteToolbar::setValue(int v)
{
    if (auto* b = qobject_cast<QToolButton*>(widget_.data()); b && b->isCheckable())
        b->setChecked(v != 0);
}

void PulsanteToolbar::setToolTipText(const QString& t)
{
    toolTip_ = t;
    barra_.aggiornaPulsante(*this);
}

static QRect geometriaIn(QWidget* w)
{
    if (!w)
        return {};
    // A pending layout is worked out now; otherwise a button just added or shown would answer its
    // old geometry.
    if (QWidget* p = w->parentWidget(); p && p->layout())
        p->layout()->activate();
    return w->geometry();
}

int PulsanteToolbar::Left() const { return TwipsDaPixelX(geometriaIn(widget_).x()); }
int PulsanteToolbar::Top() const { return TwipsDaPixelY(geometriaIn(widget_).y()); }
int PulsanteToolbar::Width() const { return TwipsDaPixelX(geometriaIn(widget_).width()); }
int PulsanteToolbar::Height() const { return TwipsDaPixelY(geometriaIn(widget_).height()); }

void PulsanteToolbar::setWidth(double twips)
{
    if (stile_ != 4)
        vb::SollevaErrore(383, barra_.Name(), QStringLiteral("La proprietà 'Width' è di sola lettura"));
    if (widget_)
        widget_->setFixedWidth(PixelDaTwipsX(twips));
}

// ---- toolbar

Toolbar::Toolbar(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), barra_(new QFrame)
{
    riga_ = new QHBoxLayout(barra_);
    riga_->setContentsMargins(2, 2, 2, 2);
    riga_->setSpacing(0);
    // The stretch stays last and takes the spare width, which keeps the buttons packed at the
    // start.
    riga_->addStretch(1);
    impostaWidget(barra_);
}

Toolbar::~Toolbar() { pulsanti_.svuota(); }

PulsanteToolbar& Toolbar::AddButton(const QString& chiave, const QString& caption, int stile, int immagine,
                                    std::optional<int> indice)
{
    // Checked before anything is inserted, so a bad style leaves the row as it was.
    if (stile < 0 || stile > 4)
        vb::SollevaErrore(380, Name());
    PulsanteToolbar& p = pulsanti_.inserisci(std::unique_ptr<PulsanteToolbar>(new PulsanteToolbar(*this, chiave, stile)), indice);
    p.caption_ = caption;
    p.immagine_ = immagine;
    QWidget* w = nullptr;
    if (stile == 3) {
        auto* f = new QFrame;
        f->setFrameShape(QFrame::VLine);
        f->setFrameShadow(QFrame::Sunken);
        f->setFixedWidth(8);
        w = f;
    } else if (stile == 4) {
        w = new QWidget;
        w->setFixedWidth(PixelDaTwipsX(larghezzaPulsante_));
        w->setObjectName(chiave);
        w->installEventFilter(this);
    } else {
        auto* b = new QToolButton;
        b->setFocusPolicy(Qt::NoFocus);
        b->setObjectName(chiave);  // found by its key (the test kit clicks it)
        b->setCheckable(stile == 1 || stile == 2);
        // Exclusive among siblings: the group buttons of a toolbar form one group, even with a
        // separator between them.
        b->setAutoExclusive(stile == 2);
        b->setAutoRaise(true);
        PulsanteToolbar* pp = &p;
        connect(b, &QToolButton::clicked, this, [this, pp] { cliccato(pp); });
        w = b;
    }
    p.widget_ = w;
    // Index is 1-based, the layout 0-based: a fourth button goes to position 3, where the stretch
    // was, and pushes it on.
    riga_->insertWidget(p.Index() - 1, w);
    registraWidget(w);
    aggiornaPulsante(p);
    cambiata();
    return p;
}

void Toolbar::RemoveButton(int indice)
{
    std::unique_ptr<PulsanteToolbar> p = pulsanti_.togli(indice);
    // The button holds its widget by QPointer and does not own it, so it is deleted here, which
    // also takes it out of the layout.
    if (p->widget_)
        delete p->widget_.data();
    cambiata();
}

void Toolbar::aggiornaPulsante(PulsanteToolbar& p)
{
    QWidget* w = p.widget_;
    if (!w)
        return;
    w->setVisible(p.visibile_);
    w->setEnabled(p.abilitato_);
    w->setToolTip(p.toolTip_);
    auto* b = qobject_cast<QToolButton*>(w);
    if (!b)
        return;
    b->setText(p.caption_);
    QIcon icona;
    // An index outside the list gives no icon rather than an error: with 3 images, Image 4 shows
    // the caption alone.
    if (immagini_ && p.immagine_ >= 1 && p.immagine_ <= immagini_->Count())
        icona = QIcon(immagini_->Item(p.immagine_));
    b->setIcon(icona);
    b->setToolButtonStyle(icona.isNull() ? Qt::ToolButtonTextOnly
                          : p.caption_.isEmpty() ? Qt::ToolButtonIconOnly
                                                 : Qt::ToolButtonTextUnderIcon);
    b->setMinimumSize(PixelDaTwipsX(larghezzaPulsante_), PixelDaTwipsY(altezzaPulsante_));
}

void Toolbar::cliccato(PulsanteToolbar* p)
{
    // Qt's click() called from code works on a hidden button too, hence the test on visibile_.
    if (!p->abilitato_ || !p->visibile_ || !Enabled())
        return;
    if (ButtonClick)
        Intercetta([&] { ButtonClick(*p); });
}

bool Toolbar::eventFilter(QObject* oggetto, QEvent* evento)
{
    // AddButton names a placeholder by its key, so the object name tells the receiver which one
    // moved.
    if ((evento->type() == QEvent::Move || evento->type() == QEvent::Resize) && oggetto->isWidgetType())
        emit segnapostoSpostato(oggetto->objectName());
    return Control::eventFilter(oggetto, evento);
}

void Toolbar::cambiata()
{
    if (Change)
        Intercetta([&] { Change(); });
}

void Toolbar::setImageList(ImageList* lista)
{
    immagini_ = lista;
    for (const auto& p : pulsanti_)
        aggiornaPulsante(*p);
}

void Toolbar::setButtonWidth(double twips)
{
    larghezzaPulsante_ = int(twips);
    // Placeholders and separators keep their width: aggiornaPulsante sizes tool buttons only.
    for (const auto& p : pulsanti_)
        aggiornaPulsante(*p);
}

void Toolbar::setButtonHeight(double twips)
{
    altezzaPulsante_ = int(twips);
    for (const auto& p : pulsanti_)
        aggiornaPulsante(*p);
}

void Toolbar::setAlign(int a)
{
    if (a < 0 || a > 4)
        vb::SollevaErrore(380, Name());
    align_ = a;
    riallinea();
}

} // namespace forms
