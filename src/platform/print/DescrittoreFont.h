#pragma once

#include <QFont>

namespace stampa {

// One font of a job: the font, and whether the name it was asked for exists.
class DescrittoreFont {
public:
    DescrittoreFont() = default;
    explicit DescrittoreFont(const QFont& f, bool esiste = true) : Font(f), Esiste(esiste) {}
    QFont Font;
    bool Esiste = true;
};

} // namespace stampa
