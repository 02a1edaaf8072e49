#include "widget-host/gallery-placement.h"

#include <algorithm>

namespace pellowmar {
namespace {

qint64 area(const QRect& rect)
{
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

} // namespace

QRect galleryFrame(const QRect& screen, QSize size, const QList<QRect>& appWindows)
{
    size = size.boundedTo(QSize(std::max(1, screen.width() - 2 * galleryMargin), std::max(1, screen.height() - 2 * galleryMargin)));
    const int top = screen.top() + (screen.height() - size.height()) / 2;
    const int leftmost = screen.left() + galleryMargin;
    const int rightmost = std::max(leftmost, screen.right() + 1 - galleryMargin - size.width());
    const QRect atRight(QPoint(rightmost, top), size);

    QRect window;
    for (const QRect& candidate : appWindows)
        if (candidate.intersects(screen) && area(candidate.intersected(screen)) > area(window.intersected(screen)))
            window = candidate;
    if (window.isEmpty())
        return atRight;

    // Next to the window on each side, or as far from it as the screen allows
    // where that side has too little room; the side it covers less of wins,
    // the right one on a tie.
    const QRect right(QPoint(std::clamp(window.right() + 1 + galleryMargin, leftmost, rightmost), top), size);
    const QRect left(QPoint(std::clamp(window.left() - galleryMargin - size.width(), leftmost, rightmost), top), size);
    return area(left.intersected(window)) < area(right.intersected(window)) ? left : right;
}

} // namespace pellowmar
