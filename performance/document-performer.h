#pragma once
// The behaviour hooks of a performer whose performance is a document: whether
// loaded sprites carry a usable document for it, whether the content holds its
// scenes, whether a stage geometry can carry it, and which choreography plays it.
#include "base/error.h"
#include "content/content-catalog.h"
#include "content/grid-size.h"
#include "performance/choreography.h"
#include "performance/performance-document.h"
#include "performance/sprite-hero.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// The stage a document performer needs, from its directory listing.
struct DocumentGeometry {
    GridSize grid;
    bool authoredOrder = false; // the slot order must be 0, 1, ..., cells - 1
    double squareTolerance = 0; // largest relative side difference, exclusive
    std::string refusal;        // source text shown when the geometry is refused
    bool operator==(const DocumentGeometry&) const = default;
};

// A stage geometry the performer cannot play on. The description is the
// refusal text in the interface language current when it is shown.
class PerformerGeometryError : public LocalizedError {
public:
    static PerformerGeometryError unreachable(std::string refusal);
    const std::string& refusal() const { return refusal_; }
    std::string description() const override;

private:
    explicit PerformerGeometryError(std::string refusal);
    std::string refusal_;
};

// "forward" holds 6 values, "return" 5, and every value and "settle" lie in 1 to 120.
bool fitsFreeRoute(const SpritePerformance::Timing& timing);

// The test of one contract clip of `frameCount` frames.
bool hasTickClips(const SpriteHero& hero, const std::string& clip, std::int64_t frameCount,
    const PerformanceDocument::SpriteContract& contract);

// The sprite contract of `document` against the hero.
bool satisfies(const SpriteHero& hero, const PerformanceDocument& document);

// The hero's document when it belongs to `performerID`, the sprites satisfy its
// contract and, for a free route, every outfit is complete; otherwise null.
std::shared_ptr<const PerformanceDocument> performanceDocument(const SpriteHero& hero, const std::string& performerID);

// The four hooks.
bool documentSupportsSprite(const std::string& performerID, const SpriteHero& hero);
// True when every scene id is in the catalog (`contains`), checked in order.
bool documentSupportsCatalog(const std::vector<std::int64_t>& sceneIDs,
    const std::function<bool(std::int64_t)>& contains);
bool documentSupportsCatalog(const std::vector<std::int64_t>& sceneIDs, const ContentCatalog& catalog);
// Throws PerformerGeometryError::unreachable with the refusal text when the
// geometry does not fit; every geometry fits without a requirement.
void documentValidateGeometry(const StageGeometry& geometry, const std::optional<DocumentGeometry>& requirement);
// The free-route or document choreography of the hero's document. A hero that
// is absent or carries no usable document gets a choreography with an empty
// route, so its plan is empty and the performer rests.
std::shared_ptr<const Choreography> documentMakeChoreography(const std::string& performerID,
    std::shared_ptr<const SpriteHero> hero);

} // namespace pellowmar
