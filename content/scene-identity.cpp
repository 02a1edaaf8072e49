/*
 * Answers scene-id and scene-key lookups from the installed content version when
 * PerformerDirectory has one, and otherwise from the built-in legacy table.
 */
#include "content/scene-identity.h"

#include "content/performer-directory.h"

namespace pellowmar {

std::optional<SceneIdentity> SceneIdentity::identity(std::int64_t id)
{
    const auto installed = PerformerDirectory::installedSceneIdentities();
    const Table& table = installed ? *installed : legacyIDs();
    const auto found = table.find(id);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

SceneIdentity::KeyMap SceneIdentity::idsByKey()
{
    if (const auto installed = PerformerDirectory::installedSceneIDsByKey())
        return *installed;
    KeyMap map;
    // Because emplace does not overwrite and the table is ordered by id, the lowest id wins when
    // two ids share a key.
    for (auto& [key, id] : legacyKeyPairs(legacyIDs()))
        map.emplace(std::move(key), id); // the first id of a key stays
    return map;
}

std::vector<std::pair<std::string, std::int64_t>> SceneIdentity::legacyKeyPairs(const Table& table)
{
    std::vector<std::pair<std::string, std::int64_t>> pairs;
    pairs.reserve(table.size());
    for (const auto& [id, identity] : table)
        pairs.emplace_back(identity.key, id);
    return pairs;
}

} // namespace pellowmar
