/*
 * Converts between twips and pixels with a whole number of twips per pixel, asked of the primary
 * screen at each call and separately for each axis.
 */
#include "platform/forms/runtime/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace forms {

namespace {

int twipsPerPixel(bool orizzontale)
{
    const QScreen* schermo = QGuiApplication::primaryScreen();
    if (!schermo)
        return 15;
    const double dpi = orizzontale ? schermo->logicalDotsPerInchX() : schermo->logicalDotsPerInchY();
    if (dpi <= 0)
        return 15;
    // At 120 dpi 1440 / 120 gives 12; the floor of 1 keeps the divisors below from being zero.
    return std::max(1, int(std::lround(TWIPS_PER_INCH / dpi)));
}

} // namespace

int TwipsPerPixelX() { return twipsPerPixel(true); }
int TwipsPerPixelY() { return twipsPerPixel(false); }

int PixelDaTwipsX(double twips) { return int(std::lround(twips / TwipsPerPixelX())); }
int PixelDaTwipsY(double twips) { return int(std::lround(twips / TwipsPerPixelY())); }
int TwipsDaPixelX(int pixel) { return pixel * TwipsPerPixelX(); }
int TwipsDaPixelY(int pixel) { return pixel * TwipsPerPixelY(); }

} // namespace forms
