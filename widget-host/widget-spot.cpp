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

qint64 coveredArea(const QRect& area, const QList<QRect>& windows)
{
    qint64 covered = 0;
    for (const QRect& window : windows) {
        const QRect shared = area.intersected(window);
        covered += qint64(shared.width()) * shared.height();
    }
    return covered;
}

// How many widgets of the group stand left of `widget` in its row, at most a
// row's worth.
int columnOf(const QRect& widget, const QList<QRect>& widgets, int step, int rowLength)
{
    int column = 0;
    while (column + 1 < rowLength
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
    const int rowLength = std::max(1, request.group.columns);
    const int column = columnOf(last, request.widgets, step, rowLength);
    const QPoint next = column + 1 < rowLength ? last.topLeft() + QPoint(step, 0)
                                               : last.topLeft() + QPoint(-column * step, step);
    const QRect place(next, QSize(request.side, request.side));
    if (request.screen.contains(place) && clearOfWidgets(place, request.widgets))
        return next;
    return std::nullopt;
}

// The place, row by row from the top-left, where a block of `rows` by
// `columns` widgets stands clear of the widgets and the app's windows cover
// the least of it, then the other windows; the first such place on a tie.
std::optional<QPoint> leastCoveredBlock(const SpotRequest& request, int rows, int columns)
{
    constexpr int scanStep = 8;
    const QSize block(columns * request.side + (columns - 1) * widgetGap, rows * request.side + (rows - 1) * widgetGap);
    const QRect area = request.screen.adjusted(widgetScreenMargin, widgetScreenMargin, -widgetScreenMargin, -widgetScreenMargin);
    std::optional<QPoint> best;
    std::pair<qint64, qint64> bestCover;
    for (int y = area.top(); y + block.height() <= area.bottom() + 1; y += scanStep)
        for (int x = area.left(); x + block.width() <= area.right() + 1; x += scanStep) {
            const QRect candidate(QPoint(x, y), block);
            if (!clearOfWidgets(candidate, request.widgets))
                continue;
            const std::pair cover {coveredArea(candidate, request.appWindows), coveredArea(candidate, request.windows)};
            if (!best || cover < bestCover) {
                best = candidate.topLeft();
                bestCover = cover;
                if (cover == std::pair<qint64, qint64> {0, 0})
                    return best;
            }
        }
    return best;
}

} // namespace

std::optional<QPoint> nextWidgetSpot(const SpotRequest& request)
{
    if (request.side <= 0 || request.screen.isEmpty())
        return std::nullopt;
    if (request.lastAdded)
        if (const auto spot = besideLastAdded(request))
            return spot;
    // A new group starts where the whole grid can follow it, else where one
    // row of it can, else wherever one widget fits.
    const int rows = std::max(1, request.group.rows);
    const int columns = std::max(1, request.group.columns);
    const std::array<std::pair<int, int>, 3> blocks {{{rows, columns}, {1, columns}, {1, 1}}};
    for (const auto& [blockRows, blockColumns] : blocks)
        if (const auto spot = leastCoveredBlock(request, blockRows, blockColumns))
            return spot;
    return std::nullopt;
}

} // namespace pellowmar
