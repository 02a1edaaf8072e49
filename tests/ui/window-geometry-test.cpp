/*
 * Checks the window geometry functions against fixed numbers. It covers toolbar height by window
 * height, the toolbar's brand, wordmark and tagline boxes by window width, where the frequency
 * menu hangs, each panel kind's layer top and size, and the dot-paper grid. Results are compared
 * exactly, so any change to a layout rule shows up here as a changed expected value.
 */
#include "ui/logic/window-geometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

TEST(ToolbarGeometry, StandardWindow)
{
    const double height = toolbarHeight(mainWindowSize.height);
    EXPECT_EQ(height, 66);
    const ToolbarLayout t = toolbarLayout(mainWindowSize.width, height);
    EXPECT_EQ(t.brandWidth, 240);
    EXPECT_EQ(t.wordmarkBox, (Size {156, 40}));
    EXPECT_EQ(t.taglineBox, (Size {180, 14}));
    EXPECT_EQ(t.taglineTextBox, (Size {156, 14}));
    EXPECT_EQ(t.closeButtonInset, 18);
    EXPECT_EQ(t.rightPadding, 26);
}

TEST(ToolbarGeometry, NarrowAndTallWindows)
{
    const ToolbarLayout narrow = toolbarLayout(700, 66);
    EXPECT_EQ(narrow.brandWidth, 221); // floor(700 x 0.317) = floor(221.9)
    EXPECT_EQ(narrow.wordmarkBox.width, 137);
    EXPECT_EQ(narrow.closeButtonInset, 14);
    EXPECT_EQ(narrow.rightPadding, 18);

    // 820 and 821 bracket the step where the toolbar height jumps from 66 to 94.
    EXPECT_EQ(toolbarHeight(820), 66);
    EXPECT_EQ(toolbarHeight(821), 94);
    const ToolbarLayout tall = toolbarLayout(1400, 94);
    // Both boxes stop growing at 180 x 60; the tagline is 16 high above 80.
    EXPECT_EQ(tall.wordmarkBox, (Size {180, 60}));
    EXPECT_EQ(tall.taglineBox, (Size {180, 16}));
}

TEST(FrequencyMenuGeometry, HangsFromTheToolbar)
{
    const FrequencyMenuPlacement standard = frequencyMenuPlacement(toolbarHeight(640));
    // The menu top sits 5 above the toolbar's bottom: 640 gives a 66 toolbar and a top of 61, and
    // 900 gives 94 and 89.
    EXPECT_EQ(standard.top, 61);
    EXPECT_EQ(standard.trailing, 114);
    EXPECT_EQ(standard.width, 280);
    EXPECT_EQ(frequencyMenuPlacement(toolbarHeight(900)).top, 89);
}

struct PanelCase {
    const char* name;
    PanelKind kind;
    Size window;
    double layerTop;
    PanelSize size;
};

// Gives gtest the case name to print in failure messages.
void PrintTo(const PanelCase& c, std::ostream* out)
{
    *out << c.name;
}

class PanelGeometry : public testing::TestWithParam<PanelCase> {};

TEST_P(PanelGeometry, SizeInItsLayer)
{
    const PanelCase& c = GetParam();
    // Settings and performers cover the toolbar (top 0); scenes, layouts and clear-data start one
    // below it, 67 under a 66 toolbar and 95 under 94.
    const double top = dialogLayerTop(c.kind, toolbarHeight(c.window.height));
    EXPECT_EQ(top, c.layerTop);
    // The panel is sized within the window less its layer top; for ScenesStandard that is 760 by
    // 640 − 67 = 573, giving 720 by 533.
    EXPECT_EQ(panelSize(c.kind, {c.window.width, c.window.height - top}), c.size);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelGeometry,
    testing::Values(PanelCase {"SettingsStandard", PanelKind::settings, {760, 640}, 0, {708, 568}},
        PanelCase {"PerformersStandard", PanelKind::performers, {760, 640}, 0, {708, 568}},
        PanelCase {"ScenesStandard", PanelKind::scenes, {760, 640}, 67, {720, 533}},
        PanelCase {"LayoutsStandard", PanelKind::layouts, {760, 640}, 67, {700, 530}},
        PanelCase {"ClearDataStandard", PanelKind::clearData, {760, 640}, 67, {560, std::nullopt}},
        PanelCase {"SettingsNarrow", PanelKind::settings, {700, 640}, 0, {660, 568}},
        PanelCase {"ScenesTallHasNoCeiling", PanelKind::scenes, {1200, 1000}, 95, {850, 865}},
        PanelCase {"LayoutsTall", PanelKind::layouts, {1200, 1000}, 95, {700, 530}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DotPaper, DotsEvery18PointsFrom9)
{
    // A dot at 9 appears only when 9 is below the side, so a side of 9 gives none and a side of 10
    // gives one; in 40 by 28, x and y take 9 and 27, and 45 is too far.
    EXPECT_TRUE(dotPositions({9, 100}).empty());
    EXPECT_EQ(dotPositions({10, 10}), (std::vector<Point> {{9, 9}}));
    const auto dots = dotPositions({40, 28});
    // Dots come row by row, x varying fastest.
    EXPECT_EQ(dots, (std::vector<Point> {{9, 9}, {27, 9}, {9, 27}, {27, 27}}));
}

} // namespace
} // namespace pellowmar
