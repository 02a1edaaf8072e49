/*
 * Tests reconcileUpgrade and recordInstallation. reconcileUpgrade runs with the build identity and
 * the performer IDs that build knows. Both functions call the hook that reconciles downloaded
 * performers and then bring the journal, the draft and playback in line. The fixture counts hook
 * calls, notes whether playback was turned off and reads the journal back after each reconcile.
 * The last test checks installationSteps, which picks an ordered list of steps from which
 * participants are present.
 */
#include "base/base64.h"
#include "base/file.h"
#include "base/json.h"
#include "content/product-error.h"
#include "store/app-upgrade-journal.h"
#include "store/upgrade-reconciliation.h"
#include "tests/store/store-fixture.h"

#include <gtest/gtest.h>

using namespace pellowmar;
using test::compositionOn;
using test::freePerformer;
using test::publicationOn;
namespace fs = std::filesystem;

namespace {

class UpgradeReconciliation : public ::testing::Test, public test::StoreFixture {
protected:
    // Set by the two hooks below, so tests can see how often the list check ran and whether
    // playback was turned off.
    int listChecks = 0;
    bool playbackTurnedOff = false;
    UpgradeHooks hooks {
        [this](const SharedStore& checked) {
            // The hook must be handed a store over the same root as the fixture's.
            EXPECT_EQ(checked.root(), store.root());
            ++listChecks;
        },
        [this] { playbackTurnedOff = true; },
    };

    AppUpgradeJournal reconcile(const std::string& identity, const std::set<std::string>& current)
    {
        reconcileUpgrade(identity, current, store, hooks);
        return store.loadUpgradeJournal();
    }

    void saveJournal(std::optional<std::string> identity, std::set<std::string> supported, std::set<std::string> retired = {})
    {
        AppUpgradeJournal journal;
        journal.appIdentity = std::move(identity);
        journal.supported = std::move(supported);
        journal.retired = std::move(retired);
        store.saveUpgradeJournal(journal);
    }

    // A desktop of a performer this build does not know: it no longer loads.
    std::string retiredDesktop() const
    {
        Json json = publicationOn({ 2, 2 }).toJson();
        // Only the performer is replaced, so the rest of the bytes still match a valid
        // publication.
        json["composition"]["performer"] = "gone";
        return dumpJson(json);
    }
};

TEST_F(UpgradeReconciliation, FirstLaunchEverWritesTheEmptyJournalAndLeavesPlaybackAlone)
{
    // With no journal and nothing published, the result is the default journal, no draft is
    // written and playback stays on.
    EXPECT_EQ(reconcile("build-1", { "a" }), AppUpgradeJournal {});
    EXPECT_EQ(listChecks, 1);
    EXPECT_FALSE(playbackTurnedOff);
    EXPECT_FALSE(fs::exists(store.draftURL()));
}

TEST_F(UpgradeReconciliation, AnExistingInstallationWithoutJournalTurnsPlaybackOff)
{
    // A published desktop without a journal counts as an earlier installation, so playback is
    // turned off.
    store.publish(publicationOn({ 2, 2 }));
    reconcile("build-1", { freePerformer().id });
    EXPECT_TRUE(playbackTurnedOff);
}

TEST_F(UpgradeReconciliation, SameBuildOnlyUnretiresSupportedPerformers)
{
    saveJournal("build-1", { "a", "b" }, { "x", "y" });
    store.publish(publicationOn({ 2, 2 }));
    // With the same identity, x leaves retired because the build knows it again, while y stays.
    // supported is kept as saved rather than replaced by the current IDs.
    const auto journal = reconcile("build-1", { "a", "b", "x" });
    EXPECT_EQ(journal.retired, (std::set<std::string> { "y" }));
    EXPECT_EQ(journal.supported, (std::set<std::string> { "a", "b" }));
    EXPECT_EQ(journal.appIdentity, "build-1");
    EXPECT_FALSE(playbackTurnedOff);
}

TEST_F(UpgradeReconciliation, NewBuildRetiresWhatItNoLongerSupports)
{
    saveJournal("build-1", { "a", "b", "c" });
    // b was supported by build-1 but is missing from build-2's IDs, so it is retired and playback
    // is turned off.
    const auto journal = reconcile("build-2", { "a", "c" });
    EXPECT_EQ(journal.retired, (std::set<std::string> { "b" }));
    // The running build is recorded only when the model starts.
    EXPECT_EQ(journal.appIdentity, "build-1");
    EXPECT_TRUE(playbackTurnedOff);
}

TEST_F(UpgradeReconciliation, AMissingDraftIsRebuiltFromThePendingCompositionFirst)
{
    store.publish(publicationOn({ 2, 2 }));
    store.savePendingComposition(compositionOn({ 1, 4 }));
    // When the draft is rebuilt, the pending 1x4 composition wins over the published 2x2.
    reconcile("build-1", {});
    auto draft = store.loadDraft();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->choice.grid, (GridSize { 1, 4 }));

    // With no pending composition the published desktop serves.
    fs::remove(store.draftURL());
    store.removePendingComposition();
    reconcile("build-1", {});
    draft = store.loadDraft();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->choice.grid, (GridSize { 2, 2 }));
    EXPECT_EQ(draft->performer, freePerformer().id);

    // An existing draft is never replaced.
    store.savePendingComposition(compositionOn({ 3, 3 }));
    reconcile("build-1", {});
    EXPECT_EQ(store.loadDraft(), draft);
}

TEST_F(UpgradeReconciliation, ADesktopOfARetiredPerformerThatNoLongerLoadsIsKeptOnce)
{
    saveJournal("build-1", { "gone" });
    writeState("desktop.json", retiredDesktop());
    writeState("pending-desktop.json", R"({"performer":"gone"})");
    // gone is retired by build-2 and its desktop no longer loads, so both the desktop bytes and
    // the pending bytes are kept in the recovery exactly as read.
    auto journal = reconcile("build-2", { "a" });
    ASSERT_TRUE(journal.recovery);
    EXPECT_EQ(journal.recovery->publication, bytesOf(retiredDesktop()));
    EXPECT_EQ(journal.recovery->pending, bytesOf(R"({"performer":"gone"})"));

    // The next launch keeps the first recovery.
    writeState("desktop.json", R"({"composition":{"performer":"gone"},"schema":3})");
    fs::remove(store.pendingCompositionURL());
    journal = reconcile("build-2", { "a" });
    ASSERT_TRUE(journal.recovery);
    EXPECT_EQ(journal.recovery->publication, bytesOf(retiredDesktop()));
}

TEST_F(UpgradeReconciliation, ADesktopThatStillLoadsNeedsNoRecovery)
{
    const std::string performer = freePerformer().id;
    saveJournal("build-1", { performer });
    store.publish(publicationOn({ 2, 2 }));
    const auto journal = reconcile("build-2", {});
    // The performer is retired, yet the published desktop still loads, so no recovery is stored.
    EXPECT_TRUE(journal.retired.contains(performer));
    EXPECT_FALSE(journal.recovery);
}

TEST_F(UpgradeReconciliation, AnUndecodableJournalIsKeptAsideAndTheLaunchGoesOn)
{
    writeState("app-upgrade.json", R"({"supported":["a"]})");
    // The journal lacks retired, so it does not decode. Reconcile still does not throw, leaves a
    // default journal and copies the old bytes once into a file named with the
    // app-upgrade-recovery- prefix.
    EXPECT_NO_THROW(reconcile("build-2", { "a" }));
    EXPECT_EQ(store.loadUpgradeJournal(), AppUpgradeJournal {});
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(store.stateFolder())) {
        if (entry.path().filename().string().starts_with("app-upgrade-recovery-")) {
            ++copies;
            EXPECT_EQ(readFile(entry.path()), R"({"supported":["a"]})");
        }
    }
    EXPECT_EQ(copies, 1);
}

TEST_F(UpgradeReconciliation, AnUndecodableJournalKeepsItsRetiredPerformersAndRecovery)
{
    // Without its "supported" list the journal does not decode; what it says
    // about retired performers and the kept desktop must survive the launch.
    const std::string kept = retiredDesktop();
    writeState("app-upgrade.json",
        R"({"retired":["gone","back"],"recovery":{"publication":")" + base64Encode(bytesOf(kept)) + R"("}})");
    writeState("desktop.json", R"({"composition":{"performer":"other"}})");
    // back is known to build-2 again, so it leaves retired while gone stays. desktop.json names
    // another performer, and the salvaged recovery gains no pending bytes.
    const AppUpgradeJournal journal = reconcile("build-2", { "back" });
    EXPECT_EQ(journal.retired, (std::set<std::string> { "gone" }));
    ASSERT_TRUE(journal.recovery);
    EXPECT_EQ(journal.recovery->publication, bytesOf(kept)) << "the older recovery is not replaced";
    EXPECT_FALSE(journal.recovery->pending);
}

TEST_F(UpgradeReconciliation, AFailingListCheckStopsBeforeTheJournal)
{
    // A failing hook propagates before any journal is written.
    hooks.reconcileDownloadedPerformers = [](const SharedStore&) { throw FileError("write", "list", EACCES); };
    EXPECT_THROW(reconcile("build-1", {}), FileError);
    EXPECT_FALSE(fs::exists(store.upgradeJournalURL()));
}

TEST_F(UpgradeReconciliation, RecordingAnInstallationChecksTheListFirst)
{
    // recordInstallation runs the list check before saving the target.
    recordInstallation(store, "2.0", 200, hooks);
    EXPECT_EQ(listChecks, 1);
    EXPECT_EQ(store.loadUpgradeJournal().installing, (AppUpgradeJournal::Target { "2.0", 200 }));
}

TEST(InstallationPreparation, StepsFollowWhoIsThere)
{
    using S = InstallationStep;
    // In these rows, the second flag puts cancelInitialDownload first, the third adds prepareModel
    // and the fourth prepareLibrary. Recording on the captured store appears only with neither
    // model nor library, and turning playback off only without a model.
    const struct {
        InstallationParticipants who;
        std::vector<S> steps;
    } cases[] = {
        { { true, false, false, false }, { S::recordOnCapturedStore, S::turnPlaybackOff } },
        { { true, true, false, false }, { S::cancelInitialDownload, S::recordOnCapturedStore, S::turnPlaybackOff } },
        { { true, false, false, true }, { S::prepareLibrary, S::turnPlaybackOff } },
        { { true, false, true, false }, { S::prepareModel, S::recordOnModelStore } },
        { { true, true, true, true }, { S::cancelInitialDownload, S::prepareModel, S::prepareLibrary } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(installationSteps(c.who), c.steps);
    try {
        // With the first flag unset, installationSteps throws storageUnavailable even when every
        // other participant is present.
        installationSteps({ false, true, true, true });
        ADD_FAILURE() << "a gone delegate must fail";
    } catch (const ProductError& error) {
        EXPECT_EQ(error.kind(), ProductError::Kind::storageUnavailable);
    }
}

} // namespace
