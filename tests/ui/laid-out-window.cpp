/*
 * Decides when a Qt Quick window has settled by snapshotting every item's position, size, implicit
 * size and visibility, walking the tree from the content item, then drawing one frame at a time.
 * After each swapped frame it takes a fresh snapshot. Two equal snapshots in a row with no polish
 * pending return true. A frame that misses the shared deadline, or items still moving when it
 * expires, return false.
 */
#include "tests/ui/laid-out-window.h"

#include <QDeadlineTimer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <vector>

namespace pellowmar::test {

namespace {

struct Placement {
    const QQuickItem* item;
    QRectF frame;
    QSizeF implicitSize;
    bool visible;

    bool operator==(const Placement&) const = default;
};

void collect(const QQuickItem* item, std::vector<Placement>& placements)
{
    placements.push_back({item, QRectF(item->position(), item->size()),
        QSizeF(item->implicitWidth(), item->implicitHeight()), item->isVisible()});
    for (const QQuickItem* child : item->childItems())
        collect(child, placements);
}

std::vector<Placement> placementsIn(const QQuickWindow& window)
{
    std::vector<Placement> placements;
    collect(window.contentItem(), placements);
    return placements;
}

// Asks for a frame and waits until it is drawn; the window polishes its items
// before it draws.
bool drawFrame(QQuickWindow& window, const QDeadlineTimer& deadline)
{
    QSignalSpy drawn(&window, &QQuickWindow::frameSwapped);
    window.update();
    // The wait is at least one millisecond, since an expired timer reports no time remaining.
    return drawn.wait(int(std::max<qint64>(1, deadline.remainingTime())));
}

} // namespace

bool waitUntilLaidOut(QQuickWindow& window, std::chrono::milliseconds deadline)
{
    const QDeadlineTimer until(deadline);
    std::vector<Placement> before = placementsIn(window);
    while (!until.hasExpired()) {
        if (!drawFrame(window, until))
            return false;
        std::vector<Placement> after = placementsIn(window);
        if (after == before && !QQuickTest::qIsPolishScheduled(&window))
            return true;
        before = std::move(after);
    }
    return false;
}

} // namespace pellowmar::test
