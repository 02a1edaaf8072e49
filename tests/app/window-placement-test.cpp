/*
 * Table tests for the window geometry helpers: placedTopLeft moves a window wholly onto the screen
 * it mostly covers, or onto the nearest; reachableTopLeft bounds a dragged window so that 190
 * points of its width and its 66-point toolbar stay on a screen; fittedWindowSize caps a size to a
 * screen; firstTopLeft picks the first place. Each table row names itself through PrintTo.
 */
#include "app/window-placement.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

struct PlacementCase {
    const char* name;
    QRect window;
    QList<QRect> screens;
    QPoint expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class WindowPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacement, LiesWhollyOnOneScreen)
{
    EXPECT_EQ(placedTopLeft(GetParam().window, GetParam().screens), GetParam().expected);
}

// The two screens sit side by side; the right one spans x 1920 to 3200 and is 56 points shorter
// than the left.
const QRect left(0, 0, 1920, 1080);
const QRect right(1920, 0, 1280, 1024);

// Worked cases: at y 900 a 640-high window ends at 1540, past 1080, so it moves up to 1080 - 640 =
// 440. At x 4000 the right screen is nearest, and its right edge gives 3200 - 760 = 2440.
INSTANTIATE_TEST_SUITE_P(Cases, WindowPlacement,
    testing::Values(PlacementCase {"inside stays", QRect(100, 200, 760, 640), {left}, QPoint(100, 200)},
        PlacementCase {"over the bottom edge moves up", QRect(100, 900, 760, 640), {left}, QPoint(100, 440)},
        PlacementCase {"over the left edge moves right", QRect(-50, 10, 760, 640), {left}, QPoint(0, 10)},
        PlacementCase {"mostly on the right screen goes there", QRect(1800, 100, 760, 640), {left, right},
            QPoint(1920, 100)},
        PlacementCase {"on a detached screen goes to the nearest", QRect(4000, 100, 760, 640), {left, right},
            QPoint(2440, 100)},
        PlacementCase {"a small screen takes the left and top edges", QRect(50, 50, 760, 640),
            {QRect(0, 30, 700, 600)}, QPoint(0, 30)},
        PlacementCase {"empty screens are skipped", QRect(-500, -500, 760, 640), {QRect(), left}, QPoint(0, 0)},
        PlacementCase {"no screens keeps the corner", QRect(-500, -500, 760, 640), {}, QPoint(-500, -500)}),
    test::NamedByContent());

struct DragCase {
    const char* name;
    QPoint wanted;
    QList<QRect> screens;
    QPoint expected;
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class DraggedWindow : public testing::TestWithParam<DragCase> {};

// A 760 x 640 window with its 66-point toolbar, of which a quarter of the
// width (190 points) and the whole height stay on a screen.
TEST_P(DraggedWindow, KeepsItsToolbarWithinReach)
{
    // The limits follow from the screen edges: right 1920 - 190 = 1730, left 190 - 760 = -570,
    // bottom 1080 - 66 = 1014. On the shorter right screen they are 3200 - 190 = 3010 and 1024 -
    // 66 = 958.
    EXPECT_EQ(reachableTopLeft(GetParam().wanted, QSize(760, 640), 66, GetParam().screens), GetParam().expected);
}

// A 1920 x 1080 screen at scale 2, in points; its right limit is 960 - 190 = 770.
const QRect scaledScreen(0, 0, 960, 540);

INSTANTIATE_TEST_SUITE_P(Cases, DraggedWindow,
    testing::Values(DragCase {"inside stays", QPoint(100, 200), {left}, QPoint(100, 200)},
        DragCase {"partly over the right edge stays", QPoint(1730, 200), {left}, QPoint(1730, 200)},
        DragCase {"further right stops", QPoint(1800, 200), {left}, QPoint(1730, 200)},
        DragCase {"partly over the left edge stays", QPoint(-570, 200), {left}, QPoint(-570, 200)},
        DragCase {"further left stops", QPoint(-700, 10), {left}, QPoint(-570, 10)},
        DragCase {"its toolbar at the bottom stays", QPoint(100, 1014), {left}, QPoint(100, 1014)},
        DragCase {"lower stops", QPoint(100, 1050), {left}, QPoint(100, 1014)},
        DragCase {"over the top edge stops", QPoint(100, -20), {left}, QPoint(100, 0)},
        DragCase {"far off a corner stops in it", QPoint(-3000, 5000), {left}, QPoint(-570, 1014)},
        DragCase {"across two screens stays", QPoint(1800, 100), {left, right}, QPoint(1800, 100)},
        DragCase {"below the shorter screen stops on it", QPoint(3100, 1000), {left, right}, QPoint(3010, 958)},
        DragCase {"at scale 2 over the right edge stays", QPoint(500, 0), {scaledScreen}, QPoint(500, 0)},
        DragCase {"at scale 2 further right stops", QPoint(900, 0), {scaledScreen}, QPoint(770, 0)},
        DragCase {"at scale 2 down stays", QPoint(200, 300), {scaledScreen}, QPoint(200, 300)},
        DragCase {"no screens goes anywhere", QPoint(-5000, 9000), {}, QPoint(-5000, 9000)}),
    test::NamedByContent());

TEST(WindowSize, TheWholeContentWhereItFitsElseAsMuchAsFits)
{
    const QSize content(760, 640);
    EXPECT_EQ(fittedWindowSize(content, left), content);
    // A 1920 x 1080 screen at scale 2, less a panel.
    EXPECT_EQ(fittedWindowSize(content, QRect(0, 12, 960, 528)), QSize(760, 528));
    // Each side is capped on its own: 760 exceeds 700 and 640 exceeds 500. An empty screen leaves
    // the content size unchanged.
    EXPECT_EQ(fittedWindowSize(content, QRect(0, 0, 700, 500)), QSize(700, 500));
    EXPECT_EQ(fittedWindowSize(content, QRect()), content);
}

TEST(FirstPlace, TheRightEdgeVerticallyCentredAwayFromNewWidgets)
{
    // 1920 - 760 = 1160 at the right edge, and (1080 - 640) / 2 = 220 to centre it vertically.
    EXPECT_EQ(firstTopLeft(QSize(760, 640), left), QPoint(1160, 220));
    // 960 - 760 = 200; the height fills the area, so y stays at the area's top, 12.
    EXPECT_EQ(firstTopLeft(QSize(760, 528), QRect(0, 12, 960, 528)), QPoint(200, 12));
    // The right screen's edge gives 3200 - 760 = 2440, and (1024 - 640) / 2 = 192.
    EXPECT_EQ(firstTopLeft(QSize(760, 640), right), QPoint(2440, 192));
}

} // namespace
} // namespace pellowmar
