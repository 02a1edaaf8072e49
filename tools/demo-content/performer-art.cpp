// The looks of the demo performers, their scene designs, and the choice of
// sprite plan per performer.
#include "performance/aying-choreography.h"
#include "performance/shiyue-choreography.h"
#include "tools/demo-content/figure-poses.h"
#include "tools/demo-content/performer-sprites.h"

#include <QPainter>

#include <map>
#include <stdexcept>

namespace pellowmar::demo {

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
// rfind with a start position of 0 can only match at index 0, so this is a prefix test; for
// example "guard_2" starts with "guard" but "old_guard" does not.
bool startsWith(const std::string& text, const char* part) { return text.rfind(part, 0) == 0; }

// The accent defaults to an amber (255, 200, 60) unless it is given; any other Look member keeps
// its default.
Look look(QColor hair, QColor top, QColor bottom, Look::Headwear headwear, QColor accent = QColor(255, 200, 60))
{
    Look l;
    l.hair = hair;
    l.top = top;
    l.bottom = bottom;
    l.headwear = headwear;
    l.accent = accent;
    return l;
}

// Every entry uses designated initializers, so a member that is left out keeps its PerformerArt
// default: a cat companion in the default colours, and predicates that answer false for every
// clip. For example, "mira" has no supporting clips.
std::map<std::string, PerformerArt> makeArt()
{
    using H = Look::Headwear;
    std::map<std::string, PerformerArt> art;
    art["mira"] = {.hue = 0.55, .look = look({40, 30, 30}, {230, 90, 120}, {60, 80, 150}, H::bun)};
    art["yuzu-hanamaki"] = {.hue = 0.08,
        .look = look({230, 120, 40}, {250, 210, 70}, {90, 70, 60}, H::none),
        .companion = Companion::cat,
        .companionBody = {250, 250, 245},
        .companionDetail = {230, 130, 50},
        .isSupporting = [](const std::string& clip) { return contains(clip, "hanamaki"); }};
    art["shiyue"] = {.hue = 0.62,
        .look = look({25, 25, 35}, {70, 110, 190}, {200, 210, 230}, H::bun, {255, 190, 70})};
    art["aying"] = {.hue = 0.68,
        .look = look({30, 25, 30}, {60, 130, 110}, {50, 50, 70}, H::hood, {255, 170, 60})};
    art["skate-runup"] = {.hue = 0.12,
        .look = look({90, 50, 30}, {240, 240, 240}, {50, 90, 160}, H::cap, {230, 60, 60}),
        .companion = Companion::cat,
        .companionBody = {250, 170, 80},
        .companionDetail = {120, 60, 30}};
    art["orange-mech"] = {.hue = 0.95,
        .look = look({40, 40, 40}, {240, 130, 30}, {70, 70, 80}, H::helmet, {250, 150, 40}),
        .companion = Companion::drone,
        .companionBody = {120, 130, 150},
        .companionDetail = {60, 60, 70},
        .isSupporting = [](const std::string& clip) {
            return startsWith(clip, "drone") || startsWith(clip, "guard") || startsWith(clip, "pursuer");
        }};
    art["inkball"] = {.hue = 0.1, .look = look({20, 20, 25}, {200, 80, 90}, {240, 230, 220}, H::none)};
    art["mint-pinrun"] = {.hue = 0.42,
        .look = look({240, 150, 60}, {120, 220, 190}, {40, 40, 50}, H::catEars, {255, 240, 240})};
    art["tamberlo"] = {.hue = 0.2,
        .look = look({200, 90, 30}, {250, 150, 60}, {80, 120, 170}, H::none),
        .companion = Companion::cat,
        .companionBody = {245, 245, 240},
        .companionDetail = {200, 200, 190},
        .isSupporting = [](const std::string& clip) { return contains(clip, "-cat-"); }};
    // No companion colours are given here, so the cat keeps the default 240,160,70 body. Clips
    // starting "momo-" are both supporting and second-person clips. skates makes paintPortrait
    // choose the pushing pose.
    art["apricot-skate"] = {.hue = 0.3,
        .look = look({150, 80, 40}, {250, 170, 90}, {60, 90, 150}, H::none),
        .companion = Companion::cat,
        .isSupporting = [](const std::string& clip) { return startsWith(clip, "momo-"); },
        .isSecondPerson = [](const std::string& clip) { return startsWith(clip, "momo-"); },
        .secondLook = look({60, 40, 40}, {240, 150, 190}, {230, 230, 240}, H::bun),
        .skates = true};
    art["sand-wander"] = {.hue = 0.14,
        .look = look({90, 60, 40}, {240, 225, 190}, {200, 170, 120}, H::sunHat, {230, 200, 120})};
    art["hel-rider"] = {.hue = 0.75,
        .look = look({30, 30, 40}, {50, 50, 70}, {30, 30, 40}, H::hood, {180, 220, 255}),
        .companion = Companion::hound,
        .companionBody = {60, 60, 70},
        .companionDetail = {220, 80, 60},
        .isSupporting = [](const std::string& clip) { return contains(clip, "garm") || contains(clip, "-hel-"); },
        .isSecondPerson = [](const std::string& clip) { return contains(clip, "-hel-"); },
        .secondLook = look({230, 230, 240}, {90, 40, 90}, {60, 30, 60}, H::none)};
    art["red-bike"] = {.hue = 0.0, .look = look({60, 40, 30}, {220, 40, 40}, {60, 60, 90}, H::hood)};
    return art;
}

QRectF rect(double x, double y, double w, double h) { return QRectF(x, y, w, h); }

} // namespace

// The table is built once, on the first call, as a function-local static, so the returned
// reference stays valid for the whole run. An id without an entry throws invalid_argument, so
// every performer given to sceneDesigns or buildSprites needs an entry in makeArt.
const PerformerArt& performerArt(const std::string& performerID)
{
    static const std::map<std::string, PerformerArt> table = makeArt();
    const auto found = table.find(performerID);
    if (found == table.end())
        throw std::invalid_argument("no demo art for performer " + performerID);
    return found->second;
}

// The rects are fractions of the picture side; paintScene multiplies each coordinate by the side.
// Any scene id not listed, 804 included, gets no masks.
std::vector<SceneFeature> sceneMasks(std::int64_t sceneID)
{
    // The masks the native stories put in front of their hero.
    switch (sceneID) {
    case 801:
        return {{"interior_floor", rect(0, 0.7, 1, 0.3)}, {"hatch", rect(0.6, 0.705, 0.16, 0.03)}};
    case 802:
        return {{"rail", rect(0, 0.56, 1, 0.035)}};
    case 803:
        return {{"interior_floor", rect(0, 0.7, 1, 0.3)}, {"hatch", rect(0.62, 0.66, 0.14, 0.03)}};
    case 805:
        return {{"pail", rect(0.61, 0.6, 0.08, 0.085)}};
    case 806:
        return {{"stair_wall", rect(0, 0.3, 0.12, 0.45)}};
    case 708:
        return {{"ink-rim", rect(0.2, 0.6, 0.6, 0.05)}};
    default:
        return {};
    }
}

// Each design takes its variant from the scene's position in sceneIDs, and paintScene reads that
// variant to pick light and landmark. The aying and shiyue floors are looked up with at(), so a
// scene id their choreography lacks throws out_of_range.
std::vector<SceneDesign> sceneDesigns(const Performer& performer)
{
    const PerformerArt& art = performerArt(performer.id);
    std::vector<SceneDesign> designs;
    for (std::size_t i = 0; i < performer.sceneIDs.size(); ++i) {
        const std::int64_t id = performer.sceneIDs[i];
        SceneDesign design;
        design.hue = art.hue;
        design.variant = static_cast<int>(i);
        design.features = sceneMasks(id);
        if (performer.id == "mira") {
            design.floor = 0.8;
        } else if (performer.id == "aying") {
            design.floor = AyingChoreography::floorLines().at(id);
        } else if (performer.id == "shiyue") {
            design.floor = ShiyueChoreography::acts().at(id).floor;
        } else if (performer.id == "skate-runup") {
            design.floor = 0.675;
        } else {
            // The authored round climbs onto a ledge in every third scene of
            // the story.
            design.floor = 0.85;
            // Indices 1, 4 and 7 get a ledge; for example, a story of five scenes has ledges in
            // its second and fifth scenes.
            design.ledge = i % 3 == 1;
        }
        designs.push_back(std::move(design));
    }
    return designs;
}

// Every performer's clips go into the folder first; then every performer gets a 256-pixel
// portrait, whichever builder ran.
void buildSprites(const Performer& performer, SpriteFolderBuilder& folder)
{
    if (performer.id == "aying")
        buildAyingSprites(performer, folder);
    else if (performer.id == "shiyue")
        buildShiyueSprites(performer, folder);
    else if (performer.id == "skate-runup")
        buildSkateRunupSprites(performer, folder);
    else if (performer.id == "mira")
        buildFreeRouteSprites(performer, folder);
    else
        buildDocumentSprites(performer, folder);
    folder.setPortrait(paintPortrait(performerArt(performer.id), 256));
}

// The ink bounds are copied as measured, and the centre point becomes a two-element x, y vector.
SpriteRegistration figureRegistration(const FramePicture& picture, double displayScale)
{
    SpriteRegistration r;
    r.anchor = {figureAnchorX, figureAnchorY};
    r.displayScale = displayScale;
    r.inkBounds = picture.inkBounds;
    r.centre = std::vector<double> {picture.points.centre.x(), picture.points.centre.y()};
    return r;
}

// The disc has a radius of 0.48 side around the centre. The figure is drawn side/20 lower, which
// is 12 pixels at side 256 because of integer division, so it sits lower inside the disc.
QImage paintPortrait(const PerformerArt& art, int side)
{
    QImage portrait(side, side, QImage::Format_ARGB32);
    portrait.fill(Qt::transparent);
    QPainter p(&portrait);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The performer's hue goes in as the HSV hue, with low saturation and high value, which gives
    // a pale disc.
    p.setBrush(QColor::fromHsvF(static_cast<float>(art.hue), 0.35f, 0.95f));
    p.drawEllipse(QPointF(side / 2.0, side / 2.0), side * 0.48, side * 0.48);
    const Pose pose = art.skates ? pushing(0.25) : waving(0.2);
    p.drawImage(QRect(0, side / 20, side, side), paintFigure(side, art.look, pose));
    return portrait;
}

} // namespace pellowmar::demo
