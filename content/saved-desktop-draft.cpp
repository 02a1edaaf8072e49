/*
 * Reads and writes the saved draft as JSON and checks its saved scene entries against the current
 * scene maps. resolveWith turns an entry into an id, by key when it has one and by handle
 * otherwise, and accepts it only for the given performer; resolve and performersMissingScenes both
 * go through it.
 */
#include "content/saved-desktop-draft.h"

#include "base/json.h"
#include "content/scene-identity.h"

namespace pellowmar {
namespace {

// A key missing from the map fails outright without falling back to the handle, so the handle is
// used only for entries saved without a key.
std::optional<std::int64_t> resolveWith(
    const SavedDesktopDraft::Scene& entry, const std::string& performer, const SceneIdentity::KeyMap& keys)
{
    std::int64_t id = entry.handle;
    if (entry.key) {
        const auto found = keys.find(*entry.key);
        if (found == keys.end())
            return std::nullopt;
        id = found->second;
    }
    const auto identity = SceneIdentity::identity(id);
    if (!identity || identity->performer != performer)
        return std::nullopt;
    return id;
}

} // namespace

// Bank slots may be empty: an empty slot is written as JSON null and read back as none.
template <>
struct JsonCoding<std::optional<SavedDesktopDraft::Scene>> {
    static std::optional<SavedDesktopDraft::Scene> read(const Json& json)
    {
        if (json.is_null())
            return std::nullopt;
        return SavedDesktopDraft::Scene::fromJson(json);
    }
    static Json write(const std::optional<SavedDesktopDraft::Scene>& scene)
    {
        return scene ? scene->toJson() : Json(nullptr);
    }
};

SavedDesktopDraft::Scene SavedDesktopDraft::Scene::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return {reader.optional<std::string>("key"), reader.required<std::int64_t>("handle")};
}

Json SavedDesktopDraft::Scene::toJson() const
{
    return JsonWriter().set("key", key).set("handle", handle).take();
}

SavedDesktopDraft::Choice SavedDesktopDraft::Choice::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return {reader.required<GridSize>("grid"), reader.required<std::vector<std::optional<Scene>>>("bank")};
}

Json SavedDesktopDraft::Choice::toJson() const
{
    return JsonWriter().set("grid", grid).set("bank", bank).take();
}

SavedDesktopDraft SavedDesktopDraft::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return {reader.required<std::string>("performer"), reader.required<Choice>("choice"),
        reader.required<std::map<std::string, Choice>>("choices")};
}

Json SavedDesktopDraft::toJson() const
{
    return JsonWriter().set("performer", performer).set("choice", choice).set("choices", choices).take();
}

std::optional<std::int64_t> SavedDesktopDraft::resolve(const Scene& entry, const std::string& performer)
{
    return resolveWith(entry, performer, SceneIdentity::idsByKey());
}

std::set<std::string> SavedDesktopDraft::performersMissingScenes() const
{
    // The current choice replaces any stored one of the same performer, so only the current one is
    // checked for it.
    std::map<std::string, Choice> all = choices;
    all.insert_or_assign(performer, choice);
    // One key map serves every entry of every performer.
    const SceneIdentity::KeyMap keys = SceneIdentity::idsByKey();
    std::set<std::string> missing;
    for (const auto& [id, saved] : all) {
        for (const auto& entry : saved.bank) {
            // Empty slots are skipped; the first unresolved entry marks the performer and ends its
            // scan.
            if (entry && !resolveWith(*entry, id, keys)) {
                missing.insert(id);
                break;
            }
        }
    }
    return missing;
}

} // namespace pellowmar
