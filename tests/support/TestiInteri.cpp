#include "support/TestiInteri.h"

#include "platform/forms/runtime/Control.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

namespace testkit {

namespace {

QString senzaMnemonici(QString t)
{
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    return t;
}

// The control whose own box `w` is; nullptr for the inner widgets of a control.
const forms::Control* controllo(const QWidget* w)
{
    const forms::Control* c = forms::Control::DaWidget(w);
    return c && c->widget() == w ? c : nullptr;
}

QString tipo(const QWidget* w)
{
    const forms::Control* c = controllo(w);
    return c ? c->TypeName() : QString();
}

QString nome(const QWidget* w)
{
    const forms::Control* c = forms::Control::DaWidget(w);
    if (!c)
        return QString::fromLatin1(w->metaObject()->className());
    QString n = c->Index() >= 0 ? QStringLiteral("%1(%2)").arg(c->Name()).arg(c->Index()) : c->Name();
    if (c->widget() != w && !w->objectName().isEmpty())
        n += QStringLiteral(" '") + w->objectName() + QLatin1Char('\'');
    return n;
}

QString riga(const forms::Form& form, const QWidget* w, const QString& testo, int serve, int ha, const QString& cosa = {})
{
    return QStringLiteral("%1.%2%3: '%4' needs %5 px, has %6").arg(form.Name(), nome(w), cosa, testo).arg(serve).arg(ha);
}

QString riga(const forms::Form& form, const QWidget* w, const QString& testo, const QString& cosa)
{
    return QStringLiteral("%1.%2: '%3'%4").arg(form.Name(), nome(w), testo, cosa);
}

QRect inFinestra(const QWidget* w, const QRect& r) { return r.translated(w->mapTo(w->window(), QPoint(0, 0))); }
QRect rettangolo(const QWidget* w) { return inFinestra(w, w->rect()); }

bool sovrapposti(const QRect& a, const QRect& b)
{
    const QRect x = a.intersected(b);
    return x.width() > 1 && x.height() > 1;
}

// Drawn under and across the controls: never a cover.
bool sfondo(const QWidget* w)
{
    const QString t = tipo(w);
    return t == QLatin1String("Line") || t == QLatin1String("Shape");
}

// A box that holds other controls and paints only its border, its title or its tabs.
bool cornice(const QWidget* w)
{
    const QString t = tipo(w);
    return (t == QLatin1String("Frame") || t == QLatin1String("TabStrip")) && !w->autoFillBackground();
}

// What a box that holds others paints over its inside: its border and its title or tab row.
QList<QRect> bordiCornice(const QWidget* w)
{
    const QRect g = rettangolo(w);
    QList<QRect> bande{QRect(g.left(), g.top(), g.width(), 2), QRect(g.left(), g.bottom() - 1, g.width(), 2),
                       QRect(g.left(), g.top(), 2, g.height()), QRect(g.right() - 1, g.top(), 2, g.height())};
    if (auto* gruppo = qobject_cast<const QGroupBox*>(w); gruppo && !gruppo->title().isEmpty()) {
        const QFontMetrics fm(gruppo->font());
        bande << QRect(g.left(), g.top(), fm.horizontalAdvance(senzaMnemonici(gruppo->title())) + 16, fm.height());
    }
    if (const auto* barra = w->findChild<QTabBar*>(); barra && barra->isVisible())
        bande << rettangolo(barra);
    return bande;
}

// Whether `sopra`, painted after the area `r` (window pixels), hides part of it.
bool copre(const QWidget* sopra, const QRect& r)
{
    if (!sopra->isVisible() || sfondo(sopra) || !sovrapposti(rettangolo(sopra), r))
        return false;
    if (cornice(sopra)) {
        for (const QRect& b : bordiCornice(sopra))
            if (sovrapposti(b, r))
                return true;
        return false;
    }
    // A transparent label paints only its text, which its own check measures.
    if (qobject_cast<const QLabel*>(sopra) && !sopra->autoFillBackground())
        return false;
    return true;
}

// The widget painted above `w` that hides part of `r` (window pixels): siblings of `w` and of
// each box that holds it, stacked after them.
const QWidget* copertoDa(const QWidget* w, const QRect& r)
{
    for (const QWidget* a = w; a && !a->isWindow(); a = a->parentWidget()) {
        const QObjectList& fratelli = a->parentWidget()->children();
        for (qsizetype i = fratelli.indexOf(const_cast<QWidget*>(a)) + 1; i < fratelli.size(); ++i)
            if (auto* s = qobject_cast<const QWidget*>(fratelli[i]); s && !s->isWindow() && copre(s, r))
                return s;
    }
    return nullptr;
}

// The box that holds `w` and cuts `r` (window pixels), if any; `scorre` tells that the box is
// the window of a larger box that scrolls in it (a list wider than the screen): what it cuts is
// scrolled away, not cut.
const QWidget* tagliatoDa(const QWidget* w, const QRect& r, bool* scorre = nullptr)
{
    const QWidget* figlio = w;
    for (const QWidget* a = w->parentWidget(); a; figlio = a, a = a->parentWidget()) {
        const QRect g = a->isWindow() ? a->rect() : rettangolo(a);
        if (!g.contains(r)) {
            if (scorre)
                *scorre = figlio != w && !g.contains(rettangolo(figlio));
            return a;
        }
        if (a->isWindow())
            break;
    }
    return nullptr;
}

// A page: an opaque box that holds controls of its own, stacked over what it replaces.
bool pagina(const QWidget* w)
{
    for (const QObject* o : w->children())
        if (auto* c = qobject_cast<const QWidget*>(o); c && !c->isWindow() && controllo(c))
            return true;
    return false;
}

// A control is not on the screen when a box that holds it lies wholly under an opaque box
// stacked above it (a page behind the chosen one), or when the control itself lies wholly under
// a page. A control wholly under any other box (a text box, a grid, a bare picture) is on the
// screen and hidden: the cover checks report it.
bool nascosto(const QWidget* w)
{
    for (const QWidget* a = w; a && !a->isWindow(); a = a->parentWidget()) {
        const QRect g = rettangolo(a);
        const QObjectList& fratelli = a->parentWidget()->children();
        for (qsizetype i = fratelli.indexOf(const_cast<QWidget*>(a)) + 1; i < fratelli.size(); ++i)
            if (auto* s = qobject_cast<const QWidget*>(fratelli[i]);
                s && !s->isWindow() && s->isVisible() && !cornice(s) && !sfondo(s) && s->autoFillBackground()
                && (a != w || pagina(s)) && rettangolo(s).contains(g))
                return true;
    }
    return false;
}

// The text drawn at `testo` (in `w`'s pixels) must show: inside every box that holds it and
// under nothing painted above it.
void visibile(const forms::Form& form, const QWidget* w, const QString& t, const QRect& testo, QStringList& tagliati)
{
    if (!w->rect().contains(testo)) {
        tagliati << riga(form, w, t, QStringLiteral(" (cut by its own box)"));
        return;
    }
    const QRect r = inFinestra(w, testo);
    bool scorre = false;
    if (const QWidget* c = tagliatoDa(w, r, &scorre)) {
        if (!scorre)
            tagliati << riga(form, w, t, QStringLiteral(" (cut by %1)").arg(nome(c)));
    } else if (const QWidget* s = copertoDa(w, r))
        tagliati << riga(form, w, t, QStringLiteral(" (covered by %1)").arg(nome(s)));
}

QRect allinea(const QRect& area, int larghezza, int altezza, Qt::Alignment a)
{
    int x = area.left();
    if (a & Qt::AlignRight)
        x = area.right() + 1 - larghezza;
    else if (a & Qt::AlignHCenter)
        x = area.left() + (area.width() - larghezza) / 2;
    int y = area.top();
    if (a & Qt::AlignBottom)
        y = area.bottom() + 1 - altezza;
    else if (a & Qt::AlignVCenter)
        y = area.top() + (area.height() - altezza) / 2;
    return QRect(x, y, larghezza, altezza);
}

void etichetta(const forms::Form& form, QLabel* l, QStringList& tagliati)
{
    const QString testo = l->text();
    if (testo.trimmed().isEmpty())
        return;
    const QFontMetrics fm(l->font());
    QRect area = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    if (l->frameWidth() > 0 && l->indent() < 0)
        area.adjust(fm.horizontalAdvance(QLatin1Char('x')) / 2, 0, 0, 0);
    // As the label lays its text out when it paints.
    const int modo = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect disegnato = fm.boundingRect(area, modo, testo);
    if (disegnato.width() > area.width() + 1) {
        tagliati << riga(form, l, testo, disegnato.width(), area.width());
        return;
    }
    if (disegnato.height() > area.height() + 1) {
        tagliati << riga(form, l, testo, disegnato.height(), area.height(), QStringLiteral(" (height)"));
        return;
    }
    visibile(form, l, testo, disegnato.intersected(area), tagliati);
}

void pulsante(const forms::Form& form, QAbstractButton* b, QStringList& tagliati)
{
    const QString testo = senzaMnemonici(b->text());
    if (testo.trimmed().isEmpty())
        return;
    QStyleOptionButton o;
    o.initFrom(b);
    o.text = b->text();
    o.rect = b->rect();
    const bool comando = qobject_cast<QPushButton*>(b) != nullptr;
    const QStyle::SubElement elemento = qobject_cast<QCheckBox*>(b)      ? QStyle::SE_CheckBoxContents
                                        : qobject_cast<QRadioButton*>(b) ? QStyle::SE_RadioButtonContents
                                                                         : QStyle::SE_PushButtonContents;
    const QRect area = b->style()->subElementRect(elemento, &o, b);
    const QFontMetrics fm(b->font());
    const QRect misura = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, testo);
    if (misura.width() > area.width()) {
        tagliati << riga(form, b, testo, misura.width(), area.width());
        return;
    }
    if (misura.height() > area.height() + 2) {
        tagliati << riga(form, b, testo, misura.height(), area.height(), QStringLiteral(" (height)"));
        return;
    }
    // A command button shows whole, borders and all.
    bool scorre = false;
    if (const QWidget* c = comando ? tagliatoDa(b, rettangolo(b), &scorre) : nullptr; c && !scorre) {
        tagliati << riga(form, b, testo, QStringLiteral(" (button cut by %1)").arg(nome(c)));
        return;
    }
    const Qt::Alignment verso = comando ? Qt::AlignHCenter : b->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    visibile(form, b, testo, allinea(area, misura.width(), misura.height(), verso | Qt::AlignVCenter), tagliati);
}

void gruppo(const forms::Form& form, QGroupBox* g, QStringList& tagliati)
{
    const QString testo = senzaMnemonici(g->title());
    if (testo.trimmed().isEmpty())
        return;
    const QFontMetrics fm(g->font());
    const int serve = fm.horizontalAdvance(testo) + 16;
    if (serve > g->width()) {
        tagliati << riga(form, g, testo, serve, g->width());
        return;
    }
    visibile(form, g, testo, QRect(8, 0, serve - 16, fm.height()), tagliati);
}

void schede(const forms::Form& form, QTabBar* barra, QStringList& tagliati)
{
    if (barra->sizeHint().width() > barra->width())
        tagliati << riga(form, barra, QStringLiteral("(%1 tabs)").arg(barra->count()), barra->sizeHint().width(), barra->width());
    for (int i = 0; i < barra->count(); ++i) {
        if (!barra->isTabVisible(i))
            continue;
        if (barra->tabRect(i).right() >= barra->width())
            tagliati << riga(form, barra, barra->tabText(i), barra->tabRect(i).right() + 1, barra->width(), QStringLiteral(" tab %1").arg(i));
        else {
            // The caption stands in the middle of its tab.
            const QString testo = senzaMnemonici(barra->tabText(i));
            const QFontMetrics fm(barra->font());
            const QRect misura = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, testo);
            visibile(form, barra, testo, allinea(barra->tabRect(i), misura.width(), misura.height(), Qt::AlignCenter), tagliati);
        }
    }
}

// Figures, dates and codes must show whole; descriptions may end in an ellipsis.
bool daMostrareIntero(const QString& t)
{
    static const QRegularExpression figura(QStringLiteral("^[-+]?[0-9][0-9.,/:T -]*$"));
    return figura.match(t.trimmed()).hasMatch();
}

void griglia(const forms::Form& form, QTableView* v, QStringList& tagliati)
{
    const QAbstractItemModel* m = v->model();
    if (!m)
        return;
    QHeaderView* h = v->horizontalHeader();
    const QFontMetrics fmCelle(v->font());
    const int margineTestata = 2 * v->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const int margineCella = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    // Without a heading row, the first rows are the headings (flex grid fixed rows).
    const bool testataInRiga = h->isHidden();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (v->isColumnHidden(c) || v->columnWidth(c) <= 0)
            continue;
        const int ha = v->columnWidth(c);
        if (!testataInRiga) {
            // The header paints the heading of a column holding selected cells in bold.
            QFont font = h->font();
            if (h->highlightSections() && v->selectionModel() && v->selectionModel()->columnIntersectsSelection(c, v->rootIndex()))
                font.setBold(true);
            const QString testo = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            const int serve = QFontMetrics(font).horizontalAdvance(testo) + margineTestata;
            if (!testo.isEmpty() && serve > ha)
                tagliati << riga(form, v, testo, serve, ha,
                                 QStringLiteral(" heading %1%2").arg(c).arg(font.bold() && !h->font().bold() ? QStringLiteral(" (bold)") : QString()));
        }
        for (int r = 0; r < std::min(m->rowCount(), 5); ++r) {
            const QString testo = m->index(r, c).data(Qt::DisplayRole).toString();
            if (testo.isEmpty() || (!(testataInRiga && r == 0) && !daMostrareIntero(testo)))
                continue;
            const int serve = fmCelle.horizontalAdvance(testo) + margineCella;
            if (serve > ha)
                tagliati << riga(form, v, testo, serve, ha, QStringLiteral(" cell %1,%2").arg(r).arg(c));
        }
    }
}

// A toolbar's button must not lie under another control (a box placed on the toolbar).
void pulsanteBarra(const forms::Form& form, QToolButton* b, QStringList& tagliati)
{
    if (const QWidget* s = copertoDa(b, rettangolo(b)))
        tagliati << riga(form, b, b->objectName(), QStringLiteral(" (toolbar button covered by %1)").arg(nome(s)));
}

// Whether `w` paints something where `r` (window pixels) lies: a label only its text and its
// border, a check box or an option button its box and caption, any other control its whole box.
bool disegnaSotto(const QWidget* w, const QRect& r)
{
    QList<QRect> parti;
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        const QRect area = l->contentsRect();
        const int modo = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
        if (!l->text().trimmed().isEmpty())
            parti << inFinestra(l, QFontMetrics(l->font()).boundingRect(area, modo, l->text()));
        if (l->frameWidth() > 0) {
            const QRect g = rettangolo(l);
            const int f = l->frameWidth();
            parti << QRect(g.left(), g.top(), g.width(), f) << QRect(g.left(), g.bottom() - f + 1, g.width(), f)
                  << QRect(g.left(), g.top(), f, g.height()) << QRect(g.right() - f + 1, g.top(), f, g.height());
        }
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !qobject_cast<const QPushButton*>(b)) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        o.rect = b->rect();
        const auto e = qobject_cast<const QCheckBox*>(b) ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect;
        parti << inFinestra(b, b->style()->subElementRect(e, &o, b));
    } else {
        parti << rettangolo(w);
    }
    for (const QRect& p : parti)
        if (sovrapposti(p, r))
            return true;
    return false;
}

// The box of a caption that paints its background hides what the controls it overlaps below it
// paint there.
void scatole(const forms::Form& form, const QWidget* padre, QStringList& tagliati)
{
    QList<const QWidget*> controlli;
    for (QObject* o : padre->children())
        if (auto* w = qobject_cast<const QWidget*>(o); w && !w->isWindow() && w->isVisible() && controllo(w) && !sfondo(w))
            controlli << w;
    static const QStringList scatola{QStringLiteral("Label"), QStringLiteral("CheckBox"), QStringLiteral("OptionButton")};
    for (qsizetype j = 1; j < controlli.size(); ++j) {
        const QWidget* sopra = controlli[j];
        if (!scatola.contains(tipo(sopra)) || !sopra->autoFillBackground() || nascosto(sopra))
            continue;
        const QRect g = rettangolo(sopra);
        for (qsizetype i = 0; i < j; ++i) {
            const QWidget* sotto = controlli[i];
            const QRect s = rettangolo(sotto);
            // A box that holds the caption, or a toolbar (its buttons are checked one by one).
            const bool attorno = (cornice(sotto) || tipo(sotto) == QLatin1String("PictureBox")) && s.contains(g);
            if (attorno || tipo(sotto) == QLatin1String("Toolbar") || !sovrapposti(g, s))
                continue;
            if (cornice(sotto) && !copre(sopra, s))
                continue;
            if (!disegnaSotto(sotto, g))
                continue;
            tagliati << QStringLiteral("%1.%2: its box covers %3").arg(form.Name(), nome(sopra), nome(sotto));
        }
    }
}

// Controls the screen does not show: the window runs off the screen's usable area.
void fuoriSchermo(const forms::Form& form, QWidget* finestra, QStringList& tagliati)
{
    const QScreen* schermo = finestra->screen();
    if (!schermo || schermo->availableGeometry().contains(finestra->frameGeometry()))
        return;
    const QRect area = schermo->availableGeometry();
    for (QWidget* w : finestra->findChildren<QWidget*>())
        if (w->isVisible() && controllo(w) && !sfondo(w) && !nascosto(w)
            && !area.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) {
            bool scorre = false;
            if (!tagliatoDa(w, rettangolo(w), &scorre) || !scorre)
                tagliati << QStringLiteral("%1.%2: off the screen (window %3,%4 %5x%6 on a screen of %7x%8)")
                                .arg(form.Name(), nome(w))
                                .arg(finestra->frameGeometry().x())
                                .arg(finestra->frameGeometry().y())
                                .arg(finestra->frameGeometry().width())
                                .arg(finestra->frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height());
        }
}

} // namespace

QStringList testiTagliati(forms::Form& form)
{
    QStringList tagliati;
    QWidget* finestra = form.finestra();
    fuoriSchermo(form, finestra, tagliati);
    scatole(form, finestra, tagliati);
    for (QWidget* w : finestra->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0 || w->isWindow() || nascosto(w))
            continue;
        if (!w->children().isEmpty())
            scatole(form, w, tagliati);
        if (auto* l = qobject_cast<QLabel*>(w))
            etichetta(form, l, tagliati);
        else if (auto* t = qobject_cast<QToolButton*>(w))
            pulsanteBarra(form, t, tagliati);
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && forms::Control::DaWidget(b))
            pulsante(form, b, tagliati);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            gruppo(form, g, tagliati);
        else if (auto* t = qobject_cast<QTabBar*>(w))
            schede(form, t, tagliati);
        else if (auto* v = qobject_cast<QTableView*>(w))
            griglia(form, v, tagliati);
    }
    return tagliati;
}

} // namespace testkit
