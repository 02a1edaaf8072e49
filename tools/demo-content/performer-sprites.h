#pragma once
// What each performer of the built-in roster looks like in the demo content and
// how its sprite folder is made: the three native story performers get the
// clips, frame counts and registrations their choreographies read; the free
// performer gets outfits for the free route; every other performer gets an
// authored round in which it walks, hops over things, climbs onto a ledge and
// down to the next row.
#include "content/performer.h"
#include "tools/demo-content/figure-painter.h"
#include "tools/demo-content/scene-pictures.h"
#include "tools/demo-content/sprite-folder-builder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellowmar::demo {

// Pixels of one square sprite frame.
inline constexpr int spriteCellSide = 128;
// The drawn side of a frame as a multiple of the character size.
inline constexpr double spriteDisplayScale = 0.8;

struct PerformerArt {
    double hue = 0;
    Look look {};
    // The companion drawn for supporting clips, when the story has one.
    Companion companion = Companion::cat;
    QColor companionBody {240, 160, 70};
    QColor companionDetail {60, 40, 30};
    // Supporting clips showing a second person rather than an animal.
    std::function<bool(const std::string&)> isSupporting = [](const std::string&) { return false; };
    std::function<bool(const std::string&)> isSecondPerson = [](const std::string&) { return false; };
    Look secondLook {};
    bool skates = false; // rides a board between its acts
};

const PerformerArt& performerArt(const std::string& performerID);

// How the scenes of a performer are drawn, one per id of its `sceneIDs`.
std::vector<SceneDesign> sceneDesigns(const Performer& performer);
// The occlusion masks of one scene picture.
std::vector<SceneFeature> sceneMasks(std::int64_t sceneID);

// Fills the sprite folder of a performer of the built-in roster.
void buildSprites(const Performer& performer, SpriteFolderBuilder& folder);

// The parts of buildSprites, one per kind of runtime.
void buildAyingSprites(const Performer& performer, SpriteFolderBuilder& folder);
void buildShiyueSprites(const Performer& performer, SpriteFolderBuilder& folder);
void buildSkateRunupSprites(const Performer& performer, SpriteFolderBuilder& folder);
void buildFreeRouteSprites(const Performer& performer, SpriteFolderBuilder& folder);
void buildDocumentSprites(const Performer& performer, SpriteFolderBuilder& folder);

// A registration with the figure's anchor, the display scale and what was
// measured on the picture (ink bounds, centre).
SpriteRegistration figureRegistration(const FramePicture& picture, double displayScale = spriteDisplayScale);

// The portrait of a performer: its figure greeting on a disc of its colour.
QImage paintPortrait(const PerformerArt& art, int side);

} // namespace pellowmar::demo
