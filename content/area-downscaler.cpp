/*
 * Builds a box-filtered smaller picture from runs of pixels. The constructor checks the sizes and
 * the format and picks a direct, row or scattered mode. add() bounds-checks each run and routes it
 * to that mode. finish() turns any pending sums into pixels and hands over the image. Positions
 * are counted in fine units: a source pixel spans the target's size and a target pixel spans the
 * source's. That makes every overlap a whole number, and each output pixel's weights add up to the
 * source width times its height. A null image_ marks a failed setup, and add() then does nothing.
 */
#include "content/area-downscaler.h"

#include <algorithm>
#include <stdexcept>

namespace pellowmar {

namespace {

// Adds the A, R, G and B bytes of an 0xAARRGGBB pixel, each times weight, to sums[0] to sums[3].
inline void accumulate(std::uint32_t* sums, std::uint32_t pixel, std::uint32_t weight)
{
    sums[0] += (pixel >> 24) * weight;
    sums[1] += ((pixel >> 16) & 0xFF) * weight;
    sums[2] += ((pixel >> 8) & 0xFF) * weight;
    sums[3] += (pixel & 0xFF) * weight;
}

// Where the source span [start, start + size) of one pixel, in units of
// 1 / target of a source pixel, falls among target spans of `span` units
// each: the first target index and the units inside it; the rest, if any,
// falls in the next.
struct Cover {
    std::uint32_t index;
    std::uint32_t first;
    std::uint32_t rest;
};

// A pixel is never wider than a span, because the target is no larger than the source, so it
// touches one span or two. For example, going from width 5 to width 2, pixel 2 starts at 4 with
// size 2 and span 5: index 0, first 1, rest 1.
inline Cover coverOf(std::uint64_t start, std::uint32_t size, std::uint32_t span)
{
    const std::uint64_t index = start / span;
    const std::uint64_t end = (index + 1) * span;
    const std::uint64_t next = start + size;
    if (next <= end)
        return {std::uint32_t(index), size, 0};
    return {std::uint32_t(index), std::uint32_t(end - start), std::uint32_t(next - end)};
}

} // namespace

AreaDownscaler::AreaDownscaler(QSize source, QSize target, bool rowsInOrder, QImage::Format format)
    : source_(source)
    , target_(target)
    , mode_(target == source ? Mode::direct : rowsInOrder ? Mode::rows : Mode::scattered)
{
    // Plain ARGB32 passes only when nothing is averaged. If any check fails, image_ stays null and
    // no sums are allocated.
    const bool averages = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    if (source.width() < 1 || source.height() < 1 || target.width() < 1 || target.height() < 1
        || target.width() > source.width() || target.height() > source.height()
        || std::int64_t(source.width()) * source.height() > maxSourcePixels
        || !(averages || (mode_ == Mode::direct && format == QImage::Format_ARGB32)))
        return;
    image_ = QImage(target, format);
    if (image_.isNull())
        return;
    const std::size_t columnSums = std::size_t(target.width()) * 4;
    switch (mode_) {
    case Mode::direct:
        break;
    case Mode::rows:
        reduced_.resize(columnSums);
        upper_.resize(columnSums);
        lower_.resize(columnSums);
        // This is the end of output row 0, in row units; addRow moves it on by the source height
        // for each row it writes.
        outputRowEnd_ = std::uint64_t(source.height());
        break;
    case Mode::scattered:
        sums_.resize(columnSums * std::size_t(target.height()));
        break;
    }
}

void AreaDownscaler::add(
    std::uint32_t y, std::uint32_t firstX, std::uint32_t stepX, std::uint32_t count, const std::uint32_t* pixels)
{
    if (image_.isNull() || count == 0)
        return;
    // The last x, firstX + (count - 1) * stepX, is computed in 64 bits, so a large step cannot
    // wrap around below the width.
    if (y >= std::uint32_t(source_.height()) || stepX == 0
        || firstX + std::uint64_t(count - 1) * stepX >= std::uint64_t(source_.width()))
        throw std::out_of_range("pixels outside the source picture");
    switch (mode_) {
    case Mode::direct: {
        auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(int(y)));
        for (std::uint32_t i = 0; i < count; ++i)
            line[firstX + i * stepX] = pixels[i];
        break;
    }
    case Mode::rows:
        // addRow ignores y and counts rows itself, so only whole rows handed over from the top
        // down add up correctly.
        if (firstX != 0 || stepX != 1 || count != std::uint32_t(source_.width()))
            throw std::out_of_range("a row handed over in part");
        addRow(pixels);
        break;
    case Mode::scattered:
        addScattered(y, firstX, stepX, count, pixels);
        break;
    }
}

void AreaDownscaler::addRow(const std::uint32_t* pixels)
{
    const std::uint32_t sourceWidth = std::uint32_t(source_.width());
    const std::uint32_t width = std::uint32_t(target_.width());
    const std::uint32_t height = std::uint32_t(target_.height());
    if (outputRow_ >= target_.height())
        throw std::out_of_range("more rows than the source picture");

    // Across: each source pixel spans `width` units, each output column
    // `sourceWidth`, so a pixel falls in one column or straddles two.
    std::fill(reduced_.begin(), reduced_.end(), 0u);
    std::uint64_t start = 0;
    std::uint64_t columnEnd = sourceWidth;
    std::uint32_t* column = reduced_.data();
    // Going from width 5 to width 2, pixels 0 and 1 go to column 0, pixel 2 gives 1 unit to each
    // column, and pixels 3 and 4 go to column 1. After the last pixel the column pointer moves one
    // past the end, but nothing reads it.
    for (std::uint32_t x = 0; x < sourceWidth; ++x) {
        const std::uint64_t next = start + width;
        if (next <= columnEnd) {
            accumulate(column, pixels[x], width);
            if (next == columnEnd) {
                column += 4;
                columnEnd += sourceWidth;
            }
        } else {
            const std::uint32_t inFirst = std::uint32_t(columnEnd - start);
            accumulate(column, pixels[x], inFirst);
            column += 4;
            columnEnd += sourceWidth;
            accumulate(column, pixels[x], width - inFirst);
        }
        start = next;
    }

    // Down: the same with rows; an output row is written once the source
    // row that reaches its end has been added.
    const std::uint64_t rowStart = sourceRowStart_;
    const std::uint64_t rowNext = rowStart + height;
    sourceRowStart_ = rowNext;
    // Going from height 3 to height 2, row 0 spans [0, 2) and goes wholly to upper. Row 1 spans
    // [2, 4): it gives 1 unit to each of upper and lower, and reaching 3 writes output row 0. Row
    // 2 spans [4, 6) and completes output row 1 at 6.
    const std::uint32_t inUpper = std::uint32_t(std::min(rowNext, outputRowEnd_) - rowStart);
    const std::uint32_t inLower = height - inUpper;
    for (std::size_t i = 0; i < reduced_.size(); ++i) {
        upper_[i] += reduced_[i] * inUpper;
        lower_[i] += reduced_[i] * inLower;
    }
    if (rowNext >= outputRowEnd_) {
        writeRow(outputRow_, upper_.data());
        // The output row already begun in lower becomes the current one, and the freed buffer
        // restarts at zero for the row after it.
        std::swap(upper_, lower_);
        std::fill(lower_.begin(), lower_.end(), 0u);
        ++outputRow_;
        outputRowEnd_ += std::uint64_t(source_.height());
    }
}

void AreaDownscaler::addScattered(
    std::uint32_t y, std::uint32_t firstX, std::uint32_t stepX, std::uint32_t count, const std::uint32_t* pixels)
{
    const std::uint32_t width = std::uint32_t(target_.width());
    const std::uint32_t height = std::uint32_t(target_.height());
    // One row cover serves the whole run, since all its pixels share y. lower is written only when
    // rows.rest is set, and that happens only when a next output row exists.
    const Cover rows = coverOf(std::uint64_t(y) * height, height, std::uint32_t(source_.height()));
    std::uint32_t* upper = sums_.data() + std::size_t(rows.index) * width * 4;
    std::uint32_t* lower = upper + std::size_t(width) * 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t x = firstX + std::uint64_t(i) * stepX;
        const Cover columns = coverOf(x * width, width, std::uint32_t(source_.width()));
        const std::size_t at = std::size_t(columns.index) * 4;
        accumulate(upper + at, pixels[i], columns.first * rows.first);
        if (columns.rest > 0)
            accumulate(upper + at + 4, pixels[i], columns.rest * rows.first);
        if (rows.rest > 0) {
            accumulate(lower + at, pixels[i], columns.first * rows.rest);
            if (columns.rest > 0)
                accumulate(lower + at + 4, pixels[i], columns.rest * rows.rest);
        }
    }
}

void AreaDownscaler::writeRow(int y, const std::uint32_t* sums)
{
    // Every output pixel's weights add up to the source's area.
    const std::uint64_t total = std::uint64_t(source_.width()) * std::uint64_t(source_.height());
    // Adding half the total before dividing rounds each channel to the nearest value.
    const std::uint64_t half = total / 2;
    auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
    for (int x = 0; x < target_.width(); ++x, sums += 4) {
        const auto channel = [&](int c) { return std::uint32_t((sums[c] + half) / total); };
        line[x] = (channel(0) << 24) | (channel(1) << 16) | (channel(2) << 8) | channel(3);
    }
}

QImage AreaDownscaler::finish()
{
    switch (mode_) {
    case Mode::direct:
        break;
    case Mode::rows:
        // If not every output row was written, some rows of the picture would be missing, so an
        // empty image is returned instead.
        if (outputRow_ != target_.height())
            return {};
        break;
    case Mode::scattered:
        for (int y = 0; y < target_.height() && !image_.isNull(); ++y)
            writeRow(y, sums_.data() + std::size_t(y) * std::size_t(target_.width()) * 4);
        sums_ = {};
        break;
    }
    return std::move(image_);
}

} // namespace pellowmar
