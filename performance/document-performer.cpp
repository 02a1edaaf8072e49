/*
 * Decides whether a sprite hero can perform a document and builds the matching choreography.
 * `performanceDocument` requires the hero's document to name the performer and to pass
 * `satisfies`. That check compares clips, supporting clips, patches, props and per-clip frames and
 * registrations with the document's sprite contract. For a free route, every outfit must also pass
 * `outfitFits`. `documentMakeChoreography` picks a free-route, document or silent choreography
 * from that result, and `documentValidateGeometry` throws PerformerGeometryError for stages a
 * document's requirement refuses.
 */
#include "performance/document-performer.h"

#include "performance/document-choreography.h"
#include "performance/free-route-choreography.h"
#include "text/copy.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

namespace {

// What a performer without a usable document plays: nothing. Its empty route
// gives an empty plan, which keeps the stage resting.
class SilentChoreography final : public Choreography {
public:
    // The empty route makes buildRoundPlan return before it calls any of the empty operations
    // below.
    std::vector<int> route(const StageGeometry&) const override { return {}; }
    void entrance(const RoundStagePtr&, RoundPlanBuilder&) const override { }
    void act(int, const RoundStagePtr&, RoundPlanBuilder&) const override { }
    void transition(int, const RoundStagePtr&, RoundPlanBuilder&) const override { }
    void returning(const RoundStagePtr&, RoundPlanBuilder&) const override { }
    void exit(const RoundStagePtr&, RoundPlanBuilder&) const override { }
};

// True only when the values are present and there are exactly two of them.
bool isPair(const std::optional<std::vector<double>>& values) { return values && values->size() == 2; }

bool outfitFits(const SpriteHero& hero, const PerformanceDocument::FreeRoute& route, const std::string& outfit)
{
    const std::pair<const std::string*, std::int64_t> states[] {
        {&route.states.gesture, route.frames.gesture},
        {&route.states.jump, route.frames.jump},
        {&route.states.climb, route.frames.climb},
    };
    for (const auto& [state, count] : states) {
        // For each state, the clip named outfit + "_" + state must have exactly the frame count
        // the route declares.
        const SpriteClip* clip = hero.clip(outfit + "_" + *state);
        if (!clip || static_cast<std::int64_t>(clip->frameCount()) != count)
            return false;
    }
    const auto performance = hero.performances.find(outfit);
    if (performance == hero.performances.end() || !fitsFreeRoute(performance->second.timing))
        return false;

    const auto registrations = [&](const std::string& state) -> const std::vector<SpriteRegistration>* {
        const auto it = hero.registrations.find(outfit + "_" + state);
        return it == hero.registrations.end() ? nullptr : &it->second;
    };
    // Gesture and jump registrations may be missing, but when present every row needs an airLift.
    for (const std::string* state : {&route.states.gesture, &route.states.jump}) {
        const auto* rows = registrations(*state);
        if (rows && !std::all_of(rows->begin(), rows->end(), [](const auto& r) { return r.airLift.has_value(); }))
            return false;
    }
    // The climb registrations are required, with one row per frame. Every grip pose must index a
    // row with a two-value grip, and every row needs a two-value centre.
    const auto* climb = registrations(route.states.climb);
    if (!climb || static_cast<std::int64_t>(climb->size()) != route.frames.climb)
        return false;
    for (std::int64_t pose : route.climb.gripPoses) {
        if (pose < 0 || pose >= static_cast<std::int64_t>(climb->size())
            || !isPair((*climb)[static_cast<std::size_t>(pose)].grip))
            return false;
    }
    return std::all_of(climb->begin(), climb->end(), [](const auto& r) { return isPair(r.centre); });
}

} // namespace

PerformerGeometryError::PerformerGeometryError(std::string refusal)
    : refusal_(std::move(refusal))
{
}

PerformerGeometryError PerformerGeometryError::unreachable(std::string refusal)
{
    return PerformerGeometryError(std::move(refusal));
}

// The refusal is localised each time it is described, in the UI language current at that moment.
std::string PerformerGeometryError::description() const { return Copy::text(refusal_, UILanguage::current()); }

bool fitsFreeRoute(const SpritePerformance::Timing& timing)
{
    const auto inRange = [](std::int64_t value) { return value >= 1 && value <= 120; };
    // A timing fits only with six forward and five returning values, each between 1 and 120, and a
    // settle value in that range too.
    return timing.forward.size() == 6 && timing.returning.size() == 5
        && std::all_of(timing.forward.begin(), timing.forward.end(), inRange)
        && std::all_of(timing.returning.begin(), timing.returning.end(), inRange) && inRange(timing.settle);
}

bool hasTickClips(const SpriteHero& hero, const std::string& name, std::int64_t frameCount,
    const PerformanceDocument::SpriteContract& contract)
{
    const SpriteClip* clip = hero.clip(name);
    const auto rows = hero.registrations.find(name);
    if (!clip || rows == hero.registrations.end())
        return false;
    // When `tickFrames` is unset, durations go unchecked. True requires every frame to last 1/24 s
    // to within 1e-6. False requires only the total to match, e.g. 12 frames summing to 0.5 s
    // within 1e-5.
    if (contract.tickFrames) {
        if (*contract.tickFrames) {
            const bool ticks = std::all_of(clip->durations.begin(), clip->durations.end(),
                [](double d) { return std::abs(d - 1.0 / 24) <= 1e-6; });
            if (!ticks)
                return false;
        } else {
            double total = 0;
            for (double d : clip->durations)
                total += d;
            if (!(std::abs(total - static_cast<double>(frameCount) / 24) <= 1e-5))
                return false;
        }
    }
    // The clip and its registration rows must both have the contracted count, and the clip must
    // not loop.
    if (static_cast<std::int64_t>(clip->frameCount()) != frameCount
        || static_cast<std::int64_t>(rows->second.size()) != frameCount || clip->loop)
        return false;
    if (contract.cellSide) {
        for (std::size_t i = 0; i < clip->frameCount(); ++i) {
            const PixelSize size = clip->images->pixelSize(i);
            if (size.width != *contract.cellSide || size.height != *contract.cellSide)
                return false;
        }
    }
    for (const SpriteRegistration& r : rows->second) {
        // "center" demands exactly (0.5, 0.5) and "measured" any finite pair; other values impose
        // no anchor check.
        if (contract.widgetAnchor == "center") {
            if (!(r.widgetAnchor && *r.widgetAnchor == std::vector<double> {0.5, 0.5}))
                return false;
        } else if (contract.widgetAnchor == "measured") {
            if (!(isPair(r.widgetAnchor) && std::isfinite((*r.widgetAnchor)[0]) && std::isfinite((*r.widgetAnchor)[1])))
                return false;
        }
        if (contract.anchor && r.anchor != *contract.anchor)
            return false;
        if (contract.presenceSamples && !r.presenceSamples)
            return false;
        if (contract.displayScale && !(std::abs(r.displayScale - *contract.displayScale) < 1e-6))
            return false;
    }
    return true;
}

bool satisfies(const SpriteHero& hero, const PerformanceDocument& document)
{
    const auto& contract = document.sprite;
    // Equal sizes plus every hero name being in the contract means both sides carry the same clip
    // names.
    if (hero.clips.size() != contract.clips.size())
        return false;
    for (const auto& [name, clip] : hero.clips) {
        if (!contract.clips.contains(name))
            return false;
    }
    const std::set<std::string> supporting(contract.supportingClips.begin(), contract.supportingClips.end());
    // Exact mode requires identical sets; otherwise the hero needs at least the listed clips.
    // std::includes relies on both sets being sorted.
    if (contract.supportingClipsExact) {
        if (hero.supportingClips != supporting)
            return false;
    } else if (!std::includes(hero.supportingClips.begin(), hero.supportingClips.end(), supporting.begin(),
                   supporting.end())) {
        return false;
    }
    // A contract without patches forbids the hero from carrying any.
    if (!contract.patches && !hero.patches.empty())
        return false;
    if (document.environment) {
        // Every environment loop's patch, and every state it plays, must exist on the hero.
        for (const auto& loop : *document.environment) {
            const auto patch = hero.patches.find(loop.patch);
            if (patch == hero.patches.end())
                return false;
            for (const std::string& state : loop.states) {
                if (!patch->second.states.contains(state))
                    return false;
            }
        }
    }
    if (document.props) {
        for (const auto& prop : *document.props) {
            if (!hero.props.contains(prop.image))
                return false;
        }
    }
    // Per-clip checks run last, after the cheaper set comparisons.
    for (const auto& [name, count] : contract.clips) {
        if (!hasTickClips(hero, name, count, contract))
            return false;
    }
    return true;
}

std::shared_ptr<const PerformanceDocument> performanceDocument(const SpriteHero& hero, const std::string& performerID)
{
    const auto& document = hero.document;
    if (!document || document->performer != performerID || !satisfies(hero, *document))
        return nullptr;
    if (!document->freeRoute)
        return document;
    // Only the outfit of each entry is checked; the scene is not used here.
    for (const auto& [scene, outfit] : document->freeRoute->outfits) {
        if (!outfitFits(hero, *document->freeRoute, outfit))
            return nullptr;
    }
    return document;
}

bool documentSupportsSprite(const std::string& performerID, const SpriteHero& hero)
{
    return performanceDocument(hero, performerID) != nullptr;
}

bool documentSupportsCatalog(const std::vector<std::int64_t>& sceneIDs, const std::function<bool(std::int64_t)>& contains)
{
    // An empty list of scene IDs is supported by any catalog.
    return std::all_of(sceneIDs.begin(), sceneIDs.end(), contains);
}

bool documentSupportsCatalog(const std::vector<std::int64_t>& sceneIDs, const ContentCatalog& catalog)
{
    return documentSupportsCatalog(sceneIDs, [&](std::int64_t id) { return catalog.contains(id); });
}

void documentValidateGeometry(const StageGeometry& geometry, const std::optional<DocumentGeometry>& requirement)
{
    if (!requirement)
        return;
    // `refuse` throws, so each failed check ends validation.
    const auto refuse = [&] { throw PerformerGeometryError::unreachable(requirement->refusal); };
    if (geometry.rects.empty())
        refuse();
    // Same panel side as document points use: character size / 0.58.
    const double side = geometry.characterSize() / 0.58;
    if (!(geometry.grid == requirement->grid))
        refuse();
    // An authored order must be the identity: a 2 × 3 grid needs order {0, 1, 2, 3, 4, 5}.
    if (requirement->authoredOrder) {
        const std::int64_t cells = requirement->grid.rows * requirement->grid.columns;
        if (static_cast<std::int64_t>(geometry.order.size()) != cells)
            refuse();
        for (std::size_t i = 0; i < geometry.order.size(); ++i) {
            if (geometry.order[i] != static_cast<int>(i))
                refuse();
        }
    }
    for (const Rect& rect : geometry.rects) {
        // Relative deviation: with side 100, width 103 and tolerance 0.05, 0.03 passes. The
        // negated comparison also refuses NaN.
        if (!(std::abs(rect.width() - side) / side < requirement->squareTolerance)
            || !(std::abs(rect.height() - side) / side < requirement->squareTolerance))
            refuse();
    }
}

std::shared_ptr<const Choreography> documentMakeChoreography(const std::string& performerID,
    std::shared_ptr<const SpriteHero> hero)
{
    // A null hero, or one whose document is unusable, gets the silent choreography.
    const auto document = hero ? performanceDocument(*hero, performerID) : nullptr;
    if (!document)
        return std::make_shared<SilentChoreography>();
    if (document->freeRoute)
        return std::make_shared<FreeRouteChoreography>(document, std::move(hero));
    return std::make_shared<DocumentChoreography>(document, std::move(hero));
}

} // namespace pellowmar
