#include "platform/forms/controls/TabStrip.h"

#include "platform/forms/runtime/Trappola.h"
#include "platform/forms/runtime/Twips.h"

#include <QFrame>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QEvent>
#include <algorithm>

namespace forms {

QString Scheda::Caption() const { return strip_.barra_->tabText(indice_ - 1); }
void Scheda::setCaption(const QString& c) { strip_.barra_->setTabText(indice_ - 1, c); }
QString Scheda::ToolTipText() const { return strip_.barra_->tabToolTip(indice_ - 1); }
void Scheda::setToolTipText(const QString& t) { strip_.barra_->setTabToolTip(indice_ - 1, t); }
bool Scheda::Selected() const { return strip_.barra_->currentIndex() == indice_ - 1; }

void Scheda::setSelected(bool v)
{
    if (v)
        strip_.barra_->setCurrentIndex(indice_ - 1);
}

int Scheda::Left() const
{
    return strip_.Left() + TwipsDaPixelX(strip_.barra_->tabRect(indice_ - 1).x() + strip_.barra_->x());
}

int Scheda::Top() const
{
    return strip_.Top() + TwipsDaPixelY(strip_.barra_->tabRect(indice_ - 1).y() + strip_.barra_->y());
}

int Scheda::Width() const { return TwipsDaPixelX(strip_.barra_->tabRect(indice_ - 1).width()); }
int Scheda::Height() const { return TwipsDaPixelY(strip_.barra_->tabRect(indice_ - 1).height()); }

TabStrip::TabStrip(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), barra_(new QTabBar), corpo_(new QFrame)
{
    auto* esterno = new QWidget;
    barra_->setParent(esterno);
    corpo_->setParent(esterno);
    barra_->setDrawBase(false);
    barra_->setExpanding(false);
    barra_->setFocusPolicy(Qt::StrongFocus);
    static_cast<QFrame*>(corpo_)->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // The tab row and the client area are placed by the strip itself, shown or not yet: a
    // layout leaves out the children of a widget never shown and lays them again only when the
    // widget's size changes.
    esterno->installEventFilter(this);
    barra_->installEventFilter(this);
    impostaWidget(esterno, barra_);
    disponi();
    connect(barra_, &QTabBar::currentChanged, this, [this](int i) { cambiata(i); });
}

// The bar has already moved to `indice` when it says so: it is put back on the tab being left
// (no paint happens in between) while BeforeClick decides, and moved on only when it agrees.
// First the bar takes the focus, as a click on it does, so that a box being typed in runs its
// exit (LostFocus) before BeforeClick whatever chose the tab: a key or code as well.
void TabStrip::cambiata(int indice)
{
    const int prima = selezionata_;
    if (indice < 0 || indice == prima)
        return;
    if (BeforeClick && prima >= 0 && prima < barra_->count() && !nelCancello_) {
        QPointer<TabStrip> io(this);
        {
            const QSignalBlocker blocco(barra_);
            barra_->setCurrentIndex(prima);
        }
        if (barra_->isVisible() && barra_->isEnabled() && !barra_->hasFocus())
            barra_->setFocus(Qt::OtherFocusReason);
        if (!io)
            return;
        bool cancel = false;
        {
            // A handler that fails, inside its own trap too, decided nothing: the tab stays, as
            // with Cancel.
            const QScopedValueRollback<bool> cancello(nelCancello_, true);
            if (!IntercettaDecisione([&] { BeforeClick(cancel); }))
                cancel = true;
        }
        if (!io || cancel || selezionata_ != prima)
            return;  // kept, or another tab was chosen meanwhile
        const QSignalBlocker blocco(barra_);
        barra_->setCurrentIndex(indice);
    }
    selezionata_ = indice;
    Intercetta([&] { scatena(eventi().Click); });
}

// The tab row at the top, as tall as its tabs; the client area under it.
void TabStrip::disponi()
{
    const QRect tutto = widget()->rect();
    const int alta = schede_.Count() > 0 ? barra_->sizeHint().height() : 0;
    barra_->setGeometry(0, 0, tutto.width(), alta);
    corpo_->setGeometry(0, alta, tutto.width(), std::max(0, tutto.height() - alta));
}

bool TabStrip::eventFilter(QObject* oggetto, QEvent* evento)
{
    const bool strip = oggetto == widget() && evento->type() == QEvent::Resize;
    const bool tabs = oggetto == barra_ && (evento->type() == QEvent::LayoutRequest || evento->type() == QEvent::FontChange);
    if (strip || tabs)
        disponi();
    return Control::eventFilter(oggetto, evento);
}

TabStrip::~TabStrip() { schede_.svuota(); }

Scheda& TabStrip::AddTab(const QString& chiave, const QString& caption, std::optional<int> indice)
{
    Scheda& s = schede_.inserisci(std::unique_ptr<Scheda>(new Scheda(*this, chiave)), indice);
    // The first tab becomes the selected one as it is added; that is no click.
    const QSignalBlocker blocco(barra_);
    barra_->insertTab(s.Index() - 1, caption);
    selezionata_ = barra_->currentIndex();
    disponi();
    return s;
}

void TabStrip::RemoveTab(int indice)
{
    schede_.togli(indice);
    {
        // The tab row as it was, less one: no page to leave.
        const QScopedValueRollback<bool> cancello(nelCancello_, true);
        const int tolta = indice - 1;
        if (tolta < selezionata_)
            --selezionata_;
        else if (tolta == selezionata_)
            selezionata_ = -1;
        barra_->removeTab(tolta);
    }
    selezionata_ = barra_->currentIndex();
    disponi();
}

Scheda* TabStrip::SelectedItem() const
{
    const int i = barra_->currentIndex();
    return i >= 0 && i < schede_.Count() ? &schede_.Item(i + 1) : nullptr;
}

QRect TabStrip::areaCliente() const
{
    const_cast<TabStrip*>(this)->disponi();
    return corpo_->geometry().adjusted(2, 2, -2, -2);
}

int TabStrip::ClientLeft() const { return Left() + TwipsDaPixelX(areaCliente().x()); }
int TabStrip::ClientTop() const { return Top() + TwipsDaPixelY(areaCliente().y()); }
int TabStrip::ClientWidth() const { return TwipsDaPixelX(areaCliente().width()); }
int TabStrip::ClientHeight() const { return TwipsDaPixelY(areaCliente().height()); }

} // namespace forms
