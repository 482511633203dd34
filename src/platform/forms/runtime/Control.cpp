/*
 * Gives form controls their common behaviour on top of a Qt widget. The properties live in the
 * control's own fields, in VB's units and numbers, and are pushed to the widget after each change,
 * so reading them back does not depend on what Qt rounded or inherited. A control starts without a
 * widget; impostaWidget attaches one, and until then some members just store their value while
 * others raise error 438. Each attached widget carries a property that leads back to its control,
 * which DaWidget follows. Tab order and the event filter belong to the form.
 */
#include "platform/forms/runtime/Control.h"

#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/FiltroEventi.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QPalette>
#include <QWidget>
#include <cmath>

namespace forms {

namespace {

// Name of the dynamic property that holds the owning control as a QObject pointer; impostaWidget
// and registraWidget write it, DaWidget reads it.
const char* const proprietaControllo = "plimor.forms.control";

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int arrotonda(double v) { return int(std::lround(v)); }

// A font whose every attribute counts as set, so that a later change of the container's font
// does not flow into the control (a VB control keeps its own font).
QFont fontProprio(const QFont& base)
{
    QFont f = base;
    // Setting each attribute to the value it already has is not redundant: it marks the attribute
    // as set, and Qt lets a parent's font flow only into unmarked ones.
    f.setFamilies(base.families().isEmpty() ? QStringList{base.family()} : base.families());
    f.setPointSizeF(base.pointSizeF());
    f.setBold(base.bold());
    f.setItalic(base.italic());
    f.setUnderline(base.underline());
    f.setStrikeOut(base.strikeOut());
    return f;
}

} // namespace

Control::Control(Form& form, const QString& nome, int indice, Control* contenitore)
    : QObject(&form), form_(form), nome_(nome), indice_(indice), contenitore_(contenitore),
      eventi_(std::make_shared<Eventi>())
{
    // A container must offer an area for children, or the widget would later have no parent to go
    // into.
    if (contenitore && !contenitore->areaFigli())
        vb::SollevaErrore(5, nome, QStringLiteral("Il contenitore non può contenere controlli"));
    backColor_ = vbButtonFace;
    foreColor_ = vbButtonText;
}

// The control is a child of the form, while its widget hangs in the container's widget tree, so
// the widget is not freed with the control unless deleted here.
Control::~Control()
{
    if (esterno_)
        delete esterno_.data();
}

// Attaches the widget; without a separate `fuoco` the outer widget also takes the focus. The
// parent must be set first, since stacking looks at the siblings and the font is copied from the
// container as it is at this moment. Geometry and colours stored earlier are applied at the end.
void Control::impostaWidget(QWidget* esterno, QWidget* fuoco)
{
    esterno_ = esterno;
    fuoco_ = fuoco ? fuoco : esterno;
    esterno->setParent(areaContenitore());
    impila(true);
    esterno->setFont(fontProprio(areaContenitore()->font()));
    esterno->setProperty(proprietaControllo, QVariant::fromValue(static_cast<QObject*>(this)));
    if (fuoco_ != esterno_)
        fuoco_->setProperty(proprietaControllo, QVariant::fromValue(static_cast<QObject*>(this)));
    if (!ConFuoco())
        esterno->setFocusPolicy(Qt::NoFocus);
    form_.filtro_->installa(esterno);
    if (fuoco_ != esterno_)
        form_.filtro_->installa(fuoco_);
    // Giving a widget a new parent hides it, so it has to be shown explicitly.
    esterno->show();
    applicaGeometria();
    applicaColori();
}

// For further widgets inside a control: marks them as its own and puts them under the form's event
// filter.
void Control::registraWidget(QWidget* w)
{
    w->setProperty(proprietaControllo, QVariant::fromValue(static_cast<QObject*>(this)));
    form_.filtro_->installa(w);
}

// Only the mark and the filter are given to the new focus widget here; font, colours and tooltip
// reach it when they are next set.
void Control::cambiaWidgetFuoco(QWidget* fuoco)
{
    fuoco_ = fuoco;
    registraWidget(fuoco);
}

// Climbs from the object to the nearest marked ancestor, so an unmarked inner part, such as a
// viewport, resolves to the control around it. The climb ends at a window, after testing it, so
// that a popup is not taken for the control it hangs from. Null gives nullptr.
Control* Control::DaWidget(const QObject* w)
{
    for (const QObject* o = w; o; o = o->parent()) {
        const QVariant v = o->property(proprietaControllo);
        if (v.isValid())
            return qobject_cast<Control*>(v.value<QObject*>());
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow())
            break;
    }
    return nullptr;
}

QWidget* Control::areaContenitore() const
{
    return contenitore_ ? contenitore_->areaFigli() : form_.finestra();
}

void Control::setContainer(Control* c)
{
    if (c == contenitore_)
        return;
    // Besides needing a child area, the container must belong to the same form and cannot be the
    // control itself. The test comes before any change, so a refusal leaves the control where it
    // was.
    if (c && (!c->areaFigli() || &c->Parent() != &form_ || c == this))
        vb::SollevaErrore(5, nome_, QStringLiteral("Il contenitore non può contenere controlli"));
    contenitore_ = c;
    if (esterno_) {
        // Reparenting hides the widget, hence the visible state is put back from the field. Left
        // and Top keep their numbers and now count from the new container.
        const bool v = visibile_;
        esterno_->setParent(areaContenitore());
        impila(true);
        esterno_->setVisible(v);
        applicaGeometria();
    }
}

void Control::riallinea() { form_.allineaControlli(); }

// Must not return: the value-returning members below end in this call and have nothing to return
// after it.
void Control::nonSupportato() const
{
    vb::SollevaErrore(438, nome_);
}

// ---- geometry

int Control::Left() const { return left_; }
int Control::Top() const { return top_; }
int Control::Width() const { return width_; }
int Control::Height() const { return height_; }

// The field keeps whole twips and only the widget is converted to pixels. At 15 twips a pixel, 100
// twips are no whole number of pixels, yet Left still answers 100.
void Control::setLeft(double t)
{
    left_ = arrotonda(t);
    applicaGeometria();
}

void Control::setTop(double t)
{
    top_ = arrotonda(t);
    applicaGeometria();
}

void Control::setWidth(double t)
{
    // Tested before rounding and before the field changes, so even -0.4 is refused and the old
    // width stays. Zero is allowed.
    if (t < 0)
        vb::SollevaErrore(380, nome_);
    width_ = arrotonda(t);
    applicaGeometria();
}

void Control::setHeight(double t)
{
    if (t < 0)
        vb::SollevaErrore(380, nome_);
    height_ = arrotonda(t);
    applicaGeometria();
}

void Control::Move(double left, std::optional<double> top, std::optional<double> width,
                   std::optional<double> height)
{
    // Both sizes are checked before anything is stored, so a refused Move changes nothing.
    // Arguments left out keep their present value, and the widget is moved once for all four.
    if ((width && *width < 0) || (height && *height < 0))
        vb::SollevaErrore(380, nome_);
    left_ = arrotonda(left);
    if (top)
        top_ = arrotonda(*top);
    if (width)
        width_ = arrotonda(*width);
    if (height)
        height_ = arrotonda(*height);
    applicaGeometria();
}

void Control::applicaGeometria()
{
    // Without a widget the values simply wait in the fields; impostaWidget applies them.
    if (!esterno_)
        return;
    esterno_->setGeometry(PixelDaTwipsX(left_), PixelDaTwipsY(top_), PixelDaTwipsX(width_),
                          PixelDaTwipsY(height_));
}

// ---- state

bool Control::Visible() const
{
    if (!esterno_)
        nonSupportato();
    // The control's own flag, not Qt's: it stays true while the form or the container is hidden.
    return visibile_;
}

void Control::setVisible(bool v)
{
    if (!esterno_)
        nonSupportato();
    visibile_ = v;
    esterno_->setVisible(v);
}

bool Control::Enabled() const { return abilitato_; }

void Control::setEnabled(bool v)
{
    abilitato_ = v;
    if (esterno_)
        esterno_->setEnabled(v);
}

QString Control::ToolTipText() const
{
    if (!esterno_)
        nonSupportato();
    return toolTip_;
}

void Control::setToolTipText(const QString& t)
{
    if (!esterno_)
        nonSupportato();
    toolTip_ = t;
    esterno_->setToolTip(t);
    if (fuoco_ && fuoco_ != esterno_)
        fuoco_->setToolTip(t);
}

// ---- focus and tab order

int Control::TabIndex() const
{
    if (!ConTabIndex())
        nonSupportato();
    return form_.posizioneTab(this);
}

void Control::setTabIndex(int indice)
{
    if (!ConTabIndex())
        nonSupportato();
    // Only the lower bound is checked here; the order itself is kept by the form.
    if (indice < 0)
        vb::SollevaErrore(380, nome_);
    form_.spostaTab(this, indice);
}

bool Control::TabStop() const
{
    if (!ConFuoco())
        nonSupportato();
    return tabStop_;
}

void Control::setTabStop(bool v)
{
    if (!ConFuoco())
        nonSupportato();
    // Only the flag changes. SetFocus does not look at it, so code can still give the focus to a
    // control with TabStop off.
    tabStop_ = v;
}

bool Control::PuoRicevereFuoco() const
{
    if (!ConFuoco() || !esterno_ || !form_.Caricata())
        return false;
    QWidget* f = form_.finestra();
    if (!f->isVisible() || !f->isEnabled())
        return false;
    // Visibility is asked relative to the form's window, so a hidden container in between counts
    // as hidden. Qt's enabled state likewise includes the disabled ancestors.
    return esterno_->isVisibleTo(f) && esterno_->isEnabled() && widgetFuoco()->isEnabled();
}

// Raises 438 for a kind that never takes the focus and 5 for one that cannot take it now.
void Control::SetFocus()
{
    if (!ConFuoco())
        nonSupportato();
    if (!PuoRicevereFuoco())
        vb::SollevaErrore(5, nome_);
    QWidget* f = form_.finestra();
    // Qt gives the keyboard only to a widget in the active window; in another one setFocus is just
    // remembered until that window is activated.
    if (!f->isActiveWindow())
        f->activateWindow();
    widgetFuoco()->setFocus(Qt::OtherFocusReason);
}

// ---- colours

int Control::RuoloSfondo() const { return QPalette::Window; }
int Control::RuoloTesto() const { return QPalette::WindowText; }

void Control::applicaColori()
{
    // Until a colour is set the widget keeps the look of the style. Once either is set both are
    // applied, the other with its stored value.
    if (!esterno_ || !coloriImpostati_)
        return;
    for (QWidget* w : {esterno_.data(), fuoco_.data()}) {
        if (!w)
            continue;
        QPalette p = w->palette();
        p.setColor(QPalette::ColorRole(RuoloSfondo()), ColoreQt(backColor_));
        p.setColor(QPalette::ColorRole(RuoloTesto()), ColoreQt(foreColor_));
        w->setPalette(p);
        // Qt does not paint a child widget's Window colour unless it is told to fill the
        // background.
        if (RuoloSfondo() == QPalette::Window)
            w->setAutoFillBackground(true);
    }
}

long Control::BackColor() const
{
    if (!esterno_)
        nonSupportato();
    return backColor_;
}

void Control::setBackColor(long colore)
{
    if (!esterno_)
        nonSupportato();
    // Normalized so that &H8000000F and -2147483633 are stored, and later compared, as the same
    // number.
    backColor_ = NormalizzaColore(colore);
    coloriImpostati_ = true;
    applicaColori();
}

long Control::ForeColor() const
{
    if (!esterno_)
        nonSupportato();
    return foreColor_;
}

void Control::setForeColor(long colore)
{
    if (!esterno_)
        nonSupportato();
    foreColor_ = NormalizzaColore(colore);
    coloriImpostati_ = true;
    applicaColori();
}

// ---- members of some kinds only

QString Control::Text() const { nonSupportato(); }
void Control::setText(const QString&) { nonSupportato(); }
QString Control::Caption() const { nonSupportato(); }
void Control::setCaption(const QString&) { nonSupportato(); }
bool Control::Locked() const { nonSupportato(); }
void Control::setLocked(bool) { nonSupportato(); }
int Control::SelStart() const { nonSupportato(); }
void Control::setSelStart(int) { nonSupportato(); }
int Control::SelLength() const { nonSupportato(); }
void Control::setSelLength(int) { nonSupportato(); }
QString Control::SelText() const { nonSupportato(); }
void Control::setSelText(const QString&) { nonSupportato(); }
QVariant Control::ProprietaPredefinita() const { nonSupportato(); }
void Control::setProprietaPredefinita(const QVariant&) { nonSupportato(); }

// ---- font

QFont Control::Font() const
{
    if (!esterno_)
        nonSupportato();
    // While a caption shows in a smaller font to fit, the font is still the one the form set.
    const QVariant progetto = esterno_->property("plimor_fontProgetto");
    return progetto.isValid() ? progetto.value<QFont>() : esterno_->font();
}

void Control::setFont(const QFont& f)
{
    if (!esterno_)
        nonSupportato();
    const QFont proprio = fontProprio(f);
    // An invalid value removes the property. Left in place, it would make Font() go on answering
    // with the previous font.
    esterno_->setProperty("plimor_fontProgetto", QVariant());
    esterno_->setFont(proprio);
    if (fuoco_)
        fuoco_->setProperty("plimor_fontProgetto", QVariant());
    if (fuoco_ && fuoco_ != esterno_)
        fuoco_->setFont(proprio);
}

void Control::setFontSize(double punti)
{
    if (punti <= 0)
        vb::SollevaErrore(380, nome_);
    // Font() gives the form's font rather than the one shrunk to fit. A 10-point caption shown at
    // 8 points and then made bold is thus set to 10 points bold; the other font setters start from
    // it for the same reason.
    QFont f = Font();
    f.setPointSizeF(punti);
    setFont(f);
}

void Control::setFontBold(bool v)
{
    QFont f = Font();
    f.setBold(v);
    setFont(f);
}

void Control::setFontItalic(bool v)
{
    QFont f = Font();
    f.setItalic(v);
    setFont(f);
}

void Control::setFontUnderline(bool v)
{
    QFont f = Font();
    f.setUnderline(v);
    setFont(f);
}

void Control::setFontName(const QString& nome)
{
    QFont f = Font();
    // Replaces the whole family list, which is what fontProprio copies.
    f.setFamilies({nome});
    setFont(f);
}

// ---- misc

void Control::ZOrder(int posizione)
{
    if (!esterno_)
        nonSupportato();
    impila(posizione == 0);
}

// Siblings stack bottom first: the windowless kinds, then the others. A control goes to the
// front or the back of its own layer.
void Control::impila(bool davanti)
{
    QWidget* padre = esterno_->parentWidget();
    if (!padre)
        return;
    // The lowest sibling with a window: the windowed ones are the last children.
    QWidget* primaFinestra = nullptr;
    // Qt keeps the children in stacking order, the topmost last. Going down from the top, the loop
    // skips this control and whatever is not a control's outer widget, and stops at the first
    // windowless control.
    const QObjectList& fratelli = padre->children();
    for (qsizetype i = fratelli.size() - 1; i >= 0; --i) {
        auto* s = qobject_cast<QWidget*>(fratelli[i]);
        const Control* c = s && s != esterno_ ? DaWidget(s) : nullptr;
        if (!c || c->widget() != s)
            continue;
        if (c->SenzaFinestra())
            break;
        primaFinestra = s;
    }
    // The equality joins two moves that end at the same spot, just under the lowest windowed
    // sibling: a windowless control brought forward and a windowed one sent back. With label A,
    // button B and button C from the bottom up, sending C back gives A, C, B, and a new label
    // brought forward lands between A and B.
    if (davanti == SenzaFinestra() && primaFinestra)
        esterno_->stackUnder(primaFinestra);
    else if (davanti)
        esterno_->raise();
    else
        esterno_->lower();
}

void Control::Refresh()
{
    if (esterno_)
        esterno_->repaint();
}

// Takes over the model's properties. The container, the tab position and the visible state are not
// copied.
void Control::copiaDa(const Control& m)
{
    left_ = m.left_;
    top_ = m.top_;
    width_ = m.width_;
    height_ = m.height_;
    tag_ = m.tag_;
    helpContextId_ = m.helpContextId_;
    causesValidation_ = m.causesValidation_;
    tabStop_ = m.tabStop_;
    setEnabled(m.abilitato_);
    // Font and tooltip raise 438 without a widget, so both sides must have one. The colour flag is
    // copied too, so a model that keeps the style's look passes that on.
    if (esterno_ && m.esterno_) {
        setFont(m.Font());
        setToolTipText(m.toolTip_);
        backColor_ = m.backColor_;
        foreColor_ = m.foreColor_;
        coloriImpostati_ = m.coloriImpostati_;
        applicaColori();
    }
    applicaGeometria();
}

void Control::applicaDisegno(const Disegno& d)
{
    left_ = d.Left;
    top_ = d.Top;
    // A negative size means the design gives none and the kind's default is used; zero is kept as
    // a real size.
    width_ = d.Width >= 0 ? d.Width : LarghezzaPredefinita();
    height_ = d.Height >= 0 ? d.Height : AltezzaPredefinita();
    applicaGeometria();
}

} // namespace forms
