/*
 * Checks GalleryLocator against a FakeWindowSystem whose stack lists windows front to back, each
 * with an optional picture. windowState is tested on tiles that are already bound to windows:
 * which front windows count as covering them, how a tile follows its window when the window moves,
 * and when the binding is lost. locate is tested on grids of rendered slot tiles: the frames and
 * order it reports, how reference tiles confirm or refuse scenes, and which GalleryAlignmentError
 * case each kind of bad arrangement raises. Rendered tiles are cached per slot and scene for the
 * whole suite.
 */
#include "detection/gallery-alignment-error.h"
#include "detection/gallery-locator.h"
#include "detection/slot-tile.h"
#include "detection-test-support.h"
#include "platform/fake-window-system.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

namespace pellowmar {
namespace {

using Window = FakeWindowSystem::Window;

// Host windows sit on the desktop layer with no alpha. Their default owner PID 700 is the same one
// boundTile records, so they match unless a test passes another PID.
WindowInfo hostWindow(std::uint32_t id, Rect bounds, std::int32_t pid = 700)
{
    return {id, pid, std::string(widgetHostWindowClass), bounds, desktopWindowLayer, std::nullopt};
}

// Windows of another process (PID 900), on the normal layer unless a layer is given, with alpha
// left empty unless given.
WindowInfo otherWindow(std::uint32_t id, Rect bounds, int layer = normalWindowLayer, std::optional<double> alpha = {})
{
    return {id, 900, "Editor", bounds, layer, alpha};
}

// A tile already bound to `window`. Its frame is the window bounds inset by `inset` on every side,
// with score 1 and owner PID 700: bounds (10,10,180,180) with inset 8 give the frame
// (18,18,164,164).
TileMatch boundTile(int slot, std::uint32_t window, Rect windowBounds, double inset = 0)
{
    return {slot, windowBounds.insetBy(inset, inset), 1, window, inset, 700};
}

// At most one window in front of the host, and whether it must count as covering the tile.
struct CoverCase {
    const char* name;
    std::optional<WindowInfo> front;
    bool covered;
};

TEST(GalleryLocatorWindowState, CoverRules)
{
    const Rect tile(100, 100, 164, 164);
    // The tile's right edge is at x 264. A window starting at 263 shares 1 point and does not
    // cover; one starting at 262 shares 2 points and does. The alpha cases pass layer 0
    // explicitly.
    const CoverCase cases[] = {
        {"nothing in front", std::nullopt, false},
        {"opaque window over the tile", otherWindow(5, Rect(150, 150, 300, 300)), true},
        {"alpha 0.05 does not cover", otherWindow(5, Rect(150, 150, 300, 300), 0, 0.05), false},
        {"alpha 0.06 covers", otherWindow(5, Rect(150, 150, 300, 300), 0, 0.06), true},
        {"desktop layer never covers", otherWindow(5, Rect(150, 150, 300, 300), desktopWindowLayer), false},
        {"missing layer never covers", WindowInfo {5, 900, "Editor", Rect(150, 150, 300, 300), std::nullopt, {}}, false},
        {"touching within 1 point", otherWindow(5, Rect(264 - 1, 100, 200, 164)), false},
        {"overlapping by 2 points", otherWindow(5, Rect(264 - 2, 100, 200, 164)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindowSystem system;
        // Pushed before the host, so it stands in front of it.
        if (c.front)
            system.stack.push_back({*c.front, {}});
        system.stack.push_back({hostWindow(1, tile), {}});
        const auto state = GalleryLocator(system).windowState({boundTile(0, 1, tile)});
        ASSERT_TRUE(state.matches);
        EXPECT_EQ(state.covered, c.covered);
        // In every case only the host window is listed, never the front window.
        EXPECT_EQ(state.hostWindows, std::set<std::uint32_t> {1});
    }
}

TEST(GalleryLocatorWindowState, TracesMovedTilesAndDropsVanishedOnes)
{
    FakeWindowSystem system;
    // Window 1 now stands away from where its tile was bound. Windows 2 and 3 are host-class
    // windows with sides of 100 and 600.
    system.stack = {{hostWindow(1, Rect(300, 200, 180, 180)), {}}, {hostWindow(2, Rect(0, 0, 100, 100)), {}},
        {hostWindow(3, Rect(0, 0, 600, 600)), {}}};
    GalleryLocator locator(system);

    const auto moved = locator.windowState({boundTile(4, 1, Rect(10, 10, 180, 180), 8)});
    ASSERT_TRUE(moved.matches);
    ASSERT_EQ(moved.matches->size(), 1u);
    // The frame is traced through window 1's new bounds with the stored inset: (300+8, 200+8) and
    // side 180-16 = 164.
    EXPECT_EQ(moved.matches->front().frame, Rect(308, 208, 164, 164));
    EXPECT_FALSE(moved.covered);
    // Windows outside 110 to 570 points are no widgets.
    EXPECT_EQ(moved.hostWindows, std::set<std::uint32_t> {1});

    // Window 9 is not in the stack, so there are no matches and the state counts as covered.
    const auto gone = locator.windowState({boundTile(4, 9, Rect(10, 10, 180, 180))});
    EXPECT_FALSE(gone.matches);
    EXPECT_TRUE(gone.covered);

    // Window 1 stands exactly at the bound bounds, yet an owner PID of 701, or no owner PID at
    // all, still loses the match.
    auto otherOwner = boundTile(4, 1, Rect(300, 200, 180, 180));
    otherOwner.ownerPID = 701;
    EXPECT_FALSE(locator.windowState({otherOwner}).matches);
    otherOwner.ownerPID.reset();
    EXPECT_FALSE(locator.windowState({otherOwner}).matches);

    // When the window list fails, windowState gives no matches, no host windows, and covered.
    system.failing = {"windows"};
    EXPECT_EQ(locator.windowState({}), (GalleryWindowState {std::nullopt, {}, true}));
}

// Each test gets a fresh FakeWindowSystem. arrange appends host windows behind any windows already
// in its stack.
class GalleryLocatorCapture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }

    static const QImage& tile(int slot, int scene)
    {
        // The cache is static across the suite, so each slot and scene pair is rendered once.
        // References built later are these same images.
        static std::map<std::pair<int, int>, QImage> cache;
        auto& image = cache[{slot, scene}];
        if (image.isNull())
            image = renderSlotTile(slot, test::scenePictures()[std::size_t(scene)].image);
        return image;
    }

    // Widgets of `side` points in a grid with 16-point gaps, slot k in cell k.
    void arrange(int rows, int columns, Point origin = {200, 150}, double side = 164, std::uint32_t firstID = 1)
    {
        // With the default side the pitch is 180. Slot 4 of a 3-column grid lands at (200+180,
        // 150+180) and shows scene 4 % 3 = 1.
        for (int k = 0; k < rows * columns; ++k) {
            const Rect bounds(origin.x + (k % columns) * (side + 16), origin.y + (k / columns) * (side + 16), side, side);
            system.stack.push_back({hostWindow(firstID + std::uint32_t(k), bounds), tile(k, k % 3)});
        }
    }

    FakeWindowSystem system;
};

TEST_F(GalleryLocatorCapture, LocatesGridsInOrderWithTheirFrames)
{
    // Frames stay in points on a display drawn at two pixels a point.
    for (const auto& [rows, columns, scale] : {std::tuple {2, 2, 1.0}, std::tuple {3, 3, 1.0}, std::tuple {3, 3, 2.0}}) {
        SCOPED_TRACE(std::to_string(rows * columns) + " at " + std::to_string(scale));
        system.stack.clear();
        // At scale 2 the expected frames are the same point values as at scale 1.
        system.screens.front().scale = scale;
        arrange(rows, columns);
        // The identity order 0..n-1, which the result must echo back.
        std::vector<std::int64_t> order;
        for (int k = 0; k < rows * columns; ++k)
            order.push_back(k);
        std::vector<GalleryScanProgress> reports;
        const auto found = GalleryLocator(system).locate({rows, columns}, order, std::nullopt,
            [&](const GalleryScanProgress& p) { reports.push_back(p); });
        EXPECT_EQ(found.displayID, 1u);
        EXPECT_EQ(found.grid.identityOrder, order);
        ASSERT_EQ(found.grid.tiles.size(), std::size_t(rows * columns));
        for (int k = 0; k < rows * columns; ++k) {
            const auto& match = found.grid.tiles[std::size_t(k)];
            EXPECT_EQ(match.frame, Rect(200 + (k % columns) * 180, 150 + (k / columns) * 180, 164, 164));
            EXPECT_EQ(match.score, 1);
            EXPECT_EQ(match.ownerPID, 700);
        }
        // Without references, the last progress report names every slot as identified and lists no
        // scenes.
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().identified.size(), std::size_t(rows * columns));
        EXPECT_TRUE(reports.back().scenes.empty());
    }
}

TEST_F(GalleryLocatorCapture, ReferencesConfirmTheRightScenesAndRefuseAWrongOne)
{
    arrange(2, 2);
    ReferenceTiles references;
    // Each reference is the very picture its slot shows.
    for (int k = 0; k < 4; ++k)
        references[k] = tile(k, k % 3);
    GalleryScanProgress last;
    const auto found = GalleryLocator(system).locate(
        {2, 2}, {0, 1, 2, 3}, references, [&](const GalleryScanProgress& p) { last = p; });
    EXPECT_EQ(last.scenes, (std::set<int> {0, 1, 2, 3}));
    for (const auto& match : found.grid.tiles)
        EXPECT_GE(match.score, signatureThreshold);

    // Slot 2 shows scene 2. A reference rendered from scene 1 must be refused, with slot 2 named
    // in the Content case.
    references[2] = tile(2, 1);
    try {
        GalleryLocator(system).locate({2, 2}, {0, 1, 2, 3}, references);
        FAIL() << "a wrong scene was accepted";
    } catch (const GalleryAlignmentError& error) {
        EXPECT_EQ(error.reason(), GalleryAlignmentError::Case(GalleryAlignmentError::Content {{2}}));
    }
}

// The windows a covered failure found under the cover.
std::set<std::uint32_t> coveredWindows(const GalleryAlignmentError::Case& failure)
{
    // Empty for any case other than Covered.
    std::set<std::uint32_t> windows;
    if (const auto* covered = std::get_if<GalleryAlignmentError::Covered>(&failure))
        for (const TileMatch& tile : covered->tiles)
            windows.insert(tile.windowID);
    return windows;
}

GalleryAlignmentError::Case locateFailure(const FakeWindowSystem& system, GridSize grid, std::vector<std::int64_t> order)
{
    try {
        GalleryLocator(system).locate(grid, order, std::nullopt);
    } catch (const GalleryAlignmentError& error) {
        return error.reason();
    }
    // If locate returns normally, the test is marked failed and Changed is returned.
    ADD_FAILURE() << "locate succeeded";
    return GalleryAlignmentError::Changed {};
}

TEST_F(GalleryLocatorCapture, Failures)
{
    // A window dragged over a tile after a good fit.
    arrange(2, 2);
    // Window 50 is placed before every host window and lies inside tile 0, which spans (200,150)
    // to (364,314).
    system.stack.insert(system.stack.begin(), Window {otherWindow(50, Rect(260, 160, 40, 40)), {}});
    // Covered, naming the widgets it found, where they stand, to be watched.
    const std::set<std::uint32_t> all {1, 2, 3, 4};
    auto failure = locateFailure(system, {2, 2}, {0, 1, 2, 3});
    EXPECT_EQ(coveredWindows(failure), all);
    ASSERT_TRUE(std::holds_alternative<GalleryAlignmentError::Covered>(failure));
    for (const TileMatch& tile : std::get<GalleryAlignmentError::Covered>(failure).tiles)
        EXPECT_EQ(tile.frame, Rect(200 + (tile.windowID - 1) % 2 * 180, 150 + (tile.windowID - 1) / 2 * 180, 164, 164));

    // A tile hidden completely: the fit misses it; the window over the
    // widgets is the same cover as before, with the same message, whether
    // the found tiles lie under it too or only the one it hides.
    system.stack.front().info.bounds = Rect(150, 100, 300, 300);
    // The uniform picture shows no tile. At (150,100,300,300) the window hides tile 0 wholly and
    // overlaps the other three tiles; at (190,140,184,184) it spans 190..374 and hides tile 0
    // only.
    system.stack.front().picture = test::uniformPicture(90, 64);
    EXPECT_EQ(coveredWindows(locateFailure(system, {2, 2}, {0, 1, 2, 3})), all);
    system.stack.front().info.bounds = Rect(190, 140, 184, 184);
    EXPECT_EQ(coveredWindows(locateFailure(system, {2, 2}, {0, 1, 2, 3})), all);

    // Widgets of the wrong size are not widgets at all.
    system.stack.clear();
    arrange(1, 2, {200, 150}, 164);
    arrange(1, 1, {800, 150}, 600, 10);
    system.stack.push_back({hostWindow(20, Rect(800, 800, 200, 210)), tile(3, 0)});
    // Slots 0 and 1 are placed as 164-point widgets. Slot 0 appears again in a 600-point window,
    // and slot 3 in a 200 by 210 window. Slots 2 and 3 are still reported missing, so neither
    // extra window fills a slot.
    EXPECT_EQ(locateFailure(system, {2, 2}, {0, 1, 2, 3}), GalleryAlignmentError::Case(GalleryAlignmentError::Missing {{2, 3}}));

    // A regular row split by the edge between two displays: every slot is read.
    system.stack.clear();
    // Display 1 ends at x 380, so tile 0 (200..364) lies on it and tile 1 (380..544) lies on
    // display 2.
    system.screens = {{1, Rect(0, 0, 380, 1080)}, {2, Rect(380, 0, 1540, 1080)}};
    arrange(1, 2);
    EXPECT_EQ(locateFailure(system, {1, 2}, {0, 1}), GalleryAlignmentError::Case(GalleryAlignmentError::Displays {2}));

    // Refusing capture gives Permission, and a failing display list gives Unavailable.
    system.captureAllowed = false;
    EXPECT_EQ(locateFailure(system, {1, 2}, {0, 1}), GalleryAlignmentError::Case(GalleryAlignmentError::Permission {}));
    system.captureAllowed = true;
    system.failing = {"displays"};
    EXPECT_TRUE(std::holds_alternative<GalleryAlignmentError::Unavailable>(locateFailure(system, {1, 2}, {0, 1})));
}

TEST_F(GalleryLocatorCapture, WidgetsStandingOnEachOtherAreAnUntidyArrangementNotARepeatedNumber)
{
    using E = GalleryAlignmentError;
    // Four widgets on one spot: each is cut out of the screenshot showing the
    // front one's number.
    for (int k = 0; k < 4; ++k)
        system.stack.push_back({hostWindow(std::uint32_t(k + 1), Rect(200, 150, 164, 164)), tile(k, k % 3)});
    // All four windows stand at (200,150), one on top of another.
    EXPECT_EQ(locateFailure(system, {2, 2}, {0, 1, 2, 3}), E::Case(E::Irregular {{2, 2}}));

    // The right column pushed 4 points into the left one; closer than the gap
    // but overlapping by a point at most, the widgets still fit.
    for (const auto& [shift, overlapping] : {std::pair {20.0, true}, std::pair {17.0, false}}) {
        system.stack.clear();
        arrange(2, 2);
        // Stack entries 1 and 3 hold slots 1 and 3, which form the right column of the 2x2 grid.
        for (std::size_t right : {1, 3})
            system.stack[right].info.bounds = system.stack[right].info.bounds->offsetBy(-shift, 0);
        if (overlapping) {
            EXPECT_EQ(locateFailure(system, {2, 2}, {0, 1, 2, 3}), E::Case(E::Irregular {{2, 2}}));
        } else {
            EXPECT_NO_THROW(GalleryLocator(system).locate({2, 2}, {0, 1, 2, 3}, std::nullopt));
        }
    }
}

} // namespace
} // namespace pellowmar
