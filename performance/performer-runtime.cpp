/*
 * Builds the per-performer runtimes that check sprites, catalogs and stage shapes and make the
 * choreography for a round, and looks one up by id. Each runtime is a set of closures. Document
 * performers route every check to the document-performer functions, keyed by id or scene list.
 * Native story performers route them to static members of their choreography class, and the skate
 * run-up also passes puzzle state into its choreography. The built-in table is made once from the
 * roster, and performerDirectoryRuntime prefers a directory listing of kind document, falling back
 * to that table otherwise.
 */
#include "performance/performer-runtime.h"

#include "content/performer-directory.h"
#include "performance/aying-choreography.h"
#include "performance/document-performer.h"
#include "performance/performance-document.h"
#include "performance/shiyue-choreography.h"
#include "performance/skate-runup-choreography.h"

#include <algorithm>
#include <stdexcept>

namespace pellowmar {
namespace {

// What a performer gets when the factory is called against its contract: no
// route, so the round plan is empty and the stage rests.
class RestingChoreography final : public Choreography {
public:
    std::vector<int> route(const StageGeometry&) const override { return {}; }
    void entrance(const RoundStagePtr&, RoundPlanBuilder&) const override {}
    void act(int, const RoundStagePtr&, RoundPlanBuilder&) const override {}
    void transition(int, const RoundStagePtr&, RoundPlanBuilder&) const override {}
    void returning(const RoundStagePtr&, RoundPlanBuilder&) const override {}
    void exit(const RoundStagePtr&, RoundPlanBuilder&) const override {}
};

// Made on the first call and then handed to every factory that falls back to it; its methods keep
// no state, so one instance serves all of them.
std::shared_ptr<const Choreography> resting()
{
    static const auto value = std::make_shared<const RestingChoreography>();
    return value;
}

// Linear search of the built-in roster by id. A miss means the table below names an id the roster
// lacks, so it throws logic_error instead of returning nothing. Because makeBuiltInTable runs
// inside the static initialiser of builtIn(), such a throw surfaces on the first builtIn() call.
const Performer& rosterPerformer(std::string_view id)
{
    const auto& roster = Performer::builtIn();
    const auto found = std::find_if(roster.begin(), roster.end(), [id](const Performer& p) { return p.id == id; });
    if (found == roster.end())
        throw std::logic_error("the runtime table names a performer the roster lacks");
    return *found;
}

PerformerRuntime documentRuntime(Performer performer, std::optional<DocumentGeometry> requirement, bool clips)
{
    PerformerRuntime runtime;
    // The id and scene list are copied out before performer is moved into the runtime, because the
    // lambdas capture them by value and must not read the moved-from object.
    const std::string id = performer.id;
    const std::vector<std::int64_t> sceneIDs = performer.sceneIDs;
    runtime.performer = std::move(performer);
    runtime.supportsSprite = [id](const SpriteHero& hero) { return documentSupportsSprite(id, hero); };
    runtime.supportsCatalog = [sceneIDs](const ContentCatalog& catalog) {
        return documentSupportsCatalog(sceneIDs, catalog);
    };
    // Document performers have nothing to prepare when a sprite is activated.
    runtime.activateSprite = [](const SpriteHero&) {};
    // The requirement is captured by value, so each check sees the geometry rule fixed when the
    // runtime was built, including an empty one.
    runtime.validateGeometry = [requirement](const StageGeometry& geometry) {
        documentValidateGeometry(geometry, requirement);
    };
    // The composition is ignored; the choreography depends only on the id and the hero.
    runtime.makeChoreography = [id](const DesktopComposition&, std::shared_ptr<const SpriteHero> hero) {
        return documentMakeChoreography(id, std::move(hero));
    };
    runtime.clipsToWidgets = clips;
    return runtime;
}

// The story choreographies read fixed route positions, so a stage of another
// shape would send them to slots that are not there; they refuse it with a text
// in the manner of the document performers' refusals.
template <class C>
PerformerRuntime nativeRuntime(const Performer& performer, std::string refusal, bool clips)
{
    PerformerRuntime runtime;
    runtime.performer = performer;
    runtime.supportsSprite = [](const SpriteHero& hero) { return C::supports(hero); };
    // Native story performers accept any catalog.
    runtime.supportsCatalog = [](const ContentCatalog&) { return true; };
    runtime.activateSprite = [](const SpriteHero&) {};
    // The refusal text is moved into the closure so every failed check can throw it; C::fits alone
    // decides whether the stage shape is acceptable.
    runtime.validateGeometry = [refusal = std::move(refusal)](const StageGeometry& geometry) {
        if (!C::fits(geometry))
            throw PerformerGeometryError::unreachable(refusal);
    };
    runtime.makeChoreography
        = [](const DesktopComposition&, std::shared_ptr<const SpriteHero> hero) -> std::shared_ptr<const Choreography> {
        // The sprite check is repeated at build time, so a null hero or one C cannot play gets the
        // shared resting choreography rather than a C that would ask for frames the sprite lacks.
        if (!hero || !C::supports(*hero))
            return resting();
        return std::make_shared<const C>(std::move(hero));
    };
    runtime.clipsToWidgets = clips;
    return runtime;
}

PerformerRuntime skateRunupRuntime(const Performer& performer)
{
    PerformerRuntime runtime;
    runtime.performer = performer;
    runtime.supportsSprite = [](const SpriteHero& hero) { return SkateRunupChoreography::supports(hero); };
    // The puzzle's scenes are story scenes: only that list is searched.
    const std::vector<std::int64_t> storyScenes = performer.story ? performer.story->scenes : std::vector<std::int64_t>{};
    // Passes when every story scene id appears among the catalog's story scenes. An empty list, as
    // for a performer without a story, passes any catalog, because all_of over nothing is true.
    // The cost is ids × scenes comparisons at most, e.g. 9 ids against 30 scenes is 270.
    runtime.supportsCatalog = [storyScenes](const ContentCatalog& catalog) {
        return std::all_of(storyScenes.begin(), storyScenes.end(), [&catalog](std::int64_t id) {
            return std::any_of(catalog.storyScenes.begin(), catalog.storyScenes.end(),
                [id](const WorldScene& scene) { return scene.id == id; });
        });
    };
    runtime.activateSprite = [](const SpriteHero&) {};
    runtime.validateGeometry = [](const StageGeometry& geometry) { SkateRunupChoreography::validateGeometry(geometry); };
    runtime.makeChoreography = [](const DesktopComposition& composition,
                                   std::shared_ptr<const SpriteHero> hero) -> std::shared_ptr<const Choreography> {
        if (!hero || !SkateRunupChoreography::supports(*hero))
            return resting();
        // Whether the puzzle is already solved is read from the composition's scenes here, once
        // per choreography, and handed to its constructor.
        return std::make_shared<const SkateRunupChoreography>(
            std::move(hero), SkateRunupChoreography::isSolved(composition.scenes));
    };
    // Always clips, whereas nativeRuntime lets its caller choose.
    runtime.clipsToWidgets = true;
    return runtime;
}

// 0.02 fills the squareTolerance field, the same field the directory path copies from a listing;
// e.g. squareGrid(2, 3, ...) asks for two rows of three.
DocumentGeometry squareGrid(int rows, int columns, bool authoredOrder, std::string refusal)
{
    return DocumentGeometry{GridSize{rows, columns}, authoredOrder, 0.02, std::move(refusal)};
}

// The push order is the order builtIn() exposes, and the header promises roster order, so a new
// roster performer needs an entry in the matching place. Every id named here must exist in the
// roster, or rosterPerformer throws.
std::vector<PerformerRuntime> makeBuiltInTable()
{
    const auto document = [](std::string_view id, std::optional<DocumentGeometry> requirement, bool clips) {
        return documentRuntime(rosterPerformer(id), std::move(requirement), clips);
    };
    std::vector<PerformerRuntime> table;
    // No geometry requirement, and no clipping to widgets.
    table.push_back(document("mira", std::nullopt, false));
    table.push_back(document("yuzu-hanamaki",
        squareGrid(3, 3, true, "柚与花卷需要九个相同尺寸的正方形小组件，按故事顺序排列成 3×3。"), true));
    table.push_back(nativeRuntime<ShiyueChoreography>(
        rosterPerformer("shiyue"), "拾月需要九个小组件，排列成 3×3。", true));
    table.push_back(nativeRuntime<AyingChoreography>(
        rosterPerformer("aying"), "阿萤需要六个小组件，按故事顺序排列成三列两行。", false));
    table.push_back(skateRunupRuntime(rosterPerformer("skate-runup")));
    table.push_back(document("orange-mech",
        squareGrid(3, 3, false, "橙甲小队需要九个相同尺寸的正方形小组件，按故事顺序排列成 3×3。"), true));
    table.push_back(document("inkball",
        squareGrid(3, 3, true, "墨团需要九个相同尺寸的正方形小组件，按故事顺序排列成 3×3。"), true));
    table.push_back(document("mint-pinrun",
        squareGrid(2, 3, false, "薄荷狐需要六个相同尺寸的正方形小组件，按故事顺序排列成三列两行。"), true));
    table.push_back(document("tamberlo",
        squareGrid(3, 3, true, "小橙与团子需要九个相同尺寸的正方形小组件，按故事顺序排列成 3×3。"), true));
    table.push_back(document("apricot-skate",
        squareGrid(3, 3, true, "杏与麦芽需要九个相同尺寸的正方形小组件，按故事顺序排列成 3×3。"), true));
    table.push_back(document("sand-wander",
        squareGrid(3, 3, true, "沙路漫游需要九个相同尺寸的正方形小组件，按格位排列成 3×3（第二行从右向左走）。"), true));
    table.push_back(document("hel-rider",
        squareGrid(3, 3, true, "冥骑需要九个相同尺寸的正方形小组件，按格位排列成 3×3（第二行从右向左走）。"), true));
    table.push_back(document("red-bike",
        squareGrid(3, 3, true, "红衣单车需要九个相同尺寸的正方形小组件，按格位排列成 3×3（第二行从右向左骑）。"), true));
    return table;
}

// The grid a document listing's geometry applies to: the story's grid, else the
// first grid the listing names; none when it names no list or no readable grid.
std::optional<GridSize> requirementGrid(const Performer& performer, const PerformerListing& listing)
{
    // A story's grid wins even when the listing also names layouts.
    if (performer.story)
        return performer.story->grid;
    if (!listing.layouts || listing.layouts->empty())
        return std::nullopt;
    // Only the first layout is parsed; if fromText cannot read it, the result is empty and the
    // caller makes no requirement.
    return GridSize::fromText(listing.layouts->front());
}

} // namespace

const std::vector<PerformerRuntime>& PerformerRuntime::builtIn()
{
    // A function-local static, so the table is initialised once even if several threads make the
    // first call together.
    static const std::vector<PerformerRuntime> table = makeBuiltInTable();
    return table;
}

std::optional<PerformerRuntime> performerDirectoryRuntime(std::string_view id)
{
    // A listing is consulted first, but it replaces the built-in entry only when its engine kind
    // is document; any other kind falls through to the table below.
    if (const std::optional<PerformerListing> listing = PerformerDirectory::listing(id)) {
        // One unsupported requirement rejects the performer outright, with no fallback to the
        // built-in table.
        if (!unsupportedRequirements(listing->requirements).empty())
            return std::nullopt;
        std::optional<Performer> performer = PerformerDirectory::performer(id);
        if (!performer)
            return std::nullopt;
        if (listing->engine.kind == "document") {
            std::optional<DocumentGeometry> requirement;
            // A requirement is made only when the listing has geometry and a grid can be resolved;
            // geometry without a readable grid leaves it empty, the same as a listing with no
            // geometry.
            if (const auto& geometry = listing->engine.geometry) {
                if (const std::optional<GridSize> grid = requirementGrid(*performer, *listing))
                    requirement = DocumentGeometry{*grid, geometry->authoredOrder, geometry->squareTolerance,
                        geometry->refusal};
            }
            return documentRuntime(std::move(*performer), std::move(requirement),
                listing->engine.clipsToWidgetsOrFalse());
        }
    }
    // Reached for ids without a listing and for listings of a non-document kind.
    const auto& table = PerformerRuntime::builtIn();
    const auto found = std::find_if(
        table.begin(), table.end(), [id](const PerformerRuntime& runtime) { return runtime.performer.id == id; });
    if (found == table.end())
        return std::nullopt;
    return *found;
}

} // namespace pellowmar
