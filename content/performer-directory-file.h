#pragma once
#include "base/json-fwd.h"
#include "content/performer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellowmar {

// One performer of "performer-directory.json", kept as read.
struct PerformerListing {
    struct Engine {
        // The stage geometry a document performer needs.
        struct Geometry {
            bool authoredOrder = false;
            double squareTolerance = 0;
            std::string refusal;
            bool operator==(const Geometry&) const = default;
            static Geometry fromJson(const Json& json);
        };

        std::string kind; // "document", or the built-in runtime of the same id
        std::optional<bool> clipsToWidgets;
        std::optional<Geometry> geometry;

        bool clipsToWidgetsOrFalse() const { return clipsToWidgets.value_or(false); }
        bool operator==(const Engine&) const = default;
        static Engine fromJson(const Json& json);
    };

    struct StoryListing {
        std::string id;
        std::string grid; // grid text
        std::vector<std::int64_t> scenes;
        std::vector<std::vector<std::int64_t>> pairs;
        bool operator==(const StoryListing&) const = default;
        static StoryListing fromJson(const Json& json);
    };

    std::string id;
    std::int64_t order = 0;
    std::string name;
    std::string summary;
    std::string category; // case name
    std::optional<std::vector<std::string>> layouts; // absent for "all"
    std::string sprite;
    std::vector<std::string> clips;
    Performer::Portrait portrait;
    bool pixelArt = false;
    std::vector<std::int64_t> sceneIDs;
    std::vector<std::string> aliases;
    Engine engine;
    // The file's "requires": capability ids the performer needs.
    std::vector<std::string> requirements;
    std::optional<StoryListing> story;
    std::optional<std::vector<std::int64_t>> opening;
    std::optional<std::string> openingGrid;

    bool operator==(const PerformerListing&) const = default;

    // The installer's order: "order" ascending, then id by code point.
    static bool precedes(const PerformerListing& a, const PerformerListing& b);

    // The system only reads directory files; listings have no written form.
    static PerformerListing fromJson(const Json& json);
};

// "performer-directory.json" of a content version.
struct PerformerDirectoryFile {
    // Source text -> (language code -> text).
    using CopyTable = std::map<std::string, std::map<std::string, std::string>>;

    std::int64_t format = 0;
    std::vector<PerformerListing> performers;
    CopyTable copy;

    static PerformerDirectoryFile fromJson(const Json& json);
};

// The directory refused something: `subject` is a listing's id, a scene key or
// "performer-directory.json" for the file as a whole.
class PerformerDirectoryError : public std::runtime_error {
public:
    enum class Kind { invalid };

    static PerformerDirectoryError invalid(std::string subject);

    Kind kind() const { return kind_; }
    const std::string& subject() const { return subject_; }

private:
    PerformerDirectoryError(Kind kind, std::string subject);
    Kind kind_;
    std::string subject_;
};

} // namespace pellowmar
