#include "widgets/gallery-content.h"

#include "content/story.h"
#include "detection/scene-tiles.h"
#include "detection/slot-tile.h"
#include "stage/scene-assets.h"
#include "text/copy.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>

#include <sys/stat.h>

namespace pellowmar {
namespace {

std::string twoDigits(int number)
{
    const std::string digits = std::to_string(number);
    return digits.size() < 2 ? "0" + digits : digits;
}

std::string sceneName(const SceneAssets& assets, std::int64_t scene)
{
    const WorldScene* found = assets.scene(scene);
    return found ? found->name : std::string();
}

std::string slotLabel(int slot, const std::string& name, UILanguage language)
{
    const std::string number = std::to_string(slot + 1);
    const Copy copy {language};
    const std::string localName = copy.text(name);
    return copy.localized(Copy::Template("格子 ").value(number).text("，").value(name),
        "枠" + number + "、" + localName, "Slot " + number + ", " + localName);
}

// The placeholder's number colour: calibrated white 0.24 at alpha 0.65.
QColor placeholderNumberColor()
{
    return QColor::fromRgbF(0.24f, 0.24f, 0.24f, 0.65f);
}

// In points: the painter already draws at the device's scale.
void drawShuffleBadge(QPainter& painter, const QSizeF& size)
{
    const double width = size.width();
    const ShuffleBadgeFrame frame = shuffleBadgeFrame(width);
    const QRectF circle(width - frame.inset - frame.side, frame.inset, frame.side, frame.side);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.18f));
    painter.drawEllipse(circle.translated(0, 0.5));
    painter.setBrush(QColor::fromRgbF(0.93f, 0.45f, 0.16f, 0.92f));
    painter.drawEllipse(circle);
    // Two opposed arrows, drawn rather than taken from a symbol font that may
    // not be installed.
    const double glyph = frame.side * 0.52;
    const QPointF centre = circle.center();
    QPen pen(Qt::white, std::max(1.0, glyph * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double half = glyph / 2, rise = glyph * 0.2, head = glyph * 0.22;
    QPainterPath path;
    path.moveTo(centre.x() - half, centre.y() - rise);
    path.lineTo(centre.x() + half, centre.y() - rise);
    path.moveTo(centre.x() + half - head, centre.y() - rise - head);
    path.lineTo(centre.x() + half, centre.y() - rise);
    path.lineTo(centre.x() + half - head, centre.y() - rise + head);
    path.moveTo(centre.x() + half, centre.y() + rise);
    path.lineTo(centre.x() - half, centre.y() + rise);
    path.moveTo(centre.x() - half + head, centre.y() + rise - head);
    path.lineTo(centre.x() - half, centre.y() + rise);
    path.lineTo(centre.x() - half + head, centre.y() + rise + head);
    painter.drawPath(path);
}

// The assets of the scene tile the entry shows; none for the numbered
// placeholder (no scene, no live content, or a scene the live catalog no
// longer lists).
std::shared_ptr<const SceneAssets> shownSceneAssets(const GalleryState& state, const GalleryEntry& entry)
{
    if (!entry.scene)
        return nullptr;
    std::shared_ptr<const SceneAssets> assets = state.currentSceneAssets();
    return assets && assets->catalog().contains(*entry.scene) ? assets : nullptr;
}

// The scene picture's file as it lies on disk now, from its status alone: a
// picture rewritten in place or replaced has another stamp.
std::string pictureStamp(const SceneAssets& assets, std::int64_t scene)
{
    const std::optional<std::filesystem::path> file = assets.pictureFile(scene);
    if (!file)
        return "no picture";
    std::string stamp = file->string();
    struct stat status {};
    if (::stat(file->c_str(), &status) != 0)
        return stamp + " missing";
    for (const auto number : {std::int64_t(status.st_dev), std::int64_t(status.st_ino), std::int64_t(status.st_size),
             std::int64_t(status.st_mtim.tv_sec), std::int64_t(status.st_mtim.tv_nsec)})
        stamp += ' ' + std::to_string(number);
    return stamp;
}

} // namespace

std::string gallerySlotLink(int slot)
{
    return "pellowmar://slot/" + std::to_string(slot);
}

ShuffleBadgeFrame shuffleBadgeFrame(double width)
{
    return {std::min(std::max(width * 0.07, 14.0), 24.0), width * 0.05};
}

GalleryContent drawGalleryContent(
    const GalleryState& state, const GalleryEntry& entry, const QSizeF& displaySize, double devicePixelRatio)
{
    const UILanguage language = state.languagePreference();
    GalleryContent content;
    content.link = gallerySlotLink(entry.slot);

    QImage tile;
    bool badge = false;
    if (const std::shared_ptr<const SceneAssets> assets = shownSceneAssets(state, entry)) {
        // Drawn afresh at every render: the host renders a widget once for
        // each change of its key (galleryContentKey) and keeps the picture at
        // the widget's size, so the full tile and the decoded scene picture
        // (several MiB each) go as soon as the widget's pixels are drawn.
        tile = uncachedSceneTile(*assets, *entry.scene, entry.slot);
        badge = Story::shuffleRole(*entry.scene) == Story::ShuffleRole::pair;
        content.accessibilityLabel = slotLabel(entry.slot, sceneName(*assets, *entry.scene), language);
    } else {
        tile = renderSlotTile(entry.slot, QImage(), placeholderNumberColor());
        content.accessibilityLabel = twoDigits(entry.slot + 1);
        content.accessibilityHint = Copy::text("在 pellowmar 中选择包含这个格子的排列，再应用到桌面。", language);
    }

    // The tile is stretched edge to edge over the container colour; the app
    // reads the number and code strip back from exactly these pixels. The
    // image carries the device's ratio, so the painter draws in points.
    const QSize pixelSize(int(std::lround(displaySize.width() * devicePixelRatio)),
        int(std::lround(displaySize.height() * devicePixelRatio)));
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(widgetContainerColor());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), displaySize), tile);
    if (badge)
        drawShuffleBadge(painter, displaySize);
    painter.end();
    content.image = std::move(image);
    return content;
}

std::string galleryContentKey(const GalleryState& state, const GalleryEntry& entry)
{
    std::string key = std::string(state.languagePreference().rawValue()) + " slot " + std::to_string(entry.slot);
    const std::shared_ptr<const SceneAssets> assets = shownSceneAssets(state, entry);
    if (!assets)
        return key + " placeholder";
    return key + " scene " + std::to_string(*entry.scene) + " " + pictureStamp(*assets, *entry.scene);
}

} // namespace pellowmar
