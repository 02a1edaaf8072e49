/*
 * Computes the main window's frame measurements as plain numbers: the toolbar height, the boxes of
 * the toolbar's brand area, where the frequency menu hangs, where each dialog's layer starts, how
 * big its panel is, and the dot grid of the home page's paper. The functions are pure and
 * independent, so callers chain them, for instance passing toolbarHeight's result into
 * toolbarLayout, frequencyMenuPlacement and dialogLayerTop.
 */
#include "ui/logic/window-geometry.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

double toolbarHeight(double windowHeight)
{
    return windowHeight > 820 ? 94 : 66;
}

ToolbarLayout toolbarLayout(double width, double height)
{
    ToolbarLayout layout;
    layout.height = height;
    // For the standard 760-point window this gives a 240-point brand area (760 × 0.317 = 240.92,
    // floored), a wordmark box 156 wide (240 - 84) and a tagline box 180 wide (the smaller of 204
    // and 180).
    layout.brandWidth = std::floor(width * 0.317);
    layout.wordmarkBox = {std::min(layout.brandWidth - 84, 180.0), std::min(height - 26, 60.0)};
    const double taglineHeight = height > 80 ? 16 : 14;
    layout.taglineBox = {std::min(layout.brandWidth - 36, 180.0), taglineHeight};
    layout.taglineTextBox = {layout.wordmarkBox.width, taglineHeight};
    // Narrow means below 760 points, so the standard window itself gets the wider insets, 18 and
    // 26.
    const bool narrow = width < 760;
    layout.closeButtonInset = narrow ? 14 : 18;
    layout.rightPadding = narrow ? 18 : 26;
    return layout;
}

FrequencyMenuPlacement frequencyMenuPlacement(double toolbarHeight)
{
    return {toolbarHeight - 5, 114, 280};
}

double dialogLayerTop(PanelKind kind, double toolbarHeight)
{
    switch (kind) {
    case PanelKind::settings:
    case PanelKind::performers:
        return 0;
    case PanelKind::scenes:
    case PanelKind::layouts:
    case PanelKind::clearData:
        break;
    }
    // Below the toolbar's 1-point rule.
    return toolbarHeight + 1;
}

PanelSize panelSize(PanelKind kind, Size layer)
{
    const double w = layer.width;
    const double h = layer.height;
    switch (kind) {
    case PanelKind::settings:
    case PanelKind::performers:
        return {std::min(w - 40, 708.0), std::min(h - 40, 568.0)};
    case PanelKind::scenes:
        return {std::min(w - 40, 850.0), h - 40};
    case PanelKind::layouts:
        return {std::min(w - 40, 700.0), std::min(h - 40, 530.0)};
    case PanelKind::clearData:
        return {std::min(w - 40, 560.0), std::nullopt};
    }
    // Reached only for a value outside the enum: width 0 and no height.
    return {};
}

std::vector<Point> dotPositions(Size size)
{
    std::vector<Point> dots;
    // Corners start at 9 and step by 18 while they lie inside the canvas. A 36 × 20 canvas gives
    // (9, 9) and (27, 9), and an empty canvas gives no dots.
    for (double y = 9; y < size.height; y += 18) {
        for (double x = 9; x < size.width; x += 18)
            dots.push_back({x, y});
    }
    return dots;
}

} // namespace pellowmar
