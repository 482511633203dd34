#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QPainter;

namespace stampa {

// One recorded drawing operation, in millimetres from the sheet's top-left corner.
struct Operazione {
    enum class Tipo { Testo, Linea, Rettangolo, Riempimento };
    Tipo tipo = Tipo::Testo;
    // Texts: the font, the left edge and top of the line, the width the layout measured and
    // the left edge of the field the text belongs to (file outputs use it as the column).
    QFont font;
    QString testo;
    double x = 0, y = 0, larghezza = 0, xCampo = 0;
    // Lines and rectangles: the two corners; fills in `grigio` mode hide nothing drawn before.
    double x2 = 0, y2 = 0;
    QColor colore = Qt::black;
    double spessore = 0.2;
    bool grigio = false;
};

// A page as the job recorded it; every destination replays it.
struct Pagina {
    int numero = 0;
    double larghezza = 210;  // mm
    double altezza = 297;
    QList<Operazione> operazioni;
};

// The one layout measure of the engine: a text's width and line height in millimetres, the
// same for every device (hinting off, measured at a high resolution).
double LarghezzaTesto(const QFont& font, const QString& testo);
double AltezzaRiga(const QFont& font);
double AscesaRiga(const QFont& font);
// The font as the engine draws it ("Arial" and "Courier New" reach their metric twins).
QFont FontStampa(QFont font);

// Draws the page on a painter whose device has `dpi` dots per inch.
void DisegnaPagina(const Pagina& pagina, QPainter& pittore, double dpi);

// The page as text lines: a grid of `colonne` × `righe` characters over the sheet; without
// `righeFisse` trailing empty lines are dropped.
QStringList RighePagina(const Pagina& pagina, int colonne, int righe, bool righeFisse);
// The page as rows of fields (texts of one line, left to right).
QList<QStringList> CampiPagina(const Pagina& pagina, int righe);

} // namespace stampa
