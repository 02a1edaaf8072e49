#include "detection/tile-luminance.h"

#include <QPainter>
#include <QRegion>

namespace pellowmar {

TileLuminance::TileLuminance()
    : values_(static_cast<size_t>(tileSide) * tileSide, 0.0f)
{
}

TileLuminance tileLuminance(const QImage& image, const std::optional<QColor>& fill, std::initializer_list<RowBand> rows)
{
    QImage buffer(tileSide, tileSide, tileBufferFormat);
    buffer.fill(Qt::transparent);
    // Only the sampled bands are drawn: the reader looks at two thin bands of a
    // tile per crop, and scaling the whole crop would cost most of a locate run.
    // Clipping leaves the drawn pixels exactly as a full drawing would make them.
    QRegion clip;
    for (const RowBand& band : rows)
        clip += QRect(0, band.first, tileSide, band.last - band.first + 1);
    {
        QPainter painter(&buffer);
        painter.setClipRegion(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (fill)
            painter.fillRect(QRect(0, 0, tileSide, tileSide), *fill);
        if (!image.isNull())
            painter.drawImage(QRectF(0, 0, tileSide, tileSide), image);
    }
    TileLuminance result;
    for (const RowBand& band : rows) {
        for (int row = std::max(band.first, 0); row <= std::min(band.last, tileSide - 1); ++row) {
            for (int column = 0; column < tileSide; ++column)
                result.at(row, column) = static_cast<float>(pixelLuminance(buffer, column, row));
        }
    }
    return result;
}

QImage signatureSample(const QImage& image)
{
    if (image.isNull())
        return image;
    return image.scaled(signatureSide, signatureSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TileLuminance tileLuminance(const QImage& image, const std::optional<QColor>& fill, RowBand rows)
{
    return tileLuminance(image, fill, {rows});
}

} // namespace pellowmar
