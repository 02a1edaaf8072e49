#include "stage/sprite-png-decoder.h"

#include "base/file.h"
#include "content/content-file-limits.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellowmar {

SpritePNGError::SpritePNGError(Kind kind, std::string message)
    : std::runtime_error(kind == Kind::unsupported ? std::string("unsupported PNG format") : "invalid PNG: " + message)
    , kind_(kind)
    , message_(std::move(message))
{
}

namespace {

constexpr std::size_t pieceSize = 65536;
constexpr std::array<std::uint8_t, 8> signature {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

[[noreturn]] void fail(const char* message)
{
    throw SpritePNGError::invalid(message);
}

std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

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

// Owns the inflate stream so that it is ended on every way out.
class Inflater {
public:
    Inflater()
    {
        if (inflateInit(&stream_) != Z_OK)
            fail("inflate init");
        ready_ = true;
    }
    ~Inflater()
    {
        if (ready_)
            inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream& stream() { return stream_; }

private:
    z_stream stream_ {};
    bool ready_ = false;
};

inline std::uint8_t paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

class Decoder {
public:
    Decoder(PngSource& source, std::uint32_t width, std::uint32_t height, const PngRowHandler& onRow)
        : source_(source)
        , width_(width)
        , height_(height)
        , onRow_(onRow)
        , rowBytes_(std::size_t(4) * width)
        , current_(rowBytes_ + 1, 0)
        , previous_(rowBytes_ + 1, 0)
        , piece_(pieceSize)
    {
    }

    void run()
    {
        std::uint8_t header[8];
        if (source_.read(header, 8) != 8)
            fail("truncated");
        if (std::memcmp(header, signature.data(), 8) != 0)
            fail("signature");
        inflater_.emplace();

        for (;;) {
            if (source_.read(header, 8) != 8)
                fail("truncated");
            const std::uint32_t length = bigEndian32(header);
            const std::uint8_t* type = header + 4;
            const bool isIHDR = std::memcmp(type, "IHDR", 4) == 0;
            if (length >= 0x80000000u || (!ihdrSeen_ && !isIHDR))
                fail("chunk order");
            std::uint32_t crc = crc32(0L, type, 4);
            const bool isIEND = std::memcmp(type, "IEND", 4) == 0;

            if (isIHDR) {
                if (length != 13 || ihdrSeen_)
                    fail("IHDR");
                std::uint8_t data[13];
                if (source_.read(data, 13) != 13)
                    fail("truncated");
                crc = crc32(crc, data, 13);
                if (bigEndian32(data) != width_ || bigEndian32(data + 4) != height_)
                    fail("dimensions");
                if (data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                    throw SpritePNGError::unsupported();
                ihdrSeen_ = true;
            } else {
                const bool isIDAT = std::memcmp(type, "IDAT", 4) == 0;
                if (isIDAT) {
                    if (idatEnded_)
                        fail("nonconsecutive IDAT");
                    idatSeen_ = true;
                } else if (idatSeen_) {
                    idatEnded_ = true;
                }
                if (std::memcmp(type, "acTL", 4) == 0)
                    throw SpritePNGError::unsupported();
                const bool critical = (type[0] & 0x20) == 0;
                if (critical && !isIDAT && !isIEND && std::memcmp(type, "PLTE", 4) != 0)
                    fail("unknown critical chunk");
                std::uint32_t left = length;
                while (left > 0) {
                    const std::size_t ask = std::min<std::size_t>(left, pieceSize);
                    if (source_.read(piece_.data(), ask) != ask)
                        fail("truncated");
                    crc = crc32(crc, piece_.data(), static_cast<uInt>(ask));
                    if (isIDAT)
                        feed(piece_.data(), ask);
                    left -= static_cast<std::uint32_t>(ask);
                }
            }

            std::uint8_t stored[4];
            if (source_.read(stored, 4) != 4)
                fail("truncated");
            if (bigEndian32(stored) != crc)
                fail("CRC");
            if (isIEND) {
                finish(length);
                return;
            }
        }
    }

private:
    void feed(std::uint8_t* data, std::size_t size)
    {
        if (streamEnded_) {
            if (size > 0)
                fail("trailing deflate input");
            return;
        }
        z_stream& z = inflater_->stream();
        z.next_in = data;
        z.avail_in = static_cast<uInt>(size);
        const std::size_t rowSize = rowBytes_ + 1;
        for (;;) {
            const uInt inBefore = z.avail_in;
            const std::size_t filledBefore = filled_;
            z.next_out = current_.data() + filled_;
            z.avail_out = static_cast<uInt>(rowSize - filled_);
            const int result = inflate(&z, Z_NO_FLUSH);
            filled_ = rowSize - z.avail_out;
            const bool progressed = z.avail_in != inBefore || filled_ != filledBefore;
            const bool rowFilled = filled_ == rowSize;
            if (rowFilled)
                deliverRow();
            switch (result) {
            case Z_OK:
                if (!progressed)
                    fail("deflate data");
                if (z.avail_in > 0 || rowFilled)
                    continue;
                return;
            case Z_BUF_ERROR:
                if (z.avail_in == 0)
                    return;
                fail("deflate data");
            case Z_STREAM_END:
                streamEnded_ = true;
                if (z.avail_in > 0)
                    fail("extra deflate bytes");
                return;
            default:
                fail("deflate data");
            }
        }
    }

    void deliverRow()
    {
        if (rowsDelivered_ >= height_)
            fail("too many rows");
        unfilter();
        onRow_(rowsDelivered_, current_.data() + 1);
        std::swap(current_, previous_);
        ++rowsDelivered_;
        filled_ = 0;
    }

    void unfilter()
    {
        std::uint8_t* d = current_.data() + 1;
        const std::uint8_t* p = previous_.data() + 1;
        const std::size_t n = rowBytes_;
        switch (current_[0]) {
        case 0:
            break;
        case 1:
            for (std::size_t i = 4; i < n; ++i)
                d[i] = static_cast<std::uint8_t>(d[i] + d[i - 4]);
            break;
        case 2:
            for (std::size_t i = 0; i < n; ++i)
                d[i] = static_cast<std::uint8_t>(d[i] + p[i]);
            break;
        case 3:
            for (std::size_t i = 0; i < 4; ++i)
                d[i] = static_cast<std::uint8_t>(d[i] + (p[i] >> 1));
            for (std::size_t i = 4; i < n; ++i)
                d[i] = static_cast<std::uint8_t>(d[i] + ((unsigned(d[i - 4]) + p[i]) >> 1));
            break;
        case 4:
            // Left and upper-left are 0 for the first pixel, so the predictor is
            // the byte above.
            for (std::size_t i = 0; i < 4; ++i)
                d[i] = static_cast<std::uint8_t>(d[i] + p[i]);
            for (std::size_t i = 4; i < n; ++i)
                d[i] = static_cast<std::uint8_t>(d[i] + paeth(d[i - 4], p[i], p[i - 4]));
            break;
        default:
            fail("filter");
        }
    }

    void finish(std::uint32_t iendLength)
    {
        const std::uint64_t expectedOutput = std::uint64_t(height_) * (rowBytes_ + 1);
        if (iendLength != 0 || !ihdrSeen_ || !idatSeen_ || !streamEnded_ || rowsDelivered_ != height_
            || filled_ != 0 || inflater_->stream().total_out != expectedOutput)
            fail("incomplete image");
        std::uint8_t extra;
        if (source_.read(&extra, 1) != 0)
            fail("trailing PNG bytes");
    }

    PngSource& source_;
    const std::uint32_t width_;
    const std::uint32_t height_;
    const PngRowHandler& onRow_;
    const std::size_t rowBytes_;
    // Each buffer holds a filter byte and one row; after a row is delivered the
    // two swap, so the finished row becomes the row above without a copy. The
    // row above the first row is all zeros.
    std::vector<std::uint8_t> current_;
    std::vector<std::uint8_t> previous_;
    std::vector<std::uint8_t> piece_;
    std::optional<Inflater> inflater_;
    std::size_t filled_ = 0;
    std::uint32_t rowsDelivered_ = 0;
    bool ihdrSeen_ = false;
    bool idatSeen_ = false;
    bool idatEnded_ = false;
    bool streamEnded_ = false;
};

// Each side within 32768 pixels, and the whole within a sheet's budget: the
// rows stream, but a sheet of more pixels takes the loading thread that much
// longer, to no real performer's use.
void checkDimensions(std::int64_t width, std::int64_t height)
{
    if (width < 1 || width > maxSpriteSheetSide || height < 1 || height > maxSpriteSheetSide
        || width * height > maxSpriteSheetPixels)
        fail("dimensions");
}

} // namespace

void decodePNG(PngSource& source, std::int64_t width, std::int64_t height, const PngRowHandler& onRow)
{
    checkDimensions(width, height);
    Decoder(source, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), onRow).run();
}

void decodePNG(const std::filesystem::path& path, std::int64_t width, std::int64_t height, const PngRowHandler& onRow)
{
    checkDimensions(width, height);
    FileSource source(path);
    Decoder(source, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), onRow).run();
}

} // namespace pellowmar
