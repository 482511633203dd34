#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStyle>

class QAbstractButton;

namespace forms {

class Form;

namespace interno {

// Makes every caption of the form's labels, check boxes, option buttons, command buttons,
// frames and tabs whole on the screen. A text wider than its box first grows into the free
// room on the side its alignment leaves free (up to the next control or the container's
// edge), then its font shrinks (not below 80 %), then a label wraps where its box is tall
// enough (command buttons wrap by themselves). Only what is shown changes: the control's
// Left, Width and Font stay as the form set them. Runs when the form is shown.
void AdattaTesti(Form& form);

// Asks for AdattaTesti once the current event has returned (many changes make one pass);
// nothing while the form is hidden, since showing it fits it.
void RichiediAdattamento(Form& form);

// The box a text takes as the toolkit lays it out when it paints (CR LF, CR or LF break the
// lines): its lines one under the other at the font's line spacing, the widest one with its
// fractional advances rounded up. What labels, captions and TextWidth/TextHeight measure.
QRect TestoDisegnato(const QFont& font, const QString& testo);

// A caption that does not fit `larghezza` pixels on one line, broken at its blanks into lines
// that do, when `altezza` pixels hold them all: what VB's command buttons, check boxes and
// option buttons show in a box taller than one line. Otherwise the caption as it is. The
// access-key marks ("&") take no room.
QString DidascaliaACapo(const QFont& font, const QString& didascalia, int larghezza, int altezza);
// Shows `didascalia` on the button, broken as above within the button's `contenuto` area.
void MostraDidascalia(QAbstractButton& pulsante, const QString& didascalia, QStyle::SubElement contenuto);

// The program's fonts: the families the forms name (and the toolkit's default "Sans Serif")
// are drawn with the Liberation fonts, metric-compatible with the originals, so that the
// designed boxes hold their captions. Once per run.
void impostaCaratteri();

} // namespace interno
} // namespace forms
