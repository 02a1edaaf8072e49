#include "platform/painted-shape.h"

#include <QRgb>

#include <algorithm>
#include <vector>

namespace pellowmar {
namespace {

// With the threshold at half coverage, a pixel is painted exactly when the
// top bit of its alpha is set, which lets a row be scanned eight pixels at a
// time: most of a stage is empty, and a performer is mostly solid.
static_assert(paintedAlphaThreshold == 128);
constexpr std::uint32_t paintedBit = 0x80000000u;

// Where the painted runs of one row start and end (end excluded), in turn.
void paintedRuns(const std::uint32_t* row, int left, int right, std::vector<int>& runs)
{
    runs.clear();
    int x = left;
    while (x < right) {
        while (x + 8 <= right
            && ((row[x] | row[x + 1] | row[x + 2] | row[x + 3] | row[x + 4] | row[x + 5] | row[x + 6] | row[x + 7])
                   & paintedBit)
                == 0)
            x += 8;
        while (x < right && (row[x] & paintedBit) == 0)
            ++x;
        if (x == right)
            break;
        const int start = x;
        while (x + 8 <= right
            && (row[x] & row[x + 1] & row[x + 2] & row[x + 3] & row[x + 4] & row[x + 5] & row[x + 6] & row[x + 7]
                   & paintedBit)
                != 0)
            x += 8;
        while (x < right && (row[x] & paintedBit) != 0)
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
    constexpr std::uint32_t opaque = 0xff000000u;
    const auto copyOne = [&](int x) {
        const std::uint32_t pixel = from[x];
        if (pixel >= opaque)
            to[x] = pixel;
        else if ((pixel & paintedBit) == 0)
            to[x] = 0;
        else
            to[x] = qUnpremultiply(pixel) | opaque;
    };
    int x = 0;
    // Eight at a time where all are empty or all opaque, which is nearly
    // everywhere: only an edge needs each pixel's own look.
    for (; x + 8 <= width; x += 8) {
        const std::uint32_t* block = from + x;
        const std::uint32_t any = block[0] | block[1] | block[2] | block[3] | block[4] | block[5] | block[6] | block[7];
        const std::uint32_t all = block[0] & block[1] & block[2] & block[3] & block[4] & block[5] & block[6] & block[7];
        if ((any & paintedBit) == 0) {
            std::fill_n(to + x, 8, 0u);
        } else if ((all & opaque) == opaque) {
            std::copy_n(block, 8, to + x);
        } else {
            for (int i = 0; i < 8; ++i)
                copyOne(x + i);
        }
    }
    for (; x < width; ++x)
        copyOne(x);
}

} // namespace pellowmar
