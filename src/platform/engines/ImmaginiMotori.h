#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace forms {
class ImageList;
class Toolbar;
}

namespace motori {

// The toolbar pictures of the engines and of the forms' own toolbar keys, drawn at run time:
// the style's standard icon where one fits, else a one-letter glyph. No image files.
class ImmaginiMotori {
public:
    // The picture of a key; an unknown key gets the glyph of its first letter.
    static QPixmap Immagine(const QString& chiave);

    // An engine's image set-up: when `lista` is empty, its buttons' pictures at 1..n in the
    // order of `chiavi`; the toolbar takes the list, and each of those buttons its index.
    static void Prepara(forms::Toolbar& barra, forms::ImageList& lista, const QStringList& chiavi);
};

} // namespace motori
