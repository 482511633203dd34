#include "platform/forms/runtime/AdattaTesti.h"

#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Twips.h"

#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace forms::interno {

namespace {

// The font the form gave a control, kept on its widget while a smaller one shows
// (Control::Font answers it).
const char* const proprietaFontProgetto = "plimor_fontProgetto";
const char* const proprietaInAttesa = "plimor_adattamentoInAttesa";
constexpr double scalaMinima = 0.8;
constexpr int distacco = 2;  // pixels kept free before the next control when a box grows

bool adattando = false;

enum class Verso { Destra, Sinistra, Centro };

QString senzaMnemonici(QString t)
{
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    return t;
}

int rigaPiuLarga(const QFont& font, const QString& testo) { return TestoDisegnato(font, testo).width(); }

QFont fontProgetto(const QWidget* w)
{
    const QVariant v = w->property(proprietaFontProgetto);
    return v.isValid() ? v.value<QFont>() : w->font();
}

QFont scalato(const QFont& base, double scala)
{
    QFont f = base;
    if (scala != 1.0 && base.pointSizeF() > 0)
        f.setPointSizeF(base.pointSizeF() * scala);
    return f;
}

void mostraFont(QWidget* w, const QFont& progetto, const QFont& f)
{
    if (f == progetto)
        w->setProperty(proprietaFontProgetto, QVariant());
    else
        w->setProperty(proprietaFontProgetto, progetto);
    if (w->font() != f)
        w->setFont(f);
}

// What a kind needs to show its text on one line: the width of the box for a font.
struct Testo {
    QWidget* w = nullptr;
    Verso verso = Verso::Destra;
    bool cresce = true;               // frames and tabs never grow: their children stand inside
    QLabel* etichetta = nullptr;      // labels may also wrap
    bool aCapoProgetto = false;
    std::function<int(const QFont&)> larghezza;
};

// Width the decoration of a check box, option button or command button takes beside its text.
int decorazione(QAbstractButton* b, QStyle::SubElement contenuto, int larghezza, int altezza)
{
    QStyleOptionButton o;
    o.initFrom(b);
    o.text = b->text();
    o.rect = QRect(0, 0, larghezza, altezza);
    return larghezza - b->style()->subElementRect(contenuto, &o, b).width();
}

bool descrivi(Control* c, QWidget* w, Testo& t)
{
    t.w = w;
    const QString tipo = c->TypeName();
    if (tipo == QLatin1String("Label")) {
        auto* l = qobject_cast<QLabel*>(w);
        const Control::DisposizioneDidascalia d = c->disposizioneDidascalia();
        // A label that sizes itself to its caption always fits.
        if (!l || l->text().isEmpty() || d.siAdatta)
            return false;
        t.etichetta = l;
        t.aCapoProgetto = d.aCapo;
        t.verso = d.allineamento == 1 ? Verso::Sinistra : d.allineamento == 2 ? Verso::Centro : Verso::Destra;
        const int cornice = w->width() - w->contentsRect().width() + 2 * l->margin();
        t.larghezza = [l, cornice](const QFont& f) {
            const QFontMetrics fm(f);
            const int rientro = l->frameWidth() > 0 && l->indent() < 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : std::max(l->indent(), 0);
            return rigaPiuLarga(f, l->text()) + cornice + rientro;
        };
        return true;
    }
    if (tipo == QLatin1String("CheckBox") || tipo == QLatin1String("OptionButton")) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        if (!b || b->text().isEmpty())
            return false;
        const bool casella = tipo == QLatin1String("CheckBox");
        // Alignment 1 puts the caption on the left of the box.
        t.verso = w->layoutDirection() == Qt::RightToLeft ? Verso::Sinistra : Verso::Destra;
        const int deco = decorazione(b, casella ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, w->width(), w->height());
        t.larghezza = [b, deco](const QFont& f) { return rigaPiuLarga(f, senzaMnemonici(b->text())) + deco; };
        return true;
    }
    if (tipo == QLatin1String("CommandButton")) {
        auto* b = qobject_cast<QPushButton*>(w);
        // A caption already on several lines is the button's own wrap: it fits.
        if (!b || b->text().isEmpty() || b->text().contains(QLatin1Char('\n')))
            return false;
        t.verso = Verso::Centro;
        const int deco = decorazione(b, QStyle::SE_PushButtonContents, w->width(), w->height());
        t.larghezza = [b, deco](const QFont& f) { return rigaPiuLarga(f, senzaMnemonici(b->text())) + deco; };
        return true;
    }
    if (tipo == QLatin1String("Frame")) {
        auto* g = qobject_cast<QGroupBox*>(w);
        if (!g || g->title().isEmpty())
            return false;
        t.cresce = false;
        t.larghezza = [g](const QFont& f) { return rigaPiuLarga(f, senzaMnemonici(g->title())) + 24; };
        return true;
    }
    if (tipo == QLatin1String("TabStrip")) {
        auto* barra = w->findChild<QTabBar*>();
        if (!barra || barra->count() == 0)
            return false;
        t.w = barra;
        t.cresce = false;
        t.larghezza = [barra](const QFont& f) {
            // The tabs at their natural size, with the texts measured in `f`.
            const QFontMetrics ora(barra->font());
            const QFontMetrics poi(f);
            int totale = barra->sizeHint().width();
            for (int i = 0; i < barra->count(); ++i) {
                const QString testo = senzaMnemonici(barra->tabText(i));
                totale += poi.horizontalAdvance(testo) - ora.horizontalAdvance(testo);
            }
            return totale;
        };
        return true;
    }
    return false;
}

// Lines and shapes are drawn under captions. A box that holds other controls (frame, picture,
// tab strip) stands beside a caption like any control, unless it lies around it (stanza).
bool nonOstacola(const QString& tipo)
{
    return tipo == QLatin1String("Line") || tipo == QLatin1String("Shape");
}

// The box of a control as the form designed it, in its container's pixels.
QRect rettangoloProgetto(const Control* c)
{
    return QRect(PixelDaTwipsX(c->Left()), PixelDaTwipsY(c->Top()), PixelDaTwipsX(c->Width()), PixelDaTwipsY(c->Height()));
}

// The room around `r` up to the controls beside it (those whose rows overlap it and that do
// not enclose it) and the container's edges.
void stanza(const QRect& r, const QList<QRect>& vicini, int larghezzaContenitore, int& sinistra, int& destra)
{
    sinistra = 0;
    destra = larghezzaContenitore;
    for (const QRect& g : vicini) {
        if (g.contains(r) || g.top() >= r.top() + r.height() || r.top() >= g.top() + g.height())
            continue;
        if (g.left() > r.left())
            destra = std::min(destra, g.left());
        else if (g.left() + g.width() < r.left() + r.width())
            sinistra = std::max(sinistra, std::min(g.left() + g.width(), r.left()));
    }
}

// Whether the label's text, wrapped at its blanks, fits `larghezza` x the box's height.
bool staACapo(const Testo& t, const QFont& f, int larghezza, int altezza)
{
    const int deco = t.larghezza(f) - rigaPiuLarga(f, t.etichetta->text());
    const int spazio = larghezza - deco;
    const int alto = altezza - (t.w->height() - t.w->contentsRect().height());
    if (spazio <= 0)
        return false;
    const QRect occupato = QFontMetrics(f).boundingRect(QRect(0, 0, spazio, 100000), Qt::TextWordWrap, t.etichetta->text());
    return occupato.width() <= spazio && occupato.height() <= alto;
}

// Fits one control; answers the box it shows in.
QRect adatta(const Testo& t, const QRect& r, int sinistra, int destra)
{
    const QFont progetto = fontProgetto(t.w);
    // The span the text may take: its own box, grown into the free room on its free side.
    int da = r.left();
    int a = r.left() + r.width();
    if (t.cresce) {
        switch (t.verso) {
        case Verso::Destra: a = std::max(std::min(a, destra), destra - distacco); break;
        case Verso::Sinistra:
            a = std::min(a, destra);
            da = std::min(std::max(da, sinistra), sinistra + distacco);
            break;
        case Verso::Centro: {
            const int centro = r.left() + r.width() / 2;
            const int meta = std::max(std::min(centro - sinistra, destra - centro) - distacco, r.width() / 2);
            da = centro - meta;
            a = centro + meta;
            break;
        }
        }
    }
    const int massima = std::max(a - da, 1);
    // The box as wide as the text needs within that span, on the side the alignment keeps.
    const auto box = [&](int serve) {
        const int l = std::clamp(std::max(serve, t.cresce ? std::min(r.width(), massima) : r.width()), 1, t.cresce ? massima : r.width());
        switch (t.verso) {
        case Verso::Destra: return QRect(da, r.top(), l, r.height());
        case Verso::Sinistra: return QRect(a - l, r.top(), l, r.height());
        case Verso::Centro: return QRect(da + (massima - l) / 2, r.top(), l, r.height());
        }
        return r;
    };
    const int limite = t.cresce ? massima : r.width();

    std::optional<double> scelta;
    bool aCapo = t.aCapoProgetto;
    if (t.etichetta && t.aCapoProgetto) {
        for (double s = 1.0; s >= scalaMinima - 1e-9 && !scelta; s -= 0.02)
            if (staACapo(t, scalato(progetto, s), r.width(), r.height()))
                scelta = s;
        if (!scelta)
            scelta = scalaMinima;
        mostraFont(t.w, progetto, scalato(progetto, *scelta));
        return r;
    }
    for (double s = 1.0; s >= scalaMinima - 1e-9 && !scelta; s -= 0.02)
        if (t.larghezza(scalato(progetto, s)) <= limite)
            scelta = s;
    if (!scelta && t.etichetta) {
        for (double s = 1.0; s >= scalaMinima - 1e-9 && !scelta; s -= 0.02)
            if (staACapo(t, scalato(progetto, s), limite, r.height()))
                scelta = s;
        aCapo = scelta.has_value();
    }
    const double scala = scelta.value_or(scalaMinima);
    const QFont f = scalato(progetto, scala);
    if (t.etichetta && t.etichetta->wordWrap() != aCapo)
        t.etichetta->setWordWrap(aCapo);
    mostraFont(t.w, progetto, f);
    return box(aCapo ? limite : t.larghezza(f));
}

} // namespace

void AdattaTesti(Form& form)
{
    if (adattando)
        return;
    adattando = true;
    // Controls by container: each box grows only up to its neighbours in the same container.
    QHash<QWidget*, QList<Control*>> perContenitore;
    for (Control* c : form.Controls())
        if (QWidget* w = c->widget(); w && w->parentWidget())
            perContenitore[w->parentWidget()].append(c);
    for (auto it = perContenitore.cbegin(); it != perContenitore.cend(); ++it) {
        const QList<Control*>& controlli = it.value();
        // Boxes already fitted count at their shown size, the others as designed.
        QList<QRect> rettangoli;
        QList<bool> visibili;
        for (Control* c : controlli) {
            QWidget* w = c->widget();
            Testo t;
            rettangoli.append(descrivi(c, w, t) && t.w == w ? rettangoloProgetto(c) : w->geometry());
            const QString tipo = c->TypeName();
            visibili.append(!w->isHidden() && !nonOstacola(tipo));
        }
        for (int i = 0; i < controlli.size(); ++i) {
            Control* c = controlli[i];
            QWidget* w = c->widget();
            Testo t;
            if (w->isHidden() || !descrivi(c, w, t))
                continue;
            const QRect r = t.w == w ? rettangoloProgetto(c) : t.w->geometry();
            // Most captions fit the box they were given: nothing to look at around them.
            if (!t.aCapoProgetto && t.w->geometry() == r && !t.w->property(proprietaFontProgetto).isValid()
                && !(t.etichetta && t.etichetta->wordWrap()) && t.larghezza(t.w->font()) <= r.width())
                continue;
            QList<QRect> vicini;
            for (int j = 0; j < controlli.size(); ++j)
                if (j != i && visibili[j])
                    vicini.append(rettangoli[j]);
            int sinistra = 0, destra = 0;
            stanza(r, vicini, it.key()->width(), sinistra, destra);
            QRect mostrato = adatta(t, r, sinistra, destra);
            // A control that the form set inside the box leaves too little room: the box as designed.
            const int daProgetto = std::min(sinistra, r.left());
            const int aProgetto = std::max(destra, r.left() + r.width());
            const bool entra = t.larghezza(t.w->font()) <= mostrato.width() || (t.etichetta && t.etichetta->wordWrap());
            if (!entra && (daProgetto != sinistra || aProgetto != destra))
                mostrato = adatta(t, r, daProgetto, aProgetto);
            if (t.w == w) {
                if (w->geometry() != mostrato)
                    w->setGeometry(mostrato);
                rettangoli[i] = mostrato;
            }
        }
    }
    adattando = false;
}

QRect TestoDisegnato(const QFont& font, const QString& testo)
{
    QString righe = testo;
    righe.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QFontMetrics fm(font);
    QRect r = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, righe);
    for (const QString& riga : righe.split(QLatin1Char('\n')))
        r.setWidth(std::max(r.width(), fm.horizontalAdvance(riga)));
    r.setHeight(std::max(r.height(), int(righe.count(QLatin1Char('\n')) + 1) * fm.height()));
    return r;
}

QString DidascaliaACapo(const QFont& font, const QString& didascalia, int larghezza, int altezza)
{
    if (didascalia.contains(QLatin1Char('\n')) || rigaPiuLarga(font, senzaMnemonici(didascalia)) <= larghezza)
        return didascalia;
    QStringList righe;
    for (const QString& parola : didascalia.split(QLatin1Char(' '))) {
        if (!righe.isEmpty() && rigaPiuLarga(font, senzaMnemonici(righe.last() + QLatin1Char(' ') + parola)) <= larghezza)
            righe.last() += QLatin1Char(' ') + parola;
        else
            righe << parola;
    }
    // Only where the lines have room: a low box keeps its one line.
    return righe.size() * QFontMetrics(font).lineSpacing() <= altezza ? righe.join(QLatin1Char('\n')) : didascalia;
}

void MostraDidascalia(QAbstractButton& pulsante, const QString& didascalia, QStyle::SubElement contenuto)
{
    QStyleOptionButton opzioni;
    opzioni.initFrom(&pulsante);
    opzioni.text = didascalia;
    opzioni.rect = pulsante.rect();
    const QRect area = pulsante.style()->subElementRect(contenuto, &opzioni, &pulsante);
    const QString testo = DidascaliaACapo(pulsante.font(), didascalia, area.width(), area.height());
    if (pulsante.text() != testo)
        pulsante.setText(testo);
}

void impostaCaratteri()
{
    static const bool fatto = [] {
        for (const char* nome : {"MS Sans Serif", "Sans Serif", "Arial", "Helvetica", "Tahoma", "Verdana"})
            QFont::insertSubstitution(QString::fromLatin1(nome), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        return true;
    }();
    (void)fatto;
}

void RichiediAdattamento(Form& form)
{
    QWidget* finestra = form.finestra();
    if (adattando || !finestra || !finestra->isVisible() || finestra->property(proprietaInAttesa).toBool())
        return;
    finestra->setProperty(proprietaInAttesa, true);
    QPointer<Form> f(&form);
    QTimer::singleShot(0, finestra, [f] {
        if (!f)
            return;
        f->finestra()->setProperty(proprietaInAttesa, QVariant());
        AdattaTesti(*f);
    });
}

} // namespace forms::interno
