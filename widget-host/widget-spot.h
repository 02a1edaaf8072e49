#pragma once
// Where the gallery puts a new widget: in the first free cell of the
// arrangement's grid laid from the top-left of the group the widget added last
// belongs to, so that a smaller group grows into the larger grid; else beside
// the widget added last, in rows as wide as the arrangement the widgets are
// for, with equal gaps, so that adding widgets one after another lays out a
// tidy grid; otherwise where the whole grid fits without touching the widgets
// already there, clear of the app's window and the gallery where the screen
// has room for that, else beside the app's window on its free side.
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace pellowmar {

// The space between two neighbouring widgets of a group, in points.
inline constexpr int widgetGap = 16;
// How far a new group keeps from the edges of the screen's free area.
inline constexpr int widgetScreenMargin = 8;

// The grid a group of widgets is added for. Without word from the app, the
// largest square grid of the arrangements: three rows of three.
struct WidgetGroupShape {
    int rows = 3;
    int columns = 3;
    bool operator==(const WidgetGroupShape&) const = default;
};

struct SpotRequest {
    QRect screen; // the free area of the screen under the pointer
    int side = 0; // the new widget's side
    QList<QRect> widgets; // every placed widget
    // The widget added last, when it stands on this screen and has the new
    // widget's size: the new one joins its group.
    std::optional<QRect> lastAdded;
    // Windows a new group keeps clear of where the screen has room for that
    // (the gallery itself).
    QList<QRect> windows;
    // The app's windows: a new group keeps clear of them first of all, and
    // where it cannot, it stands where they cover the least of it.
    QList<QRect> appWindows;
    WidgetGroupShape group;
};

// The new widget's top-left corner; none when no place of the screen can take
// it without overlapping a widget.
std::optional<QPoint> nextWidgetSpot(const SpotRequest& request);

} // namespace pellowmar
