#include "content/content-picture.h"

#include "base/file.h"
#include "content/area-downscaler.h"
#include "content/content-file-limits.h"
#include "content/decode-memory-gate.h"
#include "content/png-picture.h"
#include "content/png-platform-format.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

namespace {

// Every picture but a packed sprite sheet can be decoded here; a packed
// sheet streams into its frames through the sheet reader and is never held.
static_assert(maxScenePicturePixels <= AreaDownscaler::maxSourcePixels
    && maxPortraitPixels <= AreaDownscaler::maxSourcePixels
    && maxSpritePartPixels <= AreaDownscaler::maxSourcePixels
    && maxUnpackedSpriteSheetPixels <= AreaDownscaler::maxSourcePixels);

// The most bytes a pixel takes once the platform decodes it: 16-bit
// components with alpha.
constexpr std::int64_t largestPixelBytes = 8;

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

// A reader of a picture that decodes with the platform's decoder of its
// header's format and nothing else. It is used only when it agrees with the
// header on the picture's size, so that the size the budget judged is the
// one decoded. The platform's allocation limit stays as a second guard, set
// to what the budget allows.
class BudgetedReader {
public:
    BudgetedReader(QIODevice& device, const PictureHeader& header, ContentPictureKind kind)
        : header_(header)
    {
        reader_.setDevice(&device);
        reader_.setFormat(formatName(header.format));
        reader_.setAutoDetectImageFormat(false);
        const std::int64_t budgetBytes = picturePixelBudget(kind) * largestPixelBytes;
        reader_.setAllocationLimit(int((budgetBytes + (1 << 20) - 1) >> 20));
    }

    bool agrees() { return reader_.canRead() && reader_.size() == QSize(int(header_.width), int(header_.height)); }
    QImageReader& reader() { return reader_; }

private:
    PictureHeader header_;
    QImageReader reader_;
};

QSize declaredSize(const PictureHeader& header)
{
    return QSize(int(header.width), int(header.height));
}

// The size a picture is decoded at: its own, or, to fit `box`, the largest
// that fits it with the proportions kept (a picture that fits keeps its size;
// an empty box takes it whole).
QSize decodedSize(const PictureHeader& header, QSize box)
{
    if (box.isEmpty() || (header.width <= box.width() && header.height <= box.height()))
        return declaredSize(header);
    const double scale
        = std::min(double(box.width()) / double(header.width), double(box.height()) / double(header.height));
    return QSize(std::max(1, int(std::lround(double(header.width) * scale))),
        std::max(1, int(std::lround(double(header.height) * scale))));
}

// A square box: the longer side at most `longerSide`; none for 0.
QSize thumbnailBox(int longerSide)
{
    return longerSide > 0 ? QSize(longerSide, longerSide) : QSize();
}

// A JPEG scales while it decodes (by eighths), so the full picture is never
// built; the rest of the way is a smooth scaling of the smaller one. Its
// decoder reads it from `device` (a JpegDecoderDevice) a buffer at a time, so
// what the file holds beside its picture costs its bytes read, not held. One
// that keeps the coefficients of the whole picture takes turns for them with
// the other such decodes of the process.
QImage decodeJpeg(QIODevice& device, const PictureHeader& header, ContentPictureKind kind, QSize size)
{
    BudgetedReader budgeted(device, header, kind);
    if (!budgeted.agrees())
        return {};
    QImageReader& reader = budgeted.reader();
    if (size != declaredSize(header))
        reader.setScaledSize(size);
    std::optional<DecodeMemoryGate::Pass> coefficients;
    if (keepsEveryCoefficient(header))
        coefficients.emplace(wholePictureDecodes().enter(header.coefficientBytes));
    QImage image = reader.read();
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// An open picture file, from its start: the bytes its header was judged by,
// then the rest as it is read.
class PictureFileSource final : public PngSource {
public:
    explicit PictureFileSource(BudgetedPictureFile& file)
        : start_(file.bytes)
        , input_(file.input)
    {
    }

    std::size_t read(std::uint8_t* buffer, std::size_t size) override
    {
        const std::size_t given = start_.read(buffer, size);
        return given == size ? given : given + input_.read(buffer + given, size - given);
    }

private:
    PngBytesSource start_;
    FileInput& input_;
};

// A JPEG from `source` as the platform's decoder is handed it, a piece at a
// time: its bytes as the header's walk passes them on, without the segments
// whose number would cost that decoder more than their bytes
// (content/picture-header.h). It reads of the source only as far as the
// decoder asks. A source that fails to read ends there.
class JpegDecoderDevice final : public QIODevice {
public:
    explicit JpegDecoderDevice(PngSource& source)
        : source_(source)
        , walk_(handed_)
    {
        QIODevice::open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        try {
            while (at_ == handed_.size() && !ended_)
                walkOn();
        } catch (const FileError&) {
            return -1;
        }
        const std::size_t given = std::min(std::size_t(size), handed_.size() - at_);
        std::memcpy(data, handed_.data() + at_, given);
        at_ += given;
        return qint64(given);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void walkOn()
    {
        handed_.clear();
        at_ = 0;
        piece_.resize(FileInput::blockBytes);
        const std::size_t read = source_.read(reinterpret_cast<std::uint8_t*>(piece_.data()), piece_.size());
        ended_ = read == 0 || !walk_.read(std::string_view(piece_.data(), read));
    }

    PngSource& source_;
    std::string piece_;
    // What the walk handed on of the last piece, and how much of it was
    // read.
    std::string handed_;
    std::size_t at_ = 0;
    PictureHeaderReader walk_;
    bool ended_ = false;
};

bool isDecodable(const PictureHeader& header)
{
    return header.pixels() <= AreaDownscaler::maxSourcePixels;
}

// The picture file opened and judged, then handed to `png` or `jpeg` by its
// format; `failed` when it cannot be read or is beyond its budget.
template <class Result, class Png, class Jpeg>
Result withBudgetedPicture(const std::filesystem::path& file, ContentPictureKind kind, Result failed, const Png& png,
    const Jpeg& jpeg)
{
    try {
        std::optional<BudgetedPictureFile> opened = openBudgetedPicture(file, kind);
        if (!opened)
            return failed;
        switch (opened->header.format) {
        case PictureFormat::png: {
            PictureFileSource source(*opened);
            return png(source, opened->header);
        }
        case PictureFormat::jpeg: {
            PictureFileSource source(*opened);
            JpegDecoderDevice device(source);
            return jpeg(device, opened->header);
        }
        }
    } catch (const FileError&) {
    }
    return failed;
}

// The same for a picture decoded here, which must also be one this process
// can decode whole.
template <class Result, class Png, class Jpeg>
Result withPictureFile(const std::filesystem::path& file, ContentPictureKind kind, Result failed, const Png& png,
    const Jpeg& jpeg)
{
    return withBudgetedPicture(
        file, kind, failed,
        [&](PngSource& source, const PictureHeader& header) { return isDecodable(header) ? png(source, header) : failed; },
        [&](QIODevice& device, const PictureHeader& header) {
            return isDecodable(header) ? jpeg(device, header) : failed;
        });
}

QImage readFilePicture(const std::filesystem::path& file, ContentPictureKind kind, int longerSide)
{
    const QSize box = thumbnailBox(longerSide);
    return withPictureFile(
        file, kind, QImage(),
        [box](PngSource& source, const PictureHeader& header) {
            return decodePngPicture(source, declaredSize(header), decodedSize(header, box));
        },
        [kind, box](QIODevice& device, const PictureHeader& header) {
            return decodeJpeg(device, header, kind, decodedSize(header, box));
        });
}

} // namespace

QImage decodePictureToFit(const QByteArray& bytes, ContentPictureKind kind, QSize box)
{
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    const std::optional<PictureHeader> header = budgetedPictureHeader(view, kind);
    if (!header || !isDecodable(*header))
        return {};
    const QSize size = decodedSize(*header, box);
    switch (header->format) {
    case PictureFormat::png: {
        PngBytesSource source(view);
        return decodePngPicture(source, declaredSize(*header), size);
    }
    case PictureFormat::jpeg: {
        PngBytesSource source(view);
        JpegDecoderDevice device(source);
        return decodeJpeg(device, *header, kind, size);
    }
    }
    return {};
}

QImage decodePicture(const QByteArray& bytes, ContentPictureKind kind, int longerSide)
{
    return decodePictureToFit(bytes, kind, thumbnailBox(longerSide));
}

QImage readPicture(const std::filesystem::path& file, ContentPictureKind kind)
{
    return readFilePicture(file, kind, 0);
}

QImage readPictureThumbnail(const std::filesystem::path& file, ContentPictureKind kind, int longerSide)
{
    return readFilePicture(file, kind, std::max(1, longerSide));
}

bool pictureDecodes(const std::filesystem::path& file, ContentPictureKind kind)
{
    return withPictureFile(
        file, kind, false,
        [](PngSource& source, const PictureHeader& header) { return pngDecodes(source, declaredSize(header)); },
        [kind](QIODevice& device, const PictureHeader& header) {
            return !decodeJpeg(device, header, kind, decodedSize(header, thumbnailBox(1))).isNull();
        });
}

std::optional<PictureInfo> readPictureInfo(const std::filesystem::path& file, ContentPictureKind kind)
{
    return withBudgetedPicture(
        file, kind, std::optional<PictureInfo>(),
        [](PngSource& source, const PictureHeader& header) -> std::optional<PictureInfo> {
            // Only the chunks before the image data, read as the platform's
            // decoder reads them for its header; how many there are costs
            // their bytes, streamed, and nothing is held of them.
            try {
                return PictureInfo {header, platformPixelFormat(readPngImage(source, PngStrictness::criticalChunks))};
            } catch (const PngError&) {
                return std::nullopt;
            }
        },
        [kind](QIODevice& device, const PictureHeader& header) -> std::optional<PictureInfo> {
            BudgetedReader budgeted(device, header, kind);
            if (!budgeted.agrees())
                return std::nullopt;
            return PictureInfo {header, budgeted.reader().imageFormat()};
        });
}

} // namespace pellowmar
