/*
 * Checks a downloaded performance document before it is played and throws a ValidationError at the
 * first problem. Validator::run works in a fixed order: the format, then every required capability
 * against the supported set, then the frame rate and widget anchor, and then either the free route
 * alone or the authored round with its environment, props, phases and actors. The sprite
 * contract's clip frame counts bound every pose and anchor frame, and the layout grid's rows times
 * columns bounds every panel index. The error's message is built once when it is made and kept
 * with it.
 */
#include "performance/performance-document.h"

#include "content/content-catalog-loading.h"
#include "content/grid-size.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace pellowmar {

using Document = PerformanceDocument;
using ValidationError = PerformanceDocument::ValidationError;

// The fields are set in the initializer list before the body runs, so description() already reads
// the final case, text and capability list.
ValidationError::ValidationError(Case kind, std::string text, std::vector<std::string> capabilities)
    : case_(kind)
    , text_(std::move(text))
    , capabilities_(std::move(capabilities))
{
    description_ = description();
}

// The three factories fill only what their case uses: a format or reason text, or the list of
// capability ids.
ValidationError ValidationError::unsupportedFormat(std::string format)
{
    return ValidationError(Case::unsupportedFormat, std::move(format), {});
}

ValidationError ValidationError::unsupportedCapabilities(std::vector<std::string> ids)
{
    return ValidationError(Case::unsupportedCapabilities, {}, std::move(ids));
}

ValidationError ValidationError::invalid(std::string reason)
{
    return ValidationError(Case::invalid, std::move(reason), {});
}

std::string ValidationError::description() const
{
    switch (case_) {
    case Case::unsupportedFormat:
        return "Unsupported performance format " + text_;
    case Case::unsupportedCapabilities: {
        // Ids are joined with ", ", so ["a", "b"] reads "Needs a newer App: a, b"; run sorts them
        // first, so the order does not depend on the document.
        std::string joined;
        for (const std::string& id : capabilities_) {
            if (!joined.empty())
                joined += ", ";
            joined += id;
        }
        return "Needs a newer App: " + joined;
    }
    case Case::invalid:
        return "Invalid performance: " + text_;
    }
    // Reached only when case_ holds a value outside the three cases.
    return {};
}

// One list for the whole system: the directory listings are checked against
// the same capabilities in content/, which sits below this folder.
const std::set<std::string>& PerformanceDocument::supportedCapabilities()
{
    return directoryCapabilities();
}

namespace {

// Marked noreturn because it always throws, so no check after a failing one runs.
[[noreturn]] void fail(std::string reason) { throw ValidationError::invalid(std::move(reason)); }

// 0 <= value < count, written so that no count read from a document can overflow.
bool indexIn(std::int64_t value, std::int64_t count) { return value >= 0 && value < count; }

// Holds references to the document and its sprite contract, so it lives only for the validate call
// that creates it.
class Validator {
public:
    explicit Validator(const Document& document)
        : document_(document)
        , contract_(document.sprite)
    {
    }

    // An unknown clip counts as 0 frames, so every pose or frame test against it fails.
    std::int64_t frames(const std::string& clip) const
    {
        const auto it = contract_.clips.find(clip);
        return it == contract_.clips.end() ? 0 : it->second;
    }

    // With n frames: a clamp needs 1 to n frames and an offset of 0 or more, with no upper bound
    // on the offset; a loop needs 1 to n frames; a held frame must lie in 0 to n - 1, so with 8
    // frames, 7 passes and 8 fails.
    void pose(const Document::Pose& pose, const std::string& clip) const
    {
        const std::int64_t n = frames(clip);
        if (const auto* clamp = std::get_if<Document::Pose::Clamp>(&pose.value)) {
            if (!(clamp->count > 0 && clamp->count <= n && clamp->offset >= 0))
                fail("pose of " + clip);
        } else if (const auto* loop = std::get_if<Document::Pose::Loop>(&pose.value)) {
            if (!(loop->count > 0 && loop->count <= n))
                fail("loop of " + clip);
        } else {
            const auto& hold = std::get<Document::Pose::Hold>(pose.value);
            if (!indexIn(hold.frame, n))
                fail("held frame of " + clip);
        }
    }

    void placement(const Document::Placement& placement, std::int64_t cells) const
    {
        // Only index references are held to the cell count; scene-key references are not checked
        // here.
        if (const auto* index = std::get_if<Document::SceneReference::Index>(&placement.at.value)) {
            if (!indexIn(index->index, cells))
                fail("panel " + std::to_string(index->index));
        }
        if (const auto* frame = std::get_if<Document::Anchor::Frame>(&placement.anchor.value)) {
            if (!contract_.clips.contains(frame->clip) || !indexIn(frame->pose, frames(frame->clip)))
                fail("anchor frame " + frame->clip + "[" + std::to_string(frame->pose) + "]");
        }
    }

    void freeRoute(const Document::FreeRoute& route) const
    {
        const auto pair = [](const std::vector<double>& values) { return values.size() == 2; };
        // Each pair must hold exactly two values, every frame count must be at least 1, and each
        // fade must last at least 2 ticks.
        if (route.outfits.empty() || !pair(route.contact) || !pair(route.bodyCentre) || !pair(route.entrance.from)
            || route.frames.gesture < 1 || route.frames.jump < 1 || route.frames.climb < 1
            || route.entrance.fadeTicks < 2 || route.exit.fadeTicks < 2 || route.climb.reach.ticks < 1)
            fail("free route parameters");

        // Each state name is paired with the frame count its clips must have.
        const std::pair<const std::string*, std::int64_t> states[] {
            {&route.states.gesture, route.frames.gesture},
            {&route.states.jump, route.frames.jump},
            {&route.states.climb, route.frames.climb},
        };
        // Every outfit needs a clip named outfit_state for each of the three states, with exactly
        // the listed count: an outfit "red" with jump 12 needs "red_jump" of 12 frames, and 11 or
        // 13 frames fail.
        for (const auto& [scene, outfit] : route.outfits) {
            for (const auto& [state, count] : states) {
                const std::string clip = outfit + "_" + *state;
                const auto it = contract_.clips.find(clip);
                if (it == contract_.clips.end() || it->second != count)
                    fail("outfit " + outfit + " lacks " + std::to_string(count) + " " + *state + " frames");
            }
        }

        const std::int64_t jump = route.frames.jump;
        const std::int64_t climb = route.frames.climb;
        // Climb steps are held to the larger of the jump and climb counts: with jump 10 and climb
        // 14, poses 0 to 13 pass.
        const std::int64_t either = std::max(jump, climb);
        const auto steps = [](const std::vector<Document::FreeRoute::Step>& list, std::int64_t count) {
            return std::all_of(list.begin(), list.end(), [&](const auto& step) { return indexIn(step.pose, count); });
        };
        const auto poses = [](const std::vector<std::int64_t>& list, std::int64_t count) {
            return std::all_of(list.begin(), list.end(), [&](std::int64_t pose) { return indexIn(pose, count); });
        };
        // Each pose list is held to the count of the clip it draws from: jump for the crouch,
        // prepare, landing and air poses, climb for the grips and the reach, and gesture for the
        // return poses. An empty list passes.
        const bool valid = steps(route.entrance.crouch, jump) && steps(route.moves.prepare, jump)
            && steps(route.landing, jump) && poses(route.entrance.air.poses, jump)
            && poses(route.moves.across.poses, jump) && poses(route.moves.down.poses, jump)
            && steps(route.climb.prepare, either) && steps(route.climb.hang, either)
            && steps(route.climb.finish, either) && poses(route.climb.gripPoses, climb)
            && indexIn(route.climb.reach.pose, climb) && poses(route.act.returnPoses, route.frames.gesture);
        if (!valid)
            fail("free route poses");
    }

    void environment() const
    {
        // An absent environment is read as an empty list; the static gives the reference something
        // to bind to.
        static const std::vector<Document::EnvironmentLoop> none;
        const auto& loops = document_.environment ? *document_.environment : none;
        if (!loops.empty() && !contract_.patches)
            fail("environment loops");
        std::set<std::string> names;
        for (const auto& loop : loops) {
            // A patch may carry only one loop: a second loop with the same name fails.
            if (!names.insert(loop.patch).second)
                fail("environment loops");
        }
        for (const auto& loop : loops) {
            // A loop whose states include "closed" is refused, as are an empty patch, an empty
            // state list and a rate that is not a positive finite number.
            const bool closed = std::find(loop.states.begin(), loop.states.end(), "closed") != loop.states.end();
            if (loop.patch.empty() || loop.states.empty() || closed || !std::isfinite(loop.fps) || !(loop.fps > 0))
                fail("environment loops");
        }
        // Loops must be present exactly when the document requires "core.document.environment@1";
        // loops without that requirement fail, and so does the requirement without loops.
        if (loops.empty() == needs("core.document.environment@1"))
            fail("environment loops");
    }

    void props(std::int64_t cells) const
    {
        static const std::vector<Document::Prop> none;
        const auto& props = document_.props ? *document_.props : none;
        // As with the environment, props must be present exactly when "core.props@1" is required.
        if (props.empty() == needs("core.props@1"))
            fail("props");
        std::set<std::string> ids;
        for (const auto& prop : props) {
            if (!ids.insert(prop.id).second)
                fail("props");
        }
        for (const auto& prop : props) {
            const std::string reason = "prop " + prop.id;
            if (prop.id.empty() || prop.image.empty() || !std::isfinite(prop.width) || !(prop.width > 0)
                || prop.keys.empty())
                fail(reason);
            const std::vector<double>* previous = nullptr;
            for (const auto& key : prop.keys) {
                // Each key holds 8 finite numbers, with the first at 0 or more and rising strictly
                // from key to key, and the last between 0 and 1. First values 0, 0.5, 0.5 fail at
                // the third key.
                if (key.size() != 8 || !std::all_of(key.begin(), key.end(), [](double v) { return std::isfinite(v); })
                    || key[0] < 0 || key[7] < 0 || key[7] > 1 || (previous && !(key[0] > (*previous)[0])))
                    fail(reason);
                // The pointer into prop.keys stays valid because the list is not changed during
                // the loop.
                previous = &key;
            }
            if (const auto* index = std::get_if<Document::SceneReference::Index>(&prop.scene.value)) {
                if (!indexIn(index->index, cells))
                    fail(reason + " panel");
            }
        }
    }

    bool needs(const std::string& id) const
    {
        return std::find(document_.requirements.begin(), document_.requirements.end(), id)
            != document_.requirements.end();
    }

    void phase(const Document::Phase& phase, std::int64_t cells) const
    {
        // A phase needs at least one tick, a panel index below the cell count and a clip named in
        // the contract.
        if (phase.ticks < 1 || !indexIn(phase.index, cells) || !contract_.clips.contains(phase.clip))
            fail("phase " + phase.title.str() + " in " + phase.clip);
        pose(phase.pose, phase.clip);
        placement(phase.position, cells);
        if (phase.hiddenPosition)
            placement(*phase.hiddenPosition, cells);
    }

    void actor(const Document::Actor& actor, std::int64_t cells) const
    {
        // An actor's clip must be both in the contract's clips and among its supporting clips.
        const bool supporting = std::find(contract_.supportingClips.begin(), contract_.supportingClips.end(), actor.clip)
            != contract_.supportingClips.end();
        if (actor.ticks < 1 || actor.startTick < 0 || !contract_.clips.contains(actor.clip) || !supporting)
            fail("actor " + actor.id + " in " + actor.clip);
        pose(actor.pose, actor.clip);
        placement(actor.position, cells);
        if (const auto* index = std::get_if<Document::SceneReference::Index>(&actor.scene.value)) {
            if (!indexIn(index->index, cells))
                fail("actor " + actor.id + " panel");
        }
    }

    void run(const std::set<std::string>& supported) const
    {
        // The format is checked first, so a document in another format reports that error even if
        // it also needs unknown capabilities.
        if (document_.format != Document::formatIdentifier)
            throw ValidationError::unsupportedFormat(document_.format);

        // All unsupported ids are collected before throwing, so the error names each of them
        // rather than only the first.
        std::vector<std::string> unsupported;
        for (const std::string& id : document_.requirements) {
            if (!supported.contains(id))
                unsupported.push_back(id);
        }
        if (!unsupported.empty()) {
            std::sort(unsupported.begin(), unsupported.end());
            throw ValidationError::unsupportedCapabilities(std::move(unsupported));
        }

        // Only 24 frames per second is accepted; tick counts elsewhere are turned into seconds at
        // 24 ticks a second.
        if (document_.fps != 24)
            fail("only 24 FPS rounds are supported");
        const std::string& anchor = contract_.widgetAnchor;
        if (anchor != "center" && anchor != "measured" && anchor != "any")
            fail("sprite contract");

        // A free route stands alone: no authored round, no actors, grid "any" and route "snake".
        // It is the only part checked, and the environment, props and contract sizes are skipped.
        if (document_.freeRoute) {
            if (!document_.round && document_.actors.empty() && document_.layout.grid == "any"
                && document_.layout.route == "snake") {
                freeRoute(*document_.freeRoute);
                return;
            }
            fail("a free route plays any layout along the snake, without authored segments");
        }

        if (!document_.round)
            fail("authored segments or a free route");
        environment();
        const auto grid = GridSize::fromText(document_.layout.grid);
        if (!grid)
            fail("layout grid " + document_.layout.grid);
        // A grid of 3 rows and 4 columns gives 12 cells, so the round must hold 12 acts and 11
        // transitions.
        const std::int64_t cells = grid->rows * grid->columns;
        props(cells);
        if (document_.layout.route != "slots")
            fail("route " + document_.layout.route);
        const Document::Round& round = *document_.round;
        if (static_cast<std::int64_t>(round.acts.size()) != cells
            || static_cast<std::int64_t>(round.transitions.size()) != cells - 1)
            fail("one act per panel and one transition between neighbours");
        // The "any" anchor is accepted only with a free route; an authored round also needs a cell
        // side of at least 1 and a positive display scale.
        if (anchor == "any" || !contract_.cellSide || *contract_.cellSide < 1 || !contract_.displayScale
            || !(*contract_.displayScale > 0))
            fail("sprite contract");

        // Phases are checked in playing order: entrance, acts, transitions, return, exit, and then
        // the actors.
        for (const auto& p : round.entrance)
            phase(p, cells);
        for (const auto& act : round.acts) {
            for (const auto& p : act)
                phase(p, cells);
        }
        for (const auto& transition : round.transitions) {
            for (const auto& p : transition)
                phase(p, cells);
        }
        for (const auto& p : round.returning)
            phase(p, cells);
        for (const auto& p : round.exit)
            phase(p, cells);
        for (const auto& a : document_.actors)
            actor(a, cells);
    }

private:
    const Document& document_;
    const Document::SpriteContract& contract_;
};

} // namespace

// Returns normally only when every check passes; otherwise the first failing check throws.
void PerformanceDocument::validate(const std::set<std::string>& supported) const { Validator(*this).run(supported); }

} // namespace pellowmar
