/*
 * Derives the cell size from the offered area first, then places cells from that size.
 * nearestSlotCell compares a point against each placed centre. Every function recomputes from the
 * layout, with no cached state. slotCardMetrics stands apart: it scales a card's text, badge and
 * picture areas from its width alone.
 */
#include "ui/logic/slot-grid-geometry.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

namespace {

double pixelRounded(double value, double scale)
{
    // A zero, negative or NaN scale falls back to whole points.
    if (!(scale > 0))
        scale = 1;
    // Rounds down: 10.3 at scale 2 gives floor(20.6) / 2 = 10.
    return std::floor(value * scale) / scale;
}

} // namespace

SlotCellSize slotCellSize(const SlotGridLayout& layout)
{
    // Zero or negative rows or columns count as one, so the divisions below never see zero.
    const int rows = std::max(layout.rows, 1);
    const int columns = std::max(layout.columns, 1);
    SlotCellSize size;
    size.gap = pixelRounded(std::min(layout.width * 0.032, 24.0), layout.displayScale);
    const double byWidth = (layout.width - 8 - size.gap * (columns - 1)) / columns;
    // Divided by 1.12 because the card's height, not its side, must fit each row.
    const double byHeight = (layout.height - 8 - size.gap * (rows - 1)) / rows / 1.12;
    // The smaller of the two; by width when they are equal or not comparable.
    const double smaller = byHeight < byWidth ? byHeight : byWidth;
    // Never below one point, even when the gaps use up the whole area.
    size.side = std::max(pixelRounded(smaller, layout.displayScale), 1.0);
    size.cardHeight = pixelRounded(size.side * 1.12, layout.displayScale);
    return size;
}

Point slotCellCentre(const SlotGridLayout& layout, int index)
{
    const int rows = std::max(layout.rows, 1);
    const int columns = std::max(layout.columns, 1);
    const SlotCellSize size = slotCellSize(layout);
    // The rounding goes to the free margin, not to each cell.
    const double originX = pixelRounded(
        (layout.width - (columns * size.side + size.gap * (columns - 1))) * 0.5, layout.displayScale);
    const double originY = pixelRounded(
        (layout.height - (rows * size.cardHeight + size.gap * (rows - 1))) * 0.5, layout.displayScale);
    // Row-major: with 3 columns, index 4 is column 1 of row 1.
    return {originX + size.side / 2 + (index % columns) * (size.side + size.gap),
        originY + size.cardHeight / 2 + (index / columns) * (size.cardHeight + size.gap)};
}

int nearestSlotCell(const SlotGridLayout& layout, Point point)
{
    const int count = layout.rows * layout.columns;
    // A 1 by 1 grid, or zero or negative dimensions, always yields cell 0.
    if (count < 2)
        return 0;
    const auto distance = [&](int index) {
        const Point centre = slotCellCentre(layout, index);
        const double dx = point.x - centre.x;
        const double dy = point.y - centre.y;
        return dx * dx + dy * dy;
    };
    int best = 0;
    double bestDistance = distance(0);
    for (int i = 1; i < count; ++i) {
        const double d = distance(i);
        // Strict comparison keeps the lower index on ties.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

SlotCardMetrics slotCardMetrics(double w)
{
    SlotCardMetrics m;
    m.padding = w * 0.025;
    // At 95 points or less the title size is fixed at 9.
    m.titleSize = w <= 95 ? 9 : std::min(std::max(w * 0.07, 10.0), 25.0);
    m.detailSize = std::min(std::max(w * 0.054, 8.0), 18.0);
    m.showsTitle = w > 55;
    m.showsDetail = w > 95;
    m.showsBadge = w > 55;
    if (m.showsTitle)
        m.textHeight = w * 0.029 + m.titleSize * 1.25;
    if (m.showsDetail)
        m.textHeight += w * 0.004 + m.detailSize * 1.25;
    // The picture gets what remains of the card's 1.12-times-width height after padding and text.
    m.imageArea = {w - 2 * m.padding, w * 1.12 - 2 * m.padding - m.textHeight};
    m.badgeSize = std::min(std::max(w * 0.075, 12.0), 22.0);
    m.badgeInset = w * 0.02;
    m.chipTextSize = std::min(w * 0.05, 13.0);
    m.plusSize = w * 0.2;
    m.textSpacing = w * 0.004;
    m.textInset = w * 0.009;
    return m;
}

} // namespace pellowmar
