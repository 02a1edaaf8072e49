#pragma once
// A performer's authored performance, read from the sprite folder's
// "performance.json": either an authored round for one layout (with supporting
// actors, props and looping scene patches) or the parameters of a free route
// over any layout. Documents are downloaded, so decoding accepts only the
// documented shape and validation refuses anything the choreographies could not
// play; both happen before a document reaches a hero, and so does the bounding
// of its texts (document-text-bounds.h). The titles are shared texts: the
// phases of every round planned from the document point at them.
#include "base/json-fwd.h"
#include "performance/shared-text.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellowmar {

struct PerformanceDocument {
    static constexpr std::string_view formatIdentifier = "pellowmar.performance/1";

    enum class Closure { continuous, sceneCut };
    enum class Kind { cruise, brake, perform, launch };

    struct Layout {
        std::string grid;  // "any" or a grid text such as 3x3
        std::string route; // "slots" or "snake"
        bool operator==(const Layout&) const = default;
    };

    struct SpriteContract {
        std::optional<std::int64_t> cellSide;
        std::optional<double> displayScale;
        std::map<std::string, std::int64_t> clips; // the exact hero clip set, with frame counts
        std::vector<std::string> supportingClips;
        bool supportingClipsExact = false;
        std::optional<std::vector<double>> anchor;
        std::string widgetAnchor; // "center", "measured" or "any"
        bool presenceSamples = false;
        std::optional<bool> tickFrames;
        bool patches = false;
        bool operator==(const SpriteContract&) const = default;
    };

    // Which frame of a clip shows at each tick.
    struct Pose {
        struct Clamp {
            std::int64_t count;
            std::int64_t offset;
            bool operator==(const Clamp&) const = default;
        };
        struct Loop {
            std::int64_t count;
            std::int64_t phase;
            bool operator==(const Loop&) const = default;
        };
        struct Hold {
            std::int64_t frame;
            bool operator==(const Hold&) const = default;
        };
        std::variant<Clamp, Loop, Hold> value;
        bool operator==(const Pose&) const = default;

        // The frame at a tick (not negative): a clamp plays once and holds its
        // last frame, a loop wraps (never negative), a hold stays.
        std::int64_t frame(std::int64_t tick) const;
    };

    // A route position ("index") or a scene key ("scene").
    struct SceneReference {
        struct Index {
            std::int64_t index;
            bool operator==(const Index&) const = default;
        };
        struct Scene {
            std::string key;
            bool operator==(const Scene&) const = default;
        };
        std::variant<Index, Scene> value;
        bool operator==(const SceneReference&) const = default;
    };

    struct Anchor {
        struct Center {
            bool operator==(const Center&) const = default;
        };
        struct Measured {
            bool operator==(const Measured&) const = default;
        };
        struct Frame {
            std::string clip;
            std::int64_t pose;
            bool operator==(const Frame&) const = default;
        };
        std::variant<Center, Measured, Frame> value;
        bool operator==(const Anchor&) const = default;
    };

    struct Placement {
        SceneReference at;
        Anchor anchor;
        bool operator==(const Placement&) const = default;
    };

    struct Opacity {
        struct Visible {
            bool operator==(const Visible&) const = default;
        };
        struct Hidden {
            bool operator==(const Hidden&) const = default;
        };
        struct Ink {
            bool operator==(const Ink&) const = default;
        };
        // Shown while from <= base + frame < to (and, with ink, on frames with ink).
        struct Window {
            std::int64_t from;
            std::int64_t to;
            std::int64_t base;
            bool ink;
            bool operator==(const Window&) const = default;
        };
        std::variant<Visible, Hidden, Ink, Window> value;
        bool operator==(const Opacity&) const = default;
    };

    struct Phase {
        std::int64_t ticks = 0;
        std::int64_t index = 0;
        Kind kind = Kind::perform;
        SharedText title;
        std::string clip;
        Pose pose;
        Placement position;
        Opacity opacity;
        std::optional<Placement> hiddenPosition;
        bool clipToPanels = false;
        bool clipToSlot = false;
        bool operator==(const Phase&) const = default;
    };

    struct Round {
        std::vector<Phase> entrance;
        std::vector<std::vector<Phase>> acts;
        std::vector<std::vector<Phase>> transitions;
        std::vector<Phase> returning;
        std::vector<Phase> exit;
        bool operator==(const Round&) const = default;
    };

    struct Actor {
        std::string id;
        std::int64_t startTick = 0;
        std::int64_t ticks = 0;
        std::string clip;
        SceneReference scene;
        Pose pose;
        Placement position;
        Opacity opacity;
        bool visibleWithoutHero = false;
        bool operator==(const Actor&) const = default;
    };

    struct Prop {
        std::string id;
        SceneReference scene;
        std::string image;
        double width = 0;
        bool front = false;
        std::vector<std::vector<double>> keys;
        bool operator==(const Prop&) const = default;
    };

    struct EnvironmentLoop {
        std::string patch;
        std::vector<std::string> states;
        double fps = 0;
        bool operator==(const EnvironmentLoop&) const = default;
    };

    struct FreeRoute {
        struct States {
            std::string gesture;
            std::string jump;
            std::string climb;
            bool operator==(const States&) const = default;
        };
        struct Frames {
            std::int64_t gesture = 0;
            std::int64_t jump = 0;
            std::int64_t climb = 0;
            bool operator==(const Frames&) const = default;
        };
        struct Step {
            std::optional<std::string> state;
            std::int64_t pose = 0;
            std::int64_t ticks = 0;
            SharedText title;
            bool operator==(const Step&) const = default;
        };
        struct Hold {
            std::int64_t ticks = 0;
            SharedText title;
            bool operator==(const Hold&) const = default;
        };
        struct Air {
            std::int64_t ticks = 0;
            std::vector<std::int64_t> poses;
            double arc = 0;
            SharedText title;
            bool operator==(const Air&) const = default;
        };
        struct Entrance {
            std::vector<double> from;
            std::int64_t fadeTicks = 0;
            std::int64_t fadePose = 0;
            SharedText title;
            std::vector<Step> crouch;
            Air air;
            bool operator==(const Entrance&) const = default;
        };
        struct Act {
            std::int64_t leadTicks = 0;
            SharedText leadTitle;
            std::vector<std::int64_t> returnPoses;
            SharedText settleTitle;
            bool operator==(const Act&) const = default;
        };
        struct Moves {
            Hold face;
            std::vector<Step> prepare;
            Air across;
            Air down;
            bool operator==(const Moves&) const = default;
        };
        struct Reach {
            std::int64_t pose = 0;
            std::int64_t ticks = 0;
            SharedText title;
            bool operator==(const Reach&) const = default;
        };
        struct Climb {
            double lip = 0;
            std::vector<std::int64_t> gripPoses;
            std::vector<Step> prepare;
            Reach reach;
            std::vector<Step> hang;
            std::vector<Step> finish;
            bool operator==(const Climb&) const = default;
        };
        struct Exit {
            std::int64_t holdTicks = 0;
            SharedText holdTitle;
            std::int64_t fadeTicks = 0;
            SharedText fadeTitle;
            bool operator==(const Exit&) const = default;
        };

        std::vector<double> contact;
        std::vector<double> bodyCentre;
        std::map<std::string, std::string> outfits; // scene key to outfit name
        States states;
        Frames frames;
        Entrance entrance;
        Act act;
        Moves moves;
        Climb climb;
        std::vector<Step> landing;
        Hold turnBack;
        Exit exit;
        bool operator==(const FreeRoute&) const = default;
    };

    // Why a decoded document may not be used.
    class ValidationError : public std::exception {
    public:
        enum class Case { unsupportedFormat, unsupportedCapabilities, invalid };

        static ValidationError unsupportedFormat(std::string format);
        static ValidationError unsupportedCapabilities(std::vector<std::string> ids);
        static ValidationError invalid(std::string reason);

        Case kind() const { return case_; }
        // The format string, or the reason; empty for unsupported capabilities.
        const std::string& text() const { return text_; }
        const std::vector<std::string>& capabilities() const { return capabilities_; }

        // "Unsupported performance format …", "Needs a newer App: …" or
        // "Invalid performance: …".
        std::string description() const;
        const char* what() const noexcept override { return description_.c_str(); }

        bool operator==(const ValidationError& other) const
        {
            return case_ == other.case_ && text_ == other.text_ && capabilities_ == other.capabilities_;
        }

    private:
        ValidationError(Case kind, std::string text, std::vector<std::string> capabilities);
        Case case_;
        std::string text_;
        std::vector<std::string> capabilities_;
        std::string description_;
    };

    std::string format;
    std::string performer;
    std::vector<std::string> requirements; // "requires"
    std::int64_t fps = 0;
    Closure loopClosure = Closure::continuous;
    Layout layout;
    SpriteContract sprite;
    std::optional<Round> round;
    std::vector<Actor> actors;
    std::optional<FreeRoute> freeRoute;
    std::optional<std::vector<EnvironmentLoop>> environment;
    std::optional<std::vector<Prop>> props;

    bool operator==(const PerformanceDocument&) const = default;

    // Decodes the documented shape; anything else throws JsonError (a missing
    // key, a wrong type, an unknown enumeration value, or one of the decoders'
    // own messages such as "Unknown anchor Center").
    static PerformanceDocument fromJson(const Json& json);

    // The 20 capability ids this app supports.
    static const std::set<std::string>& supportedCapabilities();

    // Throws the first ValidationError met; returns when the document is usable.
    void validate(const std::set<std::string>& supported = supportedCapabilities()) const;
};

// The ids of `requirements` that are not supported, in their order, repeats kept.
std::vector<std::string> unsupportedRequirements(const std::vector<std::string>& requirements);

// Parses, decodes, bounds the texts of (boundDocumentTexts) and validates the
// bytes of a "performance.json"; null on any failure (the sprite loader keeps
// the hero without a document).
std::shared_ptr<const PerformanceDocument> decodeValidatedDocument(std::string_view bytes);

} // namespace pellowmar
