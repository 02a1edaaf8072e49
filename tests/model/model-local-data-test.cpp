// Measuring and clearing downloaded content: the figures the settings page
// shows, the two clearing flows, and what is never deleted.
#include "tests/model/model-fixture.h"

#include "base/file.h"
#include "model/local-storage-usage.h"
#include "model/model-state.h"
#include "store/published-desktop.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// The next content operation: it takes the gate once its turn comes, then
// says so and leaves.
QCoro::Task<> enterOnce(ContentTransfers& gate, bool& entered)
{
    // Suspends until the gate is free; the Hold built next gives the gate back when the coroutine
    // ends, so `entered` turning true means every earlier holder has left and this one is out
    // again too.
    co_await gate.enter();
    ContentTransfers::Hold release(gate);
    entered = true;
}

using test::ModelFixture;

// A missing performer marks bytes that belong to no performer; localDataUsage counts those as
// other bytes, as "d" with 10 shows below.
LocalContentEntry entry(const char* path, std::int64_t bytes, std::optional<std::string> performer = std::nullopt)
{
    return {path, bytes, std::move(performer)};
}

TEST(LocalDataUsage, sumsPerPerformerAndNamesTheRetired)
{
    ModelFixture fixture;
    // The downloaded list gives the retired "old" its name; "gone" is in no list, so its id stands
    // in as its name.
    fixture.writeState(SharedStore::downloadedListName,
        R"([{"id":"old","name":"旧出演","sprite":"old-sprite","scenes":[]}])");
    // Worked figures: alpha 7, beta 5 and story 5 are the three animations; "old" 3 and "gone" 1
    // are retired; "d" 10 is other bytes; the total is 5+7+3+10+5+1 = 31.
    const std::vector<LocalContentEntry> entries {entry("a", 5, "beta"), entry("b", 7, "alpha"), entry("c", 3, "old"),
        entry("d", 10), entry("e", 5, "story"), entry("f", 1, "gone")};
    const LocalDataUsage usage = localDataUsage(entries, fixture.store);
    ASSERT_EQ(usage.animations.size(), 3u);
    // alpha comes first with the most bytes; beta and story tie at 5.
    EXPECT_EQ(usage.animations[0].performer.id, "alpha");
    // Equal sizes are listed by id.
    EXPECT_EQ(usage.animations[1].performer.id, "beta");
    EXPECT_EQ(usage.animations[2].performer.id, "story");
    EXPECT_EQ(usage.otherBytes, 10);
    EXPECT_EQ(usage.retired, (std::vector<LocalDataUsage::Retired> {{"gone", "gone", 1}, {"old", "旧出演", 3}}));
    EXPECT_EQ(usage.totalBytes(), 31);
}

TEST(LocalDataUsage, clearingEverythingLeavesWhatTheUserKeeps)
{
    ModelFixture fixture;
    const auto& store = fixture.store;
    // One file in each place a clearing must empty: the content store, cloud content, staging, a
    // receipt and a read state.
    for (const auto& path : {store.contentStoreURL() / "v1" / "catalog.json", store.rootFile("CloudContent") / "x",
             store.cacheFolder() / "ContentStaging" / "y", store.receiptURL(0), store.rootFile("read-8.json")})
        fixture.container.write(std::filesystem::relative(path, fixture.container.path()), "data");
    // The draft and the downloaded list are what the user keeps, so both must survive the removal.
    fixture.store.saveDraft(DesktopDraft {"alpha", {1, 2}, {1, 2}, {}, {}});
    fixture.writeState(SharedStore::downloadedListName, "[]");
    // A link in the staging folder is removed itself, never its target.
    const auto outside = fixture.container.write("outside/keep.txt", "keep");
    // The link points at a folder outside the staging folder; only the link may go.
    std::filesystem::create_symlink(outside.parent_path(), store.cacheFolder() / "ContentStaging" / "link");
    removeDownloadedContent(store);
    for (const auto& gone : {store.contentStoreURL(), store.rootFile("CloudContent"),
             store.cacheFolder() / "ContentStaging", store.receiptURL(0), store.rootFile("read-8.json")})
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(gone))) << gone;
    EXPECT_TRUE(fixture.readState(SharedStore::draftName));
    EXPECT_TRUE(fixture.readState(SharedStore::downloadedListName));
    EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST(ModelLocalData, aMeasurementFillsTheUsageOrTheError)
{
    ModelFixture fixture;
    fixture.contentHooks->entries = {entry("a", 4, "alpha"), entry("b", 2)};
    const auto model = fixture.start();
    *fixture.contentHooks->holdWork = true;
    model->measureLocalData();
    EXPECT_TRUE(model->state().measuringLocalData);
    *fixture.contentHooks->holdWork = false;
    ASSERT_TRUE(test::runUntil([&] { return !model->state().measuringLocalData; }));
    ASSERT_TRUE(model->state().localDataUsage);
    EXPECT_EQ(model->state().localDataUsage->totalBytes(), 6);

    // A failed scan clears the usage from the earlier run (6 bytes) instead of keeping it.
    fixture.contentHooks->scanFailure = std::make_exception_ptr(FileError("list", "/home/someone/content", EACCES));
    model->measureLocalData();
    ASSERT_TRUE(test::runUntil([&] { return !model->state().measuringLocalData; }));
    EXPECT_EQ(model->state().localDataUsage, std::nullopt);
    // The user reads the kind of trouble; the path and errno go to the log.
    EXPECT_EQ(model->state().localDataError, "无法统计本地数据，请重试。原因：没有访问权限。");
}

TEST(ModelLocalData, clearingAPerformerNobodyUsesKeepsTheAppRunning)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    // clearLocalData acts only on the ClearData dialog that requestCleanup opens.
    model->clearLocalData(); // no dialog open: nothing
    EXPECT_FALSE(model->state().clearingData);
    model->requestCleanup(QString("beta"));
    ASSERT_EQ(model->currentDialog(), AppDialog::ClearData);
    *fixture.contentHooks->holdWork = true;
    model->clearLocalData();
    EXPECT_TRUE(model->state().clearingData);
    EXPECT_TRUE(model->state().busy);
    EXPECT_EQ(model->state().inlineStatus, "正在清理本地数据…");
    // Navigation waits for the clearing.
    model->openPage(AppPage::Help);
    EXPECT_EQ(model->state().page, AppPage::Desktop);
    EXPECT_FALSE(model->goBack());
    // A performer link is kept by the shell for later.
    EXPECT_FALSE(model->openPerformerLink(QString("story")));
    EXPECT_EQ(model->currentDialog(), std::nullopt);
    *fixture.contentHooks->holdWork = false;
    ASSERT_TRUE(test::runUntil([&] { return !model->state().clearingData; }));
    EXPECT_EQ(fixture.contentHooks->removed, std::vector<std::string> {"beta"});
    EXPECT_FALSE(model->cast().contains("beta"));
    EXPECT_FALSE(model->state().busy);
    EXPECT_EQ(model->state().inlineStatus, "动画已清理，再次选择时会重新下载。");
    // Nothing placed uses beta, so the app goes on without a reload or a quit.
    EXPECT_EQ(fixture.log->terminations, 0);
}

TEST(ModelLocalData, clearingAPerformerInUseStopsTheStageAndQuits)
{
    ModelFixture fixture;
    // The published arrangement uses beta, so clearing beta must stop the stage, reload once and
    // terminate.
    fixture.store.publish(PublishedDesktop {Uuid::random(), {"beta", {2, 2}, {11, 12, 13, 14}}, Date::now(), 3, std::nullopt});
    const auto model = fixture.start();
    model->requestCleanup(QString("beta"));
    model->clearLocalData();
    EXPECT_TRUE(model->state().needsRelocation);
    ASSERT_TRUE(test::runUntil([&] { return fixture.log->terminations == 1; }));
    EXPECT_EQ(fixture.log->reloads, 1);
    EXPECT_EQ(fixture.contentHooks->removed, std::vector<std::string> {"beta"});
    // The arrangement is kept for the next launch.
    EXPECT_TRUE(fixture.store.loadPublication());
}

TEST(ModelLocalData, clearingWaitsForTheContentOperationHoldingTheGate)
{
    ModelFixture fixture;
    // With a library, the clearing goes through the library's transfers gate.
    fixture.useLibrary();
    const auto model = fixture.start();
    auto& gate = fixture.library->transfers();
    bool holding = false;
    auto hold = [&gate, &holding]() -> QCoro::Task<> {
        co_await gate.enter();
        holding = true;
    };
    auto entered = hold();
    ASSERT_TRUE(holding);
    bool stopped = false;
    // The hook that stops content updates is called before the clearing waits for the gate, so it
    // has run while nothing has been removed yet.
    model->setStopContentUpdates([&stopped]() -> QCoro::Task<> {
        stopped = true;
        co_return;
    });
    model->requestCleanup(QString("beta"));
    model->clearLocalData();
    test::spinFor(200);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(fixture.contentHooks->removed.empty());
    EXPECT_TRUE(model->state().clearingData);
    gate.leave();
    ASSERT_TRUE(test::runUntil([&] { return !model->state().clearingData; }));
    EXPECT_EQ(fixture.contentHooks->removed, std::vector<std::string> {"beta"});
}

TEST(ModelLocalData, aClearingCancelledBeforeItHoldsTheGateRemovesNothing)
{
    ModelFixture fixture;
    fixture.useLibrary();
    auto model = fixture.start();
    auto& gate = fixture.library->transfers();
    auto hold = [&gate]() -> QCoro::Task<> { co_await gate.enter(); };
    auto held = hold();
    model->requestCleanup(QString("beta"));
    model->clearLocalData();
    test::spinFor(100);
    ASSERT_TRUE(model->state().clearingData);
    // The model goes while the clearing waits for its turn, which cancels it.
    model.reset();
    gate.leave();
    bool entered = false;
    // If the cancelled clearing had still taken its turn, it would have removed beta before this
    // entry got in.
    auto after = enterOnce(gate, entered);
    ASSERT_TRUE(test::runUntil([&] { return entered; }));
    EXPECT_TRUE(fixture.contentHooks->removed.empty());
}

TEST(ModelLocalData, aClearingCancelledDuringItsRemovalHoldsTheGateUntilTheRemovalEnds)
{
    ModelFixture fixture;
    fixture.useLibrary();
    auto model = fixture.start();
    auto& gate = fixture.library->transfers();
    *fixture.contentHooks->holdWork = true;
    model->requestCleanup(QString("beta"));
    model->clearLocalData();
    // The gate is held once the removal has begun; holdWork keeps that removal waiting on its
    // worker thread.
    ASSERT_TRUE(test::runUntil([&] { return gate.isHeld(); }));
    // The model goes while the files are being removed, which cancels the
    // clearing; the next content operation still waits for the removal.
    model.reset();
    bool entered = false;
    auto after = enterOnce(gate, entered);
    // For 200 ms the next operation stays out, because the cancelled removal still holds the gate.
    test::spinFor(200);
    EXPECT_FALSE(entered);
    *fixture.contentHooks->holdWork = false;
    ASSERT_TRUE(test::runUntil([&] { return entered; }));
    EXPECT_EQ(fixture.contentHooks->removed, std::vector<std::string> {"beta"});
}

TEST(ModelLocalData, aFailedClearingPausesThePerformanceAndSaysWhy)
{
    ModelFixture fixture;
    fixture.defaults->set("live", true);
    // The removal fails with ENOSPC while the performance is live, so the failure must also pause
    // it.
    fixture.contentHooks->removalFailure = std::make_exception_ptr(FileError("remove", "/home/someone/content", ENOSPC));
    fixture.contentHooks->entries = {entry("a", 9, "beta")};
    const auto model = fixture.start();
    model->requestCleanup(QString("beta"));
    model->clearLocalData();
    ASSERT_TRUE(test::runUntil([&] { return !model->state().clearingData; }));
    EXPECT_FALSE(model->state().busy);
    EXPECT_FALSE(model->state().live);
    EXPECT_EQ(model->state().inlineStatus, "数据清理未完成，请重试。演出已暂停。原因：磁盘空间不足。");
    EXPECT_EQ(fixture.log->terminations, 0);
    // The figures are measured again.
    ASSERT_TRUE(test::runUntil([&] { return model->state().localDataUsage.has_value(); }));
    EXPECT_EQ(model->state().localDataUsage->totalBytes(), 9);
}

TEST(ModelLocalData, clearingEverythingWithoutALibraryQuits)
{
    ModelFixture fixture;
    // A receipt outside any library: clearing everything must delete it even without a content
    // library.
    fixture.container.write(std::filesystem::relative(fixture.store.receiptURL(3), fixture.container.path()), "{}");
    const auto model = fixture.start();
    // An empty id asks for everything, so no single performer is set for cleanup.
    model->requestCleanup(QString());
    EXPECT_EQ(model->state().cleanupPerformer, std::nullopt);
    model->clearLocalData();
    ASSERT_TRUE(test::runUntil([&] { return fixture.log->terminations == 1; }));
    EXPECT_FALSE(std::filesystem::exists(fixture.store.receiptURL(3)));
}

TEST(ModelLocalData, theUpdatePreparationRefusesWhileClearing)
{
    ModelFixture fixture;
    fixture.useLibrary();
    const auto model = fixture.start();
    auto& gate = fixture.library->transfers();
    auto hold = [&gate]() -> QCoro::Task<> { co_await gate.enter(); };
    // Keeps the gate, so the clearing is still running when the update preparation is asked for.
    auto entered = hold();
    model->requestCleanup(QString("beta"));
    model->clearLocalData();
    std::optional<std::string> failure;
    auto prepare = [&]() -> QCoro::Task<> {
        try {
            co_await model->prepareForInstallation();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    };
    // The check just below relies on the refusal being thrown before the coroutine first suspends.
    auto preparing = prepare();
    // The quit is called off with this text; nothing was saved.
    EXPECT_EQ(failure, "无法存储文件。");
    // The refused preparation wrote no draft.
    EXPECT_FALSE(fixture.readState(SharedStore::draftName));
    // Releasing the gate lets the clearing finish, so the test ends with no clearing in flight.
    gate.leave();
    ASSERT_TRUE(test::runUntil([&] { return !model->state().clearingData; }));
}

} // namespace
} // namespace pellowmar
