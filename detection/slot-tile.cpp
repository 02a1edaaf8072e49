/*
 * Renders the slot tile and tunes its code strip. drawSlotTile paints the background, the
 * two-digit slot number and sixteen cells, each a white half over a black half or the reverse
 * according to slotCodeBits. measureTileContrasts shows the tile at one on-screen width and reads
 * back each cell's upper-minus-lower contrast through stripContrasts, and raiseWeakCells turns low
 * contrasts into higher cell alphas. settleSlotTile loops over these, redrawing after each raise,
 * until a quick check at one size and then a full check at every test size find nothing weak, or
 * sixteen passes are spent.
 */
#include "detection/slot-tile.h"

#include "detection/tile-font.h"
#include "detection/tile-luminance.h"
#include "stage/scene-assets.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellowmar {

namespace {

    // Strip geometry in tile points, y growing upward as the tile is designed;
    // toTop() turns a y-up edge into the y-down coordinate QPainter draws in.
    constexpr double cellLeft = 386;
    // Each cell is 6 points wide, so cell i spans columns 386+6i to 392+6i and the sixteen cells
    // end at column 482.
    constexpr double cellWidth = 6;
    // Halves in y-up points: lower from 26 to 33, upper from 33 to 40, each 7 tall. toTop(40) =
    // 472 and toTop(33) = 479 give their top rows in the y-down buffer.
    constexpr double lowerBottom = 26;
    constexpr double halfTop = 33;
    constexpr double upperTop = 40;
    constexpr double toTop(double y) { return tileSide - y; }

    // Where the contrasts are sampled, in rows from the top: one row inside each
    // half of the cell and one column inside its left edge.
    constexpr int upperFirstRow = 473;
    // Upper samples take rows 473 to 477 and lower samples rows 480 to 484, inside each half and
    // clear of the boundary at row 479.
    constexpr int lowerFirstRow = 480;
    constexpr int sampleRows = 5;
    constexpr int sampleFirstColumn = 387;
    // Columns 387 to 390 of a cell spanning 386 to 391: one column in from each edge.
    constexpr int sampleColumns = 4;

    // Contrast is in luminance units from 0 to 255; a cell reads clearly once its signed contrast
    // reaches 46.
    constexpr double targetContrast = 46;
    constexpr double defaultStrength = 0.4;

    QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)); }
    QColor black(double alpha) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha)); }

    // The contrasts of the strip as it lies in a luminance source whose row 0 is
    // tile row `rowOffset` and whose column 0 is tile column `columnOffset`.
    template <typename Sample>
    CellContrasts stripContrasts(Sample sample, int rowOffset, int columnOffset)
    {
        CellContrasts contrasts {};
        for (int i = 0; i < codeCellCount; ++i) {
            double upper = 0;
            double lower = 0;
            for (int c = 0; c < sampleColumns; ++c) {
                // The column is in the source's own coordinates: cell 2's first sample is tile
                // column 399, buffer column 23 when columnOffset is 376.
                const int column = sampleFirstColumn + 6 * i + c - columnOffset;
                for (int r = 0; r < sampleRows; ++r) {
                    upper += sample(upperFirstRow + r - rowOffset, column);
                    lower += sample(lowerFirstRow + r - rowOffset, column);
                }
            }
            constexpr double count = sampleRows * sampleColumns;
            // Each half is averaged over 20 samples; the result is positive when the upper half is
            // lighter, as a 1 bit is drawn.
            contrasts[i] = upper / count - lower / count;
        }
        return contrasts;
    }

} // namespace

CodeBits slotCodeBits(int slot)
{
    // Bits 0 to 7 are the same for every slot.
    CodeBits bits {0, 1, 0, 0, 1, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        // Only the low four bits of the slot are encoded: slot 5 (0101) gives bits 8-11 = 1,0,1,0
        // and 12-15 = 0,1,0,1, and slot 21 gives the same.
        bits[8 + k] = (slot >> k) & 1;
        bits[12 + k] = 1 - bits[8 + k];
    }
    return bits;
}

QColor blankTileColor() { return QColor::fromRgbF(0.969f, 0.957f, 0.933f, 1.0f); }

QColor slotNumberColor(const QImage& background)
{
    const QColor dark = QColor::fromRgbF(0.24f, 0.24f, 0.24f, 0.65f);
    if (background.isNull())
        return dark;
    // The background is drawn over the widget container colour, so its transparent parts count as
    // that colour; only rows 472 to 488 are filled.
    const TileLuminance area = tileLuminance(background, widgetContainerColor(), RowBand {472, 488});
    double sum = 0;
    int count = 0;
    // Averages 17 x 26 = 442 points around the number and the strip's first cell; a mean below
    // 128, half of 255, picks light digits.
    for (int row = 472; row <= 488; ++row) {
        for (int column = 362; column <= 387; ++column) {
            sum += area.at(row, column);
            ++count;
        }
    }
    if (sum / count < 128)
        return QColor::fromRgbF(0.92f, 0.92f, 0.92f, 0.65f);
    return dark;
}

QImage drawSlotTile(int slot, const QImage& background, const QColor& numberColor, const std::optional<CellStrengths>& strengths)
{
    // The image is 768 pixels square; the scale below lets everything after it be drawn in
    // 512-point tile units.
    QImage image(slotTilePixels, slotTilePixels, tileBufferFormat);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(slotTileScale, slotTileScale);

    const QRectF whole(0, 0, tileSide, tileSide);
    if (background.isNull())
        painter.fillRect(whole, blankTileColor());
    else
        painter.drawImage(whole, background);

    painter.save();
    painter.setFont(slotNumberFont());
    painter.setPen(numberColor);
    // Baseline origin at (362, 28) in y-up tile points.
    painter.drawText(QPointF(362, toTop(28)), QString::asprintf("%02d", slot + 1));
    painter.restore();

    const CodeBits bits = slotCodeBits(slot);
    // The templates sit at column 0, the upper from row 472 and the lower from row 479, both 6 x 7
    // points; each cell shifts them right.
    const QRectF upperTemplate(0, toTop(upperTop), cellWidth, upperTop - halfTop);
    const QRectF lowerTemplate(0, toTop(halfTop), cellWidth, halfTop - lowerBottom);
    for (int i = 0; i < codeCellCount; ++i) {
        const double strength = strengths ? (*strengths)[i] : defaultStrength;
        // A strength of 0, a negative one or NaN leaves the cell undrawn over the background;
        // settleSlotTile starts every cell at 0.
        if (!(strength > 0))
            continue;
        const double left = cellLeft + cellWidth * i;
        const QRectF upper = upperTemplate.translated(left, 0);
        const QRectF lower = lowerTemplate.translated(left, 0);
        const bool one = bits[i] == 1;
        // A 1 bit lights the upper half and darkens the lower one, a 0 bit the reverse, both with
        // alpha equal to the strength.
        painter.fillRect(one ? upper : lower, white(strength));
        painter.fillRect(one ? lower : upper, black(strength));
    }
    painter.end();
    return image;
}

CellContrasts measureTileContrasts(const QImage& tile, int size)
{
    const double a = size;
    // Widths above 512 (688 among the test sizes) are drawn whole and stretched back by
    // tileLuminance, whose rows 472 to 485 cover every sampled row.
    if (size > tileSide) {
        QImage shown(size, size, tileBufferFormat);
        shown.fill(widgetContainerColor());
        {
            QPainter painter(&shown);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(0, 0, a, a), tile);
        }
        const TileLuminance lum = tileLuminance(shown, std::nullopt, RowBand {472, 485});
        return stripContrasts([&](int row, int column) { return lum.at(row, column); }, 0, 0);
    }

    // Only the strip's neighbourhood of the a x a rendering is drawn, then drawn
    // back at one pixel per tile point into a 120 x 32 buffer whose origin is
    // tile column 376, row 464.
    const double s = a / tileSide;
    // At size 164, s = 0.3203, x0 = trunc(120.44) - 4 = 116, y0 = trunc(148.63) - 4 = 144 and e =
    // ceil(158.88) + 4 = 163, so the part is 47 x 19 pixels.
    const int x0 = std::max(static_cast<int>(std::trunc(376 * s)) - 4, 0);
    const int y0 = std::max(static_cast<int>(std::trunc(464 * s)) - 4, 0);
    const int e = std::min(static_cast<int>(std::ceil(496 * s)) + 4, size);
    // The container colour fills in under the tile's transparent pixels, as in a tile shown over
    // it.
    QImage part(e - x0, e - y0, tileBufferFormat);
    part.fill(widgetContainerColor());
    {
        QPainter painter(&part);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(-x0, -y0, a, a), tile);
    }
    constexpr int bufferColumn = 376;
    constexpr int bufferRow = 464;
    QImage buffer(120, 32, tileBufferFormat);
    buffer.fill(Qt::transparent);
    {
        QPainter painter(&buffer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // This maps the part back to tile points. At size 164 it lands at (-13.9, -14.4), sized
        // 146.7 x 59.3, so the samples fall in buffer columns 11 to 104 and rows 9 to 20.
        painter.drawImage(QRectF(x0 / s - bufferColumn, y0 / s - bufferRow, (e - x0) / s, (e - y0) / s), part);
    }
    return stripContrasts([&](int row, int column) { return pixelLuminance(buffer, column, row); }, bufferRow, bufferColumn);
}

bool raiseWeakCells(CellStrengths& strengths, const CellContrasts& scores)
{
    bool anyWeak = false;
    for (int i = 0; i < codeCellCount; ++i) {
        // A cell already at the maximum is never weak, so the loop can end with some cells still
        // below 46.
        if (scores[i] < targetContrast && strengths[i] < maximumCellStrength) {
            anyWeak = true;
            // The rise is the shortfall over 128, at least 0.02. A score of 20 gives 0.203, 45
            // gives 0.02 and a wrong-signed -30 gives 0.594, and the sum is capped at 0.65.
            const double step = std::max((targetContrast - scores[i]) / 128, 0.02);
            strengths[i] = std::min(strengths[i] + step, maximumCellStrength);
        }
    }
    return anyWeak;
}

SettledSlotTile settleSlotTile(int slot, const QImage& background, const std::optional<QColor>& numberColor)
{
    // Without a colour given, the dark digits chosen for a null background are used.
    const QColor color = numberColor.value_or(slotNumberColor());
    const CodeBits bits = slotCodeBits(slot);
    SettledSlotTile result;
    // The first image has no strip, so the first pass measures the bare background and raises each
    // cell that reads below 46 there.
    result.strengths.fill(0);
    result.image = drawSlotTile(slot, background, color, result.strengths);

    constexpr int passes = 16;
    bool fullPass = false;
    for (int pass = 0; pass < passes; ++pass) {
        const std::vector<int>& sizes = fullPass ? fullTestSizes() : quickTestSizes();
        CellContrasts scores;
        // Starting at infinity lets the first size's value replace it, and each cell then keeps
        // its worst case across sizes.
        scores.fill(std::numeric_limits<double>::infinity());
        for (int size : sizes) {
            const CellContrasts contrasts = measureTileContrasts(result.image, size);
            for (int i = 0; i < codeCellCount; ++i)
                scores[i] = std::min(scores[i], contrasts[i] * (bits[i] == 1 ? 1.0 : -1.0));
        }
        // This counts passes, not individual sizes measured.
        ++result.measurements;

        // Any raise redraws and falls back to the quick check, so the full check runs only on a
        // tile that already passed at 164 pixels.
        if (raiseWeakCells(result.strengths, scores)) {
            result.image = drawSlotTile(slot, background, color, result.strengths);
            fullPass = false;
            continue;
        }
        // Nothing weak: a quick pass is confirmed by a full one.
        if (fullPass)
            break;
        fullPass = true;
    }
    // If sixteen passes run out first, the last drawn tile is returned without a clean full pass.
    return result;
}

QImage renderSlotTile(int slot, const QImage& background, const std::optional<QColor>& numberColor)
{
    return settleSlotTile(slot, background, numberColor).image;
}

} // namespace pellowmar
