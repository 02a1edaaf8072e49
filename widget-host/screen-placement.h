#pragma once
// Where a widget may stand: wholly on one screen, so that every tile can be seen
// and read back.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace pellowmar {

// True when `area` lies wholly inside one of `screens`; with no screens known,
// every place is accepted.
bool standsOnOneScreen(const QRect& area, const QList<QRect>& screens);

// The top-left corner nearest to `area`'s that puts it wholly on the screen it
// overlaps most (the first screen when it overlaps none).
QPoint nearestPlaceOnScreens(const QRect& area, const QList<QRect>& screens);

// "0,0 1920x1080; 1920,0 1280x1024" for messages.
QString describeScreens(const QList<QRect>& screens);

} // namespace pellowmar
