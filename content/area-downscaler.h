#pragma once
// Makes a picture of a smaller size (or the same) out of pixels handed over a
// scanline at a time, so that a thumbnail is made while a picture streams
// and the picture itself is never held. Each output pixel is the average of
// the source area it covers, edge pixels counting by the part of them inside
// it: the box filter of the platform's smooth downscaling, on premultiplied
// 8-bit pixels.
//
// What it holds besides the output: for rows that come whole and in order,
// the sums of two output rows and one reduced source row (16 bytes an output
// column each); for pixels that come in any order (the passes of an
// interlaced PNG), the sums of the whole output (16 bytes an output pixel).
// A picture of the target's size is written straight into the output.
#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace pellowmar {

class AreaDownscaler {
public:
    // The largest source the sums hold: 255 times the source's area must
    // fit 32 bits.
    static constexpr std::int64_t maxSourcePixels = std::int64_t(0xFFFFFFFFu / 255);

    // `target` no larger than `source` on either side, both at least 1 x 1,
    // `source` within maxSourcePixels. `rowsInOrder`: every row is handed
    // over whole (x from 0, step 1), from the top down. `format`: the
    // picture's, in whose layout the pixels come: RGB32 (every pixel opaque)
    // or ARGB32_Premultiplied, or, for a target of the source's size, which
    // averages nothing, ARGB32 as well. isNull() when the memory cannot be
    // had or the sizes or format are none of these.
    AreaDownscaler(QSize source, QSize target, bool rowsInOrder, QImage::Format format);

    bool isNull() const { return image_.isNull(); }

    // The 0xAARRGGBB pixels at x = firstX + i * stepX of row y, for i from 0
    // to count - 1.
    void add(std::uint32_t y, std::uint32_t firstX, std::uint32_t stepX, std::uint32_t count,
        const std::uint32_t* pixels);

    // The picture, once every source pixel was added.
    QImage finish();

private:
    enum class Mode { direct, rows, scattered };

    void addRow(const std::uint32_t* pixels);
    void addScattered(std::uint32_t y, std::uint32_t firstX, std::uint32_t stepX, std::uint32_t count,
        const std::uint32_t* pixels);
    void writeRow(int y, const std::uint32_t* sums);

    QSize source_;
    QSize target_;
    Mode mode_;
    QImage image_;
    // Sums of premultiplied channels weighted by area, four a pixel: the
    // reduced source row, the two output rows it adds to, or the whole output.
    std::vector<std::uint32_t> reduced_;
    std::vector<std::uint32_t> upper_;
    std::vector<std::uint32_t> lower_;
    std::vector<std::uint32_t> sums_;
    int outputRow_ = 0;
    std::uint64_t outputRowEnd_ = 0;
    std::uint64_t sourceRowStart_ = 0;
};

} // namespace pellowmar
