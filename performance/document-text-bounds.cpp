/*
 * Checks every text of a performance document against the content-text limit for names, through
 * one TextBounds object that boundDocumentTexts walks over each part of the document in turn. A
 * title over the limit is emptied in place and counted. Any other text over the limit is counted
 * as a long name and left as it is. Only the first offending text of each sort reaches the log,
 * with its description, and finish, called last, logs the totals and decides whether the document
 * may be used.
 */
#include "performance/document-text-bounds.h"

#include "base/warning-log.h"
#include "content/content-text-bounds.h"

#include <string>

namespace pellowmar {

namespace {

using Document = PerformanceDocument;
using Route = Document::FreeRoute;

// The two counters only grow, so one object serves exactly one document, and finish reads what
// every earlier call added.
class TextBounds {
public:
    // The log label is built from the performer text when the checker is made, before that same
    // text is itself checked by boundDocumentTexts.
    explicit TextBounds(const Document& document)
        : file_(namedInLog("performance.json of performer", document.performer))
    {
    }

    // A document may hold tens of thousands of titles: the log names the
    // first text of each sort that is not used, and then how many there were.
    void title(SharedText& text, const char* what)
    {
        if (fitsContentText(text.str(), ContentTextKind::name))
            return;
        // The post-increment logs only when the count was still 0, so the first dropped title is
        // named and every later one is only counted.
        if (droppedTitles_++ == 0)
            logUnusedContentText(file_, what, text.str(), ContentTextKind::name);
        // Emptying keeps the phase or step usable without its title; a dropped title never stops
        // the document from being used.
        text = {};
    }

    // Nothing is changed here: a long name only raises the count that makes finish refuse the
    // document.
    void name(const std::string& text, const char* what)
    {
        if (fitsContentText(text, ContentTextKind::name))
            return;
        if (longNames_++ == 0)
            logUnusedContentText(file_, what, text, ContentTextKind::name);
    }

    void reference(const Document::SceneReference& reference)
    {
        // Only a scene-key reference carries text; an index reference holds a number and adds
        // nothing.
        if (const auto* scene = std::get_if<Document::SceneReference::Scene>(&reference.value))
            name(scene->key, "a scene key");
    }

    void placement(const Document::Placement& placement)
    {
        reference(placement.at);
        // Of the anchor kinds, only a frame anchor names a clip.
        if (const auto* frame = std::get_if<Document::Anchor::Frame>(&placement.anchor.value))
            name(frame->clip, "the clip of an anchor");
    }

    void phases(std::vector<Document::Phase>& phases)
    {
        for (Document::Phase& phase : phases) {
            title(phase.title, "the title of a phase");
            name(phase.clip, "the clip of a phase");
            placement(phase.position);
            if (phase.hiddenPosition)
                placement(*phase.hiddenPosition);
        }
    }

    void steps(std::vector<Route::Step>& steps)
    {
        for (Route::Step& step : steps) {
            title(step.title, "the title of a step");
            if (step.state)
                name(*step.state, "the state of a step");
        }
    }

    void freeRoute(Route& route)
    {
        for (const auto& [scene, outfit] : route.outfits) {
            name(scene, "a scene key of the outfits");
            name(outfit, "an outfit");
        }
        name(route.states.gesture, "a state name");
        name(route.states.jump, "a state name");
        name(route.states.climb, "a state name");
        title(route.entrance.title, "the title of the entrance");
        steps(route.entrance.crouch);
        // Taking pointers lets one loop empty the titles of the entrance jump and both move jumps
        // in place.
        for (Route::Air* air : {&route.entrance.air, &route.moves.across, &route.moves.down})
            title(air->title, "the title of a jump");
        title(route.act.leadTitle, "the lead title of the act");
        title(route.act.settleTitle, "the settle title of the act");
        title(route.moves.face.title, "the title of the turn");
        steps(route.moves.prepare);
        steps(route.climb.prepare);
        title(route.climb.reach.title, "the title of the reach");
        steps(route.climb.hang);
        steps(route.climb.finish);
        steps(route.landing);
        title(route.turnBack.title, "the title of the turn back");
        title(route.exit.holdTitle, "the hold title of the exit");
        title(route.exit.fadeTitle, "the fade title of the exit");
    }

    // Logs the counts; whether the document may be used.
    bool finish() const
    {
        // A single dropped title was already named by title(), so a total is logged only from two
        // upward, for example "3 titles in all are not used".
        if (droppedTitles_ > 1)
            logWarning("content", file_ + ": " + std::to_string(droppedTitles_) + " titles in all are not used");
        // Dropped titles alone never block the document; only long names do.
        if (longNames_ == 0)
            return true;
        logWarning("content",
            file_ + ": the document is not used; " + std::to_string(longNames_)
                + (longNames_ == 1 ? " name is" : " names are") + " longer than any real name");
        return false;
    }

private:
    std::string file_;
    std::size_t droppedTitles_ = 0;
    std::size_t longNames_ = 0;
};

} // namespace

// The document is taken by non-const reference because titles are emptied in it; the result is
// finish's answer after every text has been visited.
bool boundDocumentTexts(PerformanceDocument& document)
{
    TextBounds bounds(document);
    bounds.name(document.format, "the format");
    bounds.name(document.performer, "the performer");
    for (const std::string& id : document.requirements)
        bounds.name(id, "a capability");
    bounds.name(document.layout.grid, "the layout grid");
    bounds.name(document.layout.route, "the layout route");
    for (const auto& [clip, frames] : document.sprite.clips)
        bounds.name(clip, "a clip of the sprite contract");
    for (const std::string& clip : document.sprite.supportingClips)
        bounds.name(clip, "a supporting clip of the sprite contract");
    bounds.name(document.sprite.widgetAnchor, "the widget anchor of the sprite contract");

    // The round, props, environment and free route are optional, and an absent one contributes no
    // texts.
    if (document.round) {
        Document::Round& round = *document.round;
        bounds.phases(round.entrance);
        for (auto& act : round.acts)
            bounds.phases(act);
        for (auto& transition : round.transitions)
            bounds.phases(transition);
        bounds.phases(round.returning);
        bounds.phases(round.exit);
    }
    for (const Document::Actor& actor : document.actors) {
        bounds.name(actor.id, "the id of an actor");
        bounds.name(actor.clip, "the clip of an actor");
        bounds.reference(actor.scene);
        bounds.placement(actor.position);
    }
    if (document.props) {
        for (const Document::Prop& prop : *document.props) {
            bounds.name(prop.id, "the id of a prop");
            bounds.reference(prop.scene);
            bounds.name(prop.image, "the image of a prop");
        }
    }
    if (document.environment) {
        for (const Document::EnvironmentLoop& loop : *document.environment) {
            bounds.name(loop.patch, "the patch of an environment loop");
            for (const std::string& state : loop.states)
                bounds.name(state, "a state of an environment loop");
        }
    }
    if (document.freeRoute)
        bounds.freeRoute(*document.freeRoute);

    return bounds.finish();
}

} // namespace pellowmar
