#pragma once
// Changes of the desktop settings the app follows while it runs, heard from
// the desktop portal's settings interface (org.freedesktop.portal.Settings):
// whether the desktop animates, which the app reads as "reduce motion". Where
// no portal runs it stays silent: the setting is then read again only at the
// next start and whenever the app comes to the front.
#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusMessage;

namespace pellowmar {

class DesktopSettingsWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* portalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";

    // Listens on `bus` (the session bus in the app; tests give a bus of their
    // own).
    explicit DesktopSettingsWatch(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

signals:
    // The desktop's animation setting changed.
    void motionChanged();

private slots:
    // (group, key, value)
    void settingChanged(const QDBusMessage& message);
};

} // namespace pellowmar
