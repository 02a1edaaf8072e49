#pragma once
// The files of a performer's sprite folder as records, and the rules their
// values must follow before the stage may rely on them. The records only decode
// (a missing required key or a wrong type fails the read; unknown keys are
// ignored); the rules are separate so that the loader applies them to the clips
// it is asked for and in the order whose first failure it reports. The files
// arrive with the content and are only ever read.
#include "base/geometry.h"
#include "base/json-fwd.h"
#include "performance/sprite-hero.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// A rectangle of sheet pixels, origin at the sheet's top-left corner, y down.
// Equal rectangles are one frame in storage.
struct SpriteRect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t w = 0;
    std::int64_t h = 0;

    auto operator<=>(const SpriteRect&) const = default;

    // At least one pixel, wholly on a sheet of the given size.
    bool liesOn(std::int64_t sheetWidth, std::int64_t sheetHeight) const;

    static SpriteRect fromJson(const Json& json);
};

// "manifest.json". Its own keys are snake case; the keys inside are camel case.
struct SpriteManifest {
    struct Layout {
        std::int64_t sheetWidth = 0;
        std::int64_t sheetHeight = 0;
        std::map<std::string, std::vector<SpriteRect>> rows;
        static Layout fromJson(const Json& json);
        };
    struct Animation {
        struct Row {
            std::int64_t frames = 0;
            double fps = 0;
            bool loop = false;
            std::optional<std::vector<double>> durationsMs; // "durations_ms"
            static Row fromJson(const Json& json);
                };
        std::map<std::string, Row> rows;
        static Animation fromJson(const Json& json);
        };

    std::string spriteSheetAlpha;
    Layout frameLayout;
    Animation animation;
    std::map<std::string, SpritePerformance> performances;
    std::vector<std::string> supportingClips;

    static SpriteManifest fromJson(const Json& json);
};

// "registration.json".
struct SpriteRegistrations {
    std::map<std::string, std::vector<SpriteRegistration>> rows;
    double landingOffset = 0;
    std::optional<double> climbGripX;
    std::optional<std::vector<double>> palms;

    static SpriteRegistrations fromJson(const Json& json);

    // The palms point when "palms" holds exactly two finite values whose
    // absolute values are below 1; any other value means no point.
    std::optional<Point> palmsPoint() const;
};

// One entry of "patches.json" (patch name -> listing).
struct ScenePatchListing {
    std::int64_t scene = 0;
    std::vector<double> rect;
    std::vector<std::string> states;

    static ScenePatchListing fromJson(const Json& json);

    // "rect" as x, y, width and height, when it is four values in [0, 1].
    std::optional<Rect> checkedRect() const;
};
using ScenePatchListings = std::map<std::string, ScenePatchListing>;
// "patches.json": one object, patch name -> listing.
ScenePatchListings decodePatchListings(const Json& json);

// "props.json".
struct ScenePropAtlas {
    std::string atlas;
    std::map<std::string, std::vector<std::int64_t>> images;

    static ScenePropAtlas fromJson(const Json& json);
};

// The rectangle of a prop on an atlas of the given size, when it is four values
// describing at least one pixel wholly on the atlas.
std::optional<SpriteRect> propRect(const std::vector<std::int64_t>& values, std::int64_t atlasWidth,
    std::int64_t atlasHeight);

// A clip that passed every rule, ready for its frames.
struct CheckedClip {
    std::string name;
    std::vector<SpriteRect> rects; // in frame order
    std::vector<double> durations; // seconds
    bool loop = false;
};

// Applies the rules of the clip data to the requested clips, in list order, and
// throws SpriteLoadError with the message of the first rule that fails. Rows of
// other clips are not looked at.
std::vector<CheckedClip> checkSpriteClips(const SpriteManifest& manifest, const SpriteRegistrations& registrations,
    const std::vector<std::string>& clips);

// Where a named file of the folder lies, when it lies directly in the folder
// once "." and ".." parts are resolved.
std::optional<std::filesystem::path> fileDirectlyIn(const std::filesystem::path& folder, const std::string& name);

// Where a patch state's image lies, when it stays inside the folder once "."
// and ".." parts are resolved.
std::optional<std::filesystem::path> patchStateFile(const std::filesystem::path& folder, const std::string& patch,
    const std::string& state);

} // namespace pellowmar
