#include "platform/desktop-settings-watch.h"

#include <QDBusMessage>

namespace pellowmar {

DesktopSettingsWatch::DesktopSettingsWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent)
{
    bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
        QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QDBusMessage)));
}

void DesktopSettingsWatch::settingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    const QString group = arguments[0].toString();
    const QString key = arguments[1].toString();
    // The value is read again where the app reads it at start, so that both
    // agree on what "reduce motion" means.
    if (group == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
        emit motionChanged();
}

} // namespace pellowmar
