#pragma once

#include <QLineEdit>

class QKeyEvent;

namespace forms {

// Ctrl+Y redoes in every editor of the forms, as on the suite's other desktops: Qt gives it to
// redo only where it keeps Windows' keys, and on X11 to nothing (Ctrl+Shift+Z redoes there too).
bool TastoRifai(const QKeyEvent& evento);

// The single-line editor of a text box and of a grid's cell.
class RigaTesto : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace forms
