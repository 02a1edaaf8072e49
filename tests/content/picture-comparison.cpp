/*
 * Yardsticks for picture tests: a thumbnail's size with its proportions kept, an exact area
 * average of a premultiplied picture, the platform's whole decoding of a PNG, and the
 * channel-by-channel difference between two pictures. The average and the difference read each
 * pixel as one 32-bit word, so they expect a 32-bit format; platformPicture returns one, ready for
 * both.
 */
#include "tests/content/picture-comparison.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pellowmar::test {

QSize thumbnailSize(std::uint32_t width, std::uint32_t height, int longerSide)
{
    const double longer = std::max(width, height);
    // A side of 0 or less, or a picture no larger, keeps its own size; else both sides scale
    // alike, rounded, never below 1: 20000 x 800 to 768 scales by 0.0384 to 768 x 31.
    if (longerSide <= 0 || longer <= longerSide)
        return QSize(int(width), int(height));
    const double scale = longerSide / longer;
    return QSize(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
}

QImage areaAverage(const QImage& picture, QSize size)
{
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    const double scaleX = double(picture.width()) / size.width();
    const double scaleY = double(picture.height()) / size.height();
    for (int j = 0; j < size.height(); ++j) {
        const double top = j * scaleY;
        const double bottom = (j + 1) * scaleY;
        for (int i = 0; i < size.width(); ++i) {
            // Pixel i covers source x from i * scaleX to (i + 1) * scaleX: from 4096 to 320
            // (12.8), pixel 0 takes columns 0 to 11 whole and column 12 at weight 0.8.
            const double left = i * scaleX;
            const double right = (i + 1) * scaleX;
            double sums[4] = {0, 0, 0, 0};
            for (int y = int(top); y < int(std::ceil(bottom)); ++y) {
                const double down = std::min<double>(y + 1, bottom) - std::max<double>(y, top);
                const auto* line = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
                for (int x = int(left); x < int(std::ceil(right)); ++x) {
                    const double weight = down * (std::min<double>(x + 1, right) - std::max<double>(x, left));
                    // k = 0 is the top byte, alpha, then red, green and blue; the pixel is
                    // repacked in that order below.
                    for (int k = 0; k < 4; ++k)
                        sums[k] += weight * ((line[x] >> (24 - 8 * k)) & 0xFF);
                }
            }
            std::uint32_t pixel = 0;
            for (int k = 0; k < 4; ++k)
                pixel = (pixel << 8) | std::uint32_t(std::lround(sums[k] / (scaleX * scaleY)));
            reinterpret_cast<std::uint32_t*>(result.scanLine(j))[i] = pixel;
        }
    }
    return result;
}

QImage platformPicture(const std::string& bytes)
{
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // A limit of 0 lifts the reader's allocation limit, so a picture at the budget decodes whole.
    reader.setAllocationLimit(0);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

PictureDifference differenceOf(const QImage& a, const QImage& b)
{
    const bool alike = a.format() == b.format()
        && (a.format() == QImage::Format_ARGB32 || a.format() == QImage::Format_ARGB32_Premultiplied
            || a.format() == QImage::Format_RGB32);
    const QImage left = alike ? a : a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = alike ? b : b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    PictureDifference difference;
    // Different sizes count as wholly apart: 255 at most and on average.
    if (left.size() != right.size()) {
        difference.largest = 255;
        difference.mean = 255;
        return difference;
    }
    long long sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const std::uint32_t*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const std::uint32_t*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = std::abs(int((l[x] >> shift) & 0xFF) - int((r[x] >> shift) & 0xFF));
                difference.largest = std::max(difference.largest, d);
                sum += d;
            }
        }
    }
    // The mean is over every channel of every pixel; the max with 1 keeps an empty picture from
    // dividing by zero.
    difference.mean = double(sum) / (4.0 * std::max(1, left.width() * left.height()));
    return difference;
}

} // namespace pellowmar::test
