#pragma once

#include <QKeyEvent>
#include <QLineEdit>

namespace forms {

// Ctrl+Y redoes in every editor of the forms, as on the suite's other desktops: Qt gives it to
// redo only where it keeps Windows' keys, and on X11 to nothing (Ctrl+Shift+Z redoes there too).
// True when the key was Ctrl+Y and the editor took it.
template <class Editor>
bool RifaiConCtrlY(Editor& editor, QKeyEvent& evento)
{
    if (evento.key() != Qt::Key_Y || (evento.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    if (!editor.isReadOnly())
        editor.redo();
    evento.accept();
    return true;
}

// The single-line editor of a text box and of a grid's cell.
class RigaTesto : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace forms
