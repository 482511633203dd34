#pragma once

#include "platform/forms/runtime/Form.h"

#include <QStringList>

namespace testkit {

// Every text of the form that the user does not see whole, one line each ("frmX.lab(3):
// 'Data documento Da:' needs 131 px, has 120"), measured on what the screen draws:
// - captions of labels, check boxes, option buttons, command buttons, frames and tabs in the
//   font they are painted with, against their box, across and down;
// - the headings of the grids in the font the header paints them with (bold over a selected
//   row when the header marks it) and the figures of their first rows;
// - each text clipped by every box that holds it (frames, picture boxes, pages) and covered by
//   what is painted above it (the next frame, an opaque box, a toolbar's own controls);
// - the opaque box of a label, check box or option button covering a control beside it, and any
//   control covering a toolbar's button.
// A control that lies wholly under a page (an opaque box holding controls of its own, as the
// page in front of the chosen one) is not on the screen and is left out; a caption wholly under
// any other opaque box is reported as covered.
QStringList testiTagliati(forms::Form& form);

} // namespace testkit
