#include "widget-host/widget-spot.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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

// The widgets of the group the last added one belongs to: those of its size
// that stand in its grid, each a step from another of the group.
QList<QRect> groupOf(const QRect& last, const QList<QRect>& widgets, int step)
{
    QList<QRect> group {last};
    for (qsizetype next = 0; next < group.size(); ++next) {
        const QRect member = group[next];
        for (const QRect& widget : widgets) {
            const QPoint offset = widget.topLeft() - member.topLeft();
            const bool neighbour = std::abs(offset.x()) + std::abs(offset.y()) == step
                && (offset.x() == 0 || offset.y() == 0);
            if (widget.size() == last.size() && neighbour && !group.contains(widget))
                group << widget;
        }
    }
    return group;
}

// The first cell, row by row, of the arrangement's grid laid from the group's
// top-left widget that no widget of the group takes yet: adding widgets to a
// smaller group (a 2x2 growing into a 3x3) fills the larger grid aligned with
// it. None once the group fills the grid, or when that cell is not free.
std::optional<QPoint> freeCellOfGroup(const SpotRequest& request)
{
    const int step = request.side + widgetGap;
    const QList<QRect> group = groupOf(*request.lastAdded, request.widgets, step);
    QPoint origin = group.front().topLeft();
    for (const QRect& widget : group)
        origin = QPoint(std::min(origin.x(), widget.x()), std::min(origin.y(), widget.y()));
    for (int row = 0; row < std::max(1, request.group.rows); ++row)
        for (int column = 0; column < std::max(1, request.group.columns); ++column) {
            const QRect cell(origin + QPoint(column * step, row * step), QSize(request.side, request.side));
            if (std::any_of(group.begin(), group.end(), [&](const QRect& widget) { return widget == cell; }))
                continue;
            if (request.screen.contains(cell) && clearOfWidgets(cell, request.widgets))
                return cell.topLeft();
            return std::nullopt;
        }
    return std::nullopt;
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
    if (request.lastAdded) {
        if (const auto spot = freeCellOfGroup(request))
            return spot;
        if (const auto spot = besideLastAdded(request))
            return spot;
    }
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
