/*
 * Measures texts in millimetres and replays a recorded page, either on a painter or as text lines
 * and fields. Measuring and drawing use the same font substitution and the same pixel size at 1200
 * dpi, so a text takes on the device the width the layout gave it. The two text outputs first
 * group the texts into grid rows by their top edge, then read each row from left to right; lines,
 * rectangles and fills are left out there.
 */
#include "platform/print/Pagina.h"

#include <QFontMetricsF>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <cmath>

namespace stampa {

namespace {

// High enough that rounding a font to whole pixels hardly shows: 10 points are 166.67 pixels here
// and become 167, an error of 0.2 percent.
constexpr double DPI_MISURA = 1200;

double daMm(double mm, double dpi) { return mm * dpi / 25.4; }

// Rows of the grid by the top of each text.
QMap<int, QList<const Operazione*>> perRiga(const Pagina& pagina, int righe)
{
    // An ordered map, so iterating gives the rows from top to bottom; a row without texts has no
    // key. The pointers lead into pagina.operazioni, which must stay unchanged while the map is in
    // use.
    QMap<int, QList<const Operazione*>> mappa;
    const double alt = pagina.altezza / std::max(1, righe);
    for (const Operazione& op : pagina.operazioni) {
        if (op.tipo != Operazione::Tipo::Testo || op.testo.isEmpty())
            continue;
        // A text that starts up to a quarter of a row early counts for the next row: with rows of
        // 4.5 mm, a top at 8 mm gives 1.78 + 0.25 and row 2, one at 7 mm gives 1.56 + 0.25 and row
        // 1. Texts off the sheet land in the first or last row.
        const int r = std::clamp(int(std::floor(op.y / alt + 0.25)), 0, std::max(0, righe - 1));
        mappa[r] << &op;
    }
    for (auto& lista : mappa)
        std::stable_sort(lista.begin(), lista.end(), [](const Operazione* a, const Operazione* b) { return a->x < b->x; });
    return mappa;
}

} // namespace

QFont FontStampa(QFont font)
{
    static const QMap<QString, QString> gemelli{{QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
                                                {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
                                                {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
                                                {QStringLiteral("ms sans serif"), QStringLiteral("DejaVu Sans")}};
    const auto it = gemelli.find(font.family().toLower());
    if (it != gemelli.end())
        font.setFamilies({*it, font.family()});
    // Hinting fits glyphs to the pixel grid of one size, so with it the measured widths would not
    // scale to other resolutions.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

static QFont fontMisura(const QFont& font)
{
    QFont f = FontStampa(font);
    f.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * DPI_MISURA / 72.0))));
    return f;
}

double LarghezzaTesto(const QFont& font, const QString& testo)
{
    const QFontMetricsF m(fontMisura(font));
    return m.horizontalAdvance(testo) * 25.4 / DPI_MISURA;
}

double AltezzaRiga(const QFont& font)
{
    const QFontMetricsF m(fontMisura(font));
    return m.height() * 25.4 / DPI_MISURA;
}

double AscesaRiga(const QFont& font)
{
    const QFontMetricsF m(fontMisura(font));
    return m.ascent() * 25.4 / DPI_MISURA;
}

void DisegnaPagina(const Pagina& pagina, QPainter& p, double dpi)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Grey fills first: they hide nothing, whatever was drawn before them.
    for (int passo = 0; passo < 2; ++passo) {
        for (const Operazione& op : pagina.operazioni) {
            if ((passo == 0) != op.grigio)
                continue;
            switch (op.tipo) {
            case Operazione::Tipo::Testo: {
                // Glyphs are placed at the measuring resolution and scaled to the device, so
                // every device advances them as the layout measured them.
                const double scala = dpi / DPI_MISURA;
                QFont f = FontStampa(op.font);
                // Must round as fontMisura does, or drawn and measured widths drift apart.
                f.setPixelSize(std::max(1, int(std::lround(op.font.pointSizeF() * DPI_MISURA / 72.0))));
                p.save();
                p.scale(scala, scala);
                p.setFont(f);
                p.setPen(op.colore);
                const QFontMetricsF m(f);
                // drawText wants the baseline while op.y is the top of the line, hence the ascent,
                // taken in the same 1200 dpi units.
                p.drawText(QPointF(op.x * DPI_MISURA / 25.4, op.y * DPI_MISURA / 25.4 + m.ascent()), op.testo);
                p.restore();
                break;
            }
            case Operazione::Tipo::Linea: {
                QPen penna(op.colore);
                // At least one device unit wide: 0.2 mm at 96 dpi would be 0.76.
                penna.setWidthF(std::max(1.0, daMm(op.spessore, dpi)));
                penna.setCapStyle(Qt::FlatCap);
                p.setPen(penna);
                p.drawLine(QPointF(daMm(op.x, dpi), daMm(op.y, dpi)), QPointF(daMm(op.x2, dpi), daMm(op.y2, dpi)));
                break;
            }
            case Operazione::Tipo::Rettangolo: {
                QPen penna(op.colore);
                penna.setWidthF(std::max(1.0, daMm(op.spessore, dpi)));
                penna.setJoinStyle(Qt::MiterJoin);
                p.setPen(penna);
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(QPointF(daMm(op.x, dpi), daMm(op.y, dpi)), QPointF(daMm(op.x2, dpi), daMm(op.y2, dpi))).normalized());
                break;
            }
            case Operazione::Tipo::Riempimento:
                p.fillRect(QRectF(QPointF(daMm(op.x, dpi), daMm(op.y, dpi)), QPointF(daMm(op.x2, dpi), daMm(op.y2, dpi))).normalized(),
                           op.colore);
                break;
            }
        }
    }
    p.restore();
}

QStringList RighePagina(const Pagina& pagina, int colonne, int righe, bool righeFisse)
{
    colonne = std::max(1, colonne);
    righe = std::max(1, righe);
    const double larg = pagina.larghezza / colonne;
    QStringList linee(righe);
    const auto mappa = perRiga(pagina, righe);
    for (auto it = mappa.begin(); it != mappa.end(); ++it) {
        QString& linea = linee[it.key()];
        for (const Operazione* op : *it) {
            // With 80 columns on 210 mm a cell is 2.625 mm wide, so a text at 52.5 mm starts in
            // column 20.
            const int col = std::max(0, int(std::lround(op->x / larg)));
            // A text whose column is already taken follows after a blank instead of overwriting,
            // so a full line can grow beyond colonne.
            if (linea.size() < col)
                linea += QString(col - linea.size(), QLatin1Char(' '));
            else if (!linea.isEmpty() && !linea.endsWith(QLatin1Char(' ')))
                linea += QLatin1Char(' ');
            linea += op->testo;
        }
    }
    if (!righeFisse)
        while (!linee.isEmpty() && linee.last().isEmpty())
            linee.removeLast();
    return linee;
}

QList<QStringList> CampiPagina(const Pagina& pagina, int righe)
{
    QList<QStringList> risultato;
    const auto mappa = perRiga(pagina, std::max(1, righe));
    // Grid rows without texts give no record, and records differ in length when their rows hold
    // different numbers of texts.
    for (const auto& lista : mappa) {
        QStringList campi;
        for (const Operazione* op : lista)
            campi << op->testo;
        risultato << campi;
    }
    return risultato;
}

} // namespace stampa
