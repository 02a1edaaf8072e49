#pragma once
#include "base/json-fwd.h"
#include "content/grid-size.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellowmar {

// The draft as "draft.json" stores it. Scenes are named by key, with the numeric
// id of the time of saving as a fallback, so that a draft survives content
// versions that renumber their scenes.
struct SavedDesktopDraft {
    struct Scene {
        std::optional<std::string> key;
        std::int64_t handle = 0;

        bool operator==(const Scene&) const = default;
        static Scene fromJson(const Json& json);
        Json toJson() const;
    };

    struct Choice {
        GridSize grid;
        std::vector<std::optional<Scene>> bank; // one entry per slot, row order; none is empty

        bool operator==(const Choice&) const = default;
        static Choice fromJson(const Json& json);
        Json toJson() const;
    };

    std::string performer;
    Choice choice;
    std::map<std::string, Choice> choices;

    bool operator==(const SavedDesktopDraft&) const = default;

    // The scene id a saved entry names for `performer` with the current scene maps:
    // by key when it has one, else by handle; none unless the id's identity
    // belongs to that performer.
    static std::optional<std::int64_t> resolve(const Scene& entry, const std::string& performer);

    // Performers (the current one with its current choice, and every stored one)
    // whose saved entries do not all resolve.
    std::set<std::string> performersMissingScenes() const;

    static SavedDesktopDraft fromJson(const Json& json);
    Json toJson() const;
};

} // namespace pellowmar
