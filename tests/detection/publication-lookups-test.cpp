/*
 * Exercises three lookups on a published desktop: mapping a slot to its cell through the widget
 * order, reading the store's receipts that belong to a publication, and matching receipts against
 * detected tiles by slot and size. The first and last are table-driven, and the receipt test
 * writes into its own store fixture.
 */
#include "detection/publication-lookups.h"

#include "store/widget-receipt.h"
#include "tests/store/store-fixture.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

    TEST(PublicationLookups, CellOfASlot)
    {
        const auto plain = test::publicationOn({2, 2});
        // The widget order lists the slot held by each cell, so cell i shows slot order[i]: with
        // {2, 0, 3, 1}, slot 0 is in cell 1, slot 2 in cell 0 and slot 1 in cell 3.
        const auto ordered = test::publicationOn({2, 2}, std::vector<std::int64_t> {2, 0, 3, 1});
        const struct {
            const PublishedDesktop& publication;
            std::int64_t slot;
            std::optional<std::int64_t> cell;
        } cases[] = {
            {plain, 0, 0}, {plain, 3, 3}, {plain, 4, std::nullopt}, {plain, -1, std::nullopt},
            {ordered, 0, 1}, {ordered, 2, 0}, {ordered, 1, 3}, {ordered, 5, std::nullopt},
        };
        for (const auto& c : cases)
            EXPECT_EQ(cellIndex(c.publication, c.slot), c.cell) << c.slot;
    }

    // Gives every receipt the same fixed date and a 170 by 170 size, so two receipts differ only
    // in revision, slot and scene.
    WidgetReceipt receiptFor(const PublishedDesktop& publication, int slot, std::int64_t scene)
    {
        return {publication.revision, slot, scene, Date::fromReferenceSeconds(790000001), 170, 170, std::nullopt};
    }

    TEST(PublicationLookups, ReceiptsOfThePublicationInSlotOrder)
    {
        test::StoreFixture fixture;
        const auto publication = test::publicationOn({2, 2}, std::vector<std::int64_t> {2, 0, 3, 1});
        const auto scenes = publication.sceneBySlot();
        // The receipts are written out of slot order on purpose, to show that readReceipts sorts
        // them by slot.
        fixture.store.writeReceipt(receiptFor(publication, 2, scenes.at(2)));
        fixture.store.writeReceipt(receiptFor(publication, 0, scenes.at(0)));
        // Slot 1 drew something else; slot 3 has written nothing yet.
        fixture.store.writeReceipt(receiptFor(publication, 1, scenes.at(1) + 1000));

        // Only receipts whose scene is the one the publication puts in that slot come back. Slot
        // 1's mismatched scene and slot 3's absent receipt both drop out.
        const auto receipts = readReceipts(fixture.store, publication, std::nullopt);
        ASSERT_EQ(receipts.size(), 2u);
        EXPECT_EQ(receipts[0], receiptFor(publication, 0, scenes.at(0)));
        EXPECT_EQ(receipts[1], receiptFor(publication, 2, scenes.at(2)));

        // One order repeats slot 2 and the other names slot 9, which is outside the 2 by 2 grid.
        // Either kind of invalid order yields no receipts at all.
        for (const auto& order : {std::vector<std::int64_t> {2, 0, 2, 1}, std::vector<std::int64_t> {2, 0, 9, 1}}) {
            auto invalid = publication;
            invalid.widgetOrder = order;
            EXPECT_TRUE(readReceipts(fixture.store, invalid, std::nullopt).empty());
        }
    }

    TEST(PublicationLookups, ReceiptsAgainstTiles)
    {
        auto receipt = [](int slot, double side) {
            WidgetReceipt r;
            r.slot = slot;
            r.width = side;
            r.height = side;
            return r;
        };
        auto tile = [](int slot, double width, double height) {
            TileMatch t;
            // The tile's style field carries the slot it stands for, and its frame's size is
            // compared with the receipt's width and height.
            t.style = slot;
            t.frame = Rect(100, 100, width, height);
            return t;
        };
        const struct {
            const char* name;
            std::vector<WidgetReceipt> receipts;
            std::vector<TileMatch> tiles;
            bool match;
        } cases[] = {
            {"within 3 and 4 points", {receipt(0, 170), receipt(1, 170)}, {tile(1, 173, 166), tile(0, 173, 166)}, true},
            {"5 points wider", {receipt(0, 170), receipt(1, 170)}, {tile(1, 175, 170), tile(0, 170, 170)}, false},
            {"4.01 points taller", {receipt(0, 170)}, {tile(0, 170, 174.01)}, false},
            {"more tiles than receipts", {receipt(0, 170), receipt(1, 170)},
                {tile(0, 170, 170), tile(1, 170, 170), tile(2, 170, 170)}, false},
            {"a receipt's slot without a tile", {receipt(0, 170), receipt(1, 170)}, {tile(0, 170, 170), tile(2, 170, 170)},
                false},
            {"nothing on either side", {}, {}, true},
        };
        for (const auto& c : cases)
            EXPECT_EQ(receiptsMatchTiles(c.receipts, c.tiles), c.match) << c.name;
    }

} // namespace
} // namespace pellowmar
