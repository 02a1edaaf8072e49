#pragma once
// The measured layout of the main window's frame: the toolbar with its brand
// area, the hanging frequency menu and the panels of the dialog layer. Sizes
// are in points with the origin at the window's top left; the views place
// their items from these numbers and the tests assert them.
#include "base/geometry.h"

#include <optional>
#include <vector>

namespace pellowmar {

// The standard main window.
inline constexpr Size mainWindowSize {760, 640};

// 94 points in a window taller than 820 points, else 66.
double toolbarHeight(double windowHeight);

struct ToolbarLayout {
    double height = 0;
    // The brand area on the left: wordmark, tagline and close button.
    double brandWidth = 0;
    // The boxes the wordmark and the tagline image are fitted into (aspect kept).
    Size wordmarkBox;
    Size taglineBox;
    // The frame of the tagline when it is text: as wide as the wordmark box.
    Size taglineTextBox;
    // From the window's left edge to the close button.
    double closeButtonInset = 0;
    double closeButtonSize = 14;
    // Horizontal padding of the right part, on both sides.
    double rightPadding = 0;
};

// The toolbar of a window `width` wide with a toolbar `height` high.
ToolbarLayout toolbarLayout(double width, double height);

// The frequency menu hangs from the toolbar under the frequency control.
struct FrequencyMenuPlacement {
    double top = 0;      // from the window's top
    double trailing = 0; // from the window's right edge
    double width = 280;
};
FrequencyMenuPlacement frequencyMenuPlacement(double toolbarHeight);

// The panels the dialog layer shows.
enum class PanelKind { settings, performers, scenes, layouts, clearData };

// How far below the window's top the layer of a panel starts: the performer
// picker covers the toolbar; the other dialogs leave the toolbar and its rule
// uncovered. The settings panel's layer covers the whole window.
double dialogLayerTop(PanelKind kind, double toolbarHeight);

// The panel's size in a layer of `layer` size. The clear-data dialog takes
// its own height (none here).
struct PanelSize {
    double width = 0;
    std::optional<double> height;
    bool operator==(const PanelSize&) const = default;
};
PanelSize panelSize(PanelKind kind, Size layer);

// The dotted paper behind the home page: the top-left corners of its
// 1.4-point dots, every 18 points from (9, 9), in a canvas of `size`.
inline constexpr double dotSize = 1.4;
std::vector<Point> dotPositions(Size size);

} // namespace pellowmar
