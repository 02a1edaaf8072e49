/*
 * Converts desktop compositions between their in-memory form, which names scenes by numeric id,
 * and the JSON form, which names them by scene key. It also judges compositions against the
 * performer directory and the catalog, builds a performer's starting arrangement, and leniently
 * rebuilds a saved draft from stored bytes. Each call reads SceneIdentity or PerformerDirectory
 * afresh.
 */
#include "content/desktop-composition.h"

#include "base/json.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
#include "content/scene-identity.h"

#include <algorithm>

namespace pellowmar {

DesktopComposition DesktopComposition::fromJson(const Json& json)
{
    const JsonReader reader(json);
    DesktopComposition composition;
    composition.performer = reader.required<std::string>("performer");
    composition.grid = reader.required<GridSize>("grid");
    const auto keys = reader.required<std::vector<std::string>>("sceneKeys");
    // An empty key list returns before the key map is built; grid and cell count are not checked
    // here, so such a composition fails only later in isValid.
    if (keys.empty())
        return composition;
    const SceneIdentity::KeyMap idsByKey = SceneIdentity::idsByKey();
    for (const std::string& key : keys) {
        const auto found = idsByKey.find(key);
        if (found == idsByKey.end())
            throw ProductError::invalidComposition();
        const auto identity = SceneIdentity::identity(found->second);
        // A key whose id has no identity, or whose identity belongs to another performer, refuses
        // the whole read; accepted keys keep their order as the cell order.
        if (!identity || identity->performer != composition.performer)
            throw ProductError::invalidComposition();
        composition.scenes.push_back(found->second);
    }
    return composition;
}

Json DesktopComposition::toJson() const
{
    std::vector<std::string> keys;
    for (std::int64_t id : scenes) {
        if (const auto identity = SceneIdentity::identity(id))
            keys.push_back(identity->key);
    }
    // Ids without an identity were skipped above, so a shorter key list means some cell cannot be
    // written, and the write is refused rather than shortened.
    if (keys.size() < scenes.size())
        throw ProductError::invalidComposition();
    return JsonWriter().set("performer", performer).set("grid", grid).set("sceneKeys", keys).take();
}

bool DesktopComposition::isValid() const
{
    const auto found = PerformerDirectory::performer(performer);
    if (!found)
        return false;
    if (!grid.isValid())
        return false;
    if (!found->layouts.contains(grid))
        return false;
    if (static_cast<std::int64_t>(scenes.size()) != grid.cellCount())
        return false;
    if (const auto& story = found->story) {
        if (story->grid != grid)
            return false;
        // With a story but no swap pairs, only the story's exact order passes; with pairs, the
        // composition passes only when aligning the story's scenes against it leaves it unchanged.
        if (story->pairs.empty())
            return scenes == story->scenes;
        if (static_cast<std::int64_t>(story->scenes.size()) != grid.cellCount())
            return false;
        return story->alignedScenes(story->scenes, scenes, scenes) == scenes;
    }
    // Without a story, each cell need only hold one of the performer's scene ids, and repeats
    // pass: {7, 8, 7, 8} in a 2x2 grid is valid for sceneIDs {7, 8}.
    return std::all_of(scenes.begin(), scenes.end(), [&](std::int64_t id) {
        return std::find(found->sceneIDs.begin(), found->sceneIDs.end(), id) != found->sceneIDs.end();
    });
}

bool DesktopComposition::isPlayable(const std::set<std::string>& performers, const ContentCatalog& catalog) const
{
    if (!isValid() || performers.empty() || !performers.contains(performer))
        return false;
    return std::all_of(scenes.begin(), scenes.end(), [&](std::int64_t id) { return catalog.contains(id); });
}

bool Performer::hasOpeningScenes() const
{
    // An opening list, when present, decides even when empty; sceneIDs are consulted only without
    // one.
    if (story)
        return true;
    return opening ? !opening->empty() : !sceneIDs.empty();
}

DesktopComposition DesktopComposition::opening(const Performer& performer)
{
    if (performer.story)
        return {performer.id, performer.story->grid, performer.story->scenes};

    // The grid falls back in steps: a valid, allowed opening grid, else 2x2 if allowed, else the
    // first allowed grid in GridSize::all() order; with none allowed, 2x2 stays.
    const auto allowed = [&](const GridSize& grid) { return performer.layouts.contains(grid); };
    GridSize grid{2, 2};
    if (performer.openingGrid && performer.openingGrid->isValid() && allowed(*performer.openingGrid)) {
        grid = *performer.openingGrid;
    } else if (!allowed(GridSize{2, 2})) {
        const auto& all = GridSize::all();
        const auto first = std::find_if(all.begin(), all.end(), allowed);
        if (first != all.end())
            grid = *first;
    }

    const std::vector<std::int64_t>& source = performer.opening ? *performer.opening : performer.sceneIDs;
    DesktopComposition composition{performer.id, grid, {}};
    // Downloaded performers without scenes are left out when their directory is
    // read; a performer built some other way gets no scenes rather than a
    // division by zero, and its composition is then simply not valid.
    if (!performer.hasOpeningScenes())
        return composition;
    const auto cells = static_cast<std::size_t>(std::max<std::int64_t>(grid.cellCount(), 0));
    // Cells cycle through the source, so a 2x3 grid with source {4, 5} gets {4, 5, 4, 5, 4, 5}.
    for (std::size_t k = 0; k < cells; ++k)
        composition.scenes.push_back(source[k % source.size()]);
    return composition;
}

std::optional<SavedDesktopDraft> DesktopComposition::legacy(std::string_view bytes)
{
    Json root;
    try {
        root = parseJson(bytes);
    } catch (const JsonError&) {
        return std::nullopt;
    }
    if (!root.is_object())
        return std::nullopt;
    const auto nested = root.find("composition");
    // A root whose "composition" member is an object is read through that member; otherwise the
    // root holds the fields itself.
    const Json& object = nested != root.end() && nested->is_object() ? *nested : root;

    const auto performer = object.find("performer");
    const auto grid = object.find("grid");
    const auto sceneKeys = object.find("sceneKeys");
    if (performer == object.end() || !performer->is_string())
        return std::nullopt;
    if (grid == object.end() || !grid->is_object() || !grid->contains("rows") || !grid->contains("columns"))
        return std::nullopt;
    if (sceneKeys == object.end() || !sceneKeys->is_array() || sceneKeys->size() > 9)
        return std::nullopt;
    std::map<std::string, std::int64_t> gridMembers;
    try {
        // Every member of the grid object must be an integer, not only rows and columns; both were
        // checked present above, so the at calls below cannot miss.
        for (auto it = grid->begin(); it != grid->end(); ++it)
            gridMembers[it.key()] = pellowmar::fromJson<std::int64_t>(it.value());
    } catch (const JsonError&) {
        return std::nullopt;
    }

    const SceneIdentity::KeyMap idsByKey = SceneIdentity::idsByKey();
    SavedDesktopDraft draft;
    draft.performer = performer->get<std::string>();
    draft.choice.grid = {gridMembers.at("rows"), gridMembers.at("columns")};
    for (const Json& key : *sceneKeys) {
        if (!key.is_string())
            return std::nullopt;
        const std::string text = key.get<std::string>();
        const auto found = idsByKey.find(text);
        // A key that no longer resolves keeps its text with id 0 instead of failing the read; the
        // grid's limits are left to DesktopDraft::fromSaved.
        draft.choice.bank.push_back(SavedDesktopDraft::Scene{text, found == idsByKey.end() ? 0 : found->second});
    }
    return draft;
}

} // namespace pellowmar
