// The signals that ask a process to end, as a session's logout, `kill`, a
// terminal's Ctrl+C or a closed terminal send them: while the app launches,
// while the first download is under way (one signal, two in quick succession
// or a storm, the later ones arriving while the app tears down after the
// first), and while the start-failure alert is open. Each time the app takes
// its own quit path, its transfers are cancelled rather than waited out and
// leave no staging folder, an open alert closes, and the process ends with
// status 0, not by the signal.
#include "content-store/content-library.h"
#include "content-store/content-store-lock.h"
#include "store/shared-store.h"
#include "tests/app/app-user.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/eventually.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/demo-content-required.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <array>
#include <csignal>
#include <optional>
#include <thread>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

// The service as the app built here expects it: the demo content, signed
// requests checked with this build's key.
test::FakeContentService::Options appService()
{
    test::FakeContentService::Options options;
    options.key = QByteArray::fromHex(PELLOWMAR_CONTENT_KEY_HEX).toStdString();
    return options;
}

// Forty signals of the three kinds, as a desktop's logout and a terminal's
// impatient Ctrl+C may send them: most arrive while the app tears down.
std::vector<int> signalStorm()
{
    std::vector<int> storm;
    for (int round = 0; round < 40; ++round)
        storm.push_back(std::array {SIGTERM, SIGINT, SIGHUP}[round % 3]);
    return storm;
}

struct SignalBurst {
    const char* name;
    std::vector<int> numbers; // sent 1 ms apart
};
void PrintTo(const SignalBurst& burst, std::ostream* out) { *out << burst.name; }

class QuitSignal : protected test::AppUser {
protected:
    // Sends the signals to the app and expects it to end through its quit
    // path: promptly, with status 0, and nothing of it left running.
    void expectQuitBySignals(QProcess& app, const SignalBurst& burst)
    {
        QElapsedTimer clock;
        clock.start();
        for (const int number : burst.numbers) {
            ::kill(pid_t(app.processId()), number);
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(app.waitForFinished(20000)) << "the app did not end";
        std::printf("ended %lld ms after %s\n", clock.elapsed(), burst.name);
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "ended by the signal";
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
        EXPECT_LT(clock.elapsed(), 10000) << "the quit was held up";
        EXPECT_TRUE(processesOf(PELLOWMAR_APP).empty());
    }

    // Points the app at a content service whose every file comes a trickle
    // at a time: the first small ones land in the download's staging folder,
    // and the download stays in flight until the app cancels it. False
    // without published demo content.
    bool serveContentSlowly()
    {
        const std::filesystem::path site = test::demoContent("site");
        if (site.empty() || !std::filesystem::exists(site / "v1/manifest.json"))
            return false;
        service.emplace(site, appService());
        service->inject(test::FakeContentService::Fault::slow(500ms, "v1/objects/", 256).always());
        programs.environment.insert(
            QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), QString::fromStdString(service->endpoint()));
        return true;
    }

    // The staging folders of downloads that did not finish.
    std::vector<std::filesystem::path> stagingFolders() const
    {
        std::vector<std::filesystem::path> found;
        std::error_code error;
        for (const auto& entry :
            std::filesystem::directory_iterator(ContentLibrary(SharedStore(container())).stagingParent(), error))
            found.push_back(entry.path());
        return found;
    }

    std::optional<test::FakeContentService> service;
};

class QuitSignalDuringADownload : public QuitSignal, public testing::TestWithParam<SignalBurst> { };

TEST_P(QuitSignalDuringADownload, EndsThroughTheQuitPathWithStatusZeroAndNoStagingLeft)
{
    PELLOWMAR_REQUIRE_DEMO_CONTENT("site/v1/manifest.json");
    ASSERT_TRUE(serveContentSlowly());
    QProcess& app = programs.start({});
    ASSERT_TRUE(test::eventually([&] { return !stagingFolders().empty(); }, 60s))
        << "the download did not begin: " << app.readAllStandardError().toStdString();
    ASSERT_EQ(service->refusedSignatures(), 0);

    expectQuitBySignals(app, GetParam());
    EXPECT_EQ(stagingFolders(), std::vector<std::filesystem::path>());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalDuringADownload,
    testing::Values(SignalBurst {"SIGTERM", {SIGTERM}}, SignalBurst {"SIGINT", {SIGINT}},
        SignalBurst {"SIGHUP", {SIGHUP}}, SignalBurst {"SIGTERM_then_SIGHUP", {SIGTERM, SIGHUP}},
        SignalBurst {"SIGINT_then_SIGTERM", {SIGINT, SIGTERM}}, SignalBurst {"a_storm", signalStorm()}),
    [](const testing::TestParamInfo<SignalBurst>& info) { return std::string(info.param.name); });

class QuitSignalOverTheStartFailureAlert : public QuitSignal, public testing::TestWithParam<SignalBurst> { };

TEST_P(QuitSignalOverTheStartFailureAlert, ClosesTheAlertAndEndsWithStatusZero)
{
    // Another session's app holds the content store: the start fails, and
    // its alert waits for the person.
    const ContentStoreLock held {SharedStore(container())};
    QProcess& app = programs.start({});
    ASSERT_TRUE(test::eventually([&] { return test::windowTitles(pid_t(app.processId())).contains("pellowmar"); }, 60s))
        << "no start-failure alert: " << app.readAllStandardError().toStdString();

    expectQuitBySignals(app, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalOverTheStartFailureAlert,
    testing::Values(
        SignalBurst {"SIGTERM", {SIGTERM}}, SignalBurst {"SIGINT", {SIGINT}}, SignalBurst {"SIGHUP", {SIGHUP}}),
    [](const testing::TestParamInfo<SignalBurst>& info) { return std::string(info.param.name); });

// A signal that comes while the app is still launching: from the moment the
// application object exists (before the event loop runs) through the launch
// steps, and while a relaunched app waits for the process it replaces.
struct LaunchMoment {
    const char* name;
    const char* phase; // sent once the start's phase log names it
    bool replacesAProcess;
};
void PrintTo(const LaunchMoment& moment, std::ostream* out) { *out << moment.name; }

class QuitSignalDuringTheLaunch : public QuitSignal, public testing::TestWithParam<LaunchMoment> {
protected:
    // Reads the app's error output until the start's phase log names `phase`.
    static bool reachedPhase(QProcess& app, const char* phase, QByteArray& said)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!said.contains(phase)) {
            if (std::chrono::steady_clock::now() > deadline || app.state() == QProcess::NotRunning)
                return false;
            app.waitForReadyRead(100);
            said += app.readAllStandardError();
        }
        return true;
    }

    test::ChildProcesses replaced {QStringLiteral("sleep")};
};

TEST_P(QuitSignalDuringTheLaunch, EndsThroughTheQuitPathWithStatusZeroAndNoStagingLeft)
{
    PELLOWMAR_REQUIRE_DEMO_CONTENT("site/v1/manifest.json");
    ASSERT_TRUE(serveContentSlowly());
    programs.environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellowmar.start.debug=true"));
    QStringList arguments;
    if (GetParam().replacesAProcess) {
        // The old process outlives the test: the relaunched app waits.
        const QProcess& old = replaced.start({QStringLiteral("600")});
        arguments = {QStringLiteral("--relaunch-after-process"), QString::number(old.processId())};
    }
    QProcess& app = programs.start(arguments);
    QByteArray said;
    ASSERT_TRUE(reachedPhase(app, GetParam().phase, said)) << said.toStdString();

    expectQuitBySignals(app, SignalBurst {"SIGTERM", {SIGTERM}});
    EXPECT_EQ(stagingFolders(), std::vector<std::filesystem::path>());
}

INSTANTIATE_TEST_SUITE_P(Moments, QuitSignalDuringTheLaunch,
    testing::Values(LaunchMoment {"before_the_event_loop", "application made", false},
        LaunchMoment {"as_the_store_opens", "store ready", false},
        LaunchMoment {"as_its_window_comes_up", "view objects made", false},
        LaunchMoment {"while_waiting_for_the_process_it_replaces", "application made", true}),
    [](const testing::TestParamInfo<LaunchMoment>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
