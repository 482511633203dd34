/*
 * Converts between VB colour numbers, with red in the low byte, and Qt colours. System colours are
 * looked up in the application palette at each call, so a QColor obtained earlier does not follow
 * a later palette change.
 */
#include "platform/forms/runtime/Colori.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>

namespace forms {

long RGB(int rosso, int verde, int blu)
{
    // Clamping keeps a component from spilling into its neighbour: RGB(300, 128, -5) gives 255 +
    // 128 * 256 = 33023.
    const auto b = [](int v) { return long(std::clamp(v, 0, 255)); };
    return b(rosso) | (b(verde) << 8) | (b(blu) << 16);
}

bool EColoreDiSistema(long colore)
{
    // Only bits 24 to 31 are tested, so the signed and the unsigned form of a number both match,
    // whatever the width of long.
    return (static_cast<unsigned long>(colore) & 0xFF000000UL) == 0x80000000UL;
}

QColor ColoreQt(long colore)
{
    if (EColoreDiSistema(colore)) {
        const QPalette p = QApplication::palette();
        switch (colore & 0xFF) {
        case 0x00: return p.color(QPalette::Button);           // scroll bars
        case 0x01: return p.color(QPalette::Dark);             // desktop
        case 0x02: return p.color(QPalette::Highlight);        // active title bar
        case 0x05: return p.color(QPalette::Base);             // window background
        case 0x06: return p.color(QPalette::Shadow);           // window frame
        case 0x07: return p.color(QPalette::WindowText);       // menu text
        case 0x08: return p.color(QPalette::Text);             // window text
        case 0x0D: return p.color(QPalette::Highlight);
        case 0x0E: return p.color(QPalette::HighlightedText);
        case 0x0F: return p.color(QPalette::Button);           // button face
        case 0x10: return p.color(QPalette::Dark);             // button shadow
        case 0x11: return p.color(QPalette::Disabled, QPalette::Text);
        case 0x12: return p.color(QPalette::ButtonText);
        case 0x14: return p.color(QPalette::Light);
        case 0x15: return p.color(QPalette::Shadow);
        case 0x16: return p.color(QPalette::Midlight);
        case 0x17: return p.color(QPalette::ToolTipText);
        case 0x18: return p.color(QPalette::ToolTipBase);
        default: return p.color(QPalette::Window);
        }
    }
    // Bits above the third byte are dropped; &H0000FF gives pure red.
    const unsigned long c = static_cast<unsigned long>(colore);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

long ColoreVb(const QColor& colore)
{
    // Alpha is lost, and a colour that came from a system index returns as a plain number.
    return RGB(colore.red(), colore.green(), colore.blue());
}

} // namespace forms
