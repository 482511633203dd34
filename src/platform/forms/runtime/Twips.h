#pragma once

// Every geometry of the forms runtime is in twips: 1440 to the logical inch, so 15 twips are
// one pixel at 96 dpi. Values are kept as given; widgets are placed at the nearest pixel.
namespace forms {

constexpr int TWIPS_PER_INCH = 1440;

// Twips per device-independent pixel of the primary screen (15 at 96 dpi).
int TwipsPerPixelX();
int TwipsPerPixelY();

int PixelDaTwipsX(double twips);
int PixelDaTwipsY(double twips);
int TwipsDaPixelX(int pixel);
int TwipsDaPixelY(int pixel);

} // namespace forms
