/*
 * Tests how the store saves and loads the app upgrade journal. The journal holds supported and
 * retired performer IDs, an optional app identity and installation target, a recovery of kept
 * bytes and retained pending bytes. The strict loader throws JsonError on anything that does not
 * decode, while the tolerant loader and AppUpgradeJournal::salvage keep what still decodes. The
 * record and clear methods load, change and rewrite the journal, and they throw before writing
 * when it does not decode.
 */
#include "base/base64.h"
#include "base/file.h"
#include "base/json.h"
#include "store/app-upgrade-journal.h"
#include "store/raw-state-readers.h"
#include "tests/store/store-fixture.h"

#include <gtest/gtest.h>

using namespace pellowmar;

namespace {

class UpgradeJournalFile : public ::testing::Test, public test::StoreFixture {
};

// Fills every member, so one round trip covers each field. Its recovery holds publication bytes
// only.
AppUpgradeJournal fullJournal()
{
    AppUpgradeJournal journal;
    journal.appIdentity = "abc123";
    journal.supported = { "a", "b" };
    journal.retired = { "c" };
    journal.installing = AppUpgradeJournal::Target { "2.1", 210 };
    journal.recovery = AppUpgradeJournal::Recovery { bytesOf("{\"x\":1}"), std::nullopt };
    journal.retainedPending = bytesOf("pending bytes");
    return journal;
}

TEST_F(UpgradeJournalFile, RoundTripsAndMissingFileIsEmpty)
{
    // A missing journal file loads as the default journal instead of throwing.
    EXPECT_EQ(store.loadUpgradeJournal(), AppUpgradeJournal {});
    const AppUpgradeJournal journal = fullJournal();
    store.saveUpgradeJournal(journal);
    EXPECT_EQ(store.loadUpgradeJournal(), journal);

    // The empty journal writes only the two required sets.
    store.saveUpgradeJournal({});
    EXPECT_EQ(readFile(store.upgradeJournalURL()), R"({"supported":[],"retired":[]})");
}

TEST_F(UpgradeJournalFile, BytesAreBase64AndOptionalMembersMayBeAbsent)
{
    // Byte members are stored as base64 text. The unknown key is ignored, and absent optional
    // members load as empty.
    writeState("app-upgrade.json",
        R"({"supported":["a"],"retired":[],"recovery":{"pending":"e30="},"unknown":true})");
    const auto journal = store.loadUpgradeJournal();
    EXPECT_FALSE(journal.appIdentity);
    ASSERT_TRUE(journal.recovery);
    EXPECT_FALSE(journal.recovery->publication);
    EXPECT_EQ(journal.recovery->pending, bytesOf("{}"));
}

TEST_F(UpgradeJournalFile, BrokenFilesThrowForTheStrictReaderOnly)
{
    // A missing supported or retired list, text that is not JSON, an array, and an installing
    // target without its number each make the strict load throw. The tolerant load gives the
    // default journal instead.
    for (const char* bytes : { R"({"supported":[]})", R"({"retired":[]})", "not json", "[]",
             R"({"supported":[],"retired":[],"installing":{"version":"1"}})" }) {
        SCOPED_TRACE(bytes);
        writeState("app-upgrade.json", bytes);
        EXPECT_THROW(store.loadUpgradeJournal(), JsonError);
        EXPECT_EQ(store.loadUpgradeJournalTolerantly(), AppUpgradeJournal {});
    }
}

TEST(UpgradeJournalSalvage, KeepsTheRetiredAndKeptBytesThatStillDecode)
{
    const std::string desktop = base64Encode(bytesOf(R"({"composition":{"performer":"gone"}})"));
    const std::string pending = base64Encode(bytesOf(R"({"performer":"later"})"));
    struct Case {
        const char* name;
        std::string bytes;
        AppUpgradeJournal expected;
    };
    AppUpgradeJournal everything;
    everything.retired = { "r1", "r2" };
    everything.recovery = AppUpgradeJournal::Recovery { bytesOf(R"({"composition":{"performer":"gone"}})"), std::nullopt };
    everything.retainedPending = bytesOf(R"({"performer":"later"})");
    AppUpgradeJournal pendingOnly;
    pendingOnly.recovery = AppUpgradeJournal::Recovery { std::nullopt, bytesOf(R"({"performer":"later"})") };
    // In NoSupportedList the non-string 7 is skipped from retired and the undecodable pending %%%
    // is dropped while the publication stays. appIdentity is absent from the result. In
    // BrokenInstalling only the bad target is lost. A retired string instead of an array, or a
    // recovery with nothing decodable, leaves no recovery at all.
    const Case cases[] = {
        { "NoSupportedList",
            R"({"appIdentity":"x","retired":["r1",7,"r2"],"recovery":{"publication":")" + desktop
                + R"(","pending":"%%%"},"retainedPending":")" + pending + R"("})",
            everything },
        { "BrokenInstalling",
            R"({"supported":[],"retired":["r1","r2"],"installing":{"version":1},"recovery":{"publication":")" + desktop
                + R"("},"retainedPending":")" + pending + R"("})",
            everything },
        { "OnlyThePendingBytesDecode", R"({"recovery":{"publication":7,"pending":")" + pending + R"("}})", pendingOnly },
        { "RecoveryWithNothingLeft", R"({"retired":"r1","recovery":{"publication":"%%%"}})", {} },
        { "NotJson", R"({"retired":["r1")", {} },
        { "NotAnObject", R"(["r1"])", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppUpgradeJournal::salvage(c.bytes), c.expected) << c.name;
}

TEST_F(UpgradeJournalFile, TheTolerantReaderSalvagesWhatTheStrictOneRefuses)
{
    // With supported missing, the strict reader refuses, yet the tolerant reader keeps the retired
    // list and the retained bytes.
    writeState("app-upgrade.json", R"({"retired":["r"],"retainedPending":"e30="})");
    EXPECT_THROW(store.loadUpgradeJournal(), JsonError);
    AppUpgradeJournal expected;
    expected.retired = { "r" };
    expected.retainedPending = bytesOf("{}");
    EXPECT_EQ(store.loadUpgradeJournalTolerantly(), expected);
}

TEST_F(UpgradeJournalFile, RecordingTheRunningBuildEndsTheInstallation)
{
    AppUpgradeJournal journal = fullJournal();
    store.saveUpgradeJournal(journal);
    // Recording an identity replaces the identity and the supported set and clears installing. It
    // leaves retired, recovery and retained bytes as saved.
    store.recordAppIdentity("def456", { "b", "d" });
    journal.appIdentity = "def456";
    journal.supported = { "b", "d" };
    journal.installing.reset();
    EXPECT_EQ(store.loadUpgradeJournal(), journal);

    store.recordInstalling("3.0", 300);
    journal.installing = AppUpgradeJournal::Target { "3.0", 300 };
    EXPECT_EQ(store.loadUpgradeJournal(), journal);

    // Without a list, the performers the running build knows are supported.
    store.recordAppIdentity("ghi789");
    const auto recorded = store.loadUpgradeJournal();
    EXPECT_FALSE(recorded.supported.empty());
    // Here the supported set comes from currentPerformerIDs.
    EXPECT_EQ(recorded.supported, currentPerformerIDs());
    EXPECT_FALSE(recorded.installing);
}

TEST_F(UpgradeJournalFile, ClearingTheRecoveryRetainsItsPendingBytes)
{
    AppUpgradeJournal journal = fullJournal();
    journal.recovery = AppUpgradeJournal::Recovery { bytesOf("desktop"), bytesOf("pending") };
    store.saveUpgradeJournal(journal);

    // Clearing moves the recovery's pending bytes into retainedPending before dropping the
    // recovery.
    store.clearUpgradeRecovery();
    auto after = store.loadUpgradeJournal();
    EXPECT_FALSE(after.recovery);
    EXPECT_EQ(after.retainedPending, bytesOf("pending"));

    // Without a recovery an older retained value goes too.
    store.clearUpgradeRecovery();
    EXPECT_FALSE(store.loadUpgradeJournal().retainedPending);

    store.saveUpgradeJournal(fullJournal());
    // clearRetainedPending touches only retainedPending, so the recovery from fullJournal
    // survives.
    store.clearRetainedPending();
    after = store.loadUpgradeJournal();
    EXPECT_FALSE(after.retainedPending);
    EXPECT_EQ(after.recovery, fullJournal().recovery);
}

TEST_F(UpgradeJournalFile, ChangesStopBeforeWritingWhenTheJournalDoesNotDecode)
{
    // Each change method loads the journal strictly first, so a broken file throws and keeps its
    // exact bytes.
    writeState("app-upgrade.json", "{broken");
    EXPECT_THROW(store.recordAppIdentity("x", {}), JsonError);
    EXPECT_THROW(store.recordInstalling("1", 1), JsonError);
    EXPECT_THROW(store.clearUpgradeRecovery(), JsonError);
    EXPECT_THROW(store.clearRetainedPending(), JsonError);
    EXPECT_EQ(readFile(store.upgradeJournalURL()), "{broken");
}

} // namespace
