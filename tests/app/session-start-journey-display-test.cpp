// The first start of a desktop session as a person meets it after a login:
// nothing runs but what the app starts. A 3x3 story is published and its nine
// widgets are in the host's widget file, and no host runs. The app starts the
// host, whose widgets show only once their pictures are drawn (held here at a
// gate the test opens a few seconds later, as costly pictures hold them). The
// performer plays within a few seconds of the widgets showing; meanwhile the
// page and the status item show the check's progress and never that widgets
// are missing; and one host is started. Killed while the performer plays, the
// host is started again by the app, once, and the performer plays on.
#include "model/app-enums.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "tests/app/desktop-journey.h"
#include "platform/widget-host-socket.h"
#include "tests/support/scoped-env.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

class SessionStart : public test::DesktopJourney {
protected:
    void SetUp() override
    {
        DesktopJourney::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(installContent());
        ASSERT_NO_FATAL_FAILURE(publishNineWidgets());
        // The session ends: its host goes, its widgets stay in the host's file.
        QProcess* host = companions.widgetHost();
        ASSERT_TRUE(host);
        host->terminate();
        ASSERT_TRUE(host->waitForFinished(10000));
        ASSERT_TRUE(test::runUntil([&] { return hostProcesses().empty(); }, 10s));
        // Hosts started from now on (by the app) draw at the gate and count
        // themselves in the log.
        plugin.emplace("PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_GATED_WIDGETS_PLUGIN);
        gateVariable.emplace("PELLOWMAR_TEST_DRAWING_GATE", gate.string());
        logVariable.emplace("PELLOWMAR_TEST_DRAWING_LOG", log.string());
    }

    void TearDown() override
    {
        // The host the app started may still hold its widgets at the gate,
        // with no window to find it by: it goes by its lock.
        openGate();
        QLockFile lock(widgetHostSocketPath() + QStringLiteral(".lock"));
        qint64 pid = 0;
        QString hostName, appName;
        if (lock.getLockInfo(&pid, &hostName, &appName) && pid > 0 && pid != ::getpid())
            ::kill(pid_t(pid), SIGTERM);
        DesktopJourney::TearDown();
    }

    int logged(const char* line) const
    {
        QFile file(QString::fromStdString(log.string()));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(file.readAll().count(QByteArray(line) + '\n'));
    }
    int hostsStarted() const { return logged("loaded"); }
    void openGate() const { std::ofstream(gate).put('\n'); }

    const std::filesystem::path gate = user.home() / "drawing-gate";
    const std::filesystem::path log = user.home() / "drawings.log";
    std::optional<test::ScopedEnv> plugin;
    std::optional<test::ScopedEnv> gateVariable;
    std::optional<test::ScopedEnv> logVariable;
};

// What the page or the status item says that widgets are missing, while the
// app has not found them: a failure recorded or an error page.
QString saidMissing(PellowmarModel& model)
{
    if (model.located())
        return {};
    const AppPage page = model.page();
    if (model.state().failure || page == AppPage::LocateError || page == AppPage::SyncError)
        return model.statusLine() + QStringLiteral(" (page %1)").arg(int(page));
    return {};
}

TEST_F(SessionStart, PlaysSoonAfterTheWidgetsShowAndSaysNothingIsMissingMeanwhile)
{
    QString said;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (said.isEmpty() && app && app->model())
            said = saidMissing(*app->model());
    });
    watch.start(5);

    app = std::make_unique<test::RunningApp>();
    ASSERT_TRUE(app->launch(30s));
    ASSERT_TRUE(test::runUntil([&] { return app->model() != nullptr; }, 30s)) << "the model did not start";
    PellowmarModel& model = *app->model();
    // The host the app started draws its widgets' pictures; a person sees
    // none of them yet.
    ASSERT_TRUE(test::runUntil([&] { return logged("began") > 0; }, 30s)) << "no host drew";
    test::runUntil([] { return false; }, 3s);
    EXPECT_EQ(shownWidgets(), 0);
    // The check is under way and says how far it got.
    EXPECT_TRUE(model.busy());
    EXPECT_EQ(model.statusLine(), model.detectionStatusText());
    shot("1-host-drawing");

    openGate();
    ASSERT_TRUE(test::runUntil([&] { return shownWidgets() == 9; }, 30s)) << shownWidgets() << " widgets show";
    QElapsedTimer sinceShown;
    sinceShown.start();
    ASSERT_TRUE(test::runUntil([&] { return model.located(); }, 60s))
        << "not found; the status says " << model.statusLine().toStdString();
    EXPECT_TRUE(playsOver(gridArea(3, 3), 30s));
    const qint64 playedAfter = sinceShown.elapsed();
    shot("2-playing");
    // The launch's own retry comes 30 s after a failed check: this is the
    // check that waited for the widgets.
    EXPECT_LT(playedAfter, 10000) << "played " << playedAfter << " ms after the widgets showed";
    EXPECT_EQ(said.toStdString(), "");
    EXPECT_EQ(hostsStarted(), 1);

    // The host ends while the performer plays: the app starts it again, once,
    // and the performer plays on over the same widgets.
    const std::set<std::int32_t> before = hostProcesses();
    ASSERT_EQ(before.size(), 1U);
    ASSERT_EQ(::kill(*before.begin(), SIGKILL), 0);
    EXPECT_TRUE(test::runUntil(
        [&] {
            const auto now = hostProcesses();
            return shownWidgets() == 9 && !now.empty() && !now.contains(*before.begin());
        },
        60s))
        << "no new host showed the widgets";
    EXPECT_TRUE(test::runUntil([&] { return model.located(); }, 60s))
        << "not found again; the status says " << model.statusLine().toStdString();
    EXPECT_TRUE(playsOver(gridArea(3, 3), 30s));
    shot("3-playing-again");
    EXPECT_EQ(hostsStarted(), 2);
}

} // namespace
} // namespace pellowmar
