#include "platform/forms/runtime/RigaTesto.h"

#include <QKeyEvent>

namespace forms {

bool TastoRifai(const QKeyEvent& evento)
{
    return evento.key() == Qt::Key_Y && (evento.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

void RigaTesto::keyPressEvent(QKeyEvent* e)
{
    if (!TastoRifai(*e))
        return QLineEdit::keyPressEvent(e);
    if (!isReadOnly())
        redo();
    e->accept();
}

} // namespace forms
