#pragma once
// The view of one widget entry: the slot tile (the scene's tile, or the
// numbered placeholder), the swap badge of story scenes that may trade places,
// the accessibility texts and the link that opens the app on this slot.
#include "widgets/gallery-provider.h"

#include <QImage>
#include <QSizeF>

#include <string>

namespace pellowmar {

struct GalleryContent {
    QImage image; // the widget's pixels, container colour underneath, with its device pixel ratio
    std::string link;
    std::string accessibilityLabel;
    std::string accessibilityHint;
};

// "pellowmar://slot/" and the 0-based slot.
std::string gallerySlotLink(int slot);

// The badge's side and its inset from the top and trailing edges, in points,
// for a tile `width` points wide.
struct ShuffleBadgeFrame {
    double side = 0;
    double inset = 0;
};
ShuffleBadgeFrame shuffleBadgeFrame(double width);

// The widget at its display size in points, drawn at `devicePixelRatio` pixels
// per point. Decodes the scene's picture: seconds for a costly one.
GalleryContent drawGalleryContent(
    const GalleryState& state, const GalleryEntry& entry, const QSizeF& displaySize, double devicePixelRatio);

// What drawGalleryContent draws the entry from, without decoding anything:
// the language, the slot, and for a scene tile the scene and its picture file
// as it lies on disk now (its path in the content version, its identity,
// size and time of change). Two entries with the same key draw the same.
std::string galleryContentKey(const GalleryState& state, const GalleryEntry& entry);

} // namespace pellowmar
