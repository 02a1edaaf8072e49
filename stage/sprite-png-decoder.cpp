#include "stage/sprite-png-decoder.h"

#include "base/file.h"
#include "content/content-file-limits.h"

namespace pellowmar {

namespace {

// The sheet file, opened as every content file is opened: a FIFO or a device
// in its place is refused at once rather than waited on, and a file beyond
// the sheet limit is refused before it is read.
class FileSource final : public PngSource {
public:
    explicit FileSource(const std::filesystem::path& path)
        : input_(FileInput::open(path, FollowLinks::yes, maxSpriteSheetBytes))
    {
    }

    std::size_t read(std::uint8_t* buffer, std::size_t size) override { return input_.read(buffer, size); }

private:
    FileInput input_;
};

// The sheet's rows as stored; its size is checked against the expected one
// first, then its format, both before the header's CRC.
class SheetRows final : public PngConsumer {
public:
    SheetRows(std::uint32_t width, std::uint32_t height, const PngRowHandler& onRow)
        : width_(width)
        , height_(height)
        , onRow_(onRow)
    {
    }

    void header(const PngHeader& header) override
    {
        if (header.width != width_ || header.height != height_)
            throw SpritePNGError::invalid("dimensions");
        if (header.depth != 8 || header.colour != 6 || header.compression != 0 || header.filter != 0
            || header.interlace != 0)
            throw SpritePNGError::unsupported();
    }

    void chunk(std::string_view type) override
    {
        if (type == "acTL")
            throw SpritePNGError::unsupported();
    }

    void scanline(const PngScanline& line) override { onRow_(line.y, line.bytes); }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    const PngRowHandler& onRow_;
};

// Each side within 32768 pixels, and the whole within a sheet's budget: the
// rows stream, but a sheet of more pixels takes the loading thread that much
// longer, to no real performer's use.
void checkDimensions(std::int64_t width, std::int64_t height)
{
    if (width < 1 || width > maxSpriteSheetSide || height < 1 || height > maxSpriteSheetSide
        || width * height > maxSpriteSheetPixels)
        throw SpritePNGError::invalid("dimensions");
}

} // namespace

void decodePNG(PngSource& source, std::int64_t width, std::int64_t height, const PngRowHandler& onRow)
{
    checkDimensions(width, height);
    SheetRows rows(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), onRow);
    readPng(source, rows);
}

void decodePNG(const std::filesystem::path& path, std::int64_t width, std::int64_t height, const PngRowHandler& onRow)
{
    checkDimensions(width, height);
    FileSource source(path);
    SheetRows rows(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), onRow);
    readPng(source, rows);
}

} // namespace pellowmar
