#pragma once
// The scene pictures of the demo content: a sky, a landmark and a ground line
// at the height where the performer walks. Each scene draws its own layout,
// light and landmark from its seed, so that the tiles of one performer's
// scenes look unlike each other to a person and to the tile signatures that
// confirm a widget's scene.
#include <QColor>
#include <QImage>
#include <QRectF>

#include <cstdint>
#include <string>
#include <vector>

namespace pellowmar::demo {

// A named part of a picture (fractions of the picture) that the stage may draw
// in front of the performer, such as a rail or a pail.
struct SceneFeature {
    std::string mask;
    QRectF rect;
};

struct SceneDesign {
    double hue = 0;    // the performer's colour, 0 to 1
    // The scene's place among its performer's scenes: neighbours get unlike
    // light, layouts and landmarks, whatever the seed.
    int variant = 0;
    double floor = 0.85; // ground line, as a fraction of the height below the top
    // A raised block the document performers climb onto.
    bool ledge = false;
    std::vector<SceneFeature> features;
};

// Where a ledge stands, as fractions of the picture.
inline constexpr double ledgeLeft = 0.36;
inline constexpr double ledgeRight = 0.62;
inline constexpr double ledgeTop = 0.63;

QImage paintScene(const SceneDesign& design, std::uint64_t seed, int side);

} // namespace pellowmar::demo
