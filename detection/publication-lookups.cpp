/*
 * Answers three questions about a published desktop: which grid cell a slot occupies, which widget
 * receipts answer the publication (optionally only those drawn from one live content version), and
 * whether those receipts agree in count, slot and size with the tiles found on screen. The
 * functions share no state, and readReceipts yields receipts in slot order of the kind
 * receiptsMatchTiles compares.
 */
#include "detection/publication-lookups.h"

#include "store/published-desktop.h"
#include "store/shared-store.h"
#include "store/widget-receipt.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

std::optional<std::int64_t> cellIndex(const PublishedDesktop& publication, std::int64_t slot)
{
    // The index counts from the first element of this copy of the order. A slot listed twice gets
    // its first position: order {7, 3, 7} with slot 7 gives 0.
    const std::vector<std::int64_t> order = publication.effectiveOrder();
    const auto found = std::find(order.begin(), order.end(), slot);
    if (found == order.end())
        return std::nullopt;
    return static_cast<std::int64_t>(found - order.begin());
}

std::vector<WidgetReceipt> readReceipts(
    const SharedStore& store, const PublishedDesktop& publication, const std::optional<LiveVersion>& live)
{
    std::vector<WidgetReceipt> receipts;
    // sceneBySlot is ordered by slot and empty for an invalid publication.
    for (const auto& [slot, scene] : publication.sceneBySlot()) {
        auto receipt = store.readReceipt(static_cast<int>(slot), publication);
        // A receipt is kept when it exists and either no live version is asked for or
        // drewLiveVersion accepts it against that version.
        if (receipt && (!live || drewLiveVersion(*receipt, *live)))
            receipts.push_back(*receipt);
    }
    return receipts;
}

bool receiptsMatchTiles(const std::vector<WidgetReceipt>& receipts, const std::vector<TileMatch>& tiles)
{
    if (receipts.size() != tiles.size())
        return false;
    // The difference is in points and inclusive: a receipt 164 wide against a tile frame 168 wide
    // passes (difference 4), against 169 it fails (difference 5).
    constexpr double tolerance = 4;
    for (const WidgetReceipt& receipt : receipts) {
        const auto tile = std::find_if(
            tiles.begin(), tiles.end(), [&](const TileMatch& t) { return t.style == receipt.slot; });
        if (tile == tiles.end())
            return false;
        // The comparison is written as a negated <= so that a NaN difference counts as a mismatch.
        if (!(std::abs(tile->frame.width() - receipt.width) <= tolerance)
            || !(std::abs(tile->frame.height() - receipt.height) <= tolerance))
            return false;
    }
    return true;
}

} // namespace pellowmar
