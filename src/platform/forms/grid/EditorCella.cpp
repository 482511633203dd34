/*
 * Opens a cell's editor on its text, keeping a copy that cambiata() compares with later.
 */
#include "platform/forms/grid/EditorCella.h"

#include "platform/forms/runtime/FinoAlCapoRiga.h"

#include <QScopedValueRollback>

namespace forms {

EditorCella::EditorCella(const QModelIndex& i, QWidget* padre) : RigaTesto(padre), indice(i)
{
    setValidator(new FinoAlCapoRiga(*this, daCodice_));
}

void EditorCella::apri(const QString& testo)
{
    // Put back when apri returns, so it covers setText.
    const QScopedValueRollback daCodice(daCodice_, true);
    originale = testo;
    setText(testo);
}

} // namespace forms
