#pragma once
// The measured layout of the home page: its two columns and their compact
// values, the preset layouts and the grid diagram of a layout card. Sizes are
// in points; the views place their items from these numbers and the tests
// assert them.
#include "base/geometry.h"

namespace pellowmar {

// The page content above the action bar, `page` being the area it is offered.
struct HomePageLayout {
    // 760 points wide or narrower.
    bool compact = false;
    // Padding of the left column on every edge and of the right column left
    // and right.
    double padding = 0;
    // Between the performer section and the layout section.
    double sectionSpacing = 0;
    // Between the rows of the layout section.
    double layoutSpacing = 0;
    // Between the preset cards, both ways.
    double cardGap = 0;
    double rightTopPadding = 0;
    double rightBottomPadding = 14;
    double stepThreeSize = 0;
    double countSize = 0;
    double leftWidth = 0;
    double performerSectionHeight = 0;
    // Heading rows of all three steps.
    double headingHeight = 28;
};
HomePageLayout homePageLayout(Size page);

// Whether rows x columns is one of the four preset layouts of the home page.
bool isPresetLayout(int rows, int columns);

// The side of one square of a layout card's diagram of rows x columns, drawn
// in an area of `area`: 4 points between squares, at most 24 and at least 1.
double gridDiagramSquare(Size area, int rows, int columns);

} // namespace pellowmar
