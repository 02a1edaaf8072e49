/*
 * Builds scene records, listing JSON and directory JSON for content tests, and reports whether any
 * scene identities have been installed in this process.
 */
#include "content-fixtures.h"

#include "base/json.h"
#include "content/performer-directory.h"

namespace pellowmar::test {

WorldScene makeScene(std::int64_t id, const std::string& performer, const std::string& slug)
{
    // The key is "<performer>/<slug>"; style, description and category are fixed words.
    return {id, performer + "/" + slug, performer, slug, "style", "description", "category", slug + ".png", {}};
}

Json makeListing(const std::string& id, std::int64_t order)
{
    // Unlike documentListing, this listing has two layouts, two clips, pixel art on and a portrait
    // at frame 3.
    return parseJson(R"({
        "id": ")" + id + R"(", "order": )" + std::to_string(order) + R"(,
        "name": "名字", "summary": "简介", "category": "freePerformance",
        "layouts": ["2x2", "1x4"], "sprite": "Sprite", "clips": ["walk", "jump"],
        "portrait": {"clip": "walk", "frame": 3}, "pixelArt": true,
        "sceneIDs": [5, 6, 7], "aliases": ["alias"],
        "engine": {"kind": "document"}, "requires": ["walk"]
    })");
}

Json makeDirectory(const std::vector<Json>& listings)
{
    Json directory = Json::object();
    directory["format"] = 1;
    directory["performers"] = Json::array();
    for (const Json& listing : listings)
        directory["performers"].push_back(listing);
    directory["copy"] = Json::object();
    return directory;
}

bool directoryIsPristine()
{
    // Installed scene identities stay null until a version is installed.
    return PerformerDirectory::installedSceneIdentities() == nullptr;
}

} // namespace pellowmar::test
