#pragma once
// The five brand pictures the window and the status item show, read from the
// "Brand" folder of the app's resources.
#include "model/app-enums.h"

#include <QByteArray>
#include <QImage>

#include <array>
#include <filesystem>
#include <optional>

namespace pellowmar {

class BrandArtwork {
public:
    // The picture, decoded when asked for. The app keeps the files' bytes, a
    // few kilobytes, rather than their pixels, two megabytes of which the
    // window shows two small pictures and the status item draws one icon
    // once; the views keep what they show.
    QImage image(BrandImage which) const;

    // "wordmark.png", "wordmark-ja.png", "tagline-zh.png", "tagline-ja.png"
    // and "symbol.png" from `resources`/Brand, in that order; none as soon as
    // one of them cannot be read as an image.
    static std::optional<BrandArtwork> load(const std::filesystem::path& resources);

private:
    // Indexed by BrandImage.
    std::array<QByteArray, 5> files_;
};

} // namespace pellowmar
