/*
 * Shapes portraits by their alpha. Both trimming functions first convert to premultiplied
 * RGBA8888, where each pixel is four bytes with alpha last, and then ask visibleBox for the bounds
 * of the pixels at or above a threshold. trimmedPortrait centres those bounds in a transparent
 * square, and croppedToVisible cuts them out. pixelsFor and reducedTo turn a size in points into a
 * pixel limit and shrink an image to it.
 */
#include "model/portraits.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pellowmar {

namespace {

struct Box {
    int left = 0;
    int top = 0;
    int right = 0; // inclusive
    int bottom = 0; // inclusive
};

// The smallest rectangle (rows from the top) holding every pixel whose alpha
// is at least `threshold`.
std::optional<Box> visibleBox(const QImage& rgba, int threshold)
{
    std::optional<Box> box;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            // Reads the alpha byte, which holds only for the four-byte layout both callers convert
            // to.
            if (row[x * 4 + 3] < threshold)
                continue;
            if (!box) {
                box = Box {x, y, x, y};
            } else {
                box->left = std::min(box->left, x);
                box->right = std::max(box->right, x);
                box->top = std::min(box->top, y);
                box->bottom = std::max(box->bottom, y);
            }
        }
    }
    return box;
}

} // namespace

QImage trimmedPortrait(const QImage& image)
{
    if (image.isNull())
        return image;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const auto box = visibleBox(rgba, 17);
    if (!box)
        return image;
    const int width = rgba.width();
    const int height = rgba.height();
    const int boxSide = std::max(box->right - box->left, box->bottom - box->top);
    // Example: a box spanning 94 columns and 70 rows in a 200 by 120 image gives boxSide 94 and
    // side min(200, ceil(95 × 1.1)) = 105.
    const int side = std::min(std::max(width, height), static_cast<int>(std::ceil(static_cast<double>(boxSide + 1) * 1.1)));
    QImage trimmed(side, side, QImage::Format_RGBA8888_Premultiplied);
    if (trimmed.isNull())
        return image;
    // A new QImage holds undefined pixels, so everything outside the figure must be cleared.
    trimmed.fill(Qt::transparent);
    // The offsets are those of a drawing space whose y axis points up; the
    // vertical one is turned into a distance from the top.
    const int x = side / 2 - (box->left + box->right + 1) / 2;
    // With that box (left 50, right 144, top 10, bottom 80), x = 52 − 97 = −45 and y = 105 − (−23
    // + 120) = 8, which puts the box centre at column 52 and row 53.
    const int yUp = side / 2 + (box->top + box->bottom + 1) / 2 - height;
    const int y = side - (yUp + height);
    QPainter painter(&trimmed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(x, y, rgba);
    painter.end();
    return trimmed;
}

int pixelsFor(int points, double scale)
{
    // A non-finite or non-positive scale counts as 1. For example, 240 points at scale 1.5 give
    // 360 pixels; the result is capped at 16384 and raised to at least 1.
    const double pixels = std::ceil(double(points) * (std::isfinite(scale) && scale > 0 ? scale : 1.0));
    return std::max(1, int(std::min(pixels, 16384.0)));
}

QImage reducedTo(const QImage& image, int side, bool pixelArt)
{
    if (image.isNull() || (image.width() <= side && image.height() <= side))
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, pixelArt ? Qt::FastTransformation : Qt::SmoothTransformation);
}

QImage croppedToVisible(const QImage& image)
{
    if (image.isNull())
        return image;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const auto box = visibleBox(rgba, 1);
    if (!box)
        return image;
    const QImage cropped = rgba.copy(box->left, box->top, box->right - box->left + 1, box->bottom - box->top + 1);
    return cropped.isNull() ? image : cropped;
}

} // namespace pellowmar
