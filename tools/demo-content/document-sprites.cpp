// The sprite folders of the performers played from an authored round. Each act
// is one clip: the figure walks in from the left edge of its slot, hops over a
// gap, climbs onto the ledge that every third scene has, or stops to wave, and
// then walks out to the right, or climbs down at the end of a row. Its path
// lies in the widget anchors of the frames (fractions of the slot side), which
// the document places with the "measured" anchor. Companions (a cat, a hound,
// a drone or a second person) keep the hero company as supporting actors.
#include "content/performer.h"
#include "tools/demo-content/figure-poses.h"
#include "tools/demo-content/performer-sprites.h"

#include <QPainter>

#include <cmath>

namespace pellowmar::demo {

namespace {

constexpr double groundY = 0.85;
constexpr double walkSpeed = 0.02; // slot sides per tick
constexpr int companionFrames = 16;

struct Placed {
    Pose pose;
    double x = 0;
    double y = 0;
};

// The path of one act, frame by frame.
class ActPath {
public:
    ActPath(bool skates, double x, double y)
        : skates_(skates)
        , x_(x)
        , y_(y)
    {
    }

    void walkTo(double x)
    {
        const int n = std::max(1, static_cast<int>(std::lround(std::abs(x - x_) / walkSpeed)));
        const double from = x_;
        for (int i = 1; i <= n; ++i) {
            const double t = skates_ ? (steps_++ % 16) / 16.0 : (steps_++ % 8) / 8.0;
            put(skates_ ? pushing(t) : walking(t), from + (x - from) * i / n, y_);
        }
    }
    void hopTo(double x, double y, int ticks, double arc)
    {
        const double fromX = x_, fromY = y_;
        for (int i = 0; i < ticks; ++i) {
            const double t = static_cast<double>(i) / (ticks - 1);
            const double q = std::round(t * 12) / 12;
            put(skates_ ? ollie(q, false) : hopping(q, 0),
                fromX + (x - fromX) * t, fromY + (y - fromY) * t - arc * 4 * t * (1 - t));
        }
    }
    void climbTo(double y, int ticks)
    {
        const double fromY = y_;
        for (int i = 1; i <= ticks; ++i)
            put(climbing((climbs_++ % 8) / 8.0), x_, fromY + (y - fromY) * i / ticks);
    }
    void wave(int ticks, bool cheer)
    {
        for (int i = 0; i < ticks; ++i) {
            const double t = (i % 24) / 24.0;
            put(cheer ? cheering(t) : waving(t), x_, y_);
        }
    }
    double x() const { return x_; }
    std::size_t size() const { return frames_.size(); }
    const std::vector<Placed>& frames() const { return frames_; }

private:
    void put(Pose pose, double x, double y)
    {
        x_ = x;
        y_ = y;
        frames_.push_back({pose, x, y});
    }

    bool skates_;
    double x_, y_;
    int steps_ = 0;
    int climbs_ = 0;
    std::vector<Placed> frames_;
};

ActPath actPath(bool skates, int position, int cells, int columns, std::int64_t minimumFrames)
{
    ActPath path(skates, -0.2, groundY);
    switch (position % 3) {
    case 0: // over a gap
        path.walkTo(0.3);
        path.hopTo(0.62, groundY, 12, 0.2);
        path.walkTo(0.75);
        break;
    case 1: // onto the ledge and down again
        path.walkTo(ledgeLeft);
        path.climbTo(ledgeTop, 20);
        path.walkTo(ledgeRight - 0.04);
        path.hopTo(0.74, groundY, 10, 0.08);
        break;
    default: // a greeting
        path.walkTo(0.45);
        path.wave(30, false);
        path.walkTo(0.75);
        break;
    }
    const bool last = position == cells - 1;
    // A portrait frame further on than the act reaches: the act lingers with a
    // cheer first.
    const std::int64_t exitFrames = last ? 24 + 25 : (position + 1) % columns == 0 ? 6 + 24 : 25;
    if (static_cast<std::int64_t>(path.size()) + exitFrames < minimumFrames)
        path.wave(static_cast<int>(minimumFrames - exitFrames - static_cast<std::int64_t>(path.size())), true);
    if (last) {
        path.wave(24, true);
        path.walkTo(1.25);
    } else if ((position + 1) % columns == 0) {
        // The next slot begins a row below: down the right edge.
        path.walkTo(0.85);
        path.climbTo(groundY + 0.5, 24);
    } else {
        path.walkTo(1.25);
    }
    return path;
}

Json phase(const std::string& title, const std::string& clip, int index, std::size_t ticks)
{
    return {{"ticks", ticks}, {"index", index}, {"kind", "perform"}, {"title", title}, {"clip", clip},
        {"pose", {{"clamp", ticks}, {"offset", 0}}},
        {"position", {{"at", {{"index", index}}}, {"anchor", "measured"}}}, {"opacity", "visible"},
        {"clipToPanels", false}, {"clipToSlot", false}};
}

QImage companionFrame(int side, const PerformerArt& art, const CompanionPose& pose)
{
    // The animal stands on the frame's ground point at about a third of the
    // hero's height; a drone hovers at head height.
    const int w = side / 2, h = side * 2 / 5;
    QImage frame(side, side, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    const double bottom = pose.kind == Companion::drone ? side * 0.45 : side * figureAnchorY + h * 0.08;
    p.drawImage(QPointF((side - w) / 2.0, bottom - h), paintCompanion(w, h, art.companionBody, art.companionDetail, pose));
    return frame;
}

} // namespace

void buildDocumentSprites(const Performer& performer, SpriteFolderBuilder& folder)
{
    const PerformerArt& art = performerArt(performer.id);
    const GridSize grid = performer.story->grid;
    const int cells = static_cast<int>(grid.cellCount());
    const int columns = static_cast<int>(grid.columns);
    const std::string& title = performer.name;

    std::vector<std::string> heroClips, supportingClips;
    for (const std::string& clip : performer.clips)
        (art.isSupporting(clip) ? supportingClips : heroClips).push_back(clip);

    Json contractClips = Json::object();
    Json acts = Json::array();
    std::vector<std::int64_t> actStarts; // in ticks from the start of the loop
    std::int64_t tick = 0;
    for (std::size_t i = 0; i < heroClips.size(); ++i) {
        const std::string& clip = heroClips[i];
        const std::int64_t portraitFrames = performer.portrait.clip == clip ? performer.portrait.frame + 1 : 1;
        std::vector<SpriteFrame> frames;
        if (static_cast<int>(i) < cells) {
            const int position = static_cast<int>(i);
            const ActPath path = actPath(art.skates, position, cells, columns, portraitFrames);
            for (const Placed& placed : path.frames()) {
                const FramePicture& picture = folder.figure(performer.id, art.look, placed.pose);
                SpriteRegistration r = figureRegistration(picture);
                r.widgetAnchor = std::vector<double> {placed.x, placed.y};
                frames.push_back({SpriteFolderBuilder::figureKey(performer.id, placed.pose), std::move(r)});
            }
            acts.push_back(Json::array({phase(title, clip, position, frames.size())}));
            actStarts.push_back(tick);
            tick += static_cast<std::int64_t>(frames.size());
        } else {
            // The story's further clips: a still greeting.
            const std::int64_t count = std::max<std::int64_t>(12, portraitFrames);
            for (std::int64_t k = 0; k < count; ++k) {
                const Pose pose = k == 0 ? standing() : waving((k % 24) / 24.0);
                const FramePicture& picture = folder.figure(performer.id, art.look, pose);
                SpriteRegistration r = figureRegistration(picture);
                r.widgetAnchor = std::vector<double> {0.5, groundY};
                frames.push_back({SpriteFolderBuilder::figureKey(performer.id, pose), std::move(r)});
            }
        }
        contractClips[clip] = frames.size();
        folder.addClip(clip, std::move(frames));
    }

    // Each companion keeps the hero company in one act, in turn.
    Json actors = Json::array();
    for (std::size_t k = 0; k < supportingClips.size(); ++k) {
        const std::string& clip = supportingClips[k];
        const int act = static_cast<int>(k % static_cast<std::size_t>(cells));
        const bool person = art.isSecondPerson(clip);
        std::vector<SpriteFrame> frames;
        for (int f = 0; f < companionFrames; ++f) {
            const double t = static_cast<double>(f) / companionFrames;
            std::string key;
            const FramePicture* picture;
            if (person) {
                const Pose pose = mirrored(f < 8 ? standing() : waving(t));
                key = SpriteFolderBuilder::figureKey(performer.id + "-second", pose);
                picture = &folder.figure(performer.id + "-second", art.secondLook, pose);
            } else {
                const CompanionPose pose {art.companion, t, f >= 10 ? std::sin(M_PI * (f - 10) / 5.0) : 0, true};
                key = performer.id + "-" + pose.key();
                picture = &folder.picture(key, [&](FigurePoints&) { return companionFrame(folder.cellSide(), art, pose); });
            }
            SpriteRegistration r = figureRegistration(*picture);
            r.widgetAnchor = std::vector<double> {0.82, groundY};
            frames.push_back({key, std::move(r)});
        }
        folder.addClip(clip, std::move(frames));
        folder.addSupportingClip(clip);
        contractClips[clip] = companionFrames;
        const std::int64_t actTicks = acts[static_cast<std::size_t>(act)][0]["ticks"].get<std::int64_t>();
        actors.push_back({{"id", clip}, {"startTick", actStarts[static_cast<std::size_t>(act)]}, {"ticks", actTicks},
            {"clip", clip}, {"scene", {{"index", act}}}, {"pose", {{"loop", companionFrames}, {"phase", 0}}},
            {"position", {{"at", {{"index", act}}}, {"anchor", "measured"}}}, {"opacity", "visible"},
            {"visibleWithoutHero", false}});
    }

    Json transitions = Json::array();
    for (int i = 0; i + 1 < cells; ++i)
        transitions.push_back(Json::array());
    Json requirements = {"core.layout.fixed@1", "core.clip@1"};
    if (!actors.empty())
        requirements.push_back("core.actors@1");
    folder.setDocument(Json {
        {"format", "pellowmar.performance/1"},
        {"performer", performer.id},
        {"requires", requirements},
        {"fps", 24},
        {"loopClosure", "sceneCut"},
        {"layout", {{"grid", grid.id()}, {"route", "slots"}}},
        {"sprite",
            {{"cellSide", folder.cellSide()}, {"displayScale", spriteDisplayScale}, {"clips", contractClips},
                {"supportingClips", supportingClips}, {"supportingClipsExact", true},
                {"anchor", {figureAnchorX, figureAnchorY}}, {"widgetAnchor", "measured"}, {"presenceSamples", false},
                {"tickFrames", true}, {"patches", false}}},
        {"round",
            {{"entrance", Json::array()}, {"acts", acts}, {"transitions", transitions}, {"returning", Json::array()},
                {"exit", Json::array()}}},
        {"actors", actors},
    });
}

} // namespace pellowmar::demo
