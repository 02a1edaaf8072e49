/*
 * Draws the demo performers with Qt from plain numbers. skeleton() turns a Pose of joint angles
 * into joint positions in figure units, with y up and the ground point at 0. A Canvas maps those
 * positions to pixels around the frame's anchor, mirroring x for left-facing poses. The paint
 * helpers then layer the far limbs, board, torso, front leg, head, front arm and lantern in that
 * order. Companions are drawn separately in pixel space, with the QPainter's transform handling
 * mirroring and hops. The key() methods print every field of a pose, so equal texts mean equal
 * drawings.
 */
#include "tools/demo-content/figure-painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellowmar::demo {

namespace {

// Body proportions, in figure heights.
constexpr double thighLength = 0.25;
constexpr double shinLength = 0.24;
constexpr double torsoLength = 0.30;
constexpr double upperArmLength = 0.16;
constexpr double forearmLength = 0.15;
// headRadius also sets where the head sits: its centre is neckLength + headRadius = 0.145 above
// the shoulder along the torso.
constexpr double headRadius = 0.105;
constexpr double neckLength = 0.04;
// One figure height in frame sides.
constexpr double unitsPerSide = 0.68;

// A point or offset in figure units, with x forwards and y upwards, the opposite of the image's y;
// Canvas::map does the flip.
struct Vec {
    double x = 0;
    double y = 0; // up
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
// Offset of a limb whose angle is measured from straight down, with positive angles turning
// towards +x: angle 0 gives (0, -length), π/2 gives (length, 0) and π points straight up.
Vec along(double length, double angle) { return {length * std::sin(angle), -length * std::cos(angle)}; }

// Prints three decimals, so values that round alike give equal keys; 0.1234 and 0.1231 both print
// as 0.123.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Joint positions of a pose, in figure units with the ground point at 0.
struct Skeleton {
    Vec hip, shoulder, head;
    Vec knee[2], foot[2], elbow[2], hand[2];
};

// Builds the legs relative to a hip at the origin to learn how far the lowest foot hangs, then
// places the hip so that foot touches y = 0. For standing(), the front knee is along(0.25, 0.06) ≈
// (0.015, -0.250) and the shin angle 0.06 - 0.08 = -0.02 puts the foot at ≈ (0.010, -0.490), so
// the hip ends about 0.49 above the ground.
Skeleton skeleton(const Pose& pose)
{
    Skeleton s;
    // Starting at 0 means that if both feet are above the hip, the hip is not lowered and stays at
    // `rise`.
    double lowest = 0;
    for (int i = 0; i < 2; ++i) {
        s.knee[i] = along(thighLength, pose.thigh[i]);
        // The knee angle is subtracted from the thigh's, so a positive knee bends the shin back
        // behind the thigh.
        s.foot[i] = s.knee[i] + along(shinLength, pose.thigh[i] - pose.knee[i]);
        lowest = std::min(lowest, s.foot[i].y);
    }
    // The lower foot stands on the ground; `rise` lifts the whole figure.
    s.hip = {pose.shiftX, -lowest + pose.rise};
    for (int i = 0; i < 2; ++i) {
        s.knee[i] = s.knee[i] + s.hip;
        s.foot[i] = s.foot[i] + s.hip;
    }
    // Unit vector along the torso: lean 0 points straight up and a positive lean tilts it towards
    // +x.
    const Vec up {std::sin(pose.lean), std::cos(pose.lean)};
    s.shoulder = s.hip + Vec {up.x * torsoLength, up.y * torsoLength};
    s.head = s.shoulder + Vec {up.x * (neckLength + headRadius), up.y * (neckLength + headRadius)};
    for (int i = 0; i < 2; ++i) {
        // Arm angles are relative to the torso, so the lean is added; the forearm adds the elbow
        // bend on top of that.
        s.elbow[i] = s.shoulder + along(upperArmLength, pose.shoulder[i] + pose.lean);
        s.hand[i] = s.elbow[i] + along(forearmLength, pose.shoulder[i] + pose.lean + pose.elbow[i]);
    }
    return s;
}

// Converts figure units to pixels while its QPainter is bound to the image. The side comes from
// the image width, so a square image is expected, as paintFigure makes.
class Canvas {
public:
    Canvas(QImage& image, bool mirrored)
        : painter_(&image)
        , side_(image.width())
        , mirrored_(mirrored)
    {
        painter_.setRenderHint(QPainter::Antialiasing);
    }
    QPointF map(Vec v) const
    {
        // Negating x before scaling reflects a left-facing figure about the anchor column.
        const double x = mirrored_ ? -v.x : v.x;
        // One figure unit is 0.68 of the side, and y is flipped. With side 200, the ground point
        // (0, 0) maps to (100, 180), and a point 1 unit up maps to y = 200 × (0.9 − 0.68) = 44.
        return {side_ * (figureAnchorX + x * unitsPerSide), side_ * (figureAnchorY - v.y * unitsPerSide)};
    }
    // Widths and radii scale the same way but are never mirrored.
    double length(double units) const { return side_ * unitsPerSide * units; }
    void line(Vec a, Vec b, const QColor& colour, double width)
    {
        painter_.setPen(QPen(colour, length(width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter_.drawLine(map(a), map(b));
    }
    // Joins the points into one open stroked path, so the knee gets a round join rather than two
    // overlapping caps; an empty list draws an empty path.
    void polyline(std::initializer_list<Vec> points, const QColor& colour, double width)
    {
        QPainterPath path;
        bool first = true;
        for (const Vec& p : points) {
            if (first)
                path.moveTo(map(p));
            else
                path.lineTo(map(p));
            first = false;
        }
        painter_.setPen(QPen(colour, length(width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Clears the brush that a previous disc or polygon left, which would otherwise fill the
        // area the bent path encloses.
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPath(path);
    }
    void disc(Vec centre, double radius, const QColor& colour)
    {
        // Filled shapes clear the pen that line() or polyline() may have left, so they get no
        // outline.
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(colour);
        painter_.drawEllipse(map(centre), length(radius), length(radius));
    }
    void polygon(std::initializer_list<Vec> points, const QColor& colour)
    {
        QPolygonF polygon;
        for (const Vec& p : points)
            polygon << map(p);
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(colour);
        painter_.drawPolygon(polygon);
    }
    // Forward in the figure's own frame: +x, whatever the mirroring.
    QPainter& painter() { return painter_; }

private:
    QPainter painter_;
    int side_;
    bool mirrored_;
};

// One stroke runs from hip through knee to foot, and the shoe is a short stroke 0.06 units towards
// +x; `back` darkens both colours for the far leg.
void paintLeg(Canvas& canvas, const Skeleton& s, int i, const Look& look, bool back)
{
    const QColor trousers = back ? look.bottom.darker(135) : look.bottom;
    const QColor shoes = back ? look.shoes.darker(120) : look.shoes;
    canvas.polyline({s.hip, s.knee[i], s.foot[i]}, trousers, 0.085);
    canvas.line(s.foot[i], s.foot[i] + Vec {0.06, 0.0}, shoes, 0.07);
}

void paintArm(Canvas& canvas, const Skeleton& s, int i, const Look& look, bool back)
{
    const QColor sleeve = back ? look.top.darker(135) : look.top;
    canvas.line(s.shoulder, s.elbow[i], sleeve, 0.07);
    canvas.line(s.elbow[i], s.hand[i], back ? look.skin.darker(115) : look.skin, 0.055);
}

// Layers the head from back to front: the hood backing or bun, then the hair offset back and up,
// the face offset forward, two small discs, and last any headwear. A hood gets both a backing disc
// here and a front polygon in the switch.
void paintHead(Canvas& canvas, const Skeleton& s, const Look& look)
{
    const Vec h = s.head;
    if (look.headwear == Look::Headwear::hood)
        canvas.disc(h + Vec {-0.02, 0.005}, headRadius * 1.35, look.top.darker(115));
    if (look.headwear == Look::Headwear::bun)
        canvas.disc(h + Vec {-0.08, 0.07}, headRadius * 0.5, look.hair);
    canvas.disc(h + Vec {-0.018, 0.014}, headRadius * 1.08, look.hair);
    canvas.disc(h + Vec {0.014, -0.01}, headRadius * 0.9, look.skin);
    canvas.disc(h + Vec {0.055, 0.01}, 0.014, QColor(30, 24, 30));
    canvas.disc(h + Vec {0.05, -0.035}, 0.012, look.skin.darker(125));
    switch (look.headwear) {
    case Look::Headwear::cap:
        canvas.polygon({h + Vec {-0.1, 0.03}, h + Vec {-0.06, 0.1}, h + Vec {0.05, 0.105}, h + Vec {0.1, 0.05},
                           h + Vec {0.17, 0.04}, h + Vec {0.17, 0.025}, h + Vec {-0.1, 0.025}},
            look.accent);
        break;
    case Look::Headwear::catEars:
        canvas.polygon({h + Vec {-0.08, 0.06}, h + Vec {-0.06, 0.17}, h + Vec {-0.01, 0.08}}, look.hair);
        canvas.polygon({h + Vec {0.0, 0.085}, h + Vec {0.05, 0.18}, h + Vec {0.07, 0.06}}, look.hair);
        canvas.polygon({h + Vec {0.015, 0.09}, h + Vec {0.048, 0.15}, h + Vec {0.058, 0.075}}, look.accent);
        break;
    case Look::Headwear::helmet:
        canvas.disc(h + Vec {0.0, 0.01}, headRadius * 1.18, look.accent);
        canvas.polygon({h + Vec {0.02, 0.03}, h + Vec {0.115, 0.03}, h + Vec {0.115, -0.03}, h + Vec {0.02, -0.03}},
            QColor(40, 60, 80));
        break;
    case Look::Headwear::sunHat:
        canvas.line(h + Vec {-0.17, 0.06}, h + Vec {0.17, 0.06}, look.accent, 0.035);
        canvas.disc(h + Vec {0.0, 0.085}, headRadius * 0.75, look.accent);
        break;
    case Look::Headwear::hood:
        canvas.polygon({h + Vec {-0.12, 0.02}, h + Vec {-0.05, 0.13}, h + Vec {0.06, 0.12}, h + Vec {0.1, 0.07},
                           h + Vec {-0.02, 0.08}},
            look.top.darker(115));
        break;
    // The bun was already drawn behind the hair, so nothing is added on top.
    case Look::Headwear::none:
    case Look::Headwear::bun:
        break;
    }
}

// A board under the feet sits 0.035 below the front foot plus boardRise, centred between the feet;
// boardCarry instead draws an upright board beside the front hand.
void paintBoard(Canvas& canvas, const Skeleton& s, const Pose& pose)
{
    if (pose.prop == Prop::board) {
        const double y = s.foot[0].y - 0.035 + pose.boardRise;
        const Vec centre {(s.foot[0].x + s.foot[1].x) / 2, y};
        // half is the deck's half-length turned by boardAngle: at angle 0 it is along(0.27, π/2) =
        // (0.27, 0), a level deck 0.54 long. down is along(0.04, angle) = (0, -0.04),
        // perpendicular to the deck, so the wheels stay under it as it turns.
        const Vec half = along(0.27, M_PI / 2 + pose.boardAngle);
        const Vec down = along(0.04, pose.boardAngle);
        canvas.line(centre + Vec {-half.x, -half.y}, centre + half, QColor(70, 120, 200), 0.035);
        // Each wheel sits at 70% of the half-length from the centre.
        canvas.disc(centre + Vec {-half.x * 0.7, -half.y * 0.7} + down, 0.025, QColor(40, 40, 40));
        canvas.disc(centre + Vec {half.x * 0.7, half.y * 0.7} + down, 0.025, QColor(40, 40, 40));
    } else if (pose.prop == Prop::boardCarry) {
        const Vec hand = s.hand[0];
        canvas.line(hand + Vec {0.02, 0.22}, hand + Vec {0.02, -0.22}, QColor(70, 120, 200), 0.035);
    }
}

// The lamp point is 0.1 below the front hand. When lit, a radial glow 0.16 units wide, fading to
// transparent, is painted first so the string and body cover it.
void paintLantern(Canvas& canvas, const Skeleton& s, const Look& look, bool lit)
{
    const Vec hand = s.hand[0];
    const Vec lamp = hand + Vec {0.0, -0.1};
    if (lit) {
        QRadialGradient glow(canvas.map(lamp), canvas.length(0.16));
        glow.setColorAt(0, QColor(255, 230, 120, 170));
        glow.setColorAt(1, QColor(255, 200, 80, 0));
        canvas.painter().setPen(Qt::NoPen);
        canvas.painter().setBrush(glow);
        canvas.painter().drawEllipse(canvas.map(lamp), canvas.length(0.16), canvas.length(0.16));
    }
    canvas.line(hand, lamp, QColor(60, 50, 40), 0.012);
    // The body is a trapezoid hanging 0.09 down from the lamp point; an unlit lantern uses the
    // accent at darker(220).
    canvas.polygon({lamp + Vec {-0.04, 0.0}, lamp + Vec {0.04, 0.0}, lamp + Vec {0.035, -0.09},
                       lamp + Vec {-0.035, -0.09}},
        lit ? look.accent : look.accent.darker(220));
    // The flame sits 0.045 below the lamp point, mid-body, which is the point paintFigure reports
    // for the prop.
    if (lit)
        canvas.disc(lamp + Vec {0.0, -0.045}, 0.018, QColor(255, 250, 220));
}

} // namespace

// The f prefix keeps figure keys apart from companion keys. For example, standing() facing right
// gives f0.060,-0.060,0.080,0.040,0.150,-0.100,0.250,0.200,0.000,0.000,0.000,0.000,0.000,0R.
std::string Pose::key() const
{
    std::string text = "f";
    for (double v : {thigh[0], thigh[1], knee[0], knee[1], shoulder[0], shoulder[1], elbow[0], elbow[1], lean, rise,
             shiftX, boardAngle, boardRise})
        text += number(v) + ",";
    text += std::to_string(static_cast<int>(prop));
    text += facingLeft ? "L" : "R";
    return text;
}

// The image starts fully transparent, and the skeleton is computed once and shared by every paint
// step and by the reported points.
QImage paintFigure(int side, const Look& look, const Pose& pose, FigurePoints* points)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const Skeleton s = skeleton(pose);
    {
        // The Canvas lives in this inner block, so its QPainter is destroyed, ending the painting,
        // before the image is returned.
        Canvas canvas(image, pose.facingLeft);
        // The limbs on the far side first, darker.
        paintLeg(canvas, s, 1, look, true);
        paintArm(canvas, s, 1, look, true);
        // The board comes after the far limbs but before the torso and front leg, so the front
        // foot stands over it.
        paintBoard(canvas, s, pose);
        canvas.line(s.hip, s.shoulder, look.top, 0.17);
        // A short skirt of the top's colour makes the silhouette read as a body.
        const Vec up {std::sin(pose.lean), std::cos(pose.lean)};
        // The hem shifts back by a tenth of the lean's sideways part, so a forward lean makes it
        // trail. At lean 0 it is a symmetric trapezoid 0.2 wide at the top and 0.24 at the bottom.
        canvas.polygon({s.hip + Vec {-0.1, 0.06}, s.hip + Vec {0.1, 0.06}, s.hip + Vec {0.12 - up.x * 0.1, -0.06},
                           s.hip + Vec {-0.12 - up.x * 0.1, -0.06}},
            look.top.darker(110));
        // The front leg, head and front arm overlap the torso, and the lantern is last, in front
        // of the hand that holds it.
        paintLeg(canvas, s, 0, look, false);
        paintHead(canvas, s, look);
        paintArm(canvas, s, 0, look, false);
        if (pose.prop == Prop::lanternLit || pose.prop == Prop::lanternDark)
            paintLantern(canvas, s, look, pose.prop == Prop::lanternLit);
        // Each point is its mapped pixel position divided by side, so it already includes
        // mirroring.
        if (points) {
            const auto fraction = [&](Vec v) {
                const QPointF p = canvas.map(v);
                return QPointF(p.x() / side, p.y() / side);
            };
            points->frontHand = fraction(s.hand[0]);
            points->centre = fraction(Vec {(s.hip.x + s.shoulder.x) / 2, (s.hip.y + s.shoulder.y) / 2});
            // 0.145 below the hand is the flame's centre: 0.1 down to the lamp point plus 0.045.
            points->prop = (pose.prop == Prop::lanternLit || pose.prop == Prop::lanternDark)
                ? fraction(s.hand[0] + Vec {0.0, -0.145})
                : points->frontHand;
        }
    }
    return image;
}

// The c prefix keeps companion keys distinct from figure keys.
std::string CompanionPose::key() const
{
    return "c" + std::to_string(static_cast<int>(kind)) + "," + number(phase) + "," + number(hop)
        + (facingLeft ? "L" : "R");
}

// swing = sin(2π·phase), in [-1, 1], drives the animation, and hop raises the whole drawing by hop
// × 0.3 of the height.
QImage paintCompanion(int width, int height, const QColor& body, const QColor& detail, const CompanionPose& pose)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // facingLeft reflects the whole drawing about the image's vertical centre line.
    if (pose.facingLeft) {
        painter.translate(width, 0);
        painter.scale(-1, 1);
    }
    const double w = width, h = height;
    const double lift = pose.hop * h * 0.3;
    const double swing = std::sin(pose.phase * 2 * M_PI);
    painter.translate(0, -lift);
    // The drone returns early and skips the legged body below.
    if (pose.kind == Companion::drone) {
        const QPointF centre(w * 0.5, h * 0.55 + swing * h * 0.04);
        painter.setPen(QPen(detail, h * 0.04));
        painter.drawLine(centre + QPointF(-w * 0.3, -h * 0.16), centre + QPointF(w * 0.3, -h * 0.16));
        painter.setPen(Qt::NoPen);
        painter.setBrush(detail.lighter(130));
        // The rotor blades stretch from 0.12 to 0.2 of the width with |swing|, so they pulse twice
        // per cycle.
        const double blade = w * (0.12 + 0.08 * std::abs(swing));
        painter.drawEllipse(centre + QPointF(-w * 0.3, -h * 0.2), blade, h * 0.035);
        painter.drawEllipse(centre + QPointF(w * 0.3, -h * 0.2), blade, h * 0.035);
        painter.setBrush(body);
        painter.drawEllipse(centre, w * 0.26, h * 0.16);
        painter.setBrush(QColor(255, 70, 60));
        painter.drawEllipse(centre + QPointF(-w * 0.12, 0), w * 0.05, h * 0.05);
        painter.setBrush(QColor(255, 160, 60, 160));
        painter.drawEllipse(centre + QPointF(w * 0.2, h * 0.1), w * 0.06, h * 0.1 * (1 + 0.5 * std::abs(swing)));
        return image;
    }
    const bool hound = pose.kind == Companion::hound;
    const double ground = h * 0.92;
    // A hound's body centre sits 0.36 of the height above the ground line and a cat's 0.3; the
    // hound's body is also wider and taller.
    const QPointF bodyCentre(w * 0.52, ground - h * (hound ? 0.36 : 0.3));
    const double bodyW = w * (hound ? 0.3 : 0.26), bodyH = h * (hound ? 0.16 : 0.15);
    // Legs: two pairs that swing in turn.
    painter.setPen(QPen(body.darker(120), w * 0.05, Qt::SolidLine, Qt::RoundCap));
    // Legs 0 and 1 sit at the body's -x end and legs 2 and 3 at its +x end, each pair split by
    // ±0.08 of the body width. Odd legs step with +swing and even legs with -swing, so each pair
    // scissors. For a hound at width 100, leg 0 is at x = 52 − 18 − 2.4 = 31.6. While hopping,
    // steps shrink to 30% and the feet lift 0.05 of the height.
    for (int i = 0; i < 4; ++i) {
        const double x = bodyCentre.x() + (i < 2 ? -0.6 : 0.6) * bodyW + (i % 2 ? 0.08 : -0.08) * bodyW;
        const double step = (i % 2 ? swing : -swing) * w * 0.05 * (pose.hop > 0 ? 0.3 : 1);
        painter.drawLine(QPointF(x, bodyCentre.y()), QPointF(x + step, ground - (pose.hop > 0 ? h * 0.05 : 0)));
    }
    // Tail: a curve that sways.
    QPainterPath tail;
    // Like the legs, the tail starts inside the body ellipse and is drawn before it, so its root
    // is covered; its tip sways by 0.3 of the body width.
    tail.moveTo(bodyCentre + QPointF(bodyW * 0.9, -bodyH * 0.2));
    tail.cubicTo(bodyCentre + QPointF(bodyW * 1.5, -bodyH * 0.5), bodyCentre + QPointF(bodyW * 1.3, -bodyH * 2.2),
        bodyCentre + QPointF(bodyW * (1.5 + 0.3 * swing), -bodyH * 2.6));
    painter.setPen(QPen(body, w * 0.05, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tail);
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawEllipse(bodyCentre, bodyW, bodyH);
    // The head bobs with swing at the body's -x end; a hound gets one more ellipse in front of it.
    const QPointF head = bodyCentre + QPointF(-bodyW * 1.05, -bodyH * (1.3 + 0.15 * swing));
    const double r = h * (hound ? 0.14 : 0.12);
    painter.drawEllipse(head, r, r);
    if (hound)
        painter.drawEllipse(head + QPointF(-r * 0.9, r * 0.3), r * 0.6, r * 0.4);
    // The ears are filled with the body brush, which is still set.
    QPolygonF ear1, ear2;
    ear1 << head + QPointF(-r * 0.8, -r * 0.4) << head + QPointF(-r * 0.6, -r * 1.6) << head + QPointF(-r * 0.1, -r * 0.8);
    ear2 << head + QPointF(r * 0.1, -r * 0.8) << head + QPointF(r * 0.6, -r * 1.6) << head + QPointF(r * 0.8, -r * 0.4);
    painter.drawPolygon(ear1);
    painter.drawPolygon(ear2);
    painter.setBrush(detail);
    painter.drawEllipse(head + QPointF(-r * 0.4, -r * 0.1), r * 0.13, r * 0.13);
    // A patch of the second colour on the back, like a calico's.
    painter.drawEllipse(bodyCentre + QPointF(bodyW * 0.2, -bodyH * 0.3), bodyW * 0.35, bodyH * 0.55);
    return image;
}

} // namespace pellowmar::demo
