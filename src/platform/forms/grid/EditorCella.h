#pragma once

#include "platform/forms/runtime/RigaTesto.h"

#include <QPersistentModelIndex>

namespace forms {

// A cell's editor: the value as a text in the program's Italian form, typed over and taken whole,
// up to its first line break.
class EditorCella : public RigaTesto {
public:
    EditorCella(const QModelIndex& i, QWidget* padre);
    const QPersistentModelIndex indice;
    QString originale;  // the text it opened with: the cell is written only when this changed
    bool cambiata() const { return text() != originale; }
    void apri(const QString& testo);

private:
    bool daCodice_ = false;
};

} // namespace forms
