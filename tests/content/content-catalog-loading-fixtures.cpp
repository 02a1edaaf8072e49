/*
 * Writes the files of a small content version into a VersionFolder's temporary directory. From the
 * folder's scene lists and listings it writes scene index files and a performer directory, plus
 * noise PNG pictures and sprite folders. Each sprite folder has a manifest, a registration file
 * and an optional performance document, and a content manifest can be written as well.
 * documentListing builds the directory entries; each one points at a "<id>-sprite" folder with a
 * single "walk" clip, which matches what writeSprite produces.
 */
#include "content-catalog-loading-fixtures.h"

#include "base/json.h"
#include "tests/performance/fixtures.h"
#include "tests/stage/png-builder.h"

#include <utility>

namespace pellowmar::test {
namespace {

// Wraps the scenes' JSON under a "scenes" key, the shape every index file is written in.
Json listingJson(const std::vector<WorldScene>& scenes)
{
    Json list = Json::array();
    for (const WorldScene& scene : scenes)
        list.push_back(scene.toJson());
    // Moved: a test's scene may carry a text of tens of megabytes.
    return Json {{"scenes", std::move(list)}};
}

} // namespace

Json documentListing(const std::string& id, std::int64_t order, const std::vector<std::int64_t>& sceneIDs,
    const std::vector<std::string>& requirements)
{
    // Every listing shares its name, summary, 3x3 layout and frame-0 walk portrait; only id,
    // order, scenes and required capabilities vary.
    return Json {{"id", id}, {"order", order}, {"name", "名字"}, {"summary", "简介"},
        {"category", "freePerformance"}, {"layouts", {"3x3"}}, {"sprite", id + "-sprite"}, {"clips", {"walk"}},
        {"portrait", {{"clip", "walk"}, {"frame", 0}}}, {"pixelArt", false}, {"sceneIDs", sceneIDs},
        {"aliases", Json::array()}, {"engine", {{"kind", "document"}}}, {"requires", requirements}};
}

void VersionFolder::writeIndex() const
{
    dir.write("catalog.json", dumpJson(listingJson(scenes)));
    // Optional lists and listings write their files only when set, so a test can leave
    // stories.json, performer-scenes.json or performer-directory.json absent.
    if (storyScenes)
        dir.write("stories.json", dumpJson(listingJson(*storyScenes)));
    if (performerScenes)
        dir.write("performer-scenes.json", dumpJson(listingJson(*performerScenes)));
    if (listings)
        dir.write("performer-directory.json",
            dumpJson(Json {{"format", 1}, {"performers", *listings}, {"copy", Json::object()}}));
}

void VersionFolder::writePictures(const std::vector<std::int64_t>& ids) const
{
    // Walks the catalog, story and performer lists, skipping unset ones. The noise is seeded by
    // scene id, so different scenes get different pixels.
    for (const auto* list : {&scenes, storyScenes ? &*storyScenes : nullptr, performerScenes ? &*performerScenes : nullptr}) {
        if (!list)
            continue;
        for (const WorldScene& scene : *list) {
            if (std::find(ids.begin(), ids.end(), scene.id) != ids.end())
                dir.write("Design/" + scene.file, buildPng(RgbaPixels::noise(4, 4, std::uint32_t(scene.id))));
        }
    }
}

void VersionFolder::writeSprite(const std::string& folder, const std::string& performer, bool withDocument) const
{
    // One row of twelve 64-pixel frames makes a 768 by 64 sheet, with frame i at x = i * 64. Every
    // frame gets the same registration anchor and scale.
    constexpr int frames = 12;
    constexpr int side = 64;
    Json rects = Json::array();
    Json marks = Json::array();
    for (int i = 0; i < frames; ++i) {
        rects.push_back({{"x", i * side}, {"y", 0}, {"w", side}, {"h", side}});
        marks.push_back({{"anchor", {0.5, 0.9}}, {"displayScale", 1.2}, {"widgetAnchor", {0.5, 0.5}}});
    }
    const Json manifest = {{"sprite_sheet_alpha", "sprite-sheet-alpha.png"},
        {"frame_layout", {{"sheetWidth", frames * side}, {"sheetHeight", side}, {"rows", {{"walk", rects}}}}},
        {"animation", {{"rows", {{"walk", {{"frames", frames}, {"fps", 24}, {"loop", false}}}}}}}};
    const Json registration = {{"rows", {{"walk", marks}}}, {"landingOffset", 0}};
    dir.write(folder + "/sprite-sheet-alpha.png", buildPng(RgbaPixels::noise(frames * side, side, 5)));
    dir.write(folder + "/registration.json", dumpJson(registration));
    if (withDocument) {
        // A 3 by 3 authored document tagged with the performer's id; leaving it out gives a sprite
        // folder with no performance document.
        Json document = authoredJson(3, 3);
        document["performer"] = performer;
        dir.write(folder + "/performance.json", dumpJson(document));
    }
    dir.write(folder + "/manifest.json", dumpJson(manifest));
}

void VersionFolder::writeManifest(const std::vector<std::string>& paths, const std::string& name) const
{
    Json files = Json::array();
    // Every entry gets a digest of 64 'a' characters and size 7, and the manifest's format and
    // version are fixed.
    for (const std::string& path : paths)
        files.push_back({{"path", path}, {"sha256", std::string(64, 'a')}, {"size", 7}});
    dir.write(name, dumpJson(Json {{"format", 1}, {"version", "0123abcd"}, {"files", files}}));
}

} // namespace pellowmar::test
