#pragma once
// The frames of one clip as the stage draws them: either ready images (a sheet
// that could not be packed) or cells of a packed frame store, rebuilt when
// asked for. Immutable; copies of the pointer share the store.
#include "performance/sprite-hero.h"
#include "stage/sprite-frame-store.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace pellowmar {

class SpriteFrames final : public SpriteFrameSource {
public:
    struct Packed {
        std::shared_ptr<const SpriteFrameStore> store;
        std::vector<std::int64_t> indices; // one cell per frame, in frame order
    };

    explicit SpriteFrames(std::vector<QImage> images)
        : storage_(std::move(images))
    {
    }
    explicit SpriteFrames(Packed packed)
        : storage_(std::move(packed))
    {
    }

    std::size_t count() const override;
    PixelSize pixelSize(std::size_t index) const override;

    // Frame `index`, built on access for a packed clip; a null image for an
    // index outside the clip.
    QImage image(std::size_t index) const;

    bool isPacked() const { return std::holds_alternative<Packed>(storage_); }

private:
    std::variant<std::vector<QImage>, Packed> storage_;
};

// A sprite folder image (a scene patch state, a prop) with its pixels.
class SpriteBitmap final : public SpriteImage {
public:
    explicit SpriteBitmap(QImage image)
        : image_(std::move(image))
    {
    }
    PixelSize pixelSize() const override { return {image_.width(), image_.height()}; }
    const QImage& image() const { return image_; }

private:
    QImage image_;
};

// The pixels behind a sprite image, or a null image when it has none (an image
// made by another layer, or none at all).
QImage spriteBitmap(const SpriteImage* image);

// The frames behind a clip, or none when the clip was not loaded from a folder.
const SpriteFrames* spriteFrames(const SpriteClip& clip);

} // namespace pellowmar
