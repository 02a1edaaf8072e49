/*
 * Merges the many Qt signals of one display change into a single changed(). Each of them restarts
 * a zero-interval single-shot timer, so changed fires once, after the event loop has handled the
 * whole burst.
 */
#include "platform/screen-change-watch.h"

#include <QGuiApplication>
#include <QScreen>

namespace pellowmar {

ScreenChangeWatch::ScreenChangeWatch(QObject* parent)
    : QObject(parent)
{
    burst_.setSingleShot(true);
    burst_.setInterval(0);
    connect(&burst_, &QTimer::timeout, this, &ScreenChangeWatch::changed);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    const auto news = [this] { burst_.start(); };
    // A screen added later is watched too, so its own geometry and DPI changes count.
    connect(app, &QGuiApplication::screenAdded, this, [this, news](QScreen* screen) {
        watch(screen);
        news();
    });
    connect(app, &QGuiApplication::screenRemoved, this, news);
    connect(app, &QGuiApplication::primaryScreenChanged, this, news);
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
}

void ScreenChangeWatch::watch(QScreen* screen)
{
    const auto news = [this] { burst_.start(); };
    connect(screen, &QScreen::geometryChanged, this, news);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, news);
}

} // namespace pellowmar
