/*
 * Builds the files of a content version for the sync tests, and seeds a SharedStore with a
 * published desktop or an upgrade journal. versionFiles lays out a VersionFolder with one scene
 * per performer and writes its index. It then writes a PNG picture for each scene and a sprite
 * folder with a portrait for each performer, and can remove the catalog. Finally it reads every
 * regular file back into a map keyed by its path relative to the folder, with '/' separators.
 */
#include "tests/content-store/content-version-fixture.h"

#include "base/file.h"
#include "base/json.h"
#include "store/app-upgrade-journal.h"
#include "store/published-desktop.h"
#include "store/shared-store.h"
#include "tests/content/content-catalog-loading-fixtures.h"
#include "tests/content/content-fixtures.h"
#include "tests/stage/png-builder.h"

#include <filesystem>
#include <functional>

namespace pellowmar::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> versionFiles(const VersionSpec& spec)
{
    VersionFolder folder;
    std::vector<Json> listings;
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < spec.performers.size(); ++i) {
        const std::string& id = spec.performers[i];
        // Scene ids start at 1 while the listing takes the zero-based position: with {"alpha",
        // "beta"}, alpha is listed at 0 with scene 1 and beta at 1 with scene 2.
        const std::int64_t scene = std::int64_t(i) + 1;
        folder.scenes.push_back(makeScene(scene, id, id + "-scene"));
        listings.push_back(documentListing(id, std::int64_t(i), {scene}));
        ids.push_back(scene);
    }
    folder.listings = listings;
    folder.writeIndex();
    // Each scene picture a small PNG of its own, changing with the variant.
    for (const WorldScene& scene : folder.scenes) {
        // The seed hashes the scene key together with the variant, so a new variant gives
        // different noise, and so different bytes, for the same scene.
        const auto seed = std::uint32_t(std::hash<std::string> {}(scene.key + " " + spec.pictureVariant));
        folder.dir.write("Design/" + scene.file, buildPng(RgbaPixels::noise(8, 8, seed)));
    }
    for (std::size_t i = 0; i < spec.performers.size(); ++i) {
        const std::string& id = spec.performers[i];
        folder.writeSprite(id + "-sprite", id);
        folder.dir.write(id + "-sprite/portrait.png", buildPng(RgbaPixels::noise(48, 48, std::uint32_t(i) + 1)));
    }
    // Runs after writeIndex, so the catalog is written first and then removed.
    if (spec.withoutCatalog)
        fs::remove(folder.catalogFile());

    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        if (entry.is_regular_file())
            files.emplace(fs::relative(entry.path(), folder.path()).generic_string(), readFile(entry.path()));
    }
    return files;
}

void publishDesktop(const SharedStore& store, const std::string& performer, std::int64_t scene)
{
    // A 3 x 3 grid has nine cells, so the vector holds the scene id nine times.
    store.publish(PublishedDesktop {
        Uuid::random(), {performer, {3, 3}, std::vector<std::int64_t>(9, scene)}, Date::now(), 3, std::nullopt});
}

void keepDesktopAcrossUpgrade(const SharedStore& store)
{
    AppUpgradeJournal journal;
    journal.recovery = AppUpgradeJournal::Recovery {
        bytesOf(R"({"composition":{"performer":"gone","grid":{"rows":3,"columns":3}}})"), std::nullopt};
    store.saveUpgradeJournal(journal);
}

} // namespace pellowmar::test
