#include "platform/forms/runtime/FiltroEventi.h"

#include "platform/forms/runtime/AdattaTesti.h"
#include "platform/forms/runtime/CodiciTasto.h"
#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/forms/runtime/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace forms {

namespace {

int pulsanteVb(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int pulsantiVb(Qt::MouseButtons b)
{
    int r = 0;
    if (b & Qt::LeftButton)
        r |= 1;
    if (b & Qt::RightButton)
        r |= 2;
    if (b & Qt::MiddleButton)
        r |= 4;
    return r;
}

// A Qt key for a character that KeyPress replaced, so the widget types the new one.
int tastoPerCarattere(int keyAscii)
{
    switch (keyAscii) {
    case 8: return Qt::Key_Backspace;
    case 13: return Qt::Key_Return;
    case 27: return Qt::Key_Escape;
    default: break;
    }
    const QString t = TestoDaCarattere(keyAscii);
    if (t.isEmpty())
        return Qt::Key_unknown;
    const char16_t u = t.at(0).toUpper().unicode();
    return u < 0x7F ? int(u) : int(Qt::Key_unknown);
}

} // namespace

FiltroEventi::FiltroEventi(Form& form) : QObject(&form), form_(form) {}

void FiltroEventi::installa(QWidget* w)
{
    w->removeEventFilter(this);
    w->installEventFilter(this);
}

bool FiltroEventi::eventFilter(QObject* o, QEvent* e)
{
    if (!o->isWidgetType())
        return false;
    QWidget* w = static_cast<QWidget*>(o);
    switch (e->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::FontChange:
    case QEvent::LayoutRequest:  // a child's caption changed
        interno::RichiediAdattamento(form_);
        return false;
    case QEvent::KeyPress:
        return tastoGiu(w, static_cast<QKeyEvent*>(e));
    case QEvent::KeyRelease:
        return tastoSu(w, static_cast<QKeyEvent*>(e));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return mouse(w, static_cast<QMouseEvent*>(e));
    default:
        return false;
    }
}

// The control whose keys these are: the control of the focus widget, or none when the form's
// window has the keys itself. A key that reaches a container after a child ignored it was
// already handled, so it answers false in `proprio`.
static Control* destinatario(Form& form, QWidget* w, bool& proprio)
{
    proprio = true;
    if (w == form.finestra()) {
        QWidget* f = QApplication::focusWidget();
        if (f && f != w && w->isAncestorOf(f))
            proprio = false;
        return nullptr;
    }
    Control* c = Control::DaWidget(w);
    if (!c || &c->Parent() != &form || c->widgetFuoco() != w)
        proprio = false;
    // A container (a picture box) sees the keys its focused child left unhandled.
    if (QWidget* f = QApplication::focusWidget(); f && f != w && w->isAncestorOf(f))
        proprio = false;
    return c;
}

bool FiltroEventi::TastoGestito::giaGestito(const QEvent* e, const QWidget* w) const
{
    return e == evento && dove && dove != w && w->isAncestorOf(dove);
}

bool FiltroEventi::tastoGiu(QWidget* w, QKeyEvent* e)
{
    if (reinvio_)
        return false;
    rilasciato_.evento = nullptr;  // a new key: the next release may come at the same address
    if (premuto_.giaGestito(e, w))
        return false;
    bool proprio = false;
    Control* c = destinatario(form_, w, proprio);
    if (!proprio)
        return false;
    premuto_ = {e, w};
    const int tasto = e->key();
    if (tasto == Qt::Key_Tab || tasto == Qt::Key_Backtab)
        return false;  // the focus moves by tab order; no key events, as in VB

    const Qt::KeyboardModifiers mod = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool invio = tasto == Qt::Key_Return || tasto == Qt::Key_Enter;
    // Enter presses the focused button, else the default button; Esc the cancel button.
    if (invio && !(mod & (Qt::ControlModifier | Qt::AltModifier))) {
        if (c && c->Premibile() && c->Enabled()) {
            c->premi();
            return true;
        }
        if (Control* d = form_.PulsanteDefault(); d && d->PuoPremere()) {
            d->premi();
            return true;
        }
    }
    if (tasto == Qt::Key_Escape && mod == Qt::NoModifier) {
        if (Control* k = form_.PulsanteCancel(); k && k->PuoPremere()) {
            k->premi();
            return true;
        }
    }

    QPointer<Control> ctl(c);
    QPointer<Form> form(&form_);
    int keyCode = CodiceTasto(*e);
    const int shift = StatoShift(e->modifiers());
    if (form_.KeyPreview())
        Intercetta([&] { form_.Form_KeyDown(keyCode, shift); });
    if (!form)
        return true;
    if (keyCode != 0 && ctl)
        Intercetta([&] { ctl->scatena(ctl->eventi().KeyDown, keyCode, shift); });
    if (!form)
        return true;

    int keyAscii = CodiceCarattere(*e);
    if (keyAscii == 0) {
        // Alt with a letter is a shortcut, never typed (X11 still gives the event its text).
        const bool scorciatoia = mod == Qt::AltModifier && !e->text().isEmpty() && e->text().at(0).isPrint();
        return keyCode == 0 || scorciatoia;  // a key that types nothing: KeyCode 0 keeps it from the control
    }

    // As in VB a zeroed KeyCode does not stop the character: KeyPress decides that.
    const int originale = keyAscii;
    if (form_.KeyPreview())
        Intercetta([&] { form_.Form_KeyPress(keyAscii); });
    if (!form)
        return true;
    if (keyAscii != 0 && ctl)
        Intercetta([&] { ctl->scatena(ctl->eventi().KeyPress, keyAscii); });
    if (!form || keyAscii == 0)
        return true;
    if (keyAscii != originale) {
        if (!w)
            return true;
        QKeyEvent nuovo(QEvent::KeyPress, tastoPerCarattere(keyAscii),
                        e->modifiers() & ~Qt::KeypadModifier, TestoDaCarattere(keyAscii), e->isAutoRepeat());
        reinvio_ = true;
        QCoreApplication::sendEvent(w, &nuovo);
        reinvio_ = false;
        return true;
    }
    return false;
}

bool FiltroEventi::tastoSu(QWidget* w, QKeyEvent* e)
{
    premuto_.evento = nullptr;  // the press is over: the next one may come at the same address
    if (reinvio_ || rilasciato_.giaGestito(e, w))
        return false;
    bool proprio = false;
    Control* c = destinatario(form_, w, proprio);
    if (!proprio || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)
        return false;
    rilasciato_ = {e, w};
    QPointer<Control> ctl(c);
    QPointer<Form> form(&form_);
    int keyCode = CodiceTasto(*e);
    const int shift = StatoShift(e->modifiers());
    if (form_.KeyPreview())
        Intercetta([&] { form_.Form_KeyUp(keyCode, shift); });
    if (form && keyCode != 0 && ctl)
        Intercetta([&] { ctl->scatena(ctl->eventi().KeyUp, keyCode, shift); });
    return false;
}

bool FiltroEventi::mouse(QWidget* w, QMouseEvent* e)
{
    // A mouse event that a child control ignored travels up to its container: handle it once. Qt
    // hands the container a copy (a right button's release that a toolbar button leaves to the
    // bar), known by its moment, kind, button and place on the screen.
    struct Gestito {
        const QEvent* evento = nullptr;
        quint64 istante = 0;
        QEvent::Type tipo = QEvent::None;
        Qt::MouseButton pulsante = Qt::NoButton;
        QPointF schermo;
    };
    static Gestito ultimo;
    const Gestito questo{e, e->timestamp(), e->type(), e->button(), e->globalPosition()};
    const bool stessoMomento = ultimo.istante == questo.istante && ultimo.tipo == questo.tipo;
    if (stessoMomento
        && (ultimo.evento == e
            || (questo.istante != 0 && ultimo.pulsante == questo.pulsante && ultimo.schermo == questo.schermo)))
        return false;
    ultimo = questo;

    QPointer<Form> form(&form_);
    if (w == form_.finestra()) {
        if (e->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton)
            Intercetta([&] { form_.Form_Click(); });
        return false;
    }
    Control* c = Control::DaWidget(w);
    if (!c || &c->Parent() != &form_ || !c->widget())
        return false;
    QPointer<Control> ctl(c);
    const QPointF p = w->mapTo(c->widget(), e->position().toPoint());
    const double x = p.x() * TwipsPerPixelX();
    const double y = p.y() * TwipsPerPixelY();
    const int shift = StatoShift(e->modifiers());
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        clickDopoDoppio_ = false;
        Intercetta([&] { c->scatena(c->eventi().MouseDown, pulsanteVb(e->button()), shift, x, y); });
        break;
    case QEvent::MouseButtonRelease: {
        Intercetta([&] { c->scatena(c->eventi().MouseUp, pulsanteVb(e->button()), shift, x, y); });
        const bool dentro = ctl && ctl->widget() && ctl->widget()->rect().contains(p.toPoint());
        if (ctl && dentro && e->button() == Qt::LeftButton && ctl->ClickDaMouse() && !clickDopoDoppio_ && ctl->Enabled())
            Intercetta([&] { ctl->scatena(ctl->eventi().Click); });
        clickDopoDoppio_ = false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        clickDopoDoppio_ = true;  // the release that follows raises no second Click
        if (e->button() == Qt::LeftButton)
            Intercetta([&] { c->scatena(c->eventi().DblClick); });
        break;
    case QEvent::MouseMove:
        Intercetta([&] { c->scatena(c->eventi().MouseMove, pulsantiVb(e->buttons()), shift, x, y); });
        break;
    default:
        break;
    }
    // A handler that waited (a question's own loop) saw other mouse events pass: this one is still
    // the one handled when it travels on to the container.
    ultimo = questo;
    return false;
}

} // namespace forms
