#include "content/content-picture.h"

#include "base/file.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace pellowmar {

namespace {

// The most bytes a pixel takes once decoded: 16-bit components with alpha.
constexpr std::int64_t largestPixelBytes = 8;

std::optional<QByteArray> readPictureBytes(const std::filesystem::path& file, ContentPictureKind kind)
{
    QByteArray bytes;
    std::size_t size = 0;
    const auto append = [&bytes, &size](std::string_view piece) {
        if (bytes.isEmpty())
            bytes.reserve(qsizetype(size));
        bytes.append(piece.data(), qsizetype(piece.size()));
    };
    try {
        if (!readFilePieces(file, FollowLinks::yes, pictureFileLimit(kind), append, &size))
            return std::nullopt;
    } catch (const FileError&) {
        return std::nullopt;
    }
    return bytes;
}

const char* formatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::png:
        break;
    case PictureFormat::jpeg:
        return "jpeg";
    }
    return "png";
}

// A reader of a picture's bytes that decodes with the decoder of its
// header's format and nothing else. It is used only when it agrees with the
// header on the picture's size, so that the size the budget judged is the
// one decoded. The platform's allocation limit stays as a second guard, set
// to what the budget allows.
class BudgetedReader {
public:
    BudgetedReader(const QByteArray& bytes, const PictureHeader& header, ContentPictureKind kind)
        : header_(header)
    {
        buffer_.setData(bytes);
        buffer_.open(QIODevice::ReadOnly);
        reader_.setDevice(&buffer_);
        reader_.setFormat(formatName(header.format));
        reader_.setAutoDetectImageFormat(false);
        const std::int64_t budgetBytes = picturePixelBudget(kind) * largestPixelBytes;
        reader_.setAllocationLimit(int((budgetBytes + (1 << 20) - 1) >> 20));
    }

    bool agrees() { return reader_.canRead() && reader_.size() == QSize(int(header_.width), int(header_.height)); }
    QImageReader& reader() { return reader_; }

private:
    PictureHeader header_;
    QBuffer buffer_;
    QImageReader reader_;
};

} // namespace

QImage decodePictureToFit(const QByteArray& bytes, ContentPictureKind kind, QSize box)
{
    const std::optional<PictureHeader> header
        = budgetedPictureHeader(std::string_view(bytes.constData(), std::size_t(bytes.size())), kind);
    if (!header)
        return {};
    BudgetedReader budgeted(bytes, *header, kind);
    if (!budgeted.agrees())
        return {};
    QImageReader& reader = budgeted.reader();
    const bool fits = box.isEmpty() || (header->width <= box.width() && header->height <= box.height());
    if (!fits) {
        const double scale
            = std::min(double(box.width()) / double(header->width), double(box.height()) / double(header->height));
        reader.setScaledSize(QSize(std::max(1, int(std::lround(double(header->width) * scale))),
            std::max(1, int(std::lround(double(header->height) * scale)))));
    }
    QImage image = reader.read();
    if (!box.isEmpty() && !image.isNull() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage decodePicture(const QByteArray& bytes, ContentPictureKind kind, int longerSide)
{
    return decodePictureToFit(bytes, kind, longerSide > 0 ? QSize(longerSide, longerSide) : QSize());
}

QImage readPicture(const std::filesystem::path& file, ContentPictureKind kind)
{
    const std::optional<QByteArray> bytes = readPictureBytes(file, kind);
    return bytes ? decodePicture(*bytes, kind) : QImage();
}

QImage readPictureThumbnail(const std::filesystem::path& file, ContentPictureKind kind, int longerSide)
{
    const std::optional<QByteArray> bytes = readPictureBytes(file, kind);
    return bytes ? decodePicture(*bytes, kind, std::max(1, longerSide)) : QImage();
}

std::optional<PictureInfo> readPictureInfo(const std::filesystem::path& file, ContentPictureKind kind)
{
    const std::optional<QByteArray> bytes = readPictureBytes(file, kind);
    if (!bytes)
        return std::nullopt;
    const std::optional<PictureHeader> header
        = budgetedPictureHeader(std::string_view(bytes->constData(), std::size_t(bytes->size())), kind);
    if (!header)
        return std::nullopt;
    BudgetedReader budgeted(*bytes, *header, kind);
    if (!budgeted.agrees())
        return std::nullopt;
    return PictureInfo {*header, budgeted.reader().imageFormat()};
}

} // namespace pellowmar
