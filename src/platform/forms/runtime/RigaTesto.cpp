/*
 * Gives Ctrl+Y to redo first; other keys go to QLineEdit.
 */
#include "platform/forms/runtime/RigaTesto.h"

namespace forms {

void RigaTesto::keyPressEvent(QKeyEvent* e)
{
    if (!RifaiConCtrlY(*this, *e))
        QLineEdit::keyPressEvent(e);
}

} // namespace forms
