/*
 * Reads a downloaded performance document from JSON and works out which clip frame a pose shows at
 * a tick. Each JsonCoding specialization reads one nested type through a JsonReader, so the
 * required and optional calls in fromJson recurse down through rounds, phases, placements and the
 * free route. A missing key, a wrong type or an unknown name anywhere throws JsonError and aborts
 * the whole decode. decodeValidatedDocument chains parsing, decoding, text bounding and validation
 * in that order, and turns either error kind into a null pointer. unsupportedRequirements filters
 * a requirement list against supportedCapabilities.
 */
#include "performance/performance-document.h"
#include "base/json.h"
#include "performance/document-text-bounds.h"

#include <algorithm>
#include <limits>

namespace pellowmar {

using Document = PerformanceDocument;

// Enumeration names are matched exactly and case-sensitively. Any other string, such as
// "SceneCut", throws a JsonError with an empty path, so the whole document fails to decode.
template <>
struct JsonCoding<Document::Closure> {
    static Document::Closure read(const Json& json)
    {
        const auto text = JsonCoding<std::string>::read(json);
        if (text == "continuous")
            return Document::Closure::continuous;
        if (text == "sceneCut")
            return Document::Closure::sceneCut;
        throw JsonError({}, "Cannot initialize Closure from invalid String value " + text);
    }
};

template <>
struct JsonCoding<Document::Kind> {
    // Matches the four phase kinds by exact name. Because the phase decoder reads its keys in
    // order, an unknown kind stops that phase after ticks and index have been read.
    static Document::Kind read(const Json& json)
    {
        const auto text = JsonCoding<std::string>::read(json);
        if (text == "cruise")
            return Document::Kind::cruise;
        if (text == "brake")
            return Document::Kind::brake;
        if (text == "perform")
            return Document::Kind::perform;
        if (text == "launch")
            return Document::Kind::launch;
        throw JsonError({}, "Cannot initialize Kind from invalid String value " + text);
    }
};

template <>
struct JsonCoding<Document::Layout> {
    static Document::Layout read(const Json& json)
    {
        JsonReader r(json);
        Document::Layout value;
        // Both texts are stored as read; decoding does not compare them against the grid or route
        // names.
        value.grid = r.required<std::string>("grid");
        value.route = r.required<std::string>("route");
        return value;
    }
};

template <>
struct JsonCoding<Document::SpriteContract> {
    static Document::SpriteContract read(const Json& json)
    {
        JsonReader r(json);
        Document::SpriteContract value;
        // Only cellSide, displayScale, anchor and tickFrames may be absent. The flags and lists
        // must be present even when false or empty.
        value.cellSide = r.optional<std::int64_t>("cellSide");
        value.displayScale = r.optional<double>("displayScale");
        value.clips = r.required<std::map<std::string, std::int64_t>>("clips");
        value.supportingClips = r.required<std::vector<std::string>>("supportingClips");
        value.supportingClipsExact = r.required<bool>("supportingClipsExact");
        value.anchor = r.optional<std::vector<double>>("anchor");
        value.widgetAnchor = r.required<std::string>("widgetAnchor");
        value.presenceSamples = r.required<bool>("presenceSamples");
        value.tickFrames = r.optional<bool>("tickFrames");
        value.patches = r.required<bool>("patches");
        return value;
    }
};

// A pose names its case by its key: "clamp" wins over "loop", which wins over
// "hold"; the companion keys "offset" and "phase" default to 0.
template <>
struct JsonCoding<Document::Pose> {
    static Document::Pose read(const Json& json)
    {
        JsonReader r(json);
        // Under this order, {"clamp": 6, "loop": 4, "offset": 2} becomes Clamp{6, 2} and the loop
        // key is ignored. An object with neither key falls through to hold, and it throws if
        // "hold" is missing too.
        if (auto count = r.optional<std::int64_t>("clamp"))
            return {Document::Pose::Clamp {*count, r.optional<std::int64_t>("offset", 0)}};
        if (auto count = r.optional<std::int64_t>("loop"))
            return {Document::Pose::Loop {*count, r.optional<std::int64_t>("phase", 0)}};
        return {Document::Pose::Hold {r.required<std::int64_t>("hold")}};
    }
};

template <>
struct JsonCoding<Document::SceneReference> {
    static Document::SceneReference read(const Json& json)
    {
        JsonReader r(json);
        // index is tried first, so an object carrying both "index" and "scene" is read as an index
        // reference.
        if (auto index = r.optional<std::int64_t>("index"))
            return {Document::SceneReference::Index {*index}};
        return {Document::SceneReference::Scene {r.required<std::string>("scene")}};
    }
};

template <>
struct JsonCoding<Document::Anchor> {
    static Document::Anchor read(const Json& json)
    {
        // An anchor is either one of two bare strings or an object with a clip and a pose. The
        // string match is case-sensitive.
        if (json.is_string()) {
            const auto text = json.get<std::string>();
            if (text == "center")
                return {Document::Anchor::Center {}};
            if (text == "measured")
                return {Document::Anchor::Measured {}};
            throw JsonError({}, "Unknown anchor " + text);
        }
        JsonReader r(json);
        Document::Anchor::Frame frame;
        frame.clip = r.required<std::string>("clip");
        frame.pose = r.required<std::int64_t>("pose");
        return {frame};
    }
};

template <>
struct JsonCoding<Document::Opacity> {
    static Document::Opacity read(const Json& json)
    {
        // As with anchors, a string selects one of three fixed cases, and anything else must be a
        // window object.
        if (json.is_string()) {
            const auto text = json.get<std::string>();
            if (text == "visible")
                return {Document::Opacity::Visible {}};
            if (text == "hidden")
                return {Document::Opacity::Hidden {}};
            if (text == "ink")
                return {Document::Opacity::Ink {}};
            throw JsonError({}, "Unknown opacity " + text);
        }
        JsonReader r(json);
        const auto window = r.required<std::vector<std::int64_t>>("window");
        // The window must hold exactly two integers, read as the half-open range [from, to). The
        // error path "window" points at the offending key.
        if (window.size() != 2)
            throw JsonError("window", "A window is [from, to)");
        Document::Opacity::Window value;
        value.from = window[0];
        value.to = window[1];
        value.base = r.required<std::int64_t>("base");
        // Per the Window rule, window [2, 5] with base 1 shows frames 1, 2 and 3. Ink stays off
        // unless the key says otherwise.
        value.ink = r.optional<bool>("ink", false);
        return {value};
    }
};

template <>
struct JsonCoding<Document::Placement> {
    static Document::Placement read(const Json& json)
    {
        JsonReader r(json);
        Document::Placement value;
        value.at = r.required<Document::SceneReference>("at");
        value.anchor = r.required<Document::Anchor>("anchor");
        return value;
    }
};

template <>
struct JsonCoding<Document::Phase> {
    // Keys are read in declaration order and the first failure throws, so decoding stops at the
    // first missing or malformed key. hiddenPosition is the only field that may be absent.
    static Document::Phase read(const Json& json)
    {
        JsonReader r(json);
        Document::Phase value;
        value.ticks = r.required<std::int64_t>("ticks");
        value.index = r.required<std::int64_t>("index");
        value.kind = r.required<Document::Kind>("kind");
        value.title = r.required<std::string>("title");
        value.clip = r.required<std::string>("clip");
        value.pose = r.required<Document::Pose>("pose");
        value.position = r.required<Document::Placement>("position");
        value.opacity = r.required<Document::Opacity>("opacity");
        value.hiddenPosition = r.optional<Document::Placement>("hiddenPosition");
        value.clipToPanels = r.required<bool>("clipToPanels");
        value.clipToSlot = r.required<bool>("clipToSlot");
        return value;
    }
};

template <>
struct JsonCoding<Document::Round> {
    static Document::Round read(const Json& json)
    {
        JsonReader r(json);
        Document::Round value;
        // Each act and each transition is itself a list of phases, so one slot's act may span
        // several phases.
        value.entrance = r.required<std::vector<Document::Phase>>("entrance");
        value.acts = r.required<std::vector<std::vector<Document::Phase>>>("acts");
        value.transitions = r.required<std::vector<std::vector<Document::Phase>>>("transitions");
        value.returning = r.required<std::vector<Document::Phase>>("returning");
        value.exit = r.required<std::vector<Document::Phase>>("exit");
        return value;
    }
};

template <>
struct JsonCoding<Document::Actor> {
    static Document::Actor read(const Json& json)
    {
        JsonReader r(json);
        Document::Actor value;
        value.id = r.required<std::string>("id");
        value.startTick = r.required<std::int64_t>("startTick");
        value.ticks = r.required<std::int64_t>("ticks");
        value.clip = r.required<std::string>("clip");
        // The actor's own scene and the scene inside its position are two separate references,
        // each read as an index or a scene key.
        value.scene = r.required<Document::SceneReference>("scene");
        value.pose = r.required<Document::Pose>("pose");
        value.position = r.required<Document::Placement>("position");
        value.opacity = r.required<Document::Opacity>("opacity");
        value.visibleWithoutHero = r.required<bool>("visibleWithoutHero");
        return value;
    }
};

template <>
struct JsonCoding<Document::Prop> {
    static Document::Prop read(const Json& json)
    {
        JsonReader r(json);
        Document::Prop value;
        value.id = r.required<std::string>("id");
        value.scene = r.required<Document::SceneReference>("scene");
        value.image = r.required<std::string>("image");
        value.width = r.required<double>("width");
        value.front = r.required<bool>("front");
        // Each key is a list of numbers of any length; decoding does not fix their shape.
        value.keys = r.required<std::vector<std::vector<double>>>("keys");
        return value;
    }
};

template <>
struct JsonCoding<Document::EnvironmentLoop> {
    static Document::EnvironmentLoop read(const Json& json)
    {
        JsonReader r(json);
        Document::EnvironmentLoop value;
        value.patch = r.required<std::string>("patch");
        value.states = r.required<std::vector<std::string>>("states");
        // Unlike the document's integer fps, a loop's fps is read as a floating-point number.
        value.fps = r.required<double>("fps");
        return value;
    }
};

using Route = Document::FreeRoute;

template <>
struct JsonCoding<Route::States> {
    static Route::States read(const Json& json)
    {
        JsonReader r(json);
        // The three reads fill gesture, jump and climb in member order. A braced list evaluates
        // its elements left to right, so a missing gesture is reported before jump.
        return {r.required<std::string>("gesture"), r.required<std::string>("jump"), r.required<std::string>("climb")};
    }
};

template <>
struct JsonCoding<Route::Frames> {
    static Route::Frames read(const Json& json)
    {
        JsonReader r(json);
        Route::Frames value;
        value.gesture = r.required<std::int64_t>("gesture");
        value.jump = r.required<std::int64_t>("jump");
        value.climb = r.required<std::int64_t>("climb");
        return value;
    }
};

template <>
struct JsonCoding<Route::Step> {
    static Route::Step read(const Json& json)
    {
        JsonReader r(json);
        Route::Step value;
        // Only state may be absent; a step without a state still needs a pose, ticks and a title.
        value.state = r.optional<std::string>("state");
        value.pose = r.required<std::int64_t>("pose");
        value.ticks = r.required<std::int64_t>("ticks");
        value.title = r.required<std::string>("title");
        return value;
    }
};

template <>
struct JsonCoding<Route::Hold> {
    static Route::Hold read(const Json& json)
    {
        JsonReader r(json);
        Route::Hold value;
        value.ticks = r.required<std::int64_t>("ticks");
        value.title = r.required<std::string>("title");
        return value;
    }
};

template <>
struct JsonCoding<Route::Air> {
    static Route::Air read(const Json& json)
    {
        JsonReader r(json);
        Route::Air value;
        value.ticks = r.required<std::int64_t>("ticks");
        // poses is kept as an integer list of any length, including empty.
        value.poses = r.required<std::vector<std::int64_t>>("poses");
        value.arc = r.required<double>("arc");
        value.title = r.required<std::string>("title");
        return value;
    }
};

template <>
struct JsonCoding<Route::Entrance> {
    static Route::Entrance read(const Json& json)
    {
        JsonReader r(json);
        Route::Entrance value;
        // from is a plain number list whose length decoding does not fix.
        value.from = r.required<std::vector<double>>("from");
        value.fadeTicks = r.required<std::int64_t>("fadeTicks");
        value.fadePose = r.required<std::int64_t>("fadePose");
        value.title = r.required<std::string>("title");
        value.crouch = r.required<std::vector<Route::Step>>("crouch");
        value.air = r.required<Route::Air>("air");
        return value;
    }
};

template <>
struct JsonCoding<Route::Act> {
    static Route::Act read(const Json& json)
    {
        JsonReader r(json);
        Route::Act value;
        value.leadTicks = r.required<std::int64_t>("leadTicks");
        value.leadTitle = r.required<std::string>("leadTitle");
        value.returnPoses = r.required<std::vector<std::int64_t>>("returnPoses");
        value.settleTitle = r.required<std::string>("settleTitle");
        return value;
    }
};

template <>
struct JsonCoding<Route::Moves> {
    static Route::Moves read(const Json& json)
    {
        JsonReader r(json);
        Route::Moves value;
        value.face = r.required<Route::Hold>("face");
        value.prepare = r.required<std::vector<Route::Step>>("prepare");
        value.across = r.required<Route::Air>("across");
        value.down = r.required<Route::Air>("down");
        return value;
    }
};

template <>
struct JsonCoding<Route::Reach> {
    static Route::Reach read(const Json& json)
    {
        JsonReader r(json);
        Route::Reach value;
        value.pose = r.required<std::int64_t>("pose");
        value.ticks = r.required<std::int64_t>("ticks");
        value.title = r.required<std::string>("title");
        return value;
    }
};

template <>
struct JsonCoding<Route::Climb> {
    static Route::Climb read(const Json& json)
    {
        JsonReader r(json);
        Route::Climb value;
        // lip is the only floating-point value of the climb; the other fields are pose lists,
        // steps and a reach.
        value.lip = r.required<double>("lip");
        value.gripPoses = r.required<std::vector<std::int64_t>>("gripPoses");
        value.prepare = r.required<std::vector<Route::Step>>("prepare");
        value.reach = r.required<Route::Reach>("reach");
        value.hang = r.required<std::vector<Route::Step>>("hang");
        value.finish = r.required<std::vector<Route::Step>>("finish");
        return value;
    }
};

template <>
struct JsonCoding<Route::Exit> {
    static Route::Exit read(const Json& json)
    {
        JsonReader r(json);
        Route::Exit value;
        value.holdTicks = r.required<std::int64_t>("holdTicks");
        value.holdTitle = r.required<std::string>("holdTitle");
        value.fadeTicks = r.required<std::int64_t>("fadeTicks");
        value.fadeTitle = r.required<std::string>("fadeTitle");
        return value;
    }
};

template <>
struct JsonCoding<Route> {
    static Route read(const Json& json)
    {
        // Every part of the free route is required. A free route that omits, say, turnBack makes
        // the whole document fail, not just that part.
        JsonReader r(json);
        Route value;
        value.contact = r.required<std::vector<double>>("contact");
        value.bodyCentre = r.required<std::vector<double>>("bodyCentre");
        value.outfits = r.required<std::map<std::string, std::string>>("outfits");
        value.states = r.required<Route::States>("states");
        value.frames = r.required<Route::Frames>("frames");
        value.entrance = r.required<Route::Entrance>("entrance");
        value.act = r.required<Route::Act>("act");
        value.moves = r.required<Route::Moves>("moves");
        value.climb = r.required<Route::Climb>("climb");
        value.landing = r.required<std::vector<Route::Step>>("landing");
        value.turnBack = r.required<Route::Hold>("turnBack");
        value.exit = r.required<Route::Exit>("exit");
        return value;
    }
};

PerformanceDocument PerformanceDocument::fromJson(const Json& json)
{
    // Only round, freeRoute, environment and props may be absent. Decoding checks shape alone;
    // format and requirements are stored without being compared with anything.
    JsonReader r(json);
    PerformanceDocument document;
    document.format = r.required<std::string>("format");
    document.performer = r.required<std::string>("performer");
    // The JSON key is "requires", stored under the name requirements.
    document.requirements = r.required<std::vector<std::string>>("requires");
    document.fps = r.required<std::int64_t>("fps");
    document.loopClosure = r.required<Closure>("loopClosure");
    document.layout = r.required<Layout>("layout");
    document.sprite = r.required<SpriteContract>("sprite");
    document.round = r.optional<Round>("round");
    document.actors = r.required<std::vector<Actor>>("actors");
    document.freeRoute = r.optional<FreeRoute>("freeRoute");
    document.environment = r.optional<std::vector<EnvironmentLoop>>("environment");
    document.props = r.optional<std::vector<Prop>>("props");
    return document;
}

std::int64_t PerformanceDocument::Pose::frame(std::int64_t tick) const
{
    // Negative ticks are treated as tick 0.
    tick = std::max<std::int64_t>(tick, 0);
    if (const auto* clamp = std::get_if<Clamp>(&value)) {
        // In 128 bits, so that no downloaded offset can overflow.
        const __int128 frame = std::min<__int128>(static_cast<__int128>(tick) + clamp->offset,
            static_cast<__int128>(clamp->count) - 1);
        // The upper bound is count − 1, which already fits in 64 bits. The lower clamp keeps a
        // very negative offset from wrapping when the value is cast back.
        return static_cast<std::int64_t>(std::max<__int128>(frame, std::numeric_limits<std::int64_t>::min()));
    }
    if (const auto* loop = std::get_if<Loop>(&value)) {
        // A loop whose count is zero or negative shows frame 0, which also keeps the remainder
        // below from dividing by zero.
        if (loop->count <= 0)
            return 0;
        const __int128 count = loop->count;
        const __int128 sum = static_cast<__int128>(tick) + loop->phase;
        // In C++, % keeps the sign of the dividend, so adding count and taking the remainder again
        // brings negative sums into [0, count). For example, count 4, phase −7 and tick 1 give sum
        // −6; then −6 % 4 = −2, and (−2 + 4) % 4 = 2.
        return static_cast<std::int64_t>(((sum % count) + count) % count);
    }
    // The variant has three alternatives and the first two were ruled out, so this get cannot
    // throw. A hold ignores the tick.
    return std::get<Hold>(value).frame;
}

std::vector<std::string> unsupportedRequirements(const std::vector<std::string>& requirements)
{
    // Requirements are checked against the app's full supported set, not against a set passed in
    // as validate accepts.
    const auto& supported = PerformanceDocument::supportedCapabilities();
    std::vector<std::string> result;
    // With requirements ["a", "b", "a"] and only "b" supported, the result is ["a", "a"]. An empty
    // list gives an empty result.
    for (const std::string& id : requirements) {
        if (!supported.contains(id))
            result.push_back(id);
    }
    return result;
}

std::shared_ptr<const PerformanceDocument> decodeValidatedDocument(std::string_view bytes)
{
    try {
        // Parsing and decoding sit inside one try, so a decode failure at any depth ends up as a
        // null result.
        auto document = std::make_shared<PerformanceDocument>(PerformanceDocument::fromJson(*ParsedJson(bytes)));
        // Text bounding runs before validation, so a document whose texts fail the bounds is
        // refused without being validated.
        if (!boundDocumentTexts(*document))
            return nullptr;
        // validate reports problems only by throwing, so reaching the return means every check
        // passed.
        document->validate();
        return document;
    } catch (const JsonError&) {
        return nullptr;
    } catch (const PerformanceDocument::ValidationError&) {
        return nullptr;
    }
}

} // namespace pellowmar
