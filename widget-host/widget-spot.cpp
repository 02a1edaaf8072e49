#include "widget-host/widget-spot.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pellowmar {
namespace {

// Neighbours keep a full gap between them: a new widget touches no other.
bool clearOfWidgets(const QRect& area, const QList<QRect>& widgets)
{
    const QRect padded = area.adjusted(-widgetGap, -widgetGap, widgetGap, widgetGap);
    return std::none_of(widgets.begin(), widgets.end(), [&](const QRect& widget) { return padded.intersects(widget); });
}

bool clearOfWindows(const QRect& area, const QList<QRect>& windows)
{
    return std::none_of(windows.begin(), windows.end(), [&](const QRect& window) { return area.intersects(window); });
}

// How many widgets of the group stand left of `widget` in its row, at most a
// row's worth.
int columnOf(const QRect& widget, const QList<QRect>& widgets, int step)
{
    int column = 0;
    while (column + 1 < widgetRowLength
        && std::any_of(widgets.begin(), widgets.end(), [&](const QRect& other) {
               return other.size() == widget.size() && other.topLeft() == widget.topLeft() - QPoint((column + 1) * step, 0);
           }))
        ++column;
    return column;
}

std::optional<QPoint> besideLastAdded(const SpotRequest& request)
{
    const QRect& last = *request.lastAdded;
    const int step = request.side + widgetGap;
    const int column = columnOf(last, request.widgets, step);
    const QPoint next = column + 1 < widgetRowLength ? last.topLeft() + QPoint(step, 0)
                                                     : last.topLeft() + QPoint(-column * step, step);
    const QRect place(next, QSize(request.side, request.side));
    if (request.screen.contains(place) && clearOfWidgets(place, request.widgets))
        return next;
    return std::nullopt;
}

// The first place, row by row from the top-left, where a block of `rows` by
// `columns` widgets fits.
std::optional<QPoint> firstFreeBlock(const SpotRequest& request, int rows, int columns, bool avoidWindows)
{
    constexpr int scanStep = 8;
    const QSize block(columns * request.side + (columns - 1) * widgetGap, rows * request.side + (rows - 1) * widgetGap);
    const QRect area = request.screen.adjusted(widgetScreenMargin, widgetScreenMargin, -widgetScreenMargin, -widgetScreenMargin);
    for (int y = area.top(); y + block.height() <= area.bottom() + 1; y += scanStep)
        for (int x = area.left(); x + block.width() <= area.right() + 1; x += scanStep) {
            const QRect candidate(QPoint(x, y), block);
            if (clearOfWidgets(candidate, request.widgets) && (!avoidWindows || clearOfWindows(candidate, request.windows)))
                return candidate.topLeft();
        }
    return std::nullopt;
}

} // namespace

std::optional<QPoint> nextWidgetSpot(const SpotRequest& request)
{
    if (request.side <= 0 || request.screen.isEmpty())
        return std::nullopt;
    if (request.lastAdded)
        if (const auto spot = besideLastAdded(request))
            return spot;
    // A new group starts where the whole grid of nine can follow it, else
    // where as much of it as possible can; clear of the windows when the screen
    // has room for that, else under them, which the person can move.
    static constexpr std::array<std::pair<int, int>, 4> blocks {{{3, 3}, {2, 3}, {1, 3}, {1, 1}}};
    for (const auto& [rows, columns] : blocks)
        for (const bool avoidWindows : {true, false})
            if (const auto spot = firstFreeBlock(request, rows, columns, avoidWindows))
                return spot;
    return std::nullopt;
}

} // namespace pellowmar
