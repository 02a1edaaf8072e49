// The screen saver's news reaching the watch: stand-in screen savers on the
// test session's own bus send ActiveChanged as the desktops' screen savers do.
#include "platform/screensaver-watch.h"

#include "tests/platform/bus-stand-in.h"
#include "tests/support/eventually.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellowmar {
namespace {

using test::BusStandIn;

TEST(ScreensaverWatch, turnsEveryDesktopsScreenSaverIntoOneBlankAndUnblank)
{
    BusStandIn standIn(QStringLiteral("fake-saver"));
    QDBusConnection& saver = standIn.bus;
    ASSERT_TRUE(saver.isConnected()) << "no session bus: run under the test X session";
    ScreensaverWatch watch(QDBusConnection::sessionBus());
    std::vector<std::string> heard;
    QObject::connect(&watch, &ScreensaverWatch::blanked, [&] { heard.push_back("blanked"); });
    QObject::connect(&watch, &ScreensaverWatch::unblanked, [&] { heard.push_back("unblanked"); });

    const auto send = [&](const QString& path, const QString& interface, const QString& member, QVariantList arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
        signal.setArguments(arguments);
        ASSERT_TRUE(saver.send(signal));
    };
    // The bus delivers in order: once this last one is heard, all were.
    const auto sendAndSettle = [&](const QString& interface, bool active, std::size_t expected) {
        send(QStringLiteral("/org/freedesktop/ScreenSaver"), interface, QStringLiteral("ActiveChanged"), {active});
        EXPECT_TRUE(test::eventually(
            [&] {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                return heard.size() >= expected;
            },
            std::chrono::seconds(10)));
    };

    for (const QString& interface : ScreensaverWatch::interfaces()) {
        SCOPED_TRACE(interface.toStdString());
        heard.clear();
        sendAndSettle(interface, true, 1);
        sendAndSettle(interface, false, 2);
        EXPECT_EQ(heard, (std::vector<std::string> {"blanked", "unblanked"}));
    }

    // Two screen savers telling the same change, other members and other
    // interfaces: one blank, one unblank.
    heard.clear();
    send(QStringLiteral("/ScreenSaver"), QStringLiteral("org.example.NotAScreenSaver"), QStringLiteral("ActiveChanged"),
        {true});
    send(QStringLiteral("/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("WakeUpScreen"),
        {});
    sendAndSettle(QStringLiteral("org.gnome.ScreenSaver"), true, 1);
    send(QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("ActiveChanged"), {true});
    sendAndSettle(QStringLiteral("org.gnome.ScreenSaver"), false, 2);
    EXPECT_EQ(heard, (std::vector<std::string> {"blanked", "unblanked"}));
}

// A screen saver that shows when the watch starts is told at once, whichever
// desktop's it is; one that does not show tells nothing.
TEST(ScreensaverWatch, tellsAScreenSaverThatShowsAtTheStart)
{
    BusStandIn standIn(QStringLiteral("fake-savers"));
    ASSERT_TRUE(standIn.bus.isConnected()) << "no session bus: run under the test X session";
    test::FakeScreenSaver hidden(QStringLiteral("org.freedesktop.ScreenSaver"));
    test::FakeScreenSaver showing(QStringLiteral("org.mate.ScreenSaver"));
    showing.shows = true;
    ASSERT_TRUE(hidden.offerOn(standIn.bus));
    ASSERT_TRUE(showing.offerOn(standIn.bus));

    ScreensaverWatch watch(QDBusConnection::sessionBus());
    int blanked = 0;
    QObject::connect(&watch, &ScreensaverWatch::blanked, [&] { ++blanked; });
    EXPECT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return blanked == 1 && hidden.questions == 1 && showing.questions == 1;
    }));
    EXPECT_TRUE(watch.isBlanked());
}

} // namespace
} // namespace pellowmar
