/*
 * Predicts the QImage format the platform gives a PNG, from its colour type, depth and whether a
 * tRNS key applies. Grey and palette types are settled first; the other types are then split by
 * depth and alpha.
 */
#include "content/png-platform-format.h"

namespace pellowmar {

QImage::Format platformPixelFormat(const PngImage& image)
{
    const PngHeader& header = image.header;
    const bool transparent = image.transparent.has_value();
    switch (header.colour) {
    case 0: // grey
        if (header.depth == 1)
            return QImage::Format_Mono;
        if (header.depth == 16)
            return transparent ? QImage::Format_RGBA64 : QImage::Format_Grayscale16;
        if (header.depth == 8 && !transparent)
            return QImage::Format_Grayscale8;
        // Fewer bits, or a transparent grey: a palette of greys.
        return QImage::Format_Indexed8;
    case 3: // palette
        return header.depth == 1 ? QImage::Format_Mono : QImage::Format_Indexed8;
    default: // RGB, grey and alpha, RGBA
        break;
    }
    // Grey-with-alpha and RGBA always carry alpha; an RGB image does only when a tRNS key was
    // kept.
    const bool alpha = header.colour == 4 || header.colour == 6 || transparent;
    if (header.depth == 16)
        return alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
    return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

} // namespace pellowmar
