/*
 * Checks the identity migration and the retirement that follows it. The migration carries data
 * from a legacy container and a legacy defaults suite into the app's store. The retirement later
 * archives the legacy data and deletes it. `migrate` copies only the items and settings the app
 * lacks, records them in a marker file, and returns nothing once that marker exists.
 * `retireLegacyData` does nothing before the marker exists; once it does, it either completes and
 * writes its own marker, or throws and leaves both trees and the legacy defaults as they were. The
 * tests compare whole trees, as path-to-bytes maps, before and after each call.
 */
#include "base/file.h"
#include "base/json.h"
#include "content/product-error.h"
#include "store/identity-migration.h"
#include "tests/store/migration-fixture.h"
#include "tests/support/fake-defaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using test::FakeDefaults;
using test::readBytes;
using test::treeOf;
using Report = IdentityMigration::Report;

constexpr std::string_view suite = IdentityMigration::legacySuiteName;

// `appDefaults` is the app's own defaults; `legacyDefaults` stands for the legacy suite and is
// passed by pointer, so the migration can also read from it.
class IdentityMigrationTest : public test::MigrationFixture {
public:
    FakeDefaults appDefaults;
    FakeDefaults legacyDefaults { std::string(suite) };

    // Returns the report of what was copied, or nothing when the identity marker already exists.
    std::optional<Report> migrate(std::optional<fs::path> legacyRoot)
    {
        return IdentityMigration::migrate(root, legacyRoot, &legacyDefaults, appDefaults, content);
    }
    void retire(std::optional<fs::path> legacyRoot)
    {
        IdentityMigration::retireLegacyData(root, legacyRoot, &legacyDefaults, suite, content);
    }
    // Decodes the marker file into a Report, so each test can check that what was written matches
    // what was returned.
    Report marker() const
    {
        return Report::fromJson(parseJson(readBytes(state(std::string(IdentityMigration::identityMarkerName)))));
    }
    // Installs an intact current content version in the app's store.
    void installCurrentContent()
    {
        const std::string version = "0123456789abcdef";
        const fs::path folder = store.contentStoreURL() / version;
        temp.write(folder / "catalog.json", "{}");
        temp.write(store.contentStoreURL() / "current.json", R"({"version":")" + version + R"("})");
        temp.write(folder / ".manifest.json",
            R"({"format":1,"version":")" + version
                + R"(","files":[{"path":"catalog.json","sha256":"44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a","size":2}]})");
    }
};

TEST_F(IdentityMigrationTest, CopiesWhatTheAppLacksAndWritesTheMarker)
{
    writeLegacy("desktop.json", "legacy desktop");
    writeLegacy("preferences.json", "legacy preferences");
    writeLegacy("CloudContent/v1/deep/file.bin", "content");
    writeStore(fs::path(SharedStore::stateFolderPath) / "desktop.json", "own desktop");
    legacyDefaults.set("frequency", 3);
    legacyDefaults.set("language", "en");
    legacyDefaults.set("quiet", true);
    legacyDefaults.set("unrelated", "x");
    appDefaults.set("language", "zh-Hans");

    // The app already has its own desktop.json and its own language setting, so neither appears in
    // the report, and neither is overwritten.
    const auto report = migrate(legacy);

    // The report lists copied items first and copied setting keys second; "unrelated" is not a
    // setting the migration moves.
    const Report expected { { "preferences.json", "CloudContent" }, { "frequency", "quiet" } };
    EXPECT_EQ(report, expected);
    EXPECT_EQ(marker(), expected);
    EXPECT_EQ(readBytes(state("desktop.json")), "own desktop");
    EXPECT_EQ(readBytes(state("preferences.json")), "legacy preferences");
    EXPECT_EQ(readBytes(state("CloudContent/v1/deep/file.bin")), "content");
    // The copied content folder is prepared as a cache folder before it is used.
    EXPECT_TRUE(fs::exists(state("CloudContent/CACHEDIR.TAG"))) << "content folder not prepared";
    EXPECT_EQ(appDefaults.object("language"), PropertyListValue("zh-Hans"));
    EXPECT_EQ(appDefaults.object("frequency"), PropertyListValue(3));
    EXPECT_FALSE(appDefaults.object("unrelated"));
    // Copied, not moved: the earlier files stay until the retirement.
    EXPECT_TRUE(fs::exists(legacy / "desktop.json"));
    EXPECT_TRUE(fs::exists(legacy / "CloudContent/v1/deep/file.bin"));

    // A second launch finds the marker and changes nothing.
    legacyDefaults.set("sound", false);
    writeLegacy("pending-desktop.json", "late");
    const auto before = treeOf(root);
    EXPECT_FALSE(migrate(legacy));
    EXPECT_EQ(treeOf(root), before);
    EXPECT_FALSE(appDefaults.object("sound"));
}

TEST_F(IdentityMigrationTest, WithoutALegacyContainerOnlySettingsMove)
{
    // The legacy root is either absent or the store root itself, given with a trailing slash; both
    // cases must be treated as having no legacy container.
    for (const bool sameAsStore : { false, true }) {
        SCOPED_TRACE(sameAsStore ? "legacy root is the store root" : "no legacy root");
        fs::remove_all(root);
        fs::create_directories(root);
        appDefaults.domains.clear();
        legacyDefaults.set("live", true);
        writeStore("desktop.json", "root file");
        const std::optional<fs::path> legacyRoot
            = sameAsStore ? std::optional<fs::path>(root.string() + "/") : std::nullopt;

        // Only the defaults key moves; the store root's own desktop.json is not copied into the
        // state folder.
        EXPECT_EQ(migrate(legacyRoot), (Report { {}, { "live" } }));
        EXPECT_EQ(marker(), (Report { {}, { "live" } }));
        EXPECT_FALSE(fs::exists(state("desktop.json")));
    }
}

// A link inside a legacy item must make the migration throw EPERM, not follow it.
TEST_F(IdentityMigrationTest, ALinkInALegacyItemStopsBeforeAnyMarker)
{
    writeLegacy("desktop.json", "legacy desktop");
    writeLegacy("CloudContent/v1/a/file.bin", "content");
    fs::create_symlink("/etc", legacy / "CloudContent/v1/a/escape");
    legacyDefaults.set("sound", true);

    try {
        migrate(legacy);
        FAIL() << "migrated through a symbolic link";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), EPERM);
    }
    // No marker is written, so the next launch retries.
    EXPECT_FALSE(fs::exists(state(std::string(IdentityMigration::identityMarkerName))));
    // The content folder holding the link is not left half copied in the state folder.
    EXPECT_FALSE(fs::exists(state("CloudContent")));
    // The next launch tries again; the item copied before the failure is
    // skipped as existing then.
    EXPECT_EQ(readBytes(state("desktop.json")), "legacy desktop");
}

TEST_F(IdentityMigrationTest, RetirementArchivesImportsAndDeletesTheEarlierData)
{
    installCurrentContent();
    writeLegacy("desktop.json", "legacy desktop");
    writeLegacy("selected-performer.json", "legacy selection");
    writeLegacy("CloudContent/v1/file.bin", "content");
    writeLegacy("read-0.json", "receipt 0");
    writeLegacy("read-8.json", "receipt 8");
    writeLegacy("unrelated.txt", "stays");
    legacyDefaults.set("sound", true);
    legacyDefaults.set("name", "名前");

    // Not before the identity migration has completed.
    const auto untouched = treeOf(legacy);
    // Before the migration has written its marker, retirement changes nothing and creates no
    // archive.
    retire(legacy);
    EXPECT_EQ(treeOf(legacy), untouched);
    EXPECT_FALSE(fs::exists(state(std::string(IdentityMigration::archiveFolderName))));

    ASSERT_TRUE(migrate(legacy));
    retire(legacy);

    const fs::path archive = state(std::string(IdentityMigration::archiveFolderName));
    EXPECT_EQ(readBytes(archive / "desktop.json"), "legacy desktop");
    EXPECT_EQ(readBytes(archive / "selected-performer.json"), "legacy selection");
    // The legacy defaults are archived as a binary property list, whose files begin with
    // "bplist00".
    EXPECT_EQ(readBytes(archive / "preferences.plist").substr(0, 8), "bplist00");
    // Everything the retirement knows about is removed from the legacy tree: the desktop, the
    // selection, both receipts and the content folder. Only the unknown file stays.
    EXPECT_EQ(treeOf(legacy), (std::map<std::string, std::string> { { "unrelated.txt", "stays" } }));
    EXPECT_FALSE(legacyDefaults.persistentDomain(suite));
    // The retirement marker ends the process: the file written again below is not archived or
    // deleted by the next call.
    EXPECT_EQ(readBytes(state(std::string(SharedStore::retiredLegacyMarkerName))), R"({"retired":true})");

    writeLegacy("desktop.json", "written again by the earlier product");
    const auto before = std::make_pair(treeOf(root), treeOf(legacy));
    retire(legacy);
    EXPECT_EQ(std::make_pair(treeOf(root), treeOf(legacy)), before);
}

TEST_F(IdentityMigrationTest, RetirementStopsWithoutChangingAnything)
{
    struct Case {
        const char* name;
        std::function<void(IdentityMigrationTest&)> arrange;
        std::function<void(const std::exception&)> check;
    };
    // Builds a check that the thrown exception is a FileError carrying the given errno.
    const auto fileError = [](int number) {
        return [number](const std::exception& error) {
            const auto* file = dynamic_cast<const FileError*>(&error);
            ASSERT_TRUE(file) << error.what();
            EXPECT_EQ(file->errorNumber(), number);
        };
    };
    const std::vector<Case> cases {
        { "receipt is a link", [](auto& t) { fs::create_symlink("/etc/hostname", t.legacy / "read-4.json"); },
            fileError(EPERM) },
        { "legacy root is a link",
            [](auto& t) {
                // The real folder is moved aside and a directory link takes its place, so the
                // legacy root is a link to a real tree.
                fs::rename(t.legacy, t.temp / "real-legacy");
                fs::create_directory_symlink(t.temp / "real-legacy", t.legacy);
            },
            fileError(EPERM) },
        { "current content damaged",
            [](auto& t) { t.temp.write(t.store.contentStoreURL() / "0123456789abcdef/catalog.json", "{ }"); },
            [](const std::exception& error) {
                const auto* product = dynamic_cast<const ProductError*>(&error);
                ASSERT_TRUE(product) << error.what();
                EXPECT_EQ(product->kind(), ProductError::Kind::invalidContent);
            } },
    };
    // Each case starts from scratch: the root, the legacy tree and any folder moved aside by an
    // earlier case are removed, then a completed migration is set up again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::remove_all(legacy);
        fs::remove_all(temp / "real-legacy");
        fs::create_directories(legacy);
        installCurrentContent();
        writeLegacy("desktop.json", "legacy desktop");
        writeLegacy("read-1.json", "receipt");
        // A legacy content folder is present, so retirement has an import to do as well.
        writeLegacy("Content/versions/x/manifest.json", "{}");
        legacyDefaults.set("sound", true);
        ASSERT_TRUE(migrate(legacy));
        c.arrange(*this);

        const auto before = std::make_pair(treeOf(root), treeOf(legacy));
        try {
            retire(legacy);
            ADD_FAILURE() << "retired anyway";
        } catch (const std::exception& error) {
            c.check(error);
        }
        // Whatever the reason for stopping, neither tree changes and the legacy defaults domain
        // still exists.
        EXPECT_EQ(std::make_pair(treeOf(root), treeOf(legacy)), before);
        EXPECT_TRUE(legacyDefaults.persistentDomain(suite));
    }
}

TEST_F(IdentityMigrationTest, ADifferingArchivedFileStopsEveryRetirement)
{
    installCurrentContent();
    writeLegacy("desktop.json", "legacy desktop");
    writeLegacy("preferences.json", "legacy preferences");
    ASSERT_TRUE(migrate(legacy));
    const fs::path archive = state(std::string(IdentityMigration::archiveFolderName));
    // An archive entry with different bytes already sits where desktop.json would be archived.
    writeStore(fs::relative(archive, root) / "desktop.json", "archived earlier");

    // A second attempt hits the same conflict, which shows the first attempt left nothing behind
    // that would change the outcome.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            retire(legacy);
            FAIL() << "overwrote the archived file";
        } catch (const FileError& error) {
            // The error names the archive path, so the user can tell which of the two files to
            // remove.
            EXPECT_EQ(error.errorNumber(), EEXIST);
            EXPECT_EQ(error.path(), archive / "desktop.json");
        }
    }
    EXPECT_EQ(readBytes(archive / "desktop.json"), "archived earlier");
    EXPECT_EQ(readBytes(legacy / "desktop.json"), "legacy desktop");
    EXPECT_FALSE(fs::exists(state(std::string(SharedStore::retiredLegacyMarkerName))));

    // Once the user removes one of the two, the retirement completes.
    fs::remove(archive / "desktop.json");
    // With the conflict gone, the same call archives both files and writes the retirement marker.
    retire(legacy);
    EXPECT_EQ(readBytes(archive / "desktop.json"), "legacy desktop");
    EXPECT_EQ(readBytes(archive / "preferences.json"), "legacy preferences");
    EXPECT_TRUE(fs::exists(state(std::string(SharedStore::retiredLegacyMarkerName))));
}

} // namespace
} // namespace pellowmar
