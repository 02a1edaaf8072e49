#include "platform/painted-shape.h"

#include <QRgb>

#include <vector>

namespace pellowmar {
namespace {

// Where the painted runs of one row start and end (end excluded), in turn.
void paintedRuns(const std::uint32_t* row, int left, int right, std::vector<int>& runs)
{
    runs.clear();
    constexpr std::uint32_t threshold = std::uint32_t(paintedAlphaThreshold) << 24;
    int x = left;
    while (x < right) {
        // Most of a stage is empty: the loop without a branch taken is the
        // one that runs long.
        while (x < right && row[x] < threshold)
            ++x;
        if (x == right)
            break;
        const int start = x;
        while (x < right && row[x] >= threshold)
            ++x;
        runs.push_back(start);
        runs.push_back(x);
    }
}

} // namespace

QRegion paintedRegion(const QImage& picture, const QRect& requested)
{
    const QRect area = requested & picture.rect();
    if (area.isEmpty() || picture.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    // A premultiplied pixel's alpha is its word's top byte, so comparing the
    // whole word against the threshold's top byte tells painted from not.
    std::vector<QRect> bands;
    std::vector<int> runs;
    std::vector<int> open; // the runs of the rows above that are still growing
    int openTop = 0;
    const auto close = [&](int bottom) {
        for (std::size_t i = 0; i < open.size(); i += 2)
            bands.emplace_back(QPoint(open[i], openTop), QPoint(open[i + 1] - 1, bottom - 1));
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        paintedRuns(reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y)), area.left(), area.right() + 1, runs);
        if (runs == open)
            continue;
        close(y);
        open.swap(runs);
        openTop = y;
    }
    close(area.bottom() + 1);
    QRegion region;
    // Bands from top to bottom, runs from left to right, neither touching
    // another in its band: the form the region keeps its rectangles in.
    region.setRects(bands.data(), int(bands.size()));
    return region;
}

void copyAsShaped(const std::uint32_t* from, std::uint32_t* to, int width)
{
    constexpr std::uint32_t threshold = std::uint32_t(paintedAlphaThreshold) << 24;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = from[x];
        if (pixel >= 0xff000000u)
            to[x] = pixel;
        else if (pixel < threshold)
            to[x] = 0;
        else
            to[x] = qUnpremultiply(pixel) | 0xff000000u;
    }
}

} // namespace pellowmar
