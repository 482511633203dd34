#include "support/TestiInteri.h"

#include "platform/forms/Control.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>

namespace testkit {

namespace {

QString senzaMnemonici(QString t)
{
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    return t;
}

QString nome(const QWidget* w)
{
    const forms::Control* c = forms::Control::DaWidget(w);
    if (!c)
        return QString::fromLatin1(w->metaObject()->className());
    return c->Index() >= 0 ? QStringLiteral("%1(%2)").arg(c->Name()).arg(c->Index()) : c->Name();
}

QString riga(const forms::Form& form, const QWidget* w, const QString& testo, int serve, int ha, const QString& cosa = {})
{
    return QStringLiteral("%1.%2%3: '%4' needs %5 px, has %6").arg(form.Name(), nome(w), cosa, testo).arg(serve).arg(ha);
}

// The boxes of the other controls in the same container that could cover `w`'s text.
QList<QRect> vicini(const QWidget* w)
{
    QList<QRect> r;
    const QWidget* padre = w->parentWidget();
    if (!padre)
        return r;
    for (QObject* o : padre->children()) {
        auto* v = qobject_cast<QWidget*>(o);
        const forms::Control* c = v ? forms::Control::DaWidget(v) : nullptr;
        if (!v || v == w || !c || c->widget() != v || !v->isVisibleTo(padre))
            continue;
        static const QStringList sfondo{QStringLiteral("Line"), QStringLiteral("Shape"), QStringLiteral("Frame"),
                                        QStringLiteral("PictureBox"), QStringLiteral("TabStrip")};
        if (sfondo.contains(c->TypeName()))
            continue;  // drawn behind the controls it holds or crosses
        if (v->geometry().contains(w->geometry()))
            continue;  // a box around it
        r.append(v->geometry());
    }
    return r;
}

// The control beside `w` that the drawn text (in `w`'s coordinates) runs into, if any.
QString coperto(const QWidget* w, const QRect& testo)
{
    const QRect inPadre = testo.translated(w->pos());
    for (const QRect& g : vicini(w)) {
        const QRect x = g.intersected(inPadre);
        if (x.width() > 1 && x.height() > 1)
            return QStringLiteral(" (covered by the control at %1,%2)").arg(g.x()).arg(g.y());
    }
    return {};
}

QRect allinea(const QRect& area, int larghezza, int altezza, Qt::Alignment a)
{
    int x = area.left();
    if (a & Qt::AlignRight)
        x = area.right() + 1 - larghezza;
    else if (a & Qt::AlignHCenter)
        x = area.left() + (area.width() - larghezza) / 2;
    return QRect(x, area.top(), larghezza, altezza);
}

void etichetta(const forms::Form& form, QLabel* l, QStringList& tagliati)
{
    const QString testo = l->text();
    if (testo.trimmed().isEmpty())
        return;
    const QFontMetrics fm(l->font());
    QRect area = l->contentsRect().adjusted(l->margin(), 0, -l->margin(), 0);
    if (l->frameWidth() > 0 && l->indent() < 0)
        area.adjust(fm.horizontalAdvance(QLatin1Char('x')) / 2, 0, 0, 0);
    QRect disegnato;
    if (l->wordWrap()) {
        disegnato = fm.boundingRect(area, int(l->alignment()) | Qt::TextWordWrap, testo);
        if (disegnato.width() > area.width() + 1 || disegnato.height() > area.height() + 1) {
            tagliati << riga(form, l, testo, disegnato.height(), area.height(), QStringLiteral(" (wrapped, height)"));
            return;
        }
    } else {
        int larghezza = 0;
        const QStringList righe = testo.split(QLatin1Char('\n'));
        for (const QString& r : righe)
            larghezza = std::max(larghezza, fm.horizontalAdvance(r));
        if (larghezza > area.width()) {
            tagliati << riga(form, l, testo, larghezza, area.width());
            return;
        }
        disegnato = allinea(area, larghezza, std::min(int(righe.size()) * fm.height(), area.height()), l->alignment());
    }
    if (const QString c = coperto(l, disegnato); !c.isEmpty())
        tagliati << riga(form, l, testo, disegnato.width(), disegnato.width(), c);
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
    const QStyle::SubElement elemento = qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents
                                        : qobject_cast<QRadioButton*>(b) ? QStyle::SE_RadioButtonContents
                                                                          : QStyle::SE_PushButtonContents;
    const QRect area = b->style()->subElementRect(elemento, &o, b);
    const QFontMetrics fm(b->font());
    const QStringList righe = testo.split(QLatin1Char('\n'));
    int larghezza = 0;
    for (const QString& r : righe)
        larghezza = std::max(larghezza, fm.horizontalAdvance(r));
    if (larghezza > area.width()) {
        tagliati << riga(form, b, testo, larghezza, area.width());
        return;
    }
    if (righe.size() > 1 && int(righe.size()) * fm.lineSpacing() > area.height() + 2) {
        tagliati << riga(form, b, testo, int(righe.size()) * fm.lineSpacing(), area.height(), QStringLiteral(" (height)"));
        return;
    }
    if (!qobject_cast<QPushButton*>(b)) {
        const Qt::Alignment a = b->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        // The caption stands in the middle of the box's height.
        QRect testoDisegnato = allinea(area, larghezza, fm.height(), a);
        testoDisegnato.moveTop(area.top() + (area.height() - fm.height()) / 2);
        if (const QString c = coperto(b, testoDisegnato); !c.isEmpty())
            tagliati << riga(form, b, testo, larghezza, larghezza, c);
    }
}

void cornice(const forms::Form& form, QGroupBox* g, QStringList& tagliati)
{
    const QString testo = senzaMnemonici(g->title());
    if (testo.trimmed().isEmpty())
        return;
    const int serve = QFontMetrics(g->font()).horizontalAdvance(testo) + 16;
    if (serve > g->width())
        tagliati << riga(form, g, testo, serve, g->width());
}

void schede(const forms::Form& form, QTabBar* barra, QStringList& tagliati)
{
    if (barra->sizeHint().width() > barra->width())
        tagliati << riga(form, barra, QStringLiteral("(%1 tabs)").arg(barra->count()), barra->sizeHint().width(), barra->width());
    for (int i = 0; i < barra->count(); ++i)
        if (barra->isTabVisible(i) && barra->tabRect(i).right() >= barra->width())
            tagliati << riga(form, barra, barra->tabText(i), barra->tabRect(i).right() + 1, barra->width(), QStringLiteral(" tab %1").arg(i));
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
    const QFontMetrics fmTestata(h->font());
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
            const QString testo = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            const int serve = fmTestata.horizontalAdvance(testo) + margineTestata;
            if (!testo.isEmpty() && serve > ha)
                tagliati << riga(form, v, testo, serve, ha, QStringLiteral(" heading %1").arg(c));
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

} // namespace

QStringList testiTagliati(forms::Form& form)
{
    QStringList tagliati;
    QWidget* finestra = form.finestra();
    for (QWidget* w : finestra->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0)
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            etichetta(form, l, tagliati);
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && forms::Control::DaWidget(b))
            pulsante(form, b, tagliati);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            cornice(form, g, tagliati);
        else if (auto* t = qobject_cast<QTabBar*>(w))
            schede(form, t, tagliati);
        else if (auto* v = qobject_cast<QTableView*>(w))
            griglia(form, v, tagliati);
    }
    return tagliati;
}

} // namespace testkit
