#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellowmar {

// What a scene key names. Numeric scene ids differ between content versions;
// keys do not, so stored arrangements name scenes by key.
struct SceneIdentity {
    std::string key;       // performer id, "/", slug
    std::string performer; // performer id

    bool operator==(const SceneIdentity&) const = default;

    using Table = std::map<std::int64_t, SceneIdentity>;
    using KeyMap = std::map<std::string, std::int64_t>;

    // The identity of a numeric id: from the installed content version once one is
    // installed in this process, before that from the built-in table.
    static std::optional<SceneIdentity> identity(std::int64_t id);

    // Scene key -> numeric id, from the installed content version, or built from
    // the built-in table while none is installed.
    static KeyMap idsByKey();

    // The identities of the built-in roster's scenes, which older saves stored by
    // numeric id.
    static const Table& legacyIDs();

    // One (key, id) pair per table entry, in the table's order.
    static std::vector<std::pair<std::string, std::int64_t>> legacyKeyPairs(const Table& table);
};

} // namespace pellowmar
