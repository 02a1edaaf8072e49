#include "platform/screensaver-watch.h"

#include "platform/dbus-answer.h"

#include <QDBusMessage>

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
    // Listening first, then asking: a change in between arrives before the
    // answer. Each screen saver serves its interface at the path its name
    // spells; one that does not run is not started for the question.
    for (const QString& interface : interfaces()) {
        const QString path = QLatin1Char('/') + QString(interface).replace(QLatin1Char('.'), QLatin1Char('/'));
        QDBusMessage question = QDBusMessage::createMethodCall(interface, path, interface, QStringLiteral("GetActive"));
        question.setAutoStartService(false);
        callForAnswer(bus, question, this, [this](const QDBusMessage& reply) {
            // Only a screen saver that shows is news: another that does not
            // says nothing of the others.
            if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
                && reply.arguments().first().toBool())
                activeChanged(true);
        });
    }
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
