#pragma once

#include "platform/forms/Form.h"

#include <QStringList>

namespace testkit {

// Every text of the form that the user does not see whole, one line each ("frmX.lab(3):
// 'Data documento Da:' needs 131 px, has 120"): captions of labels, check boxes, option
// buttons, command buttons, frames and tabs measured with the font they show in against the
// room they have (their contents rectangle, less any control beside them that covers the
// text), and the headings and first rows of the grids against their columns.
QStringList testiTagliati(forms::Form& form);

} // namespace testkit
