#include "platform/screensaver-watch.h"

namespace pellowmar {

const QStringList& ScreensaverWatch::interfaces()
{
    static const QStringList names {QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("org.cinnamon.ScreenSaver"),
        QStringLiteral("org.mate.ScreenSaver"), QStringLiteral("org.xfce.ScreenSaver")};
    return names;
}

ScreensaverWatch::ScreensaverWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent)
{
    if (!bus.isConnected())
        return;
    // Screen savers send from their own names and object paths; any of them
    // counts.
    for (const QString& interface : interfaces())
        bus.connect(QString(), QString(), interface, QStringLiteral("ActiveChanged"), this, SLOT(activeChanged(bool)));
}

void ScreensaverWatch::activeChanged(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active)
        emit blanked();
    else
        emit unblanked();
}

} // namespace pellowmar
