// Feeds arbitrary text to the sprite folder records and their rules. The same
// document is read as every file of a sprite folder, so one input can reach
// the clip rules (a manifest and registrations in one object). Whatever the
// text, only the documented errors may come out.
#include "base/json.h"
#include "stage/sprite-folder.h"
#include "stage/sprite-load-error.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace pellowmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Json json;
    try {
        json = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JsonError&) {
        return 0;
    }
    try {
        (void)decodePatchListings(json);
    } catch (const JsonError&) {
    }
    try {
        const ScenePropAtlas atlas = ScenePropAtlas::fromJson(json);
        for (const auto& [name, values] : atlas.images)
            (void)propRect(values, 64, 64);
    } catch (const JsonError&) {
    }
    try {
        const SpriteManifest manifest = SpriteManifest::fromJson(json);
        const SpriteRegistrations registrations = SpriteRegistrations::fromJson(json);
        (void)registrations.palmsPoint();
        std::vector<std::string> clips;
        for (const auto& [name, rects] : manifest.frameLayout.rows)
            clips.push_back(name);
        clips.push_back("absent");
        try {
            (void)checkSpriteClips(manifest, registrations, clips);
        } catch (const SpriteLoadError&) {
        }
    } catch (const JsonError&) {
    }
    return 0;
}
