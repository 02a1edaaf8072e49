// The app's start of the widget host, against the real host program drawing
// offscreen. Asked for a host from several places before the one it started
// listens (as the delegate, the launch's check and the window list ask at the
// first start of a session), the app starts one host. The host it started is
// coming up until it says that every widget shows; once it answered and then
// ended, the next ask starts another.
//
// A program of its own: what the app started is remembered for the process.
#include "app/widget-host-start.h"
#include "base/file.h"
#include "platform/widget-center-error.h"
#include "platform/widget-center.h"
#include "platform/widget-host-socket.h"
#include "tests/support/async-test.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"

#include <QFile>
#include <QLockFile>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

class WidgetHostStart : public testing::Test {
protected:
    void SetUp() override
    {
        test::coreApplication();
        std::filesystem::create_directories(dir / "runtime");
        std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
        writeFileAtomically(dir / "config" / "pellowmar-widget-host" / "widgets.json",
            R"({"widgets":[{"id":1,"kind":"PellowmarGallerySlot1","family":"small","x":0,"y":0}]})");
    }
    void TearDown() override
    {
        if (const auto pid = hostProcess())
            ::kill(pid_t(*pid), SIGKILL);
    }

    // How many host programs were started.
    int hostsStarted() const
    {
        QFile file(QString::fromStdString((dir / "log").string()));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("loaded\n")) : 0;
    }
    // The host's answer, if one answers.
    std::optional<WidgetConfigurations> answer() const
    {
        try {
            return test::runTask(currentWidgetConfigurations(widgetHostSocketPath(), 5s));
        } catch (const WidgetCenterError&) {
            return std::nullopt;
        }
    }
    // The process that holds the host's lock.
    std::optional<qint64> hostProcess() const
    {
        QLockFile lock(widgetHostSocketPath() + QStringLiteral(".lock"));
        qint64 pid = 0;
        QString hostName, appName;
        if (!lock.getLockInfo(&pid, &hostName, &appName) || pid <= 0)
            return std::nullopt;
        return pid;
    }

    test::TempDir dir;
    test::ScopedEnv runtime {"XDG_RUNTIME_DIR", (dir / "runtime").string()};
    test::ScopedEnv config {"XDG_CONFIG_HOME", (dir / "config").string()};
    test::ScopedEnv data {"XDG_DATA_HOME", (dir / "data").string()};
    test::ScopedEnv platform {"QT_QPA_PLATFORM", "offscreen"};
    test::ScopedEnv plugin {"PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_GATED_WIDGETS_PLUGIN};
    test::ScopedEnv gate {"PELLOWMAR_TEST_DRAWING_GATE", (dir / "gate").string()};
    test::ScopedEnv log {"PELLOWMAR_TEST_DRAWING_LOG", (dir / "log").string()};
};

TEST_F(WidgetHostStart, StartsOneHostWhileItComesUpAndAnotherOnceItAnsweredAndEnded)
{
    EXPECT_FALSE(widgetHostComingUp());
    // Asked from three places before anything listens, and again while the
    // host comes up.
    for (int ask = 0; ask < 3; ++ask) {
        startWidgetHostIfNeeded();
        test::runUntil([] { return false; }, 20ms);
    }
    std::optional<WidgetConfigurations> first;
    ASSERT_TRUE(test::runUntil([&] { return (first = answer()).has_value(); }, 30s)) << "no host answered";
    // Its widget waits for its picture: coming, not missing.
    EXPECT_EQ(first->shown, false);
    EXPECT_TRUE(widgetHostComingUp());
    // Answered without its widgets showing, as an older host that does not
    // say answers too: the host is up (asked again, the app finds it
    // listening) and still coming up.
    widgetHostAnswered(false);
    EXPECT_TRUE(widgetHostComingUp());
    startWidgetHostIfNeeded();
    test::runUntil([] { return false; }, 1s);
    EXPECT_EQ(hostsStarted(), 1);

    writeFileAtomically(dir / "gate", "");
    ASSERT_TRUE(test::runUntil([&] {
        const auto now = answer();
        return now && now->shown == true;
    }, 30s)) << "the widget never showed";
    widgetHostAnswered(true);
    EXPECT_FALSE(widgetHostComingUp());

    // The host ends: the next ask starts another.
    const std::optional<qint64> pid = hostProcess();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(pid_t(*pid), SIGKILL), 0);
    ASSERT_TRUE(test::runUntil([&] { return !answer(); }, 10s));
    startWidgetHostIfNeeded();
    ASSERT_TRUE(test::runUntil([&] { return answer().has_value(); }, 30s)) << "no host came back";
    EXPECT_EQ(hostsStarted(), 2);
}

} // namespace
} // namespace pellowmar
