/*
 * Runs a form's life on top of a Qt window: loading, showing, activation, focus, geometry and
 * unloading, with the matching VB events. FinestraForm passes the window's events to the form,
 * which keeps sizes and positions in twips and converts them to pixels for Qt. Load marks the form
 * loaded before Form_Load runs, Show loads it if needed, and scarica asks the handlers before
 * hiding and releasing it. Handlers can unload or delete the form they run in, so a QPointer to
 * the form is tested after many of these calls. The activation history, shared by the forms,
 * decides which one becomes active when another goes away.
 */
#include "platform/forms/runtime/Form.h"

#include "platform/forms/runtime/AdattaTesti.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/FiltroEventi.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPalette>
#include <QWidget>
#include <cmath>

namespace forms {

// The window of a form: hands the window's own events to the form.
class FinestraForm : public QWidget {
public:
    explicit FinestraForm(Form& form) : form_(form) {}

    // The loop of a modal Show, which lives on that call's stack and is null otherwise. Hide,
    // scarica and the destructor quit it.
    QEventLoop* ciclo = nullptr;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate)
            form_.attivata();
        return QWidget::event(e);
    }

    void closeEvent(QCloseEvent* e) override
    {
        // The close box runs the form's own unload; the window itself never closes here.
        e->ignore();
        if (form_.Caricata())
            form_.scarica(vbFormControlMenu);
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // The new size is read back first, because allineaControlli works from ScaleWidth and
        // ScaleHeight. Form_Resize is held back while applicaGeometria is the one changing the
        // window.
        form_.aggiornaDaFinestra();
        form_.allineaControlli();
        if (form_.Caricata() && !form_.applicandoGeometria_)
            Intercetta([&] { form_.Form_Resize(); });
    }

    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        form_.aggiornaDaFinestra();
    }

    // Tab follows the form's own order instead of Qt's focus chain.
    bool focusNextPrevChild(bool avanti) override { return form_.spostaFuocoTab(avanti); }

private:
    Form& form_;
};

namespace {

int arrotonda(double v) { return int(std::lround(v)); }

} // namespace

Form::Form(const QString& nome) : nome_(nome), backColor_(vbButtonFace)
{
    interno::collegaFuoco();
    interno::impostaCaratteri();
    finestra_ = new FinestraForm(*this);
    finestra_->setWindowTitle(nome);
    finestra_->setAttribute(Qt::WA_DeleteOnClose, false);
    filtro_ = new FiltroEventi(*this);
    filtro_->installa(finestra_);
    applicaGeometria();
}

Form::~Form()
{
    // A modal Show may still be waiting in this loop; once it is quit, Show finds the form gone
    // and returns without touching it.
    if (finestra_->ciclo)
        finestra_->ciclo->quit();
    Modali::istanza().esce(finestra_);
    interno::formDistrutta(this);
    if (interno::formAttiva() == this)
        interno::impostaFormAttiva(nullptr);
    // Cleared before the window goes, so that its last events raise no form handlers.
    caricata_ = false;
    delete finestra_;  // the controls' widgets go with it; the controls follow as children
    finestra_ = nullptr;
}

QWidget* Form::finestra() const { return finestra_; }

// ---- controls

void Form::registra(Control* c, const Disegno& d)
{
    controlli_.append(c);
    if (c->ConTabIndex()) {
        // With A and B in the list, a TabIndex of 1 gives A, c, B; a negative one, or one past the
        // end, puts the control last.
        if (d.TabIndex >= 0 && d.TabIndex < ordineTab_.size())
            ordineTab_.insert(d.TabIndex, c);
        else
            ordineTab_.append(c);
    }
    c->applicaDisegno(d);
    if (c->allineamento() != vbAlignNone)
        allineaControlli();
}

void Form::togli(Control* c)
{
    controlli_.removeAll(c);
    ordineTab_.removeAll(c);
    // With no active control left, the next focus change sends no Validate or LostFocus to the one
    // taken out.
    if (attivo_ == c)
        attivo_ = nullptr;
    if (c->widget())
        c->widget()->hide();
}

Control* Form::Controllo(const QString& nome, int indice) const
{
    for (Control* c : controlli_)
        if (c->Index() == indice && c->Name().compare(nome, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

bool Form::LasciaCelle()
{
    // A copy with guarded pointers: controls may come and go while LasciaCella runs, and the loop
    // must not trip over them. The first refusal ends it.
    const QList<QPointer<Control>> controlli(controlli_.cbegin(), controlli_.cend());
    for (const QPointer<Control>& c : controlli)
        if (c && !c->LasciaCella())
            return false;
    return true;
}

int Form::posizioneTab(const Control* c) const
{
    return int(ordineTab_.indexOf(const_cast<Control*>(c)));
}

void Form::spostaTab(Control* c, int indice)
{
    ordineTab_.removeAll(c);
    // The index counts after the removal: in A, B, C, moving A to 2 gives B, C, A. An index past
    // the end means last.
    ordineTab_.insert(std::min<qsizetype>(indice, ordineTab_.size()), c);
}

bool Form::spostaFuocoTab(bool avanti)
{
    const qsizetype n = ordineTab_.size();
    if (n == 0)
        return true;
    qsizetype inizio = attivo_ ? ordineTab_.indexOf(attivo_.data()) : -1;
    // With no active control the start is chosen so that the first step lands on an end of the
    // list: of 4 controls, forward goes from 3 to 0 and backward from 0 to 3.
    if (inizio < 0)
        inizio = avanti ? n - 1 : 0;
    for (qsizetype k = 1; k <= n; ++k) {
        // The second modulo is for going backward, since % keeps the minus sign in C++: with n 4,
        // -1 becomes 3. The last k comes back to the start itself.
        const qsizetype i = ((inizio + (avanti ? k : -k)) % n + n) % n;
        Control* c = ordineTab_[i];
        if (c->ConFuoco() && c->tabStop_ && c->PuoRicevereFuoco()) {
            c->widgetFuoco()->setFocus(avanti ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

void Form::fuocoA(Control* c)
{
    if (ripristinoFuoco_ || !caricata_ || &c->Parent() != this)
        return;
    Control* prima = attivo_;
    if (prima == c)
        return;

    // Validate is raised on the control being left, and only if it had its GotFocus and the
    // control being entered has CausesValidation.
    if (prima && attivoNotificato_ && c->CausesValidation() && prima->eventi().Validate) {
        bool cancel = false;
        QPointer<Control> p(prima);
        ripristinoFuoco_ = true;  // focus moves made by the handler do not start another round
        Intercetta([&] { prima->scatena(prima->eventi().Validate, cancel); });
        // On a refusal attivo_ has not changed yet, so giving the focus back is enough: no
        // LostFocus or GotFocus is raised.
        if (cancel && p && p->PuoRicevereFuoco()) {
            p->widgetFuoco()->setFocus(Qt::OtherFocusReason);
            ripristinoFuoco_ = false;
            return;
        }
        ripristinoFuoco_ = false;
        if (!p)
            prima = nullptr;
        // The handler may have sent the focus elsewhere on this form.
        if (Control* ora = Control::DaWidget(QApplication::focusWidget()); ora && &ora->Parent() == this)
            c = ora;
        if (c == prima)
            return;
    }

    QPointer<Control> nuovo(c);
    const bool notificato = attivoNotificato_;
    // The new state is in place before LostFocus runs, so a handler that moves the focus starts
    // from the new control. That control, not yet notified, then gets no LostFocus for a GotFocus
    // it never had.
    attivo_ = c;
    attivoNotificato_ = false;
    if (prima && notificato)
        Intercetta([&] { prima->scatena(prima->eventi().LostFocus); });
    if (!nuovo || attivo_ != nuovo)
        return;  // a LostFocus handler moved the focus on
    attivoNotificato_ = true;
    Intercetta([&] { c->scatena(c->eventi().GotFocus); });
}

Control* Form::ActiveControl() const { return attivo_; }

Control* Form::PulsanteDefault() const { return pulsanteDefault_; }
Control* Form::PulsanteCancel() const { return pulsanteCancel_; }

// Returns the button that lost the role, or null if none did. Switching off a button that does not
// hold the role changes nothing.
Control* Form::impostaPulsante(Control* b, bool cancel, bool attivo)
{
    QPointer<Control>& posto = cancel ? pulsanteCancel_ : pulsanteDefault_;
    Control* prima = nullptr;
    if (attivo) {
        if (posto && posto != b)
            prima = posto;
        posto = b;
    } else if (posto == b) {
        posto = nullptr;
    }
    return prima;
}

void Form::allineaControlli()
{
    int alto = 0;
    int basso = ScaleHeight();
    for (Control* c : controlli_) {
        if (c->allineamento() == vbAlignTop) {
            c->Move(0, alto, ScaleWidth(), c->Height());
            // isHidden tells whether the control itself was hidden, so the layout also works
            // before the window is shown. A hidden control is placed but takes up no room.
            if (c->widget() && !c->widget()->isHidden())
                alto += c->Height();
        }
    }
    // Bottom controls stack upward from the last registered: with ScaleHeight 3000 and two of
    // height 300, the last goes to 2700 and the one before it to 2400.
    for (auto it = controlli_.crbegin(); it != controlli_.crend(); ++it) {
        Control* c = *it;
        if (c->allineamento() == vbAlignBottom) {
            if (c->widget() && !c->widget()->isHidden())
                basso -= c->Height();
            c->Move(0, basso, ScaleWidth(), c->Height());
        }
    }
}

// ---- life

void Form::Load()
{
    if (caricata_ || caricando_)
        return;
    if (rilasciata_) {
        // Used again after its unload, as VB reloads a form: the release is called off.
        interno::trattieni(this);
        rilasciata_ = false;
    }
    interno::GestoreInCorso inCorso;
    // Set before Form_Load, so that a handler using its own form does not load it a second time.
    caricata_ = true;
    caricando_ = true;
    interno::formCaricate().append(this);
    QPointer<Form> io(this);
    try {
        Form_Load();
    } catch (...) {
        // An error in Form_Load goes on to the caller, and the form still counts as loaded.
        if (io)
            caricando_ = false;
        throw;
    }
    if (io)
        caricando_ = false;
}

void Form::Show(int modale)
{
    QPointer<Form> io(this);
    if (!caricata_) {
        Load();
        if (!io || !caricata_)
            vb::SollevaErrore(364, nome_);
    }
    if (scaricando_)
        vb::SollevaErrore(364, nome_);

    Modali& modali = Modali::istanza();
    if (modale == vbModeless) {
        // A form already showing as modal is only brought to the front; a second Show does not
        // turn it modeless.
        if (modale_ || modali.finestre().contains(finestra_)) {
            finestra_->raise();
            finestra_->activateWindow();
            return;
        }
        if (modali.formModaleAperta())
            vb::SollevaErrore(401, nome_);
        mostraFinestra();
        return;
    }

    if (finestra_->isVisible())
        vb::SollevaErrore(400, nome_);
    QEventLoop ciclo;
    modale_ = true;
    finestra_->ciclo = &ciclo;
    finestra_->setWindowModality(Qt::ApplicationModal);
    modali.entra(finestra_, this);
    mostraFinestra();
    // Handlers run by showing may already have hidden the form. Its quit would have come before
    // exec, where it has no effect, and the loop would never end.
    if (io && finestra_->isVisible())
        ciclo.exec(QEventLoop::DialogExec);
    if (!io)
        return;  // deleted while it showed
    modali.esce(finestra_);
    // The loop is about to leave the stack, so the window must not keep its address.
    finestra_->ciclo = nullptr;
    modale_ = false;
    if (!finestra_->isVisible())
        finestra_->setWindowModality(Qt::NonModal);
}

void Form::Hide()
{
    finestra_->hide();
    // quit only asks the loop to end: the modal Show goes on after this call has returned to it.
    // The form stays loaded.
    if (finestra_->ciclo)
        finestra_->ciclo->quit();
    lasciaAttivazione();
}

// A form that hides while active hands the activation back to the form active before it, as
// Windows does when a dialog closes: Screen.ActiveForm answers that form at once, and its
// Activate comes when its window is active again. A modal form does so even when the window
// system had not made it active yet; the form before it is the last one shown or activated that
// can be (a form disabled while another works for it cannot).
void Form::lasciaAttivazione()
{
    auto& storia = interno::storiaAttivazioni();
    storia.removeAll(QPointer<Form>(this));
    if (interno::formAttiva() != this && !modale_)
        return;
    if (interno::formAttiva() == this)
        interno::impostaFormAttiva(nullptr);
    // The history runs from oldest to newest, so the search starts at the end. Entries of deleted
    // forms are null and are skipped.
    for (auto it = storia.crbegin(); it != storia.crend(); ++it) {
        Form* f = *it;
        if (f && f->caricata_ && f->finestra_->isVisible() && f->finestra_->isEnabled()) {
            interno::impostaFormAttiva(f);
            // formAttiva already answers f, so without this reset attivata would see no change and
            // raise no Form_Activate.
            f->attivazioneNotificata_ = false;
            f->finestra_->activateWindow();
            return;
        }
    }
}

bool Form::Unload() { return scarica(vbFormCode); }

// True means the form is unloaded or gone, false that it stays loaded: a grid cell, a handler or
// an error refused, or an unload was already running.
bool Form::scarica(int modo)
{
    if (!caricata_) {
        rilasciata_ = true;  // never loaded, or already unloaded: nothing to ask, only to release
        interno::rilascia(this);
        return true;
    }
    if (scaricando_)
        return false;
    QPointer<Form> io(this);
    // What is typed in a grid is the form's data like the rest: kept, or the close refused.
    const bool lasciate = LasciaCelle();
    if (!io || !caricata_)
        return true;  // unloaded meanwhile, from inside the refusal's message
    // scaricando_ is tested again because another unload may have begun while LasciaCelle was
    // waiting.
    if (!lasciate || scaricando_)
        return false;
    scaricando_ = true;
    int cancel = 0;
    // An error in the unload handlers keeps the form loaded: nothing it holds is lost.
    const bool riuscito = Intercetta([&] {
        // Form_Unload runs only if Form_QueryUnload left cancel at 0; a nonzero value from either
        // keeps the form.
        Form_QueryUnload(cancel, modo);
        if (io && cancel == 0)
            Form_Unload(cancel);
    });
    if (!riuscito)
        cancel = 1;
    if (!io)
        return true;
    scaricando_ = false;
    if (cancel != 0)
        return false;

    // From here the window's events find the form unloaded, so hiding it raises no Form_Resize or
    // Form_Activate.
    caricata_ = false;
    interno::formCaricate().removeAll(this);
    finestra_->hide();
    if (finestra_->ciclo)
        finestra_->ciclo->quit();
    lasciaAttivazione();
    rilasciata_ = true;
    emit scaricata();
    // Release comes last, after the signal; nothing of the form is used once it is done.
    interno::rilascia(this);
    return true;
}

void Form::attivata()
{
    if (!caricata_)
        return;
    Form* prima = interno::formAttiva();
    auto& storia = interno::storiaAttivazioni();
    storia.removeAll(QPointer<Form>(this));
    storia.append(this);
    // Activate is raised once per change of form: the same window activated again passes by,
    // unless lasciaAttivazione cleared the flag.
    if (prima != this || !attivazioneNotificata_) {
        interno::impostaFormAttiva(this);
        attivazioneNotificata_ = true;
        QPointer<Form> io(this);
        if (prima && prima != this)
            Intercetta([&] { prima->Form_Deactivate(); });
        if (!io)
            return;
        Intercetta([&] { Form_Activate(); });
        if (!io)
            return;
    }
    // The first control in tab order takes the focus when the form has none yet, nor one that
    // code gave it before the window manager activated the window (Qt hands that one the focus).
    Control* atteso = Control::DaWidget(finestra_->focusWidget());
    if (atteso && (&atteso->Parent() != this || !atteso->PuoRicevereFuoco()))
        atteso = nullptr;
    if ((!attivo_ || !attivo_->PuoRicevereFuoco()) && !atteso) {
        for (Control* c : ordineTab_)
            if (c->ConFuoco() && c->tabStop_ && c->PuoRicevereFuoco()) {
                c->widgetFuoco()->setFocus(Qt::ActiveWindowFocusReason);
                break;
            }
    }
}

void Form::mostraFinestra()
{
    if (!giaMostrata_) {
        applicaStileFinestra();
        // Centring is for the first showing only, and only if code set no position. On a screen
        // 15360 twips wide, a form of 4800 gets left 5280; one wider than the screen gets 0.
        if (!posizioneImpostata_ && (startUpPosition_ == vbStartUpScreen || startUpPosition_ == vbStartUpOwner)) {
            left_ = std::max(0, (Screen::Width() - width_) / 2);
            top_ = std::max(0, (Screen::Height() - height_) / 2);
            posizioneImpostata_ = true;
        }
        applicaGeometria();
        giaMostrata_ = true;
    }
    const bool giaVisibile = finestra_->isVisible();
    interno::AdattaTesti(*this);
    switch (statoFinestra_) {
    case vbMaximized: finestra_->showMaximized(); break;
    case vbMinimized: finestra_->showMinimized(); break;
    default: finestra_->show(); break;
    }
    if (giaVisibile)
        finestra_->raise();  // a window shown now is already in front
    finestra_->activateWindow();
    // Asked to be active: a modal form that opens and closes before the window system makes this
    // one active hands the activation to it (lasciaAttivazione).
    auto& storia = interno::storiaAttivazioni();
    storia.removeAll(QPointer<Form>(this));
    storia.append(this);
}

void Form::applicaStileFinestra()
{
    Qt::WindowFlags f = Qt::Window;
    if (borderStyle_ == vbBSNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint drops Qt's default decorations, so just the hints added here appear.
        // Without a control box there are no minimize and maximize buttons either.
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderStyle_ == vbFixedToolWindow || borderStyle_ == vbSizableToolWindow)
            f |= Qt::Tool;
        if (controlBox_) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (minButton_)
                f |= Qt::WindowMinimizeButtonHint;
            if (maxButton_)
                f |= Qt::WindowMaximizeButtonHint;
        }
    }
    // setWindowFlags hides the window, so a visible one has to be shown again.
    const bool visibile = finestra_->isVisible();
    finestra_->setWindowFlags(f);
    if (visibile)
        finestra_->show();
}

// ---- properties

QString Form::Caption() const { return finestra_->windowTitle(); }
void Form::setCaption(const QString& c) { finestra_->setWindowTitle(c); }

void Form::setBackColor(long colore)
{
    backColor_ = NormalizzaColore(colore);
    QPalette p = finestra_->palette();
    p.setColor(QPalette::Window, ColoreQt(backColor_));
    finestra_->setPalette(p);
    finestra_->setAutoFillBackground(true);
}

int Form::WindowState() const
{
    // While visible, the window itself is asked, since the user can maximize or minimize it; while
    // hidden, the state kept for the next showing answers.
    if (finestra_->isVisible()) {
        if (finestra_->isMinimized())
            return vbMinimized;
        if (finestra_->isMaximized())
            return vbMaximized;
        return vbNormal;
    }
    return statoFinestra_;
}

void Form::setWindowState(int stato)
{
    if (stato < vbNormal || stato > vbMaximized)
        vb::SollevaErrore(380, nome_);
    statoFinestra_ = stato;
    if (!finestra_->isVisible())
        return;
    switch (stato) {
    case vbMaximized: finestra_->showMaximized(); break;
    case vbMinimized: finestra_->showMinimized(); break;
    default: finestra_->showNormal(); break;
    }
}

bool Form::Visible() const { return finestra_->isVisible(); }

void Form::setVisible(bool v)
{
    if (v)
        Show();
    else
        Hide();
}

bool Form::Enabled() const { return finestra_->isEnabled(); }
void Form::setEnabled(bool v) { finestra_->setEnabled(v); }

void Form::setBorderStyle(int stile)
{
    if (stile < vbBSNone || stile > vbSizableToolWindow)
        vb::SollevaErrore(380, nome_);
    borderStyle_ = stile;
    applicaGeometria();
}

// Border thickness in pixels per side, by style. These fixed figures, not the window system's real
// frame, link Width and Height to the inner area.
int Form::bordoLato() const
{
    switch (borderStyle_) {
    case vbBSNone: return 0;
    case vbSizable:
    case vbSizableToolWindow: return 4;
    default: return 3;
    }
}

int Form::bordoTitolo() const
{
    if (borderStyle_ == vbBSNone)
        return 0;
    if (!controlBox_ && Caption().isEmpty() && borderStyle_ != vbSizable)
        return 0;  // no caption and no control box: Windows draws no title bar
    if (borderStyle_ == vbFixedToolWindow || borderStyle_ == vbSizableToolWindow)
        return 15;
    return 19;
}

void Form::setLeft(double t)
{
    left_ = arrotonda(t);
    // Tells mostraFinestra not to centre the form, and applicaGeometria to move the window.
    posizioneImpostata_ = true;
    applicaGeometria();
}

void Form::setTop(double t)
{
    top_ = arrotonda(t);
    posizioneImpostata_ = true;
    applicaGeometria();
}

void Form::setWidth(double t)
{
    if (t < 0)
        vb::SollevaErrore(380, nome_);
    width_ = std::min(arrotonda(t), Screen::Width());
    applicaGeometria();
}

void Form::setHeight(double t)
{
    if (t < 0)
        vb::SollevaErrore(380, nome_);
    height_ = std::min(arrotonda(t), Screen::Height());
    applicaGeometria();
}

void Form::Move(double left, std::optional<double> top, std::optional<double> width,
                std::optional<double> height)
{
    // Checked before anything is stored, so an error leaves the old geometry whole. Arguments left
    // out keep their present values.
    if ((width && *width < 0) || (height && *height < 0))
        vb::SollevaErrore(380, nome_);
    left_ = arrotonda(left);
    if (top)
        top_ = arrotonda(*top);
    if (width)
        width_ = std::min(arrotonda(*width), Screen::Width());
    if (height)
        height_ = std::min(arrotonda(*height), Screen::Height());
    posizioneImpostata_ = true;
    applicaGeometria();
}

int Form::ScaleWidth() const
{
    return std::max(0, width_ - 2 * bordoLato() * TwipsPerPixelX());
}

int Form::ScaleHeight() const
{
    // For a sizable form with a title bar, at 15 twips per pixel, a height of 3600 loses (8 + 19)
    // * 15 = 405 and leaves 3195.
    return std::max(0, height_ - (2 * bordoLato() + bordoTitolo()) * TwipsPerPixelY());
}

void Form::applicaGeometria()
{
    // A visible window that was set maximized or minimized is left alone; the new measures are
    // only stored.
    if (statoFinestra_ != vbNormal && finestra_->isVisible())
        return;
    // Until this is cleared, the move and resize events caused here are not read back into the
    // twips fields.
    applicandoGeometria_ = true;
    const int w = std::max(1, PixelDaTwipsX(ScaleWidth()));
    const int h = std::max(1, PixelDaTwipsY(ScaleHeight()));
    const bool fissa = borderStyle_ != vbSizable && borderStyle_ != vbSizableToolWindow;
    // The limits of an earlier setFixedSize are lifted first, or they would hold back the new
    // size.
    finestra_->setMinimumSize(0, 0);
    finestra_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (fissa)
        finestra_->setFixedSize(w, h);
    else
        finestra_->resize(w, h);
    if (posizioneImpostata_)
        finestra_->move(PixelDaTwipsX(left_), PixelDaTwipsY(top_));
    applicandoGeometria_ = false;
    // Needed here too, because a hidden window gets its resize event only when it is shown.
    allineaControlli();
}

void Form::aggiornaDaFinestra()
{
    if (applicandoGeometria_ || !finestra_)
        return;
    const int tx = TwipsPerPixelX();
    const int ty = TwipsPerPixelY();
    // The comparison is in pixels, so a twips value that is no whole number of pixels survives
    // while the window still matches it. After a real change, 312 pixels with a sizable border at
    // 15 twips per pixel give (312 + 8) * 15 = 4800.
    if (PixelDaTwipsX(ScaleWidth()) != finestra_->width())
        width_ = (finestra_->width() + 2 * bordoLato()) * tx;
    if (PixelDaTwipsY(ScaleHeight()) != finestra_->height())
        height_ = (finestra_->height() + 2 * bordoLato() + bordoTitolo()) * ty;
    if (finestra_->isVisible()) {
        const QPoint p = finestra_->pos();
        if (PixelDaTwipsX(left_) != p.x())
            left_ = p.x() * tx;
        if (PixelDaTwipsY(top_) != p.y())
            top_ = p.y() * ty;
    }
}

QFont Form::Font() const { return finestra_->font(); }

void Form::setFont(const QFont& f) { finestra_->setFont(f); }

void Form::setFontSize(double punti)
{
    if (punti <= 0)
        vb::SollevaErrore(380, nome_);
    QFont f = Font();
    f.setPointSizeF(punti);
    setFont(f);
}

int Form::TextWidth(const QString& testo) const { return interno::TestoDisegnato(Font(), testo).width() * TwipsPerPixelX(); }

int Form::TextHeight(const QString& testo) const { return interno::TestoDisegnato(Font(), testo).height() * TwipsPerPixelY(); }

void Form::SetFocus()
{
    if (!finestra_->isVisible() || !finestra_->isEnabled())
        vb::SollevaErrore(5, nome_);
    finestra_->raise();
    // This only asks for activation; Form_Activate comes when the window receives its
    // WindowActivate event.
    finestra_->activateWindow();
}

void Form::ZOrder(int posizione)
{
    if (posizione == 0)
        finestra_->raise();
    else
        finestra_->lower();
}

// repaint draws at once instead of queuing, so the form is up to date even while a long handler
// keeps the event loop waiting.
void Form::Refresh() { finestra_->repaint(); }

} // namespace forms
