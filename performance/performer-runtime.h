#pragma once
// How the system plays each performer: whether loaded sprites and a content
// catalog fit it, whether a measured stage can carry its performance, and which
// choreography plays a round. The runtimes live here rather than beside the
// performer directory because they hold the choreographies, which sit above the
// content model.
#include "content/content-catalog.h"
#include "content/desktop-composition.h"
#include "content/performer.h"
#include "performance/choreography.h"
#include "performance/sprite-hero.h"
#include "performance/stage-geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace pellowmar {

struct PerformerRuntime {
    using SpriteCheck = std::function<bool(const SpriteHero&)>;
    using CatalogCheck = std::function<bool(const ContentCatalog&)>;
    using SpriteActivation = std::function<void(const SpriteHero&)>;
    // Returns normally when the stage fits; otherwise throws
    // PerformerGeometryError::unreachable with the text the user sees.
    using GeometryCheck = std::function<void(const StageGeometry&)>;
    using ChoreographyFactory = std::function<std::shared_ptr<const Choreography>(
        const DesktopComposition&, std::shared_ptr<const SpriteHero>)>;

    Performer performer;
    SpriteCheck supportsSprite;
    CatalogCheck supportsCatalog;
    SpriteActivation activateSprite;
    GeometryCheck validateGeometry;
    // Meant for a hero that supportsSprite accepts; any other hero, or none,
    // gets a choreography with an empty route, so the performer rests instead of
    // playing frames its sprites do not have.
    ChoreographyFactory makeChoreography;
    bool clipsToWidgets = false;

    // One entry per performer of the built-in roster, in roster order; built
    // once, on first use.
    static const std::vector<PerformerRuntime>& builtIn();
};

// The runtime of a performer of the installed directory (or of the built-in
// roster while none is installed): document performers of the directory get
// one built from their listing, every other performer the built-in entry of
// its id. None for an unknown id, for a listing that needs a capability this
// build lacks, or for a listing whose performer is missing.
std::optional<PerformerRuntime> performerDirectoryRuntime(std::string_view id);

} // namespace pellowmar
