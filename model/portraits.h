#pragma once
// Shaping performer portraits: every decoded portrait is trimmed to a square
// around its visible figure before it is cached, and the picker crops it
// further to its non-transparent pixels.
#include <QImage>

namespace pellowmar {

// The square around the pixels of alpha 17 or more, 10 % larger than the
// figure (never larger than the image's longer side), with the figure
// centred; the image unchanged when no pixel is that opaque or the new image
// cannot be made.
QImage trimmedPortrait(const QImage& image);

// The image cropped to the smallest rectangle that holds every pixel whose
// alpha is not 0; unchanged when there is none.
QImage croppedToVisible(const QImage& image);

} // namespace pellowmar
