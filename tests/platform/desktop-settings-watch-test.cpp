// The desktop portal's setting changes reaching the watch: a stand-in portal
// on the test session's own bus sends the signal the portal sends when a
// desktop setting changes; only the animation setting is news.
#include "platform/desktop-settings-watch.h"

#include "tests/platform/bus-stand-in.h"
#include "tests/support/eventually.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

using test::BusStandIn;

TEST(DesktopSettingsWatch, hearsTheAnimationSettingOfThePortalOnly)
{
    BusStandIn standIn(QStringLiteral("fake-portal"));
    QDBusConnection& portal = standIn.bus;
    ASSERT_TRUE(portal.isConnected()) << "no session bus: run under the test X session";
    ASSERT_TRUE(portal.registerService(QString::fromLatin1(DesktopSettingsWatch::portalService)));

    DesktopSettingsWatch watch(QDBusConnection::sessionBus());
    int changes = 0;
    QObject::connect(&watch, &DesktopSettingsWatch::motionChanged, [&] { ++changes; });

    const auto send = [&](const QString& group, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(DesktopSettingsWatch::portalPath),
            QString::fromLatin1(DesktopSettingsWatch::settingsInterface), QStringLiteral("SettingChanged"));
        signal.setArguments({group, key, QVariant::fromValue(QDBusVariant(false))});
        ASSERT_TRUE(portal.send(signal));
    };
    send(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"));
    send(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("enable-animations"));
    send(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));

    EXPECT_TRUE(test::eventually(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return changes > 0;
        },
        std::chrono::seconds(10)));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace pellowmar
