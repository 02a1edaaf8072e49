#pragma once
// Shaping performer portraits: every decoded portrait is trimmed to a square
// around its visible figure before it is cached, and the picker crops it
// further to its non-transparent pixels. Both are kept at the size the views
// draw them at, never at the portrait file's: a portrait may be 4096 pixels
// a side.
#include <QImage>

namespace pellowmar {

// The largest sides, in points, the views draw portraits at: the home page's
// performer card fills the left column of the fixed 760-point main window
// (240 points wide, less the card's insets), and the picker's current
// selection frames its portrait in 64 points.
inline constexpr int portraitPoints = 240;
inline constexpr int pickerPortraitPoints = 64;

// How many pixels `points` take on a display of `scale` device pixels a
// point, rounded up; at least 1.
int pixelsFor(int points, double scale);

// The image reduced, proportions kept, so that neither side exceeds `side`
// pixels (unchanged when it does not already): smoothly, or pixel by pixel
// for pixel art, as the views draw it.
QImage reducedTo(const QImage& image, int side, bool pixelArt);

// The square around the pixels of alpha 17 or more, 10 % larger than the
// figure (never larger than the image's longer side), with the figure
// centred; the image unchanged when no pixel is that opaque or the new image
// cannot be made.
QImage trimmedPortrait(const QImage& image);

// The image cropped to the smallest rectangle that holds every pixel whose
// alpha is not 0; unchanged when there is none.
QImage croppedToVisible(const QImage& image);

} // namespace pellowmar
