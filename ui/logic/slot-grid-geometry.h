#pragma once
// The geometry of the home page's slot grid: one card per cell of the draft's
// grid, cards 1.12 times as high as wide, centred in the offered area with a
// gap that grows with the width. Positions are in the grid's own space
// (origin at the top left of the offered area), rounded down to device pixels
// of `displayScale`.
#include "base/geometry.h"

namespace pellowmar {

struct SlotGridLayout {
    double width = 0;
    double height = 0;
    int rows = 0;
    int columns = 0;
    double displayScale = 1;
};

struct SlotCellSize {
    double gap = 0;
    double side = 0;
    double cardHeight = 0;
};

SlotCellSize slotCellSize(const SlotGridLayout& layout);
// The centre of the card of row-major cell `index`.
Point slotCellCentre(const SlotGridLayout& layout, int index);
// The cell whose centre is closest to `point`; ties keep the lower index.
int nearestSlotCell(const SlotGridLayout& layout, Point point);

// What a card of `width` shows and how large.
struct SlotCardMetrics {
    double padding = 0;
    double titleSize = 0;
    double detailSize = 0;
    double textHeight = 0;
    Size imageArea;
    // The title under the picture: wider than 55 points.
    bool showsTitle = false;
    // The style line under the title and the change chip on hover: wider than
    // 95 points.
    bool showsDetail = false;
    // The swap or lock badge: wider than 55 points.
    bool showsBadge = false;
    double badgeSize = 0;
    double badgeInset = 0;
    double chipTextSize = 0;
    double plusSize = 0;
    double textSpacing = 0;
    double textInset = 0;
};
SlotCardMetrics slotCardMetrics(double width);

} // namespace pellowmar
