#include "content/png-picture.h"

#include "base/work-cancellation.h"
#include "content/area-downscaler.h"
#include "content/png-pixels.h"

#include <new>
#include <optional>
#include <vector>

namespace pellowmar {

namespace {

// The scanlines of a PNG of the declared size, counted: the work stops
// between them once nobody waits for it.
class DeclaredScanlines : public PngConsumer {
public:
    explicit DeclaredScanlines(QSize declared)
        : declared_(declared)
    {
    }

    void header(const PngHeader& header) override
    {
        if (qint64(header.width) != declared_.width() || qint64(header.height) != declared_.height())
            throw PngError::invalid("dimensions");
    }

    void scanline(const PngScanline&) override
    {
        // A picture within its budget still takes a while to stream.
        if (++scanlines_ % 16 == 0)
            throwIfWorkCancelled();
    }

protected:
    QSize declared_;

private:
    std::uint64_t scanlines_ = 0;
};

class PictureScanlines final : public DeclaredScanlines {
public:
    PictureScanlines(QSize declared, QSize target)
        : DeclaredScanlines(declared)
        , target_(target)
    {
    }

    void image(const PngImage& image) override
    {
        // A picture at its own size keeps alpha straight, as stored and as
        // the platform's decoder gives it; a smaller one is averaged, which
        // takes premultiplied pixels.
        const bool whole = target_ == declared_;
        pixels_.emplace(image, !whole);
        const QImage::Format format = !image.hasAlpha() ? QImage::Format_RGB32
            : whole                                     ? QImage::Format_ARGB32
                                                        : QImage::Format_ARGB32_Premultiplied;
        scaler_.emplace(declared_, target_, !image.interlaced(), format);
        if (scaler_->isNull())
            throw std::bad_alloc();
        row_.resize(std::size_t(declared_.width()));
    }

    void scanline(const PngScanline& line) override
    {
        DeclaredScanlines::scanline(line);
        pixels_->expand(line, row_.data());
        scaler_->add(line.y, line.firstX, line.stepX, line.count, row_.data());
    }

    QImage finish() { return scaler_ ? scaler_->finish() : QImage(); }

private:
    QSize target_;
    std::optional<PngPixels> pixels_;
    std::optional<AreaDownscaler> scaler_;
    std::vector<std::uint32_t> row_;
};

} // namespace

QImage decodePngPicture(PngSource& source, QSize declared, QSize target)
{
    PictureScanlines scanlines(declared, target);
    try {
        readPng(source, scanlines, PngStrictness::criticalChunks);
    } catch (const PngError&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    return scanlines.finish();
}

bool pngDecodes(PngSource& source, QSize declared)
{
    DeclaredScanlines scanlines(declared);
    try {
        readPng(source, scanlines, PngStrictness::criticalChunks);
    } catch (const PngError&) {
        return false;
    }
    return true;
}

} // namespace pellowmar
