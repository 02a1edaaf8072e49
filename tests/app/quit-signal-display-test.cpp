// The signals that ask a process to end, as a session's logout, `kill`, a
// terminal's Ctrl+C or a closed terminal send them: while the first download
// is under way (one signal, or two in quick succession, the second arriving
// while the app tears down after the first), and while the start-failure
// alert is open. Each time the app takes its own quit path, its transfers are
// cancelled rather than waited out and leave no staging folder, an open alert
// closes, and the process ends with status 0, not by the signal.
#include "content-store/content-library.h"
#include "content-store/content-store-lock.h"
#include "store/shared-store.h"
#include "tests/app/app-user.h"
#include "tests/support/eventually.h"
#include "tests/support/fake-content-service.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <csignal>
#include <cstdlib>
#include <thread>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

std::filesystem::path demoSite()
{
    const char* made = std::getenv("PELLOWMAR_DEMO_CONTENT");
    return made ? std::filesystem::path(made) / "site" : std::filesystem::path();
}

// The service as the app built here expects it: the demo content, signed
// requests checked with this build's key.
test::FakeContentService::Options appService()
{
    test::FakeContentService::Options options;
    options.key = QByteArray::fromHex(PELLOWMAR_CONTENT_KEY_HEX).toStdString();
    return options;
}

struct SignalBurst {
    const char* name;
    std::vector<int> numbers; // sent 1 ms apart
};
void PrintTo(const SignalBurst& burst, std::ostream* out) { *out << burst.name; }

class QuitSignal : public testing::TestWithParam<SignalBurst>, protected test::AppUser {
protected:
    // Sends the signals to the app and expects it to end through its quit
    // path: promptly, with status 0, and nothing of it left running.
    void expectQuitBySignals(QProcess& app)
    {
        QElapsedTimer clock;
        clock.start();
        for (const int number : GetParam().numbers) {
            ::kill(pid_t(app.processId()), number);
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(app.waitForFinished(20000)) << "the app did not end";
        std::printf("ended %lld ms after %s\n", clock.elapsed(), GetParam().name);
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "ended by the signal";
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
        EXPECT_LT(clock.elapsed(), 10000) << "the quit was held up";
        EXPECT_TRUE(processesOf(PELLOWMAR_APP).empty());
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
};

class QuitSignalDuringADownload : public QuitSignal { };

TEST_P(QuitSignalDuringADownload, EndsThroughTheQuitPathWithStatusZeroAndNoStagingLeft)
{
    const std::filesystem::path site = demoSite();
    if (site.empty() || !std::filesystem::exists(site / "v1/manifest.json"))
        GTEST_SKIP() << "no published demo content (PELLOWMAR_DEMO_CONTENT)";
    test::FakeContentService service(site, appService());
    // Every file comes a trickle at a time: the first small ones land in the
    // download's staging folder, and the download stays in flight until the
    // app cancels it.
    service.inject(test::FakeContentService::Fault::slow(500ms, "v1/objects/", 256).always());
    programs.environment.insert(
        QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), QString::fromStdString(service.endpoint()));
    QProcess& app = programs.start({});
    ASSERT_TRUE(test::eventually([&] { return !stagingFolders().empty(); }, 60s))
        << "the download did not begin: " << app.readAllStandardError().toStdString();
    ASSERT_EQ(service.refusedSignatures(), 0);

    expectQuitBySignals(app);
    EXPECT_EQ(stagingFolders(), std::vector<std::filesystem::path>());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalDuringADownload,
    testing::Values(SignalBurst {"SIGTERM", {SIGTERM}}, SignalBurst {"SIGINT", {SIGINT}},
        SignalBurst {"SIGHUP", {SIGHUP}}, SignalBurst {"SIGTERM_then_SIGHUP", {SIGTERM, SIGHUP}},
        SignalBurst {"SIGINT_then_SIGTERM", {SIGINT, SIGTERM}}),
    [](const testing::TestParamInfo<SignalBurst>& info) { return std::string(info.param.name); });

class QuitSignalOverTheStartFailureAlert : public QuitSignal { };

TEST_P(QuitSignalOverTheStartFailureAlert, ClosesTheAlertAndEndsWithStatusZero)
{
    // Another session's app holds the content store: the start fails, and
    // its alert waits for the person.
    const ContentStoreLock held {SharedStore(container())};
    QProcess& app = programs.start({});
    ASSERT_TRUE(test::eventually([&] { return test::windowTitles(pid_t(app.processId())).contains("pellowmar"); }, 60s))
        << "no start-failure alert: " << app.readAllStandardError().toStdString();

    expectQuitBySignals(app);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalOverTheStartFailureAlert,
    testing::Values(
        SignalBurst {"SIGTERM", {SIGTERM}}, SignalBurst {"SIGINT", {SIGINT}}, SignalBurst {"SIGHUP", {SIGHUP}}),
    [](const testing::TestParamInfo<SignalBurst>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
