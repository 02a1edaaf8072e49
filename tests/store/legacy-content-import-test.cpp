/*
 * Checks two things: importing the legacy container's Content folder into an archive, and
 * verifying the app's own current content. In the cases shown, a snapshot under "versions" is
 * imported when its folder name is 64 hex digits, its manifest has the expected kind, project and
 * asset list, and its folder holds exactly the listed assets. The snapshot then becomes a record
 * named by that digest, holding the manifest's bytes. A delivery under "deliveries" is recorded
 * when its name is a UUID and it names an imported snapshot. Imported items leave the legacy
 * folder; rejected ones stay byte for byte. Links raise EPERM before anything moves.
 */
#include "base/file.h"
#include "base/json.h"
#include "content/product-error.h"
#include "store/identity-migration.h"
#include "tests/store/migration-fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::treeOf;

// Returns a digest-shaped name: 64 copies of one character, so different fills give different
// snapshot names.
std::string digest(char fill) { return std::string(64, fill); }

// The legacy content folder, and the archive with its records folder where the import puts
// snapshots and deliveries.
class LegacyContentImportTest : public test::MigrationFixture {
public:
    fs::path contentFolder = legacy / "Content";
    fs::path archive = root / "archive";
    fs::path records = archive / "ContentRecords";

    // A well-formed snapshot with one asset per digest; `edit` may spoil it.
    fs::path writeSnapshot(const std::string& name, const std::vector<std::string>& assets,
        const std::function<void(Json&)>& edit = {})
    {
        Json manifest { { "kind", "content-snapshot" }, { "projectId", "pellowmar" }, { "extra", 1 },
            { "assets", Json::array() } };
        for (const std::string& sha : assets) {
            manifest["assets"].push_back({ { "sha256", sha }, { "path", "assets/" + sha } });
            writeLegacy("Content/versions/" + name + "/assets/" + sha, "asset " + sha);
        }
        if (assets.empty())
            fs::create_directories(contentFolder / "versions" / name / "assets");
        if (edit)
            edit(manifest);
        // The manifest is written after the assets, and its parent folder is the snapshot folder
        // the caller may spoil further.
        return writeLegacy("Content/versions/" + name + "/manifest.json", dumpJson(manifest)).parent_path();
    }
    // A delivery is a small JSON file that names its snapshot by manifest digest.
    void writeDelivery(const std::string& fileName, const std::string& snapshot)
    {
        writeLegacy("Content/deliveries/" + fileName, dumpJson(Json { { "manifestSHA256", snapshot } }));
    }
    void import() { IdentityMigration::importLegacyContent(contentFolder, archive); }
};

TEST_F(LegacyContentImportTest, WellFormedSnapshotsAndTheirDeliveriesAreRecorded)
{
    const std::string first = digest('a');
    // The first 16 digits are upper case and the rest lower case, so snapshot names accept either
    // case.
    const std::string second = "0123456789ABCDEF" + digest('f').substr(16);
    writeSnapshot(first, { digest('1'), digest('2') });
    // The manifest's bytes are captured before the import, so the record can be compared with them
    // exactly.
    const std::string manifestBytes = readBytes(contentFolder / "versions" / first / "manifest.json");
    // A snapshot with no assets is still well formed and is imported.
    writeSnapshot(second, {});
    const std::string delivery = "6F9619FF-8B86-D011-B42D-00C04FC964FF.json";
    writeDelivery(delivery, first);

    import();

    EXPECT_EQ(readBytes(records / (first + ".json")), manifestBytes);
    EXPECT_TRUE(fs::exists(records / (second + ".json")));
    EXPECT_EQ(parseJson(readBytes(records / delivery)).at("manifestSHA256"), first);
    // Once its snapshots and deliveries are moved, the emptied content folder is removed as well.
    EXPECT_FALSE(fs::exists(contentFolder)) << "emptied content folder left behind";

    // Nothing left: a repeated import changes nothing.
    const auto before = treeOf(archive);
    import();
    EXPECT_EQ(treeOf(archive), before);
}

TEST_F(LegacyContentImportTest, MalformedSnapshotsStayInPlace)
{
    struct Case {
        const char* name;
        std::string folder;
        std::function<void(Json&)> edit;
        std::function<void(const fs::path&)> after;
    };
    // Each case breaks one rule: the name length, the name's alphabet, the project id's exact
    // case, the kind, the type of assets, an asset's path or its place, an unlisted file in assets
    // or beside them, or the manifest's own type.
    const std::vector<Case> cases {
        { "63 digits", digest('b').substr(1), {}, {} },
        { "a g among the digits", "g" + digest('b').substr(1), {}, {} },
        { "other case of project", digest('c'), [](Json& m) { m["projectId"] = "Pellowmar"; }, {} },
        { "other kind", digest('c'), [](Json& m) { m["kind"] = "snapshot"; }, {} },
        { "no assets array", digest('c'), [](Json& m) { m["assets"] = Json::object(); }, {} },
        { "asset without path", digest('c'), [](Json& m) { m["assets"][0].erase("path"); }, {} },
        { "asset path elsewhere", digest('c'),
            [](Json& m) { m["assets"][0]["path"] = "../" + m["assets"][0]["sha256"].get<std::string>(); }, {} },
        { "extra asset file", digest('d'), {},
            [](const fs::path& folder) { std::ofstream(folder / "assets" / digest('9')) << "x"; } },
        { "hidden extra entry", digest('d'), {},
            [](const fs::path& folder) { std::ofstream(folder / ".hidden") << "x"; } },
        { "manifest not an object", digest('e'), [](Json& m) { m = Json::array(); }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(legacy);
        fs::remove_all(archive);
        // Each case writes one asset under its own folder name, then applies the edit and any
        // later damage.
        const fs::path folder = writeSnapshot(c.folder, { digest('1') }, c.edit);
        if (c.after)
            c.after(folder);
        // The delivery names the case's snapshot; since that snapshot is refused, the delivery
        // must stay too.
        writeDelivery("6F9619FF-8B86-D011-B42D-00C04FC964FF.json", c.folder);
        const auto before = treeOf(legacy);

        import();

        EXPECT_EQ(treeOf(legacy), before);
        // No records folder is created when nothing qualifies.
        EXPECT_FALSE(fs::exists(records));
    }
}

TEST_F(LegacyContentImportTest, DeliveriesNeedAUuidNameAndAnImportedSnapshot)
{
    const std::string imported = digest('a');
    writeSnapshot(imported, { digest('1') });
    writeDelivery("not-a-uuid.json", imported);
    // This delivery names a snapshot that does not exist, so it stays.
    writeDelivery("6F9619FF-8B86-D011-B42D-00C04FC964FF.json", digest('b'));
    writeDelivery("7F9619FF-8B86-D011-B42D-00C04FC964FF.json", imported);
    // A delivery that is not JSON stays untouched rather than stopping the import.
    writeLegacy("Content/deliveries/8F9619FF-8B86-D011-B42D-00C04FC964FF.json", "not json");

    import();

    // Exactly the three unqualified deliveries remain, with their bytes unchanged.
    EXPECT_EQ(treeOf(contentFolder / "deliveries"),
        (std::map<std::string, std::string> {
            { "6F9619FF-8B86-D011-B42D-00C04FC964FF.json", R"({"manifestSHA256":")" + digest('b') + "\"}" },
            { "8F9619FF-8B86-D011-B42D-00C04FC964FF.json", "not json" },
            { "not-a-uuid.json", R"({"manifestSHA256":")" + imported + "\"}" } }));
    // The only delivery with a UUID name that names an imported snapshot is recorded under its own
    // name.
    EXPECT_TRUE(fs::exists(records / "7F9619FF-8B86-D011-B42D-00C04FC964FF.json"));
    // The versions folder is emptied by the import and removed, while the content folder stays
    // because deliveries remain in it.
    EXPECT_FALSE(fs::exists(contentFolder / "versions"));
    EXPECT_TRUE(fs::exists(contentFolder));
}

TEST_F(LegacyContentImportTest, LinksStopTheImportAndAMissingFolderIsNothing)
{
    import();
    EXPECT_FALSE(fs::exists(archive));

    const std::string name = digest('a');
    const fs::path folder = writeSnapshot(name, { digest('1') });
    fs::remove(folder / "assets" / digest('1'));
    // The listed asset is replaced by a link of the same name, so only the link check can refuse
    // it.
    fs::create_symlink("/etc/hostname", folder / "assets" / digest('1'));
    const auto before = treeOf(legacy);
    try {
        import();
        FAIL() << "imported a snapshot holding a symbolic link";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), EPERM);
    }
    // Nothing moved and no records exist, so the link was found before any part of the snapshot
    // was moved.
    EXPECT_EQ(treeOf(legacy), before);
    EXPECT_FALSE(fs::exists(records));
}

// The app's own current content, which the retirement checks first.
class CurrentContentTest : public test::MigrationFixture {
public:
    std::string version = "0123456789abcdef";
    fs::path folder = store.contentStoreURL() / version;

    // Writes the catalog, the pointer to the version and a manifest listing the catalog with the
    // given digest and size; the cases below pass values that do not match to damage the version.
    void install(const std::string& fileBytes, const std::string& sha256, std::int64_t size)
    {
        temp.write(folder / "catalog.json", fileBytes);
        temp.write(store.contentStoreURL() / "current.json", R"({"version":")" + version + R"("})");
        Json manifest { { "format", 1 }, { "version", version },
            { "files", Json::array({ { { "path", "catalog.json" }, { "sha256", sha256 }, { "size", size } } }) } };
        temp.write(folder / ".manifest.json", dumpJson(manifest));
    }
};

constexpr const char* catalogDigest = "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"; // "{}"

// The intact install must pass first, so each failure below comes from its own damage alone.
TEST_F(CurrentContentTest, OnlyAnIntactVersionPasses)
{
    install("{}", catalogDigest, 2);
    EXPECT_NO_THROW(IdentityMigration::verifyCurrentContent(content));

    struct Case {
        const char* name;
        std::function<void(CurrentContentTest&)> damage;
    };
    const std::vector<Case> cases {
        { "no pointer", [](auto& t) { fs::remove(t.store.contentStoreURL() / "current.json"); } },
        { "pointer to a missing version", [](auto& t) { fs::remove_all(t.folder); } },
        { "upper-case digest",
            [](auto& t) {
                // Upper-casing the digest changes only its case, yet the manifest is refused,
                // unlike the snapshot folder names above.
                std::string upper = catalogDigest;
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                t.install("{}", upper, 2);
            } },
        { "one byte short although the digest matches", [](auto& t) { t.install("{}", catalogDigest, 3); } },
        { "changed bytes", [](auto& t) { t.install("[]", catalogDigest, 2); } },
        // Refused as it is opened: read whole, it would never end.
        { "a file grown far past its listed size",
            [](auto& t) { fs::resize_file(t.folder / "catalog.json", std::uintmax_t(1) << 40); } },
        { "manifest unreadable", [](auto& t) { t.temp.write(t.folder / ".manifest.json", "{"); } },
        { "manifest of another version",
            [](auto& t) {
                // The folder moves under another name and the pointer follows it, but the manifest
                // still names the old version.
                const std::string other = "fedcba9876543210";
                fs::rename(t.folder, t.store.contentStoreURL() / other);
                t.temp.write(t.store.contentStoreURL() / "current.json", R"({"version":")" + other + R"("})");
            } },
    };
    // Each case starts from a fresh intact install, since the damage changes the files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store.contentStoreURL());
        install("{}", catalogDigest, 2);
        c.damage(*this);
        try {
            IdentityMigration::verifyCurrentContent(content);
            ADD_FAILURE() << "damaged content passed";
        } catch (const ProductError& error) {
            EXPECT_EQ(error.kind(), ProductError::Kind::invalidContent);
        }
    }
}

// A link or a listed file that is missing is a file error with its own errno, never reported as
// invalid content.
TEST_F(CurrentContentTest, ALinkOrAMissingFileIsAFileError)
{
    struct Case {
        const char* name;
        std::function<void(CurrentContentTest&)> arrange;
        int errorNumber;
    };
    const std::vector<Case> cases {
        { "link in the version", [](auto& t) { fs::create_symlink("catalog.json", t.folder / "alias"); }, EPERM },
        { "listed file missing",
            [](auto& t) {
                // A listed file that does not exist must fail with ENOENT before its digest is
                // compared.
                Json manifest = parseJson(readBytes(t.folder / ".manifest.json"));
                manifest["files"].push_back({ { "path", "missing.json" }, { "sha256", catalogDigest }, { "size", 2 } });
                t.temp.write(t.folder / ".manifest.json", dumpJson(manifest));
            },
            ENOENT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store.contentStoreURL());
        install("{}", catalogDigest, 2);
        c.arrange(*this);
        try {
            IdentityMigration::verifyCurrentContent(content);
            ADD_FAILURE() << "passed";
        } catch (const FileError& error) {
            EXPECT_EQ(error.errorNumber(), c.errorNumber);
        } catch (const ProductError&) {
            ADD_FAILURE() << "a file error became invalid content";
        }
    }
}

} // namespace
} // namespace pellowmar
