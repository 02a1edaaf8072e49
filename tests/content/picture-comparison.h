#pragma once
// What our decoding of a content picture is held to: the picture averaged
// over the area each thumbnail pixel covers, the platform decoder's reading
// of the same file, and how far two pictures are apart, channel by channel,
// once premultiplied.
#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

namespace pellowmar::test {

// The size a thumbnail whose longer side is at most `longerSide` has: the
// proportions kept, rounded; the picture's own when it is no larger.
QSize thumbnailSize(std::uint32_t width, std::uint32_t height, int longerSide);

// The premultiplied `picture` averaged over the area each pixel of `size`
// covers, edge pixels by the part of them inside it, in floating point.
QImage areaAverage(const QImage& picture, QSize size);

// The platform's decoding of the whole PNG in `bytes`, premultiplied. (Its
// smooth scaling is no yardstick: its fixed-point steps lose up to a fifth
// of the range at hard edges, and it averages the alpha of 16-bit pictures
// wrongly.)
QImage platformPicture(const std::string& bytes);

struct PictureDifference {
    int largest = 0; // in 8-bit levels
    double mean = 0;
};
// Two pictures of one size, compared channel by channel: as they are when
// their formats are one, else both made premultiplied 8-bit.
PictureDifference differenceOf(const QImage& a, const QImage& b);

} // namespace pellowmar::test
