#include "model/brand-artwork.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QString>

namespace pellowmar {

namespace {

QImage decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    return reader.read();
}

} // namespace

QImage BrandArtwork::image(BrandImage which) const
{
    return decode(files_[static_cast<std::size_t>(which)]);
}

std::optional<BrandArtwork> BrandArtwork::load(const std::filesystem::path& resources)
{
    static constexpr const char* names[] = {
        "wordmark.png", "wordmark-ja.png", "tagline-zh.png", "tagline-ja.png", "symbol.png"};
    BrandArtwork artwork;
    for (std::size_t i = 0; i < artwork.files_.size(); ++i) {
        QFile file(QString::fromStdString((resources / "Brand" / names[i]).string()));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        artwork.files_[i] = file.readAll();
        // Read whole once, so that a picture that cannot be shown fails the
        // load as before rather than showing nothing later.
        if (decode(artwork.files_[i]).isNull())
            return std::nullopt;
    }
    return artwork;
}

} // namespace pellowmar
