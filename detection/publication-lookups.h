#pragma once
// Small queries joining the published desktop, the widgets' receipts and the
// tiles found on screen.
#include "detection/tile-match.h"
#include "store/widget-receipt.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pellowmar {

class SharedStore;
struct PublishedDesktop;

// The grid cell a slot serves: the first position of the slot in the
// publication's order; none when the slot is not in it.
std::optional<std::int64_t> cellIndex(const PublishedDesktop& publication, std::int64_t slot);

// The receipts the widgets have written for this publication, in slot order;
// a slot whose receipt is missing or does not answer the publication is left
// out, and so is one whose widget drew the picture of another content version
// than `live`. No live version: every version's receipt counts.
std::vector<WidgetReceipt> readReceipts(const SharedStore& store, const PublishedDesktop& publication,
    const std::optional<LiveVersion>& live);

// Whether every receipt has a tile of its slot whose frame differs from the
// receipt's size by at most 4 points in width and in height, one receipt per tile.
bool receiptsMatchTiles(const std::vector<WidgetReceipt>& receipts, const std::vector<TileMatch>& tiles);

} // namespace pellowmar
