#pragma once
#include "content/grid-size.h"
#include "content/performer-category.h"
#include "content/story.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// A performer as the whole system knows it: what the pickers show, what
// compositions are checked against and where the stage finds its sprites.
struct Performer {
    // The sprite clip and 0-based frame that stand for the portrait where the
    // sprite folder has no "portrait.png".
    struct Portrait {
        std::string clip;
        std::int64_t frame = 0;
        bool operator==(const Portrait&) const = default;
    };

    std::string id;
    std::string name;    // Simplified Chinese source text
    std::string summary; // Simplified Chinese source text
    PerformerCategory category = PerformerCategory::freePerformance;
    std::set<GridSize> layouts;
    std::string sprite; // sprite folder name inside a content version folder
    std::vector<std::string> clips;
    Portrait portrait;
    bool pixelArt = false;
    std::optional<Story> story;
    std::vector<std::int64_t> sceneIDs;
    std::optional<std::vector<std::int64_t>> opening;
    std::optional<GridSize> openingGrid;
    std::vector<std::string> searchAliases;

    // Performers are the same performer when their ids are equal, whatever else
    // differs between two content versions.
    bool operator==(const Performer& other) const { return id == other.id; }

    // Whether the opening arrangement has scenes to fill its cells with: the
    // story's, else the opening list when there is one, else the scene list.
    // A downloaded performer without any is left out of its directory.
    bool hasOpeningScenes() const;

    // The thirteen performers that ship with the app, in roster order.
    static const std::vector<Performer>& builtIn();

    // True when the query, folded for case, diacritics and width and without
    // white space, is part of the performer's name, id, translated names or search
    // aliases, directly or in their Latin transliteration. An empty query matches.
    bool matches(std::string_view query) const;
};

} // namespace pellowmar
