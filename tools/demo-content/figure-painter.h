#pragma once
// The procedurally drawn performers of the demo content: a small jointed figure
// (head, torso, two arms, two legs, an optional prop) and the companions some
// stories need (a cat, a hound, a drone). Poses are plain numbers so that a
// clip is a list of poses and equal poses are drawn once.
#include <QColor>
#include <QImage>
#include <QPointF>

#include <string>

namespace pellowmar::demo {

// What a figure looks like.
struct Look {
    enum class Headwear { none, cap, hood, catEars, helmet, sunHat, bun };
    QColor skin {248, 214, 186};
    QColor hair {70, 46, 34};
    QColor top {220, 80, 60};
    QColor bottom {60, 70, 120};
    QColor shoes {40, 40, 48};
    QColor accent {255, 200, 60}; // the prop's colour
    Headwear headwear = Headwear::none;
};

enum class Prop {
    none,
    lanternLit,
    lanternDark,
    board,      // a skateboard under the feet
    boardCarry, // a skateboard held under the front arm
};

// Joint angles in radians; 0 points a limb straight down, a positive angle
// swings it forwards. Lengths are in figure heights.
struct Pose {
    double thigh[2] {0, 0};
    double knee[2] {0, 0}; // bend of the shin backwards
    double shoulder[2] {0, 0};
    double elbow[2] {0, 0}; // bend of the forearm forwards
    double lean = 0;        // torso, forwards
    double rise = 0;        // lift of the whole figure above the ground
    double shiftX = 0;      // sideways offset of the whole figure
    double boardAngle = 0;  // turn of a board prop about its centre
    double boardRise = 0;   // lift of a board prop
    Prop prop = Prop::none;
    bool facingLeft = false;

    // A text that names the pose exactly; equal keys draw equal pictures.
    std::string key() const;
};

// Where parts of a drawn figure lie, as fractions of the square frame (x from
// the left, y from the top).
struct FigurePoints {
    QPointF frontHand;
    QPointF centre; // middle of the torso
    QPointF prop;   // where a lantern hangs, else the front hand
};

// The ground point of a frame (where the feet stand), as fractions of the frame.
inline constexpr double figureAnchorX = 0.5;
inline constexpr double figureAnchorY = 0.9;

// Draws the figure into a transparent square image of `side` pixels, its feet
// on the anchor, and tells where its hands and centre are.
QImage paintFigure(int side, const Look& look, const Pose& pose, FigurePoints* points = nullptr);

// The companions: `phase` runs over one cycle from 0 to 1; `hop` lifts them.
enum class Companion { cat, hound, drone };
struct CompanionPose {
    Companion kind = Companion::cat;
    double phase = 0;
    double hop = 0;
    bool facingLeft = true;
    std::string key() const;
};
QImage paintCompanion(int width, int height, const QColor& body, const QColor& detail, const CompanionPose& pose);

} // namespace pellowmar::demo
