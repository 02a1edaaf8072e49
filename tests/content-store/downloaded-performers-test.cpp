/*
 * Exercises reconcileDownloadedPerformers, which rebuilds the state folder's list of downloaded
 * performers from the content store's version folders and the list already written. The fixture
 * writes store files and the list directly, runs the reconciliation, and reads the result back
 * through readDownloadedPerformers into a map by id. The tests cover which scene entries count,
 * how recorded names and sprites carry over, an undecodable list, repeated ids, a failed write and
 * a store folder that cannot be listed.
 */
#include "base/file.h"
#include "base/json.h"
#include "content-store/downloaded-performers-reconciliation.h"
#include "content/performer.h"
#include "store/downloaded-performer.h"
#include "tests/content-store/content-store-fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>

using namespace pellowmar;
namespace fs = std::filesystem;

namespace {

class DownloadedPerformersReconciliation : public testing::Test, public test::ContentStoreFixture {
protected:
    // No directory is installed in the tests, so the built-in roster stands for it.
    const Performer& first = Performer::builtIn().at(0);
    const Performer& second = Performer::builtIn().at(1);

    // Wraps the items as {"scenes": [...]}, the shape every version file here is written in.
    static std::string scenes(std::initializer_list<Json> list)
    {
        Json array = Json::array();
        for (const Json& item : list)
            array.push_back(item);
        Json file = Json::object();
        file["scenes"] = std::move(array);
        return dumpJson(file);
    }
    static Json scene(const std::string& performer, const std::string& file)
    {
        // Every scene gets id 1; only the performer and file fields affect the results checked.
        return Json { { "id", 1 }, { "performer", performer }, { "file", file } };
    }

    void writeList(const std::string& bytes) const
    {
        container.write(fs::path(SharedStore::stateFolderPath) / SharedStore::downloadedListName, bytes);
    }
    std::string listBytes() const { return readFile(library.store().downloadedListURL()); }
    // Keyed by id; emplace keeps the first entry when an id repeats.
    std::map<std::string, DownloadedPerformer> list() const
    {
        std::map<std::string, DownloadedPerformer> byID;
        for (auto& entry : readDownloadedPerformers(library.store()))
            byID.emplace(entry.id, entry);
        return byID;
    }
};

} // namespace

TEST_F(DownloadedPerformersReconciliation, RecordsEveryDirectoryPerformerWithTheScenesTheVersionsList)
{
    // The expected sets below show which entries are kept: only those with a known string
    // performer and a relative file that stays inside the folder. The unknown performer, the
    // absolute path, both '..' escapes, the entry without a file and the numeric performer all add
    // nothing.
    writeStore("0123456789abcdef/catalog.json",
        scenes({ scene(first.id, "a1.png"), scene(second.id, "b1.png"), scene("nobody-known", "n.png"),
            scene(first.id, "/etc/passwd"), scene(first.id, "x/../../y.png"), scene(first.id, ".."),
            Json { { "performer", first.id } }, Json { { "performer", 7 }, { "file", "q.png" } } }));
    // Scenes also come from stories.json, performer-scenes.json and the scenes array of
    // performer-directory.json; each file is given the "Design/" prefix.
    writeStore("0123456789abcdef/stories.json", scenes({ scene(first.id, "story/a2.png") }));
    writeStore("0123456789abcdef/performer-scenes.json", scenes({ scene(second.id, "sub//b2.png") }));
    writeStore("0123456789abcdef/performer-directory.json",
        dumpJson(Json { { "performers", Json::array() }, { "scenes", Json::array({ scene(first.id, "a3.png") }) } }));
    // Skipped whole: one scene is not an object.
    writeStore("aaaaaaaa/catalog.json", scenes({ scene(first.id, "skipped.png"), 5 }));
    // Skipped: not a version folder, or not where the store lies now.
    writeStore("not-a-version/catalog.json", scenes({ scene(first.id, "hidden.png") }));
    writeLegacyStore("bbbbbbbb/catalog.json", scenes({ scene(first.id, "legacy.png") }));
    // A catalog that is not JSON adds nothing and does not stop the other versions from being
    // read.
    writeStore("cccccccc/catalog.json", "not json");

    reconcileDownloadedPerformers(library.store());

    const auto entries = list();
    ASSERT_EQ(entries.size(), Performer::builtIn().size()) << "every directory performer, nobody else";
    for (const Performer& performer : Performer::builtIn()) {
        const DownloadedPerformer& entry = entries.at(performer.id);
        EXPECT_EQ(entry.name, performer.name);
        EXPECT_EQ(entry.sprite, performer.sprite);
        EXPECT_EQ(entry.previousSprites, std::set<std::string>()) << "written as an empty array";
    }
    EXPECT_EQ(entries.at(first.id).scenes,
        (std::set<std::string> { "Design/a1.png", "Design/story/a2.png", "Design/a3.png" }));
    // The doubled slash is kept as written, not normalised.
    EXPECT_EQ(entries.at(second.id).scenes, (std::set<std::string> { "Design/b1.png", "Design/sub//b2.png" }));

    // Written sorted by id.
    const Json written = parseJson(listBytes());
    ASSERT_TRUE(written.is_array());
    for (std::size_t i = 1; i < written.size(); ++i)
        EXPECT_LT(written[i - 1]["id"].get<std::string>(), written[i]["id"].get<std::string>());
}

TEST_F(DownloadedPerformersReconciliation, KeepsWhatWasRecordedAndNeverDropsAnEntry)
{
    // first.id is recorded with an old name and sprite; retired-cat is not a built-in performer.
    writeList(dumpJson(Json::array({
        Json { { "id", "retired-cat" }, { "name", "退役猫" }, { "sprite", "retired" },
            { "scenes", { "Design/r0.png" } } },
        Json { { "id", first.id }, { "name", "旧名" }, { "sprite", "old-sprite" }, { "previousSprites", { "older" } },
            { "scenes", { "Design/kept.png" } } },
    })));
    writeStore("fedcba9876543210/catalog.json",
        scenes({ scene("retired-cat", "r1.png"), scene(first.id, "a1.png"), scene("never-recorded", "x.png") }));

    reconcileDownloadedPerformers(library.store());
    auto entries = list();

    const DownloadedPerformer& moved = entries.at(first.id);
    // Name and sprite follow the directory now, and the recorded sprite "old-sprite" joins
    // previousSprites; the current sprite is not yet among them.
    EXPECT_EQ(moved.name, first.name);
    EXPECT_EQ(moved.sprite, first.sprite);
    EXPECT_EQ(moved.previousSprites, (std::set<std::string> { "older", "old-sprite" }));
    EXPECT_EQ(moved.scenes, (std::set<std::string> { "Design/kept.png", "Design/a1.png" }));

    // A performer the directory no longer knows keeps its entry and sprite and still gathers
    // scenes from the store, while never-recorded, known to neither, gets no entry.
    const DownloadedPerformer& retired = entries.at("retired-cat");
    EXPECT_EQ(retired.sprite, "retired");
    EXPECT_EQ(retired.previousSprites, std::nullopt);
    EXPECT_EQ(retired.scenes, (std::set<std::string> { "Design/r0.png", "Design/r1.png" }));
    EXPECT_EQ(entries.count("never-recorded"), 0u);
    for (const Json& written : parseJson(listBytes())) {
        if (written["id"] == "retired-cat") {
            EXPECT_FALSE(written.contains("previousSprites")) << "an absent value is left out";
        }
    }

    // The current sprite joins the previous ones at the next rebuild; from then
    // on an unchanged store gives the same entries again.
    reconcileDownloadedPerformers(library.store());
    entries = list();
    EXPECT_EQ(entries.at(first.id).previousSprites,
        (std::set<std::string> { "older", "old-sprite", first.sprite }));
    // A third run on an unchanged store must match the second exactly.
    reconcileDownloadedPerformers(library.store());
    EXPECT_EQ(list(), entries);
}

// In each case below the list is treated as absent: first.id is recorded afresh with an empty
// previousSprites, so the old sprite in the first case is not carried over.
TEST_F(DownloadedPerformersReconciliation, AnUndecodableListStartsOver)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "EntryWithoutScenes", R"([{"id":")" + first.id + R"(","name":"n","sprite":"old-sprite"}])" },
        { "NotJson", "[{" },
        { "NotAnArray", R"({"id":"x"})" },
    };
    for (const auto& c : cases) {
        writeList(c.bytes);
        reconcileDownloadedPerformers(library.store());
        const auto entries = list();
        ASSERT_EQ(entries.count(first.id), 1u) << c.name;
        EXPECT_EQ(entries.at(first.id).previousSprites, std::set<std::string>()) << c.name;
        // Removing the list keeps one case's output out of the next case.
        fs::remove(library.store().downloadedListURL());
    }
}

TEST_F(DownloadedPerformersReconciliation, ToleratesARepeatedIdAndReportsAFailedWrite)
{
    const std::string entry = R"({"id":"retired-cat","name":"n","sprite":"s","scenes":[]})";
    writeList("[" + entry + "," + entry + "]");
    EXPECT_NO_THROW(reconcileDownloadedPerformers(library.store()));
    EXPECT_EQ(list().count("retired-cat"), 1u);

    fs::remove(library.store().downloadedListURL());
    // A file inside a folder at the list's path turns that path into a directory, so writing the
    // list fails and the FileError reaches the caller.
    container.write(fs::path(SharedStore::stateFolderPath) / SharedStore::downloadedListName / "blocker", "");
    EXPECT_THROW(reconcileDownloadedPerformers(library.store()), FileError);
}

TEST_F(DownloadedPerformersReconciliation, AStoreThatCannotBeListedFindsNothingAndLosesNothing)
{
    const fs::path storeFolder = library.store().contentStoreURL();
    // In each case the store path cannot be listed: it is absent, a plain file, a link to itself
    // or a link to nowhere.
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        { "Missing", [] {} },
        { "AFile", [&] { container.write(storeFolder.lexically_relative(container.path()), "not a folder"); } },
        { "ALinkToItself", [&] { fs::create_symlink(storeFolder, storeFolder); } },
        { "ADanglingLink", [&] { fs::create_symlink(container.path() / "nowhere", storeFolder); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeList(dumpJson(Json::array({ Json { { "id", first.id }, { "name", "n" }, { "sprite", "s" },
            { "scenes", { "Design/kept.png" } } } })));
        // The parent must exist so that the file or link can be created at the store path.
        fs::create_directories(storeFolder.parent_path());
        c.make();
        ASSERT_NO_THROW(reconcileDownloadedPerformers(library.store()));
        const auto entries = list();
        ASSERT_EQ(entries.count(first.id), 1u);
        // The recorded scenes survive unchanged, and second.id is still added from the directory.
        EXPECT_EQ(entries.at(first.id).scenes, (std::set<std::string> { "Design/kept.png" }));
        EXPECT_EQ(entries.count(second.id), 1u);
        // Removes the file or link (not its target) before the next case.
        fs::remove(storeFolder);
    }
}
