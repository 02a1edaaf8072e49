#pragma once
// Where the gallery puts a new widget: beside the widget added last, in rows of
// three with equal gaps, so that adding widgets one after another lays out a
// tidy grid; otherwise at the first place of the screen where a whole grid of
// them fits without touching the widgets already there.
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace pellowmar {

// The space between two neighbouring widgets of a group, in points.
inline constexpr int widgetGap = 16;
// Widgets per row of a group: the arrangements hold at most nine cells, and
// three rows of three is the largest square grid among them.
inline constexpr int widgetRowLength = 3;
// How far a new group keeps from the edges of the screen's free area.
inline constexpr int widgetScreenMargin = 8;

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
};

// The new widget's top-left corner; none when no place of the screen can take
// it without overlapping a widget.
std::optional<QPoint> nextWidgetSpot(const SpotRequest& request);

} // namespace pellowmar
