#pragma once
// The pixels of a PNG scanline in any of its formats, as one 32-bit pixel
// each: 8 bits a channel, 0xAARRGGBB, alpha straight or premultiplied (the
// layouts of QImage's ARGB32 and ARGB32_Premultiplied). 16-bit samples are
// rounded to 8 bits as the
// scanline arrives, so a picture of 16-bit channels costs no more to read
// than one of 8; sub-byte greys are widened to the full range; palette
// indexes take their entry (an index past the palette is opaque black, as
// the platform's decoder makes it); tRNS makes its colour transparent (its
// colour kept where alpha is straight). Colour-space
// chunks (gAMA, cHRM, sRGB, iCCP) do not change the samples, as the
// platform's decoder leaves them too.
#include "content/png-stream.h"

#include <array>
#include <cstdint>

namespace pellowmar {

class PngPixels {
public:
    PngPixels(const PngImage& image, bool premultiplied);

    // Writes the scanline's `line.count` pixels to `out`.
    void expand(const PngScanline& line, std::uint32_t* out) const;

private:
    template <bool premultiply>
    void expandAs(const PngScanline& line, std::uint32_t* out) const;

    PngImage image_;
    bool premultiplied_;
    // Palette images: every index's pixel.
    std::array<std::uint32_t, 256> palette_ {};
};

} // namespace pellowmar
