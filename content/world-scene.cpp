/*
 * Checks a scene record's own consistency and its occlusion masks, and converts the record to and
 * from JSON. Reading checks nothing, which leaves isValid and hasValidOcclusionMasks to whoever
 * loads the records.
 */
#include "content/world-scene.h"

#include "base/file.h"
#include "base/json.h"
#include "content/identifiers.h"

#include <cmath>

namespace pellowmar {

bool WorldScene::isValid() const
{
    if (id <= 0)
        return false;
    // The key must hold exactly one slash: "ava/sunset" splits into "ava" and "sunset", while
    // "ava" and "ava/a/b" are refused.
    const std::size_t slash = key.find('/');
    if (slash == std::string::npos || key.find('/', slash + 1) != std::string::npos)
        return false;
    const std::string_view owner = std::string_view(key).substr(0, slash);
    const std::string_view slug = std::string_view(key).substr(slash + 1);
    // The key's owner must equal the performer field, so a scene cannot be filed under another
    // performer.
    if (owner != performer || !isPerformerID(performer) || !isSceneSlug(slug))
        return false;
    // The picture is read from "Design/" + file; a path that climbs out of the
    // version folder would let downloaded content read any file of the user.
    return isContainedRelativePath(file);
}

bool WorldScene::hasValidOcclusionMasks() const
{
    // Absent masks pass, and so does an empty map, since the loop then never runs.
    if (!occlusionMasks)
        return true;
    for (const auto& [name, polygons] : *occlusionMasks) {
        if (name.empty() || polygons.empty())
            return false;
        for (const Polygon& polygon : polygons) {
            if (polygon.size() < 3)
                return false;
            for (const std::vector<double>& point : polygon) {
                if (point.size() != 2)
                    return false;
                for (double value : point) {
                    // NaN and infinities fail isfinite before the range test; 0 and 1 themselves
                    // are accepted.
                    if (!std::isfinite(value) || value < 0 || value > 1)
                        return false;
                }
            }
        }
    }
    return true;
}

WorldScene WorldScene::fromJson(const Json& json)
{
    const JsonReader reader(json);
    WorldScene scene;
    // Fields are read in this order; only occlusionMasks may be absent.
    scene.id = reader.required<std::int64_t>("id");
    scene.key = reader.required<std::string>("key");
    scene.performer = reader.required<std::string>("performer");
    scene.name = reader.required<std::string>("name");
    scene.style = reader.required<std::string>("style");
    scene.description = reader.required<std::string>("description");
    scene.category = reader.required<std::string>("category");
    scene.file = reader.required<std::string>("file");
    scene.occlusionMasks = reader.optional<OcclusionMasks>("occlusionMasks");
    return scene;
}

Json WorldScene::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("key", key)
        .set("performer", performer)
        .set("name", name)
        .set("style", style)
        .set("description", description)
        .set("category", category)
        .set("file", file)
        .set("occlusionMasks", occlusionMasks)
        .take();
}

} // namespace pellowmar
