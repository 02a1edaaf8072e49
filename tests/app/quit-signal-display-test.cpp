// The signals that ask a process to end, as a session's logout, `kill`, a
// terminal's Ctrl+C or a closed terminal send them, while the first download
// is under way: the app takes its own quit path, its transfers are cancelled
// rather than waited out, and it ends with status 0, not by the signal.
#include "tests/app/app-user.h"
#include "tests/support/eventually.h"
#include "tests/support/fake-content-service.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <csignal>
#include <cstdlib>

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

struct QuitSignal {
    const char* name;
    int number;
};
void PrintTo(const QuitSignal& signal, std::ostream* out) { *out << signal.name; }

class QuitSignalDuringADownload : public testing::TestWithParam<QuitSignal>, protected test::AppUser { };

TEST_P(QuitSignalDuringADownload, EndsThroughTheQuitPathWithStatusZero)
{
    const std::filesystem::path site = demoSite();
    if (site.empty() || !std::filesystem::exists(site / "v1/manifest.json"))
        GTEST_SKIP() << "no published demo content (PELLOWMAR_DEMO_CONTENT)";
    test::FakeContentService service(site, appService());
    // Every file is held back long past the test: the download stays in
    // flight until the app cancels it.
    service.setObjectDelay(120s);
    programs.environment.insert(QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), QString::fromStdString(service.endpoint()));
    QProcess& app = programs.start({});
    ASSERT_TRUE(test::eventually([&] { return service.requestCount("v1/objects/") >= 1; }, 60s))
        << "the download did not begin: " << app.readAllStandardError().toStdString();
    ASSERT_EQ(service.refusedSignatures(), 0);

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(app.processId()), GetParam().number);
    ASSERT_TRUE(app.waitForFinished(20000)) << "the app did not end";
    std::printf("ended %lld ms after %s\n", clock.elapsed(), GetParam().name);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "ended by the signal";
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    EXPECT_LT(clock.elapsed(), 10000) << "the transfers were waited out, not cancelled";
    EXPECT_TRUE(processesOf(PELLOWMAR_APP).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalDuringADownload,
    testing::Values(QuitSignal {"SIGTERM", SIGTERM}, QuitSignal {"SIGINT", SIGINT}, QuitSignal {"SIGHUP", SIGHUP}),
    [](const testing::TestParamInfo<QuitSignal>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
