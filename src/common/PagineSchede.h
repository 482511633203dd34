#pragma once

#include <QString>
#include <functional>

namespace forms {
class Control;
class Form;
class TextBox;
}

// The pages of a form's tab strip (the record card, the line editors): what leaving one asks.
namespace PagineSchede {

// Whether a page (a tab's panel) may be left, asked from the tab strip's BeforeClick while that
// page is still shown and the box typed in last has run its exit (the strip took the focus).
// Each grid on the page lets its cell go through its gate, which tells a refusal itself; then the
// first visible box on the page whose value `rifiuto` refuses (the message, naming the box as the
// form shows it; "" when it takes the value) is told through `mostra` and takes the focus.
// False: the page stays, with what was typed.
bool Lascia(forms::Form& form, const forms::Control& pagina, const std::function<QString(forms::TextBox&)>& rifiuto,
            const std::function<void(const QString&)>& mostra);

} // namespace PagineSchede
