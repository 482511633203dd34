/*
 * Shows a row of text, time and date panels as labels in a horizontal layout. Each panel keeps its
 * own settings, and its setters store the value and then have the bar restyle that one label. The
 * same refresh decides whether a one-second timer must run, and the timer's ticks rewrite only the
 * labels of time and date panels. Panel order in the collection and label order in the layout have
 * to stay in step.
 */
#include "platform/forms/controls/StatusBar.h"

#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QTimer>

namespace forms {

// ---- panel

QString PannelloStato::testoMostrato() const
{
    const QDateTime ora = QDateTime::currentDateTime();
    switch (stile_) {
    case 5: return ora.toString(QStringLiteral("HH:mm"));
    case 6: return ora.toString(QStringLiteral("dd/MM/yyyy"));
    // The other styles show the stored text, which styles 5 and 6 leave untouched, so it reappears
    // when the style goes back to 0.
    default: return testo_;
    }
}

void PannelloStato::setText(const QString& t)
{
    testo_ = t;
    barra_.aggiornaPannello(*this);
}

int PannelloStato::Width() const
{
    if (autoSize_ == 1 && etichetta_) {
        // A spring panel's width exists only as the layout's result, so pending layout work is
        // carried out before the label is measured.
        if (QLayout* l = barra_.barra_->layout())
            l->activate();
        return TwipsDaPixelX(etichetta_->width());
    }
    return larghezza_;
}

void PannelloStato::setWidth(double twips)
{
    if (twips < 0)
        vb::SollevaErrore(380, barra_.Name());
    larghezza_ = int(twips);
    barra_.aggiornaPannello(*this);
}

void PannelloStato::setMinWidth(double twips)
{
    if (twips < 0)
        vb::SollevaErrore(380, barra_.Name());
    minimo_ = int(twips);
    barra_.aggiornaPannello(*this);
}

void PannelloStato::setStyle(int s)
{
    if (s < 0 || s > 7)
        vb::SollevaErrore(380, barra_.Name());
    stile_ = s;
    barra_.aggiornaPannello(*this);
}

void PannelloStato::setAutoSize(int a)
{
    if (a < 0 || a > 2)
        vb::SollevaErrore(380, barra_.Name());
    autoSize_ = a;
    barra_.aggiornaPannello(*this);
}

void PannelloStato::setAlignment(int a)
{
    if (a < 0 || a > 2)
        vb::SollevaErrore(380, barra_.Name());
    allineamento_ = a;
    barra_.aggiornaPannello(*this);
}

void PannelloStato::setVisible(bool v)
{
    visibile_ = v;
    barra_.aggiornaPannello(*this);
}

void PannelloStato::setToolTipText(const QString& t)
{
    toolTip_ = t;
    barra_.aggiornaPannello(*this);
}

int PannelloStato::Left() const
{
    if (!etichetta_)
        return 0;
    if (QLayout* l = barra_.barra_->layout())
        l->activate();
    return TwipsDaPixelX(etichetta_->x());
}

// ---- bar

StatusBar::StatusBar(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), barra_(new QWidget), orologio_(new QTimer(this))
{
    riga_ = new QHBoxLayout(barra_);
    riga_->setContentsMargins(1, 2, 1, 1);
    riga_->setSpacing(2);
    // This spacer stays after the labels and takes the leftover room when no panel is a spring;
    // with stretch 0 it yields to a spring's stretch of 1.
    riga_->addStretch(0);
    impostaWidget(barra_);
    connect(orologio_, &QTimer::timeout, this, &StatusBar::aggiornaOrologio);
}

StatusBar::~StatusBar() { pannelli_.svuota(); }

PannelloStato& StatusBar::AddPanel(const QString& chiave, const QString& testo, int stile, std::optional<int> indice)
{
    if (stile < 0 || stile > 7)
        vb::SollevaErrore(380, Name());
    // Inserted first because the label's place comes from Index(): the panel with index 3 goes to
    // layout position 2.
    PannelloStato& p = pannelli_.inserisci(std::unique_ptr<PannelloStato>(new PannelloStato(*this, chiave)), indice);
    // The fields are set directly, since the setters would refresh a panel that has no label yet;
    // one refresh follows once the label is in the layout.
    p.testo_ = testo;
    p.stile_ = stile;
    auto* e = new QLabel;
    e->setTextFormat(Qt::PlainText);
    e->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    e->setMargin(1);
    p.etichetta_ = e;
    riga_->insertWidget(p.Index() - 1, e);
    registraWidget(e);
    aggiornaPannello(p);
    return p;
}

void StatusBar::RemovePanel(int indice)
{
    std::unique_ptr<PannelloStato> p = pannelli_.togli(indice);
    // The panel only holds a weak pointer to its label, so destroying the panel would leave the
    // label in the bar.
    if (p->etichetta_)
        delete p->etichetta_.data();
}

void StatusBar::aggiornaPannello(PannelloStato& p)
{
    QLabel* e = p.etichetta_;
    if (!e)
        return;
    e->setText(p.testoMostrato());
    e->setToolTip(p.toolTip_);
    e->setVisible(p.visibile_);
    e->setAlignment((p.allineamento_ == 1 ? Qt::AlignHCenter : p.allineamento_ == 2 ? Qt::AlignRight : Qt::AlignLeft)
                    | Qt::AlignVCenter);
    // Lifts the limits left by an earlier setFixedWidth, which would otherwise keep a panel turned
    // into a spring from growing.
    e->setMinimumWidth(0);
    e->setMaximumWidth(QWIDGETSIZE_MAX);
    const int indice = int(riga_->indexOf(e));
    if (p.autoSize_ == 1) {
        e->setMinimumWidth(PixelDaTwipsX(std::max(p.minimo_, 0)));
        riga_->setStretch(indice, 1);
    } else if (p.autoSize_ == 2) {
        e->setFixedWidth(std::max(e->sizeHint().width(), PixelDaTwipsX(p.minimo_)));
        riga_->setStretch(indice, 0);
    } else {
        // The larger value wins: a width of 900 with a minimum of 1200 is laid out at 1200 twips.
        e->setFixedWidth(PixelDaTwipsX(std::max(p.larghezza_, p.minimo_)));
        riga_->setStretch(indice, 0);
    }
    // All panels are checked, as another one may still need the clock when this one stops showing
    // the time. A running timer is not restarted, which would put off its next tick.
    bool orologio = false;
    for (const auto& q : pannelli_)
        orologio = orologio || q->stile_ == 5 || q->stile_ == 6;
    if (orologio && !orologio_->isActive())
        orologio_->start(1000);
    else if (!orologio)
        orologio_->stop();
}

void StatusBar::aggiornaOrologio()
{
    for (const auto& p : pannelli_)
        if (p->stile_ == 5 || p->stile_ == 6)
            if (p->etichetta_)
                p->etichetta_->setText(p->testoMostrato());
}

void StatusBar::setAlign(int a)
{
    if (a < 0 || a > 4)
        vb::SollevaErrore(380, Name());
    align_ = a;
    riallinea();
}

} // namespace forms
