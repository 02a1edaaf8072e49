/*
 * Draws the window's three hand cursors from the shape data of cursor-shapes and hands them to Qt.
 * cursorImage paints one shape at a given density. interactionCursor builds all three once, at the
 * density of the densest screen, and keeps them for the process. CursorArea maps its kind string
 * to one of them and sets it as the item's cursor, falling back to the arrow for an unknown name
 * or a disabled item. CursorsObject pushes the closed hand as an application override cursor
 * between beginSceneDrag and endSceneDrag, guarded so each drag pushes and pops exactly one
 * override.
 */
#include "ui/quick/cursor-area.h"

#include "ui/logic/palette.h"
#include "ui/quick/outline-path.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <array>
#include <cmath>

namespace pellowmar {

namespace {

QColor qcolor(PaletteColor c)
{
    return QColor(c.red, c.green, c.blue);
}

// The halo fill: a wide white stroke, the fill, then a thin ink stroke.
void haloFill(QPainter& p, const QPainterPath& path, const QColor& fill)
{
    // The order matters. The wide white stroke goes first so that the fill covers its inner half,
    // and the thin ink outline goes last, on top of the fill.
    p.strokePath(path, QPen(Qt::white, cursorHaloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, fill);
    p.strokePath(path, QPen(qcolor(palette::ink), cursorInkWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// The cursors are drawn for the densest screen present, at least 2 pixels per
// point, and told that density.
double cursorScale()
{
    double scale = 2;
    for (QScreen* screen : QGuiApplication::screens())
        scale = std::max(scale, screen->devicePixelRatio());
    // Rounded up to whole pixels: screens at 1.0 and 1.5 give 2, and a 2.25 screen gives 3.
    return std::ceil(scale);
}

} // namespace

QImage cursorImage(InteractionCursor cursor, double scale)
{
    // The side in pixels is the point size times the scale, rounded to the nearest pixel. The
    // painter is then scaled so the drawing can work in points.
    const int side = static_cast<int>(std::lround(cursorImageSize * scale));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const CursorDrawing& drawing = cursorDrawing(cursor);
    // Painting order: the hand, then the knuckle lines over it, then the cuff, then the cuff's
    // highlight on top.
    haloFill(p, painterPath(drawing.hand, true), qcolor(palette::paper));
    const QPen knuckle(qcolor(palette::ink), cursorKnuckleWidth, Qt::SolidLine, Qt::RoundCap);
    for (const Point& top : drawing.knuckles)
        p.strokePath([&] {
            QPainterPath line;
            line.moveTo(top.x, top.y);
            line.lineTo(top.x, top.y + cursorKnuckleLength);
            return line;
        }(),
            knuckle);
    haloFill(p, painterPath(drawing.cuff, true), qcolor(palette::accent));
    QPainterPath highlight;
    const Rect& r = drawing.cuffHighlight;
    highlight.addRoundedRect(QRectF(r.x(), r.y(), r.width(), r.height()), drawing.cuffHighlightRadius,
        drawing.cuffHighlightRadius);
    p.fillPath(highlight, qcolor(palette::paper));
    return image;
}

const QCursor& interactionCursor(InteractionCursor cursor)
{
    // Built on the first call only, so a screen attached later does not change the density.
    static const std::array<QCursor, 3> cursors = [] {
        std::array<QCursor, 3> made;
        const double scale = cursorScale();
        for (InteractionCursor kind : {InteractionCursor::point, InteractionCursor::grab, InteractionCursor::grabbing}) {
            QPixmap pixmap = QPixmap::fromImage(cursorImage(kind, scale));
            pixmap.setDevicePixelRatio(scale);
            const Point hot = cursorHotSpot(kind);
            // QCursor takes the hot spot in device-independent pixels when the
            // pixmap carries its density.
            made[static_cast<int>(kind)] = QCursor(pixmap, int(hot.x), int(hot.y));
        }
        return made;
    }();
    // Indexed by the enum's value, the same way the array was filled.
    return cursors[static_cast<int>(cursor)];
}

std::optional<InteractionCursor> interactionCursorNamed(const QString& name)
{
    if (name == QLatin1String("point"))
        return InteractionCursor::point;
    if (name == QLatin1String("grab"))
        return InteractionCursor::grab;
    if (name == QLatin1String("grabbing"))
        return InteractionCursor::grabbing;
    return std::nullopt;
}

CursorArea::CursorArea(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Applied at construction so that the default kind "point" takes effect without a property
    // change.
    apply();
}

void CursorArea::setKind(const QString& kind)
{
    // Setting the same kind emits no signal and does not reapply.
    if (kind == kind_)
        return;
    kind_ = kind;
    emit kindChanged();
    apply();
}

void CursorArea::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Enabling or disabling the item swaps between the hand and the arrow.
    if (change == ItemEnabledHasChanged)
        apply();
}

void CursorArea::apply()
{
    const std::optional<InteractionCursor> kind = interactionCursorNamed(kind_);
    if (kind && isEnabled())
        setCursor(interactionCursor(*kind));
    else
        setCursor(Qt::ArrowCursor);
}

CursorsObject::~CursorsObject()
{
    // A drag still active at destruction gives back its override cursor, so the override does not
    // outlive the singleton.
    endSceneDrag();
}

bool CursorsObject::sceneDragActive() const
{
    return active_;
}

void CursorsObject::beginSceneDrag()
{
    // A second begin is ignored, so Qt's override stack holds one entry per drag and a single end
    // restores it.
    if (active_)
        return;
    active_ = true;
    // An override cursor stands above every item's own, which is what keeps
    // the closed hand while the held card passes over buttons.
    QGuiApplication::setOverrideCursor(interactionCursor(InteractionCursor::grabbing));
    emit sceneDragActiveChanged();
}

void CursorsObject::endSceneDrag()
{
    // An end without a begin does nothing, so restoreOverrideCursor never pops an override that
    // was not pushed here.
    if (!active_)
        return;
    active_ = false;
    QGuiApplication::restoreOverrideCursor();
    emit sceneDragActiveChanged();
}

} // namespace pellowmar
