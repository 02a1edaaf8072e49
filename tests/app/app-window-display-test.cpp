// The app as a person starts it on an X11 desktop: with the demo content
// served on this machine and nothing installed yet, it downloads the content,
// starts, and shows its window. A screenshot is left in the build folder for
// people to look at.
#include "platform/window-system.h"
#include "platform/x11-window-system.h"
#include "tests/support/child-processes.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/eventually.h"
#include "tests/support/temp-dir.h"
#include "tests/support/demo-content-required.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <filesystem>

namespace pellowmar {
namespace {

// The app's main window: a window of the child's process, 760 x 640.
std::optional<WindowInfo> mainWindow(const WindowSystem& windows, qint64 process)
{
    for (const WindowInfo& window : windows.windows()) {
        if (window.ownerPID && *window.ownerPID == process && window.bounds && window.bounds->size.width == 760
            && window.bounds->size.height == 640)
            return window;
    }
    return std::nullopt;
}

TEST(AppWindow, StartsWithDemoContentServedLocallyAndShowsItsWindow)
{
    PELLOWMAR_REQUIRE_DEMO_CONTENT("site/v1/manifest.json");
    const std::filesystem::path site = test::demoContent("site");
    test::TempDir home;
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);

    test::ChildProcesses service(QStringLiteral(PELLOWMAR_SOURCE_DIR "/scripts/content-service.sh"));
    QProcess& served = service.start({QString::fromStdString(site.string())});
    ASSERT_TRUE(served.waitForReadyRead(30000));
    const QString origin = QString::fromUtf8(served.readLine()).trimmed();
    ASSERT_TRUE(origin.startsWith(QStringLiteral("http://127.0.0.1:"))) << origin.toStdString();

    test::ChildProcesses app(QStringLiteral(PELLOWMAR_APP));
    app.environment.insert(QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), origin);
    app.environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
    app.environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((home / "data").string()));
    app.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / "config").string()));
    app.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((home / "runtime").string()));
    QProcess& running = app.start({});

    const auto windows = openX11WindowSystem();
    std::optional<WindowInfo> shown;
    const bool appeared = test::eventually([&] {
        shown = mainWindow(*windows, running.processId());
        return shown.has_value();
    }, std::chrono::seconds(60));
    ASSERT_TRUE(appeared) << running.readAllStandardError().toStdString();
    // The first download installs the content and the model starts on it.
    EXPECT_TRUE(test::eventually([&] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "data",
                 std::filesystem::directory_options::skip_permission_denied)) {
            if (entry.path().filename() == "current.json")
                return true;
        }
        return false;
    }, std::chrono::seconds(60)));
    EXPECT_EQ(running.state(), QProcess::Running);
    // The model's views take a moment to draw after the download.
    QThread::sleep(3);
    QProcess::execute(QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral(PELLOWMAR_SCREENSHOT)});
}

} // namespace
} // namespace pellowmar
