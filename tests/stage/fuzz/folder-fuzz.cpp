// Feeds arbitrary text to the sprite folder records and their rules. The same
// document is read as every file of a sprite folder, so one input can reach
// the clip rules (a manifest and registrations in one object). Every clip of
// the manifest is checked on its own, as the loader asks for the clips a
// performer plays, and all of them with one that does not exist; patches have
// their rectangles checked and their state images, like the sheet and the prop
// atlas, located in the folder. Whatever the text, only the documented errors
// may come out, a clip that passes keeps to its sheet, and no located file
// lies outside the folder.
#include "base/json.h"
#include "stage/sprite-folder.h"
#include "stage/sprite-load-error.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace pellowmar;

namespace {

const std::filesystem::path folder = "/content/version/Sprite";

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void requireInside(const std::optional<std::filesystem::path>& file)
{
    if (!file)
        return;
    const std::filesystem::path relative = file->lexically_relative(folder);
    require(!relative.empty() && *relative.begin() != ".." && *relative.begin() != ".");
}

void patches(const Json& json)
{
    try {
        for (const auto& [name, listing] : decodePatchListings(json)) {
            (void)listing.checkedRect();
            for (const std::string& state : listing.states)
                requireInside(patchStateFile(folder, name, state));
        }
    } catch (const JsonError&) {
    }
}

void props(const Json& json)
{
    try {
        const ScenePropAtlas atlas = ScenePropAtlas::fromJson(json);
        if (const auto file = fileDirectlyIn(folder, atlas.atlas))
            require(file->parent_path() == folder);
        for (const auto& [name, values] : atlas.images) {
            if (const auto rect = propRect(values, 64, 64))
                require(rect->liesOn(64, 64));
        }
    } catch (const JsonError&) {
    }
}

void clips(const Json& json)
{
    try {
        const SpriteManifest manifest = SpriteManifest::fromJson(json);
        const SpriteRegistrations registrations = SpriteRegistrations::fromJson(json);
        (void)registrations.palmsPoint();
        if (const auto file = fileDirectlyIn(folder, manifest.spriteSheetAlpha))
            require(file->parent_path() == folder);
        std::vector<std::string> all;
        for (const auto& [name, rects] : manifest.frameLayout.rows) {
            all.push_back(name);
            try {
                const std::vector<CheckedClip> checked = checkSpriteClips(manifest, registrations, {name});
                require(checked.size() == 1 && checked[0].name == name);
                require(!checked[0].rects.empty() && checked[0].rects.size() == checked[0].durations.size());
                for (const SpriteRect& rect : checked[0].rects)
                    require(rect.liesOn(manifest.frameLayout.sheetWidth, manifest.frameLayout.sheetHeight));
            } catch (const SpriteLoadError&) {
            }
        }
        all.push_back("absent");
        try {
            (void)checkSpriteClips(manifest, registrations, all);
            __builtin_trap(); // a clip without rows never passes
        } catch (const SpriteLoadError&) {
        }
    } catch (const JsonError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Json json;
    try {
        json = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JsonError&) {
        return 0;
    }
    patches(json);
    props(json);
    clips(json);
    return 0;
}
