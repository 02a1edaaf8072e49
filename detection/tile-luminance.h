#pragma once
// Luminance sampling shared by the tile renderer and the tile reader. Both sides
// must look at a tile the same way: the image is drawn into a 512 x 512 tile
// buffer (one pixel per tile point, rows counted from the top edge) and the
// luminance is taken of the premultiplied 8-bit channels.
#include <QColor>
#include <QImage>

#include <initializer_list>
#include <optional>
#include <vector>

namespace pellowmar {

inline constexpr int tileSide = 512;

// Luminance of premultiplied 8-bit channel values (0 to 255).
constexpr double luminance(double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

// An inclusive band of rows, counted from the top edge.
struct RowBand {
    int first = 0;
    int last = tileSide - 1;
};

// A 512 x 512 luminance array in which only the requested rows are filled; the
// other entries are 0.
class TileLuminance {
public:
    TileLuminance();
    double at(int row, int column) const { return values_[static_cast<size_t>(row) * tileSide + column]; }
    float& at(int row, int column) { return values_[static_cast<size_t>(row) * tileSide + column]; }

private:
    std::vector<float> values_;
};

// Draws the image stretched over a zeroed 512 x 512 RGBA buffer (first filled
// with the colour when one is given, smooth interpolation) and returns the
// luminance of the rows of the given bands.
TileLuminance tileLuminance(const QImage& image, const std::optional<QColor>& fill, std::initializer_list<RowBand> rows);
TileLuminance tileLuminance(const QImage& image, const std::optional<QColor>& fill, RowBand rows = {});

// The side of the reduction a tile's signature is read from.
inline constexpr int signatureSide = 64;

// The signatureSide x signatureSide area-averaged reduction a tile's signature
// is read from (a bilinear fetch from a tile ten times larger would sample
// only a few of its pixels and alias); a reduction is returned as it is. Its
// signature is exactly the image's own, at a small fraction of the bytes:
// what a reference needs to keep.
QImage signatureSample(const QImage& image);

// The premultiplied RGBA format every buffer of the tile code is drawn in.
inline constexpr QImage::Format tileBufferFormat = QImage::Format_RGBA8888_Premultiplied;

// Luminance of one pixel of an image in tileBufferFormat.
inline double pixelLuminance(const QImage& buffer, int x, int y)
{
    const uchar* p = buffer.constScanLine(y) + 4 * x;
    return luminance(p[0], p[1], p[2]);
}

} // namespace pellowmar
