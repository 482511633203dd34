#pragma once

#include <QColor>

#include <cstdint>

// Colours as the program's code keeps them: a 32-bit Long &H00BBGGRR for a plain colour, or
// &H800000nn for a system colour (nn = the Windows colour index), which as a signed Long is
// negative (&H8000000F = -2147483633, as settings store it). Controls keep the number they
// were given, so comparisons such as `BackColor() == ColoreErrore` keep working; the number is
// mapped to a Qt colour only for display.
namespace forms {

// The colour as a signed 32-bit value: &H8000000F written as an unsigned literal and
// -2147483633 read from a setting become the same number.
constexpr long NormalizzaColore(long colore)
{
    return long(std::int32_t(std::uint32_t(static_cast<unsigned long>(colore) & 0xFFFFFFFFUL)));
}

constexpr long ColoreDiSistema(int indice) { return NormalizzaColore(0x80000000L | indice); }

constexpr long vbScrollBars = ColoreDiSistema(0x00);
constexpr long vbDesktop = ColoreDiSistema(0x01);
constexpr long vbActiveTitleBar = ColoreDiSistema(0x02);
constexpr long vbWindowBackground = ColoreDiSistema(0x05);
constexpr long vbWindowFrame = ColoreDiSistema(0x06);
constexpr long vbMenuText = ColoreDiSistema(0x07);
constexpr long vbWindowText = ColoreDiSistema(0x08);
constexpr long vbHighlight = ColoreDiSistema(0x0D);
constexpr long vbHighlightText = ColoreDiSistema(0x0E);
constexpr long vbButtonFace = ColoreDiSistema(0x0F);
constexpr long vbButtonShadow = ColoreDiSistema(0x10);
constexpr long vbGrayText = ColoreDiSistema(0x11);
constexpr long vbButtonText = ColoreDiSistema(0x12);
constexpr long vb3DHighlight = ColoreDiSistema(0x14);
constexpr long vbInfoText = ColoreDiSistema(0x17);
constexpr long vbInfoBackground = ColoreDiSistema(0x18);

constexpr long vbBlack = 0x000000L;
constexpr long vbRed = 0x0000FFL;
constexpr long vbGreen = 0x00FF00L;
constexpr long vbYellow = 0x00FFFFL;
constexpr long vbBlue = 0xFF0000L;
constexpr long vbWhite = 0xFFFFFFL;

// VB's RGB: red in the low byte. Components outside 0..255 are clamped.
long RGB(int rosso, int verde, int blu);

// True for &H800000nn.
bool EColoreDiSistema(long colore);

// The colour to paint: system colours through the application's palette, others from their bytes.
QColor ColoreQt(long colore);

// The long of a Qt colour (&H00BBGGRR).
long ColoreVb(const QColor& colore);

} // namespace forms
