/*
 * Paints one square scene picture from a SceneDesign and a seed, in layers: the sky gradient, a
 * sun or moon disc, a landmark chosen by variant modulo 5, the ground with its floor line and
 * dashes, an optional ledge block, and last the feature masks. Every random choice comes from one
 * DemoRandom built from the seed, drawn in painting order. The design's floor, ledge and feature
 * rects are fractions of the side and are scaled by it here.
 */
#include "tools/demo-content/scene-pictures.h"

#include "tools/demo-content/demo-random.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellowmar::demo {

namespace {

// Keeps the fractional part, so hues that have been offset stay in [0, 1): 1.3 becomes 0.3 and
// -0.1 becomes 0.9.
double wrap(double hue) { return hue - std::floor(hue); }

// Saturation and value are clamped because callers add random offsets to them.
QColor colour(double hue, double saturation, double value)
{
    return QColor::fromHsvF(static_cast<float>(wrap(hue)), static_cast<float>(std::clamp(saturation, 0.0, 1.0)),
        static_cast<float>(std::clamp(value, 0.0, 1.0)));
}

// The large shapes that set a scene's light and dark areas; each picks its own
// places, so two scenes of the same kind still differ.
void paintSkyline(QPainter& p, DemoRandom& random, double w, double floorY, const QColor& shade)
{
    // The first building starts up to a tenth of the side left of the edge. Buildings are added
    // until x passes the width, so the last one may run off the right edge.
    double x = -random.between(0, 0.1) * w;
    while (x < w) {
        const double width = random.between(0.08, 0.22) * w;
        const double height = random.between(0.15, 0.55) * floorY;
        const QColor tone = shade.lighter(static_cast<int>(random.between(80, 140)));
        p.fillRect(QRectF(x, floorY - height, width, height), tone);
        // A grid of window panes inside each building; each pane is lit with probability 0.55.
        for (double wy = floorY - height + 0.04 * w; wy < floorY - 0.05 * w; wy += 0.07 * w)
            for (double wx = x + 0.025 * w; wx < x + width - 0.04 * w; wx += 0.06 * w)
                if (random.unit() < 0.55)
                    p.fillRect(QRectF(wx, wy, 0.025 * w, 0.03 * w), QColor(255, 236, 170));
        x += width + random.between(0, 0.05) * w;
    }
}

void paintHills(QPainter& p, DemoRandom& random, double w, double floorY, const QColor& shade)
{
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        // Each later layer sits lower (0.35, then 0.25, then 0.15 of floorY, scaled by a random
        // factor) and darker, because darker(100) leaves the colour unchanged. The layers are
        // painted back to front.
        const double base = floorY - (0.35 - 0.1 * layer) * floorY * random.between(0.6, 1.2);
        const double amplitude = random.between(0.04, 0.16) * w;
        const double waves = random.between(1, 3.5);
        const double offset = random.between(0, 6.3);
        hills.moveTo(0, floorY);
        for (int i = 0; i <= 32; ++i) {
            const double x = w * i / 32.0;
            // 6.283 is about one full sine period, so waves counts the periods across the width,
            // traced through 33 points.
            hills.lineTo(x, base - amplitude * std::sin(offset + waves * 6.283 * i / 32.0));
        }
        hills.lineTo(w, floorY);
        hills.closeSubpath();
        p.fillPath(hills, shade.darker(100 + 25 * layer));
    }
}

void paintStripes(QPainter& p, DemoRandom& random, double w, double floorY, const QColor& shade)
{
    // The angle is in radians and is turned into degrees by 57.3. The stripes span from -w to w
    // around the centre of the sky, so they still cover it when rotated. The clip keeps them above
    // the floor, and restore undoes both the clip and the transform.
    const double angle = random.between(-0.9, 0.9);
    const double gap = random.between(0.09, 0.2) * w;
    p.save();
    p.setClipRect(QRectF(0, 0, w, floorY));
    p.translate(w / 2, floorY / 2);
    p.rotate(angle * 57.3);
    for (double x = -w; x < w; x += 2 * gap)
        p.fillRect(QRectF(x, -w, gap, 2 * w), shade);
    p.restore();
}

void paintTrees(QPainter& p, DemoRandom& random, double w, double floorY, const QColor& shade)
{
    const int count = 3 + random.below(5);
    for (int i = 0; i < count; ++i) {
        const double x = random.between(0.05, 0.95) * w;
        const double height = random.between(0.25, 0.6) * floorY;
        const double width = height * random.between(0.35, 0.6);
        QPolygonF tree;
        tree << QPointF(x, floorY - height) << QPointF(x - width / 2, floorY - height * 0.15)
             << QPointF(x + width / 2, floorY - height * 0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(shade.darker(static_cast<int>(random.between(100, 170))));
        p.drawPolygon(tree);
        // The trunk is painted over the bottom of each triangle.
        p.fillRect(QRectF(x - width * 0.06, floorY - height * 0.16, width * 0.12, height * 0.16), QColor(90, 60, 40));
    }
}

void paintWindows(QPainter& p, DemoRandom& random, double w, double floorY, const QColor& shade)
{
    // An interior: a wall with large panes that let the light in.
    p.fillRect(QRectF(0, 0, w, floorY), shade);
    const int columns = 1 + random.below(3);
    // Panes and the gaps between them are equally wide: with 2 columns, paneW is w/5 and the panes
    // start at w/5 and 3w/5.
    const double paneW = w / (columns * 2.0 + 1);
    const double top = random.between(0.08, 0.3) * floorY;
    const double bottom = random.between(0.55, 0.85) * floorY;
    for (int i = 0; i < columns; ++i)
        p.fillRect(QRectF(paneW * (1 + 2 * i), top, paneW, bottom - top), shade.lighter(190));
}

} // namespace

QImage paintScene(const SceneDesign& design, std::uint64_t seed, int side)
{
    DemoRandom random(seed);
    QImage image(side, side, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = side;
    // For example, a floor of 0.85 at side 512 puts the ground line at y = 435.2.
    const double floorY = design.floor * w;
    const double hue = wrap(design.hue + random.between(-0.12, 0.12));

    // Sky: a gradient whose bright end lies at a different side per scene, its
    // light alternating between dark and bright scenes.
    const int v = design.variant;
    // Even variants run from a bright top to a darker bottom, and odd variants the other way
    // round.
    const bool bright = v % 2 == 0;
    const double topValue = bright ? random.between(0.8, 0.97) : random.between(0.12, 0.3);
    const double bottomValue = bright ? random.between(0.3, 0.5) : random.between(0.55, 0.75);
    // The gradient direction turns by about 2.4 radians per variant, plus a jitter of up to 0.3
    // either way, so neighbouring scenes light from different sides.
    const double angle = 2.39996 * v + random.between(-0.3, 0.3);
    QLinearGradient sky(QPointF(w / 2 - std::cos(angle) * w / 2, w / 2 - std::sin(angle) * w / 2),
        QPointF(w / 2 + std::cos(angle) * w / 2, w / 2 + std::sin(angle) * w / 2));
    sky.setColorAt(0, colour(hue, random.between(0.2, 0.6), topValue));
    sky.setColorAt(1, colour(hue + random.between(-0.15, 0.15), random.between(0.2, 0.6), bottomValue));
    p.fillRect(QRectF(0, 0, w, w), sky);

    // A sun or a moon, in a different ninth of the sky per scene.
    const double radius = random.between(0.08, 0.16) * w;
    // For variants 0, 1 and 2, (v*4)%9 gives 0, 4 and 8, so x is 0.15, 0.5 and 0.85 of the side;
    // (v*2)%3 gives 0, 2 and 1, so y is 0.12, 0.45 and 0.285 of floorY.
    const QPointF centre((0.15 + 0.7 * ((v * 4) % 9) / 8.0) * w, (0.12 + 0.33 * ((v * 2) % 3) / 2.0) * floorY);
    p.setPen(Qt::NoPen);
    // The disc is dark against bright skies and pale against dark ones.
    p.setBrush(bright ? QColor(40, 36, 60) : QColor(255, 244, 200));
    p.drawEllipse(centre, radius, radius);

    const QColor shade = colour(hue + 0.5 * random.unit(), random.between(0.3, 0.7),
        bright ? random.between(0.15, 0.4) : random.between(0.45, 0.7));
    // Variants 5 to 8 repeat the landmarks of variants 0 to 3.
    switch (v % 5) {
    case 0:
        paintSkyline(p, random, w, floorY, shade);
        break;
    case 1:
        paintHills(p, random, w, floorY, shade);
        break;
    case 2:
        paintStripes(p, random, w, floorY, shade);
        break;
    case 3:
        paintTrees(p, random, w, floorY, shade);
        break;
    default:
        paintWindows(p, random, w, floorY, shade);
        break;
    }

    // The ground the performer walks on.
    const QColor ground = colour(hue + 0.08, random.between(0.3, 0.6), random.between(0.3, 0.7));
    p.fillRect(QRectF(0, floorY, w, w - floorY), ground);
    p.fillRect(QRectF(0, floorY, w, 0.012 * w), ground.darker(150));
    for (double x = random.between(0, 0.1) * w; x < w; x += random.between(0.08, 0.16) * w)
        p.fillRect(QRectF(x, floorY + 0.04 * w, 0.04 * w, 0.012 * w), ground.darker(120));

    if (design.ledge) {
        // The block runs from ledgeTop down to the floor line and gets a lighter top edge.
        const QRectF block(ledgeLeft * w, ledgeTop * w, (ledgeRight - ledgeLeft) * w, floorY - ledgeTop * w);
        p.fillRect(block, ground.darker(135));
        p.fillRect(QRectF(block.left(), block.top(), block.width(), 0.02 * w), ground.lighter(130));
    }
    // The features are painted last, so they lie over the ledge and the ground. Each one's top
    // strip is at least 2 pixels, or a tenth of its height when that is more.
    for (const SceneFeature& feature : design.features) {
        const QRectF r(feature.rect.x() * w, feature.rect.y() * w, feature.rect.width() * w, feature.rect.height() * w);
        p.fillRect(r, colour(hue + 0.45, 0.5, 0.35));
        p.fillRect(QRectF(r.left(), r.top(), r.width(), std::max(2.0, 0.1 * r.height())), colour(hue + 0.45, 0.4, 0.6));
    }
    return image;
}

} // namespace pellowmar::demo
