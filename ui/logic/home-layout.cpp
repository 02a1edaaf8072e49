/*
 * Derives the home page's measurements from the offered page size, checks a grid against the
 * preset list, and sizes the squares of a layout card's diagram.
 */
#include "ui/logic/home-layout.h"

#include "content/grid-size.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

HomePageLayout homePageLayout(Size page)
{
    HomePageLayout layout;
    layout.compact = page.width <= 760;
    layout.padding = layout.compact ? 14 : 22;
    layout.sectionSpacing = layout.compact ? 17 : 22;
    layout.layoutSpacing = layout.compact ? 12 : 17;
    layout.cardGap = layout.compact ? 8 : 12;
    layout.rightTopPadding = layout.compact ? 16 : 22;
    layout.stepThreeSize = layout.compact ? 14 : 18;
    layout.countSize = layout.compact ? 10 : 13;
    layout.leftWidth = std::floor(page.width * 0.317);
    // Example: a 700 point page in the wide mode gives (700 - 44 - 22) / 2.16 = 293.5.
    layout.performerSectionHeight = (page.height - 2 * layout.padding - layout.sectionSpacing) / 2.16;
    return layout;
}

bool isPresetLayout(int rows, int columns)
{
    const auto& presets = GridSize::presets();
    return std::find(presets.begin(), presets.end(), GridSize {rows, columns}) != presets.end();
}

double gridDiagramSquare(Size area, int rows, int columns)
{
    if (rows < 1 || columns < 1)
        return 1;
    // Example: 100 x 60 points with 2 rows and 3 columns give w = 30.7 and h = 28, so the side is
    // capped at 24.
    const double w = (area.width - 4.0 * (columns - 1)) / columns;
    const double h = (area.height - 4.0 * (rows - 1)) / rows;
    return std::max(1.0, std::min({w, h, 24.0}));
}

} // namespace pellowmar
