/*
 * Tests the rules that accept or refuse a widget receipt, the choice of whether a receipt drew the
 * live content version, and how the store writes receipt files. The first two tests are tables
 * whose cases go through one free function each, and a failing case prints its name. The fixture
 * tests write through the StoreFixture's store and parse the written JSON back.
 */
#include "base/file.h"
#include "base/json.h"
#include "store/widget-receipt.h"
#include "tests/store/store-fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pellowmar;

namespace {

const Uuid revision = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const Uuid olderRevision = *Uuid::parse("00000000-0000-4000-8000-000000000001");

WidgetReceipt receipt(double width, double height)
{
    return { revision, 2, 12, Date::fromReferenceSeconds(800000000.5), width, height, std::nullopt };
}

struct AcceptanceCase {
    const char* name;
    WidgetReceipt receipt;
    int slot;
    std::optional<std::int64_t> expectedScene;
    bool accepted;
};

TEST(WidgetReceiptAcceptance, ChecksRevisionSlotSceneAndSquareSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The copy differs from a matching receipt only in its revision, so its case tests the
    // revision check alone.
    auto older = receipt(170, 170);
    older.revision = olderRevision;
    // The size cases set the tolerance: 158 against 160.5 differs by 2.5 and is accepted, while
    // 158 against 161 differs by exactly 3 and is refused, so the sides must differ by less than
    // 3. NaN in either side, zero and negative sizes are all refused.
    const AcceptanceCase cases[] = {
        { "matching", receipt(170, 170), 2, 12, true },
        { "within 3 points", receipt(158.0, 160.5), 2, 12, true },
        { "exactly 3 points apart", receipt(158.0, 161.0), 2, 12, false },
        { "height far larger", receipt(158.0, 170.0), 2, 12, false },
        { "zero width", receipt(0, 0), 2, 12, false },
        { "negative width", receipt(-2, -1), 2, 12, false },
        { "NaN width", receipt(nan, 170), 2, 12, false },
        { "NaN height", receipt(170, nan), 2, 12, false },
        { "older revision", older, 2, 12, false },
        { "file of another slot", receipt(170, 170), 3, 12, false },
        { "other scene", receipt(170, 170), 2, 13, false },
        { "slot without a scene", receipt(170, 170), 2, std::nullopt, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(acceptsReceipt(c.receipt, c.slot, revision, c.expectedScene), c.accepted) << c.name;
}

// A receipt that names its content version is judged by the name alone, so a
// clock set back or run ahead changes nothing; one of an older extension,
// which names none, by its date against the live pointer's.
TEST(WidgetReceiptLiveVersion, TheNamedVersionDecidesAndOnlyAnUnnamedOneGoesByItsDate)
{
    // This is the date receipt() stamps, so each pointer date below is an offset from the
    // receipt's own date.
    const Date drawn = Date::fromReferenceSeconds(800000000.5);
    const auto named = [&](std::optional<std::string> version) {
        WidgetReceipt r = receipt(170, 170);
        r.contentVersion = std::move(version);
        return r;
    };
    // A matching named version is accepted whatever the pointer's date, and a differing named
    // version is refused even when the pointer is older. An unnamed version drawn at or after the
    // pointer is accepted, one drawn 90 seconds before it is refused, and an unstamped pointer
    // accepts it.
    const struct {
        const char* name;
        WidgetReceipt receipt;
        LiveVersion live;
        bool drewIt;
    } cases[] = {
        { "live version, pointer 3 hours later", named("abcdef0123"), { "abcdef0123", drawn.addingSeconds(3 * 3600) }, true },
        { "live version, pointer earlier", named("abcdef0123"), { "abcdef0123", drawn.addingSeconds(-90) }, true },
        { "earlier version, pointer earlier", named("0123456789"), { "abcdef0123", drawn.addingSeconds(-90) }, false },
        { "earlier version, pointer unstamped", named("0123456789"), { "abcdef0123", std::nullopt }, false },
        { "no version, drawn after the pointer", named(std::nullopt), { "abcdef0123", drawn.addingSeconds(-90) }, true },
        { "no version, drawn with the pointer", named(std::nullopt), { "abcdef0123", drawn }, true },
        { "no version, drawn before the pointer", named(std::nullopt), { "abcdef0123", drawn.addingSeconds(90) }, false },
        { "no version, pointer unstamped", named(std::nullopt), { "abcdef0123", std::nullopt }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(drewLiveVersion(c.receipt, c.live), c.drewIt) << c.name;
}

class WidgetReceiptFile : public ::testing::Test, public test::StoreFixture {
};

TEST_F(WidgetReceiptFile, WriterCreatesTheCacheFolderAndRoundTrips)
{
    const WidgetReceipt written = receipt(170, 170);
    store.writeReceipt(written);
    // Slot 2 is the slot receipt() sets, so this is the file just written.
    const auto json = parseJson(readFile(store.receiptURL(2)));
    EXPECT_EQ(json.at("revision"), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The date is stored as the reference-seconds number with its fraction kept.
    EXPECT_EQ(json.at("date"), 800000000.5);
    EXPECT_EQ(WidgetReceipt::fromJson(json), written);
    EXPECT_FALSE(json.contains("contentVersion")) << "left out when the widget names no version";

    // The second write goes to the same slot and replaces the first file.
    auto named = written;
    named.contentVersion = "abcdef0123";
    store.writeReceipt(named);
    const auto namedJson = parseJson(readFile(store.receiptURL(2)));
    EXPECT_EQ(namedJson.at("contentVersion"), "abcdef0123");
    EXPECT_EQ(WidgetReceipt::fromJson(namedJson), named);
}

TEST_F(WidgetReceiptFile, SlotsOutsideTheGridAreNotWritten)
{
    // Both -1 and 9 fall outside the grid: the write must not throw and must leave no file behind.
    for (int slot : { -1, 9 }) {
        auto outside = receipt(170, 170);
        outside.slot = slot;
        EXPECT_NO_THROW(store.writeReceipt(outside));
        EXPECT_FALSE(std::filesystem::exists(store.receiptURL(slot)));
    }
    // Nothing valid was written, so the cache folder must not have been created either.
    EXPECT_FALSE(std::filesystem::exists(store.cacheFolder()));
}

} // namespace
