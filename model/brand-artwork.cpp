#include "model/brand-artwork.h"

#include <QImageReader>
#include <QString>

namespace pellowmar {

std::optional<BrandArtwork> BrandArtwork::load(const std::filesystem::path& resources)
{
    static constexpr const char* files[] = {
        "wordmark.png", "wordmark-ja.png", "tagline-zh.png", "tagline-ja.png", "symbol.png"};
    BrandArtwork artwork;
    for (std::size_t i = 0; i < artwork.images.size(); ++i) {
        QImageReader reader(QString::fromStdString((resources / "Brand" / files[i]).string()));
        artwork.images[i] = reader.read();
        if (artwork.images[i].isNull())
            return std::nullopt;
    }
    return artwork;
}

} // namespace pellowmar
