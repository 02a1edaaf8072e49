/*
 * Answers a clip's frame count, sizes and images from whichever storage it holds: ready images
 * returned directly, or packed cells whose images the frame store rebuilds on each request. Two
 * helpers recover the concrete sprite types behind the base pointers.
 */
#include "stage/sprite-frames.h"

namespace pellowmar {

std::size_t SpriteFrames::count() const
{
    if (const auto* images = std::get_if<std::vector<QImage>>(&storage_))
        return images->size();
    // A packed clip's count is its own index list, one entry per frame; the store's cells are
    // shared by every frame that uses the same rectangle.
    return std::get<Packed>(storage_).indices.size();
}

PixelSize SpriteFrames::pixelSize(std::size_t index) const
{
    if (index >= count())
        return {};
    if (const auto* images = std::get_if<std::vector<QImage>>(&storage_))
        return {(*images)[index].width(), (*images)[index].height()};
    const Packed& packed = std::get<Packed>(storage_);
    const std::int64_t cell = packed.indices[index];
    const auto& cells = packed.store->cells();
    // A cell index outside the store gives an empty size rather than indexing past the cells.
    if (cell < 0 || cell >= std::int64_t(cells.size()))
        return {};
    const SpriteRect& rect = cells[static_cast<std::size_t>(cell)].rect;
    return {int(rect.w), int(rect.h)};
}

QImage SpriteFrames::image(std::size_t index) const
{
    if (index >= count())
        return {};
    if (const auto* images = std::get_if<std::vector<QImage>>(&storage_))
        return (*images)[index];
    const Packed& packed = std::get<Packed>(storage_);
    return packed.store->image(packed.indices[index]);
}

QImage spriteBitmap(const SpriteImage* image)
{
    // A null pointer or an image of another type casts to null, giving a null image.
    const auto* bitmap = dynamic_cast<const SpriteBitmap*>(image);
    return bitmap ? bitmap->image() : QImage();
}

const SpriteFrames* spriteFrames(const SpriteClip& clip)
{
    return dynamic_cast<const SpriteFrames*>(clip.images.get());
}

} // namespace pellowmar
