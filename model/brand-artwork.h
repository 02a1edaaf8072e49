#pragma once
// The five brand pictures the window and the status item show, read from the
// "Brand" folder of the app's resources.
#include "model/app-enums.h"

#include <QImage>

#include <array>
#include <filesystem>
#include <optional>

namespace pellowmar {

struct BrandArtwork {
    // Indexed by BrandImage.
    std::array<QImage, 5> images;

    const QImage& image(BrandImage which) const { return images[static_cast<std::size_t>(which)]; }

    // "wordmark.png", "wordmark-ja.png", "tagline-zh.png", "tagline-ja.png"
    // and "symbol.png" from `resources`/Brand, in that order; none as soon as
    // one of them cannot be read as an image.
    static std::optional<BrandArtwork> load(const std::filesystem::path& resources);
};

} // namespace pellowmar
