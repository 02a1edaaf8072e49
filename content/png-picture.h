#pragma once
// A content PNG decoded at the size it is used: its scanlines stream out of
// our own reader (content/png-stream.h), are turned into premultiplied 8-bit
// pixels whatever their format (content/png-pixels.h) and reduced to the
// wanted size as they arrive (content/area-downscaler.h). The file is read
// as the platform's decoder reads a picture (PngStrictness::criticalChunks):
// what that decoder shows, this shows. The memory a
// decode takes is the picture it makes plus a few rows, whatever the file's
// bit depth and size: at most the output (4 bytes a pixel), two scanlines of
// the file (up to 8 bytes a declared pixel of width each), 16 bytes an output
// column of sums (16 an output pixel for an interlaced file reduced in
// size), a 64 KiB read piece and the inflate state.
#include "content/png-stream.h"

#include <QImage>
#include <QSize>

namespace pellowmar {

// The PNG read from `source`, whose header must declare `declared`, made
// into a picture of `target` (the declared size, or smaller on both sides):
// RGB32 when no pixel can be transparent, else ARGB32 at the declared size
// and ARGB32_Premultiplied smaller. A null
// image when the bytes are not a well-formed PNG of that size, or the memory
// for the picture cannot be had. Throws what the source throws, and
// CancelledError between scanlines once the work it runs in is cancelled.
QImage decodePngPicture(PngSource& source, QSize declared, QSize target);

// Whether the PNG read from `source` is a well-formed PNG of `declared`
// size, read through to its end without making any picture. Throws as
// decodePngPicture.
bool pngDecodes(PngSource& source, QSize declared);

} // namespace pellowmar
