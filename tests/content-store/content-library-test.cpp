/*
 * Tests ContentLibrary's on-disk layout: version names, the pointer files naming the live and
 * staged versions, installed version folders, staging folders, the preview pin, and preparing for
 * an app installation. Reads look in the store folder first and use the older location only when
 * the store has no file of that name; writes go to the store alone. test::ContentStoreFixture
 * supplies the library over a temporary container and helpers that write into either location. The
 * installation tests run the tasks with runTask and drainEvents to watch the transfers gate hold
 * and release.
 */
#include "base/file.h"
#include "base/json.h"
#include "base/uuid.h"
#include "content-store/content-version-name.h"
#include "store/app-upgrade-journal.h"
#include "tests/content-store/content-store-fixture.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

using namespace pellowmar;
namespace fs = std::filesystem;

namespace {

// Two different valid sixteen-digit names, so a test can tell which location a pointer was read
// from.
constexpr const char* liveVersion = "0123456789abcdef";
constexpr const char* otherVersion = "fedcba9876543210";

// Gives nullopt for a missing file, so one EXPECT_EQ compares both absence and content.
std::optional<std::string> readText(const fs::path& path)
{
    return readFileIfExists(path);
}

} // namespace

// Accepted names are 8 to 64 hexadecimal digits in either case. Separators, spaces, dots and
// full-width digits are refused.
TEST(ContentVersionName, AcceptsOnlyEightToSixtyFourHexadecimalDigits)
{
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        { "", false },
        { "0123456", false },
        { "01234567", true },
        { std::string(64, 'f'), true },
        { std::string(65, 'f'), false },
        { "ABCDEF0123", true },
        { "abcdefg123", false },
        { "0123 4567", false },
        { "../../etc", false },
        { "01234567/", false },
        { "０１２３４５６７", false }, // full-width digits: eight characters, not hexadecimal
    };
    for (const auto& c : cases)
        EXPECT_EQ(isContentVersionName(c.name), c.accepted) << '"' << c.name << '"';
}

// storeFile and legacyFile are raw file bodies, nullopt meaning no file; expected is what both
// readPointer and liveVersion must give.
struct PointerCase {
    const char* name;
    std::optional<std::string> storeFile;
    std::optional<std::string> legacyFile;
    std::optional<std::string> expected;
};

void PrintTo(const PointerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ContentPointerReading : public testing::TestWithParam<PointerCase>, public test::ContentStoreFixture { };

// readPointer and liveVersion must agree in every case.
TEST_P(ContentPointerReading, ReadsTheStoreFileElseTheOlderLocation)
{
    const PointerCase& c = GetParam();
    if (c.storeFile)
        writeStore(ContentLibrary::currentPointerName, *c.storeFile);
    if (c.legacyFile)
        writeLegacyStore(ContentLibrary::currentPointerName, *c.legacyFile);
    EXPECT_EQ(library.readPointer(ContentLibrary::currentPointerName), c.expected);
    const std::optional<LiveVersion> live = library.liveVersion();
    EXPECT_EQ(live ? std::optional(live->version) : std::nullopt, c.expected);
}

// Upper case and 64 digits are accepted, so these names come back unchanged.
const std::string upper = "0123456789ABCDEF";
const std::string sixtyFour(64, 'a');

// A body that does not parse, lacks a string version, or names a refused version reads as no
// pointer; extra members are ignored.
INSTANTIATE_TEST_SUITE_P(Cases, ContentPointerReading,
    testing::Values(PointerCase { "NoFile", std::nullopt, std::nullopt, std::nullopt },
        PointerCase { "LowerCase", test::ContentStoreFixture::pointer(liveVersion), std::nullopt, liveVersion },
        PointerCase { "UpperCase", test::ContentStoreFixture::pointer(upper), std::nullopt, upper },
        PointerCase { "SixtyFourDigits", test::ContentStoreFixture::pointer(sixtyFour), std::nullopt, sixtyFour },
        PointerCase { "SevenDigits", test::ContentStoreFixture::pointer("0123456"), std::nullopt, std::nullopt },
        PointerCase { "SixtyFiveDigits", test::ContentStoreFixture::pointer(std::string(65, 'a')), std::nullopt,
            std::nullopt },
        PointerCase { "NotHexadecimal", test::ContentStoreFixture::pointer("0123456g"), std::nullopt, std::nullopt },
        PointerCase { "PathInsteadOfName", test::ContentStoreFixture::pointer("../01234567"), std::nullopt,
            std::nullopt },
        PointerCase { "NotJson", std::string("{\"version\":"), std::nullopt, std::nullopt },
        PointerCase { "VersionNotAString", std::string(R"({"version":12345678})"), std::nullopt, std::nullopt },
        PointerCase { "OtherMembersIgnored", std::string(R"({"version":"0123456789abcdef","at":1})"), std::nullopt,
            liveVersion },
        PointerCase { "OnlyAtTheOlderLocation", std::nullopt, test::ContentStoreFixture::pointer(otherVersion),
            otherVersion },
        PointerCase { "StoreFileWins", test::ContentStoreFixture::pointer(liveVersion),
            test::ContentStoreFixture::pointer(otherVersion), liveVersion },
        // The store's file exists, so the older location is not consulted.
        PointerCase { "BadStoreFileHidesTheOlderOne", std::string("garbage"),
            test::ContentStoreFixture::pointer(otherVersion), std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

class ContentLibraryLayout : public testing::Test, public test::ContentStoreFixture { };

// writePointer does not create the store folder: before prepareContentDirectory it throws
// FileError and leaves nothing behind.
TEST_F(ContentLibraryLayout, WritesPointersToTheStoreOnly)
{
    writeLegacyStore(ContentLibrary::stagedPointerName, pointer(otherVersion));
    EXPECT_THROW(library.writePointer(ContentLibrary::stagedPointerName, liveVersion), FileError)
        << "the store folder is not created by a pointer write";
    EXPECT_FALSE(fs::exists(library.storeFolder()));

    library.prepareContentDirectory();
    // Writes only the version member to the store and leaves the older location's file as it was,
    // yet reading prefers the store's value.
    library.writePointer(ContentLibrary::stagedPointerName, liveVersion);
    EXPECT_EQ(readText(library.storeFolder() / ContentLibrary::stagedPointerName),
        std::string(R"({"version":"0123456789abcdef"})"));
    EXPECT_EQ(readText(library.legacyStoreFolder() / ContentLibrary::stagedPointerName), pointer(otherVersion));
    EXPECT_EQ(library.readPointer(ContentLibrary::stagedPointerName), liveVersion);
}

// The stamp is the pointer file's own, wherever the clock stood when it was
// written: hours ahead of now is read as it is.
TEST_F(ContentLibraryLayout, TheLiveContentIsThePointersVersionStampedWithItsFile)
{
    writeLegacyStore(ContentLibrary::currentPointerName, pointer(otherVersion));
    // The file's time is set three hours ahead. since takes it as it is, without bringing it back
    // to now, allowing five seconds of slack.
    const auto ahead = fs::file_time_type::clock::now() + std::chrono::hours(3);
    fs::last_write_time(library.legacyStoreFolder() / ContentLibrary::currentPointerName, ahead);
    const std::optional<LiveVersion> live = library.liveVersion();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->version, otherVersion);
    ASSERT_TRUE(live->since);
    EXPECT_NEAR(live->since->unixSeconds() - Date::now().unixSeconds(), 3 * 3600, 5);
}

// A folder counts as installed only with a valid name and a catalog.json. The store is searched
// first, and its folder of that name wins even without a catalog.
TEST_F(ContentLibraryLayout, FindsInstalledVersionsInTheStoreElseTheOlderLocation)
{
    const fs::path inStore = installStoreVersion(liveVersion);
    writeLegacyStore(fs::path(otherVersion) / "catalog.json", "{}");
    // aaaaaaaa has only stories.json in the store; its catalog.json exists only in the older
    // location.
    writeStore(fs::path("aaaaaaaa") / "stories.json", "{}");
    writeLegacyStore(fs::path("aaaaaaaa") / "catalog.json", "{}");
    writeStore(fs::path("BBBBBBBB") / "catalog.json", "{}");
    // These folders have catalogs but invalid names, so they are never reported.
    writeStore(fs::path("0123456") / "catalog.json", "{}");
    writeStore(fs::path("not-a-version") / "catalog.json", "{}");

    EXPECT_EQ(library.installedVersion(liveVersion), inStore);
    EXPECT_EQ(library.installedVersion(otherVersion), library.legacyStoreFolder() / otherVersion);
    EXPECT_EQ(library.installedVersion("BBBBBBBB"), library.storeFolder() / "BBBBBBBB");
    // A folder without a catalog is not installed, and it hides the older
    // location's folder of the same name.
    EXPECT_EQ(library.installedVersion("aaaaaaaa"), std::nullopt);
    EXPECT_EQ(library.installedVersion("0123456"), std::nullopt);
    EXPECT_EQ(library.installedVersion("not-a-version"), std::nullopt);
    EXPECT_EQ(library.installedVersion("cccccccc"), std::nullopt);
}

// Each call returns a new path under ContentStaging, named ".staging-" plus an upper-case UUID,
// without creating it. The call does create the parent, the store folder and a CACHEDIR.TAG file
// inside the store.
TEST_F(ContentLibraryLayout, StagingFoldersAreFreshAndNotYetCreated)
{
    const fs::path first = library.makeStagingDirectory();
    const fs::path second = library.makeStagingDirectory();
    EXPECT_NE(first, second);
    for (const fs::path& folder : { first, second }) {
        EXPECT_EQ(folder.parent_path(), container.path() / "Library/Caches/dev.pellowmar.app/ContentStaging");
        EXPECT_FALSE(fs::exists(folder));
        const std::string name = folder.filename().string();
        ASSERT_EQ(name.rfind(".staging-", 0), 0u) << name;
        // Skipping 9 characters drops the ".staging-" prefix.
        const auto uuid = Uuid::parse(name.substr(9));
        ASSERT_TRUE(uuid) << name;
        EXPECT_EQ(uuid->toString(), name.substr(9)) << "the UUID is written in upper case";
    }
    EXPECT_TRUE(fs::is_directory(first.parent_path()));
    EXPECT_TRUE(fs::is_directory(library.storeFolder()));
    EXPECT_TRUE(fs::is_regular_file(library.storeFolder() / "CACHEDIR.TAG")) << "the store is kept out of backups";
}

TEST_F(ContentLibraryLayout, PreparingFailsWhenTheStoreCannotBeAFolder)
{
    // A regular file at the state folder's path stops the folders being created, so both preparing
    // and making a staging folder throw FileError.
    container.write(fs::path(SharedStore::stateFolderPath), "a file where the state folder belongs");
    EXPECT_THROW(library.prepareContentDirectory(), FileError);
    EXPECT_THROW(library.makeStagingDirectory(), FileError);
}

struct PinCase {
    const char* name;
    std::optional<std::string> pin;
    // Whether the pin's online version has an installed folder in the store.
    bool onlineInstalled;
    std::optional<std::string> expectedResult;
    // The live pointer afterwards; "unchanged" keeps the one written before.
    std::optional<std::string> expectedCurrent;
    bool pinRemoved;
};

void PrintTo(const PinCase& c, std::ostream* out)
{
    *out << c.name;
}

class ContentPreviewPinning : public testing::TestWithParam<PinCase>, public test::ContentStoreFixture { };

// With liveVersion as the live pointer, a pin that reads is returned and removed. The live pointer
// moves to the pin's online version when that version is installed; otherwise it reads as none. A
// pin that does not read, or lacks performers, stays in place and changes nothing.
TEST_P(ContentPreviewPinning, HonoursAndRemovesThePin)
{
    const PinCase& c = GetParam();
    writeStore(ContentLibrary::currentPointerName, pointer(liveVersion));
    if (c.onlineInstalled)
        installStoreVersion(otherVersion);
    if (c.pin)
        writeStore(ContentLibrary::previewPinName, *c.pin);

    EXPECT_EQ(library.preparePreviewPin(), c.expectedResult);
    EXPECT_EQ(library.readPointer(ContentLibrary::currentPointerName), c.expectedCurrent);
    // The pin file remains exactly when one was written and not removed.
    EXPECT_EQ(fs::exists(library.storeFolder() / ContentLibrary::previewPinName), c.pin.has_value() && !c.pinRemoved);
}

// Its online version is otherVersion, which OnlineInstalled installs.
const std::string pinWithOnline = R"({"version":"aaaaaaaa","online":"fedcba9876543210","performers":["cat"]})";

INSTANTIATE_TEST_SUITE_P(Cases, ContentPreviewPinning,
    testing::Values(PinCase { "NoPin", std::nullopt, false, std::nullopt, liveVersion, false },
        PinCase { "OnlineInstalled", pinWithOnline, true, "aaaaaaaa", otherVersion, true },
        PinCase { "OnlineNotInstalled", pinWithOnline, false, "aaaaaaaa", std::nullopt, true },
        PinCase { "WithoutOnline", std::string(R"({"version":"aaaaaaaa","performers":[]})"), true, "aaaaaaaa",
            std::nullopt, true },
        PinCase { "OnlineNotAVersionName",
            std::string(R"({"version":"aaaaaaaa","online":"../x","performers":[]})"), true, "aaaaaaaa",
            std::nullopt, true },
        PinCase { "Unreadable", std::string("{"), true, std::nullopt, liveVersion, false },
        PinCase { "MissingPerformers", std::string(R"({"version":"aaaaaaaa"})"), true, std::nullopt, liveVersion,
            false }),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

class InstallationPreparation : public testing::Test, public test::ContentStoreFixture {
protected:
    // Sets up the core application before each test runs tasks and drains events.
    void SetUp() override { test::coreApplication(); }

    // The target the upgrade journal records as being installed, or none.
    std::optional<AppUpgradeJournal::Target> installing() const
    {
        return library.store().loadUpgradeJournal().installing;
    }
    bool listWritten() const { return fs::exists(library.store().downloadedListURL()); }
};

} // namespace

// With the gate free, preparing records the version and build, writes the downloaded list, and
// releases the gate when done.
TEST_F(InstallationPreparation, RecordsTheUpdateAndTheDownloadedListThenLeavesTheGate)
{
    test::runTask(library.prepareForInstallation("2.1", 214, CancellationToken()));
    EXPECT_EQ(installing(), (AppUpgradeJournal::Target { "2.1", 214 }));
    EXPECT_TRUE(listWritten());
    EXPECT_FALSE(library.transfers().isHeld());
}

TEST_F(InstallationPreparation, WaitsWhileAnotherContentOperationHoldsTheGate)
{
    test::runTask(library.transfers().enter());
    auto preparation = library.prepareForInstallation("2.1", 214, CancellationToken());
    // Drains events so the task runs as far as the gate, where it becomes the one waiter.
    test::drainEvents();
    EXPECT_EQ(library.transfers().waitingCount(), 1u);
    EXPECT_FALSE(installing());
    EXPECT_FALSE(listWritten());

    library.transfers().leave();
    test::runTask(std::move(preparation));
    EXPECT_EQ(installing(), (AppUpgradeJournal::Target { "2.1", 214 }));
    EXPECT_FALSE(library.transfers().isHeld());
}

// Cancelled while queued, the task throws CancelledError once the gate is left, writes nothing and
// does not keep the gate, so the next preparation enters at once.
TEST_F(InstallationPreparation, CancelledWhileWaitingWritesNothingAndPassesTheGateOn)
{
    test::runTask(library.transfers().enter());
    CancellationSource source;
    auto preparation = library.prepareForInstallation("2.1", 214, source.token());
    test::drainEvents();
    // Cancel comes before leave, so the waiter is already cancelled when it is woken.
    source.cancel();
    library.transfers().leave();
    EXPECT_THROW(test::runTask(std::move(preparation)), CancelledError);
    EXPECT_FALSE(installing());
    EXPECT_FALSE(listWritten());
    EXPECT_FALSE(library.transfers().isHeld());
    // The next operation gets in at once.
    test::runTask(library.prepareForInstallation("2.2", 220, CancellationToken()));
    EXPECT_EQ(installing(), (AppUpgradeJournal::Target { "2.2", 220 }));
}

// A journal of the wrong shape makes preparation throw JsonError, leaves the file byte for byte as
// it was, and still releases the gate.
TEST_F(InstallationPreparation, AJournalThatDoesNotReadFailsAndLeavesTheGate)
{
    const std::string corrupt = R"({"supported":"not a list"})";
    container.write(fs::path(SharedStore::stateFolderPath) / SharedStore::upgradeJournalName, corrupt);
    EXPECT_THROW(test::runTask(library.prepareForInstallation("2.1", 214, CancellationToken())), JsonError);
    EXPECT_EQ(readFile(library.store().upgradeJournalURL()), corrupt);
    EXPECT_FALSE(library.transfers().isHeld());
}
