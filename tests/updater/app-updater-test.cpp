/*
 * Drives AppUpdater against the fake update framework, playing the framework's side through the
 * delegate the updater registers on start. Each updater is built from build info with a fixed
 * clock and an alert presenter that records messages. The fake's shared state counts creations,
 * starts and checks. Tests cover reading build info, local builds that never create the framework,
 * start failures and retries, the phase each event sequence leaves, the postponed relaunch with
 * its preparation task, and the debounced change subscription.
 */
#include "updater/app-updater.h"

#include "base/async-debounce.h"
#include "base/async-sleep.h"
#include "tests/support/async-test.h"
#include "tests/support/case-name.h"
#include "tests/updater/fake-update-framework.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellowmar {
namespace {

using Phase = AppUpdatePhase;

// The clock always answers this instant; the tests only check whether lastCheck is set.
const QDateTime checkTime = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
// The offered update: version 1.4.1, build 11, and an empty third field.
const UpdateItem update { "1.4.1", "11", {} };

// A distribution build one step below the offered update: release 1.4.0, build 10, revision
// abc123.
BuildInfo distributionInfo()
{
    return { { "PellowmarReleaseVersion", "1.4.0" }, { "CFBundleVersion", "10" }, { "PellowmarDistributionBuild", "true" },
        { "PellowmarSourceRevision", "abc123" } };
}

class AppUpdaterTest : public testing::Test {
protected:
    void SetUp() override { test::coreApplication(); }

    std::unique_ptr<AppUpdater> makeUpdater(BuildInfo info = distributionInfo())
    {
        // The factory shares the fixture's state, so the test can count what the updater created
        // and reach the delegate it registered.
        auto updater = std::make_unique<AppUpdater>(info, test::fakeUpdateFrameworkFactory(framework));
        updater->setClock([] { return checkTime; });
        // Each alert is recorded as "message / informative" for direct comparison.
        updater->setAlertPresenter([this](const std::string& message, const std::string& informative) {
            alerts.push_back(message + " / " + informative);
        });
        return updater;
    }
    // Valid only after a start has succeeded; the fake stores the delegate only when start does
    // not throw.
    UpdateFrameworkDelegate& delegate() { return *framework->delegate; }

    std::shared_ptr<test::FakeUpdateFrameworkState> framework = std::make_shared<test::FakeUpdateFrameworkState>();
    std::vector<std::string> alerts;
};

TEST_F(AppUpdaterTest, ReadsTheBuildInformation)
{
    // A leading plus in the build is accepted (+12 reads as 12), and YES counts as a distribution
    // flag.
    auto updater = makeUpdater({ { "PellowmarReleaseVersion", "1.5.0-rc.1" }, { "CFBundleVersion", "+12" },
        { "PellowmarDistributionBuild", "YES" }, { "PellowmarSourceRevision", "f00" } });
    EXPECT_EQ(updater->currentVersion(), "1.5.0-rc.1");
    EXPECT_EQ(updater->currentBuild(), 12);
    EXPECT_TRUE(updater->distributionBuild());
    EXPECT_EQ(updater->sourceRevision(), "f00");
    EXPECT_EQ(updater->displayVersion(), "1.5.0-rc.1");

    // Missing keys give an empty version, no distribution flag and a default status; a build with
    // trailing letters reads as 0.
    auto empty = makeUpdater({ { "CFBundleVersion", "12a" } });
    EXPECT_EQ(empty->currentVersion(), "");
    EXPECT_EQ(empty->currentBuild(), 0);
    EXPECT_FALSE(empty->distributionBuild());
    EXPECT_EQ(empty->status(), AppUpdateStatus {});
}

TEST_F(AppUpdaterTest, LocalBuildNeverStartsTheFramework)
{
    auto info = distributionInfo();
    // Without the distribution flag the updater counts as a local build.
    info.erase("PellowmarDistributionBuild");
    auto updater = makeUpdater(info);
    updater->start();
    updater->checkForUpdates();
    updater->installReadyUpdate();
    // None of start, check or install creates a framework, so there is no controller and the
    // status stays default.
    EXPECT_EQ(framework->created, 0);
    EXPECT_EQ(updater->controller(), nullptr);
    EXPECT_FALSE(updater->started());
    EXPECT_EQ(updater->status(), AppUpdateStatus {});
    // A local build shows the local-build label followed by the source revision.
    EXPECT_EQ(updater->displayVersion(), "本地开发版 · abc123");
}

TEST_F(AppUpdaterTest, FailedStartIsPublishedAndAUserCheckTriesAgain)
{
    // The fake throws this error on start; its description becomes the published error.
    framework->startFailure = UpdateError { updateFrameworkErrorDomain, 4, "feed key missing" };
    auto updater = makeUpdater();
    updater->start();
    EXPECT_FALSE(updater->started());
    EXPECT_EQ(updater->status().phase, Phase::failed);
    EXPECT_EQ(updater->status().error, "feed key missing");

    framework->startFailure.reset();
    // A user check on an unstarted updater starts again on the same framework object: one created,
    // two starts, one check, and the earlier error is cleared as the phase becomes checking.
    updater->checkForUpdates();
    EXPECT_TRUE(updater->started());
    EXPECT_EQ(framework->created, 1);
    EXPECT_EQ(framework->starts, 2);
    EXPECT_EQ(framework->checks, 1);
    EXPECT_EQ(updater->status().phase, Phase::checking);
    EXPECT_EQ(updater->status().error, std::nullopt);
}

TEST_F(AppUpdaterTest, ACheckIsSkippedWhileTheFrameworkIsBusy)
{
    auto updater = makeUpdater();
    updater->start();
    // With the framework busy, no check is issued and the phase stays idle instead of moving to
    // checking.
    framework->canCheck = false;
    updater->checkForUpdates();
    EXPECT_EQ(framework->checks, 0);
    EXPECT_EQ(updater->status().phase, Phase::idle);
    EXPECT_FALSE(updater->canCheckForUpdates());
}

TEST_F(AppUpdaterTest, AnswersTheFrameworksQuestionsWithTheVersionRules)
{
    auto updater = makeUpdater();
    updater->start();
    // A release version allows no prerelease channels, and the version rules refuse the beta
    // update with code 1.
    EXPECT_TRUE(delegate().allowedChannels().empty());
    EXPECT_EQ(delegate().refusalOf(update), std::nullopt);
    const auto refusal = delegate().refusalOf(UpdateItem { "1.5.0-beta.1", "99", "beta" });
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, 1);
    EXPECT_TRUE(delegate().supportsGentleScheduledUpdateReminders());
    EXPECT_EQ(delegate().formatCurrentVersion(), "1.4.0");
    EXPECT_EQ(delegate().formatUpdateVersion(update), "1.4.1");
}

// One step of the framework's side, or the user's check.
enum class Event {
    userCheck, found, willDownload, downloaded, installOnQuit, noUpdate, cycleDone, cycleFailed,
    skip, dismissEarly, dismissDownloaded, cancelDownload, showDownloaded
};

// A named event sequence and the status expected after it.
struct Script {
    std::string name;
    std::vector<Event> events;
    Phase phase;
    std::optional<std::string> version;
    bool checked; // lastCheck recorded
    std::optional<std::string> error = std::nullopt;
};
void PrintTo(const Script& s, std::ostream* out) { *out << s.name; }

class AppUpdaterPhases : public AppUpdaterTest, public testing::WithParamInterface<Script> { };

TEST_P(AppUpdaterPhases, FollowTheFramework)
{
    auto updater = makeUpdater();
    updater->start();
    // Events run in order on one started updater, and the status is checked only at the end.
    for (const auto event : GetParam().events) {
        switch (event) {
        case Event::userCheck: updater->checkForUpdates(); break;
        case Event::found: delegate().didFindValidUpdate(update); break;
        case Event::willDownload: delegate().willDownloadUpdate(update); break;
        case Event::downloaded: delegate().didDownloadUpdate(update); break;
        // The updater answers false, so the framework does not install right away, and the update
        // is held as ready.
        case Event::installOnQuit: EXPECT_FALSE(delegate().willInstallUpdateOnQuit(update)); break;
        case Event::noUpdate:
            // noUpdateErrorCode marks a cycle that found nothing, which ends in idle rather than
            // failed.
            delegate().didFinishUpdateCycle(UpdateError { updateFrameworkErrorDomain, noUpdateErrorCode, "none" });
            break;
        case Event::cycleDone: delegate().didFinishUpdateCycle(std::nullopt); break;
        case Event::cycleFailed:
            delegate().didFinishUpdateCycle(UpdateError { updateFrameworkErrorDomain, 2, "feed unreachable" });
            break;
        case Event::skip: delegate().userMadeChoice(UpdateUserChoice::skip, update, UpdateItemStage::downloaded); break;
        case Event::dismissEarly:
            delegate().userMadeChoice(UpdateUserChoice::dismiss, update, UpdateItemStage::notDownloaded);
            break;
        case Event::dismissDownloaded:
            delegate().userMadeChoice(UpdateUserChoice::dismiss, update, UpdateItemStage::downloaded);
            break;
        case Event::cancelDownload: delegate().userDidCancelDownload(); break;
        case Event::showDownloaded: delegate().willShowUpdate(update, UpdateItemStage::downloaded); break;
        }
    }
    const auto& expected = GetParam();
    EXPECT_EQ(updater->status().phase, expected.phase);
    EXPECT_EQ(updater->status().version, expected.version);
    EXPECT_EQ(updater->status().lastCheck.has_value(), expected.checked);
    EXPECT_EQ(updater->status().error, expected.error);
}

using E = Event;
INSTANTIATE_TEST_SUITE_P(Scripts, AppUpdaterPhases,
    testing::Values(Script { "user check", { E::userCheck }, Phase::checking, {}, false },
        Script { "no update after a check returns to idle", { E::userCheck, E::noUpdate }, Phase::idle, {}, true },
        Script { "download", { E::userCheck, E::found, E::willDownload }, Phase::downloading, "1.4.1", false },
        Script { "ready on quit", { E::userCheck, E::found, E::willDownload, E::downloaded, E::installOnQuit, E::cycleDone },
            Phase::ready, "1.4.1", true },
        Script { "check while ready stays ready", { E::installOnQuit, E::userCheck, E::noUpdate }, Phase::ready, "1.4.1", true },
        Script { "failed cycle", { E::userCheck, E::cycleFailed }, Phase::failed, {}, true, "feed unreachable" },
        Script { "next cycle clears a failure", { E::userCheck, E::cycleFailed, E::userCheck, E::cycleDone }, Phase::idle, {}, true },
        Script { "skip clears the version", { E::found, E::installOnQuit, E::skip }, Phase::idle, {}, true },
        Script { "dismiss before download resets", { E::userCheck, E::found, E::dismissEarly }, Phase::idle, {}, false },
        Script { "dismiss downloaded keeps ready", { E::installOnQuit, E::dismissDownloaded }, Phase::ready, "1.4.1", true },
        Script { "cancelled download resets", { E::userCheck, E::willDownload, E::cancelDownload }, Phase::idle, {}, false },
        Script { "shown downloaded update is ready", { E::showDownloaded }, Phase::ready, "1.4.1", false }),
    test::NamedByContent());

TEST_F(AppUpdaterTest, PostponedRelaunchPreparesThenResumes)
{
    auto updater = makeUpdater();
    updater->start();
    std::vector<std::string> prepared;
    // The millisecond sleep makes the preparation finish only after shouldPostponeRelaunch has
    // returned.
    updater->setPrepareForInstallation([&](std::string version, std::int64_t build) -> QCoro::Task<> {
        co_await sleepFor(CancellationToken(), std::chrono::milliseconds(1));
        prepared.push_back(version + "+" + std::to_string(build));
    });
    delegate().willInstallUpdateOnQuit(update);
    bool resumed = false;
    // True postpones the relaunch; the resume callback waits for the preparation, which here
    // records "1.4.1+11", and the phase becomes installing.
    EXPECT_TRUE(delegate().shouldPostponeRelaunch(update, [&] { resumed = true; }));
    EXPECT_FALSE(resumed);
    ASSERT_TRUE(test::runUntil([&] { return resumed; }));
    EXPECT_EQ(prepared, std::vector<std::string> { "1.4.1+11" });
    EXPECT_EQ(updater->status().phase, Phase::installing);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(AppUpdaterTest, FailedPreparationKeepsTheUpdateReadyAndSaysWhy)
{
    // English is set for the alert text and zh restored afterwards, because setCurrent changes the
    // language for everything that follows.
    UILanguage::setCurrent(UILanguage::en);
    auto updater = makeUpdater();
    updater->start();
    updater->setPrepareForInstallation([](std::string, std::int64_t) -> QCoro::Task<> {
        co_await sleepFor(CancellationToken(), std::chrono::milliseconds(1));
        throw std::runtime_error("draft not saved");
    });
    delegate().willInstallUpdateOnQuit(update);
    bool resumed = false;
    delegate().shouldPostponeRelaunch(update, [&] { resumed = true; });
    ASSERT_TRUE(test::runUntil([&] { return !alerts.empty(); }));
    UILanguage::setCurrent(UILanguage::zh);
    EXPECT_FALSE(resumed);
    // A failed preparation never resumes; the update stays ready with the exception text as its
    // error, and one alert pairs the heading with that text.
    EXPECT_EQ(updater->status().phase, Phase::ready);
    EXPECT_EQ(updater->status().error, "draft not saved");
    EXPECT_EQ(alerts, std::vector<std::string> { Copy::text("更新未完成", UILanguage::en) + " / draft not saved" });
}

TEST_F(AppUpdaterTest, PendingInstallRunsThePreparationOnlyWithAnUpdateWaiting)
{
    auto updater = makeUpdater();
    updater->start();
    int runs = 0;
    updater->setPrepareForInstallation([&](std::string, std::int64_t build) -> QCoro::Task<> {
        EXPECT_EQ(build, 11);
        ++runs;
        co_return;
    });
    // Nothing is waiting yet, so the preparation does not run; a found update is not enough
    // either, and only after install-on-quit does it run once, with build 11.
    test::runTask(updater->prepareForPendingInstall());
    EXPECT_EQ(runs, 0);
    delegate().didFindValidUpdate(update);
    test::runTask(updater->prepareForPendingInstall());
    EXPECT_EQ(runs, 0);
    delegate().willInstallUpdateOnQuit(update);
    test::runTask(updater->prepareForPendingInstall());
    EXPECT_EQ(runs, 1);
}

TEST_F(AppUpdaterTest, InstallReadyUpdatePresentsItOnlyWhenReady)
{
    auto updater = makeUpdater();
    updater->start();
    // Before the update is ready nothing is presented; once ready, presenting it issues exactly
    // one framework check.
    updater->installReadyUpdate();
    EXPECT_EQ(framework->checks, 0);
    delegate().willInstallUpdateOnQuit(update);
    EXPECT_TRUE(updater->isUpdateReady());
    updater->installReadyUpdate();
    EXPECT_EQ(framework->checks, 1);
}

TEST_F(AppUpdaterTest, DebouncedSubscriptionDeliversABurstOnce)
{
    auto updater = makeUpdater();
    updater->start();
    int deliveries = 0;
    // With a 30 ms debounce, the changes from check, find and download arrive as one delivery, and
    // the further 60 ms shows no second one follows.
    auto subscription = std::make_unique<DebouncedSubscription>(
        updater.get(), &AppUpdater::changed, std::chrono::milliseconds(30), [&] { ++deliveries; });
    updater->checkForUpdates();
    delegate().didFindValidUpdate(update);
    delegate().willDownloadUpdate(update);
    ASSERT_TRUE(test::runUntil([&] { return deliveries > 0; }));
    test::runFor(std::chrono::milliseconds(60));
    EXPECT_EQ(deliveries, 1);

    delegate().didFinishUpdateCycle(std::nullopt);
    // Destroying the subscription drops the change still pending from the cycle's end, so the
    // count stays at one.
    subscription.reset();
    test::runFor(std::chrono::milliseconds(60));
    EXPECT_EQ(deliveries, 1);
}

} // namespace
} // namespace pellowmar
