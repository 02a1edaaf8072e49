#pragma once
// The pixel format the platform's decoder gives a PNG, worked out from what
// the file's chunks before its image data say (its header, palette and
// transparency) without handing the file to that decoder: the decoder walks
// every chunk into memory to say it, where our reader passes over them as
// they stream. A caller that keeps the platform's format (a sprite sheet is
// packed only when it would decode to 8-bit components with alpha) sees the
// same answer either way; the contract test holds the two to each other over
// every colour type and depth.
#include "content/png-stream.h"

#include <QImage>

namespace pellowmar {

QImage::Format platformPixelFormat(const PngImage& image);

} // namespace pellowmar
