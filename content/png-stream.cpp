#include "content/png-stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pellowmar {

std::size_t PngBytesSource::read(std::uint8_t* buffer, std::size_t size)
{
    const std::size_t given = std::min(size, bytes_.size() - at_);
    if (given > 0)
        std::memcpy(buffer, bytes_.data() + at_, given);
    at_ += given;
    return given;
}

PngError::PngError(Kind kind, std::string message)
    : std::runtime_error(kind == Kind::unsupported ? std::string("unsupported PNG format") : "invalid PNG: " + message)
    , kind_(kind)
    , message_(std::move(message))
{
}

int PngImage::channels() const
{
    switch (header.colour) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

int PngImage::bitsPerPixel() const
{
    return channels() * header.depth;
}

bool PngImage::hasAlpha() const
{
    if (header.colour == 4 || header.colour == 6)
        return true;
    if (header.colour == 3)
        return std::any_of(palette.begin(), palette.end(), [](const auto& entry) { return entry[3] != 255; });
    return transparent.has_value();
}

namespace {

constexpr std::size_t pieceSize = 65536;
constexpr std::uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

[[noreturn]] void fail(const char* message)
{
    throw PngError::invalid(message);
}

std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

std::uint16_t bigEndian16(const std::uint8_t* bytes)
{
    return std::uint16_t((bytes[0] << 8) | bytes[1]);
}

bool isType(const std::uint8_t* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

// The depths PNG allows for each colour type.
bool isValidFormat(std::uint8_t colour, std::uint8_t depth)
{
    switch (colour) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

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

// Word-wise byte sums for the Sub filter of whole pixels of 4 or 8 bytes:
// each byte of `a` plus the same byte of `b`, with no carry between bytes.
template <class Word>
inline Word addBytes(Word a, Word b)
{
    constexpr Word high = Word(0x8080808080808080ull);
    return Word(((a & Word(~high)) + (b & Word(~high))) ^ ((a ^ b) & high));
}

template <class Word>
void unfilterSub(std::uint8_t* d, std::size_t n)
{
    Word left;
    std::memcpy(&left, d, sizeof(Word));
    for (std::size_t i = sizeof(Word); i + sizeof(Word) <= n; i += sizeof(Word)) {
        Word here;
        std::memcpy(&here, d + i, sizeof(Word));
        left = addBytes(here, left);
        std::memcpy(d + i, &left, sizeof(Word));
    }
}

// Reverses one row's filter in place; `bpp` is the bytes a pixel takes,
// rounded up to 1. `p` is the unfiltered row above (zeros above a pass's
// first row).
template <std::size_t bpp>
void unfilterRow(std::uint8_t filter, std::uint8_t* d, const std::uint8_t* p, std::size_t n)
{
    const std::size_t first = std::min(bpp, n);
    switch (filter) {
    case 0:
        break;
    case 1:
        // Deep pictures are often filtered this way: a pixel at a time.
        if constexpr (bpp == 8)
            unfilterSub<std::uint64_t>(d, n);
        else if constexpr (bpp == 4)
            unfilterSub<std::uint32_t>(d, n);
        else
            for (std::size_t i = bpp; i < n; ++i)
                d[i] = static_cast<std::uint8_t>(d[i] + d[i - bpp]);
        break;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            d[i] = static_cast<std::uint8_t>(d[i] + p[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < first; ++i)
            d[i] = static_cast<std::uint8_t>(d[i] + (p[i] >> 1));
        for (std::size_t i = bpp; i < n; ++i)
            d[i] = static_cast<std::uint8_t>(d[i] + ((unsigned(d[i - bpp]) + p[i]) >> 1));
        break;
    case 4:
        // Left and upper-left are 0 for the first pixel, so the predictor is
        // the byte above.
        for (std::size_t i = 0; i < first; ++i)
            d[i] = static_cast<std::uint8_t>(d[i] + p[i]);
        for (std::size_t i = bpp; i < n; ++i)
            d[i] = static_cast<std::uint8_t>(d[i] + paeth(d[i - bpp], p[i], p[i - bpp]));
        break;
    default:
        fail("filter");
    }
}

using Unfilter = void (*)(std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t);

Unfilter unfilterFor(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 16:
        return &unfilterRow<2>;
    case 24:
        return &unfilterRow<3>;
    case 32:
        return &unfilterRow<4>;
    case 48:
        return &unfilterRow<6>;
    case 64:
        return &unfilterRow<8>;
    default:
        return &unfilterRow<1>; // 1 to 8 bits a pixel
    }
}

// One pass over the image: the whole of it for a plain image, one of Adam7's
// seven for an interlaced one.
struct Pass {
    int number = 0;
    std::uint32_t firstX = 0;
    std::uint32_t firstY = 0;
    std::uint32_t stepX = 1;
    std::uint32_t stepY = 1;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t rowBytes = 0;
};

std::vector<Pass> passesOf(const PngImage& image)
{
    const std::uint32_t width = image.header.width;
    const std::uint32_t height = image.header.height;
    const auto bytesOf = [&image](std::uint32_t pixels) {
        return std::size_t((std::uint64_t(pixels) * std::uint64_t(image.bitsPerPixel()) + 7) / 8);
    };
    if (!image.interlaced())
        return {Pass {0, 0, 0, 1, 1, width, height, bytesOf(width)}};
    constexpr std::uint32_t adam7[7][4] = {
        {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<Pass> passes;
    for (int i = 0; i < 7; ++i) {
        const auto [x0, y0, dx, dy] = adam7[i];
        const std::uint32_t passWidth = width > x0 ? (width - x0 + dx - 1) / dx : 0;
        const std::uint32_t passHeight = height > y0 ? (height - y0 + dy - 1) / dy : 0;
        // An empty pass has no scanlines, not even their filter bytes.
        if (passWidth > 0 && passHeight > 0)
            passes.push_back(Pass {i + 1, x0, y0, dx, dy, passWidth, passHeight, bytesOf(passWidth)});
    }
    return passes;
}

class Reader {
public:
    Reader(PngSource& source, PngConsumer& consumer, PngStrictness strictness)
        : source_(source)
        , consumer_(consumer)
        , strictness_(strictness)
        , piece_(pieceSize)
    {
    }

    // To the end of the file, or only as far as the image data begins: what
    // the chunks before it say is image(), and nothing of the data is read.
    enum class Extent { wholeFile, untilImage };

    void run(Extent extent = Extent::wholeFile)
    {
        std::uint8_t header[8];
        take(header, 8);
        if (std::memcmp(header, signature, 8) != 0)
            fail("signature");

        for (;;) {
            take(header, 8);
            const std::uint32_t length = bigEndian32(header);
            const std::uint8_t* type = header + 4;
            const bool isIHDR = isType(type, "IHDR");
            if (length >= 0x80000000u || (!ihdrSeen_ && !isIHDR))
                fail("chunk order");
            std::uint32_t crc = crc32(0L, type, 4);
            const bool isIEND = isType(type, "IEND");
            const bool critical = (type[0] & 0x20) == 0;
            // The palette and the transparency of the pixels, kept from the
            // chunks that say something of them until their CRC is known.
            std::string kept;
            bool keepsTransparency = false;

            if (isIHDR) {
                if (length != 13 || ihdrSeen_)
                    fail("IHDR");
                std::uint8_t data[13];
                take(data, 13);
                crc = crc32(crc, data, 13);
                readHeader(data);
            } else {
                const bool isIDAT = isType(type, "IDAT");
                consumer_.chunk(std::string_view(reinterpret_cast<const char*>(type), 4));
                if (isIDAT) {
                    if (idatEnded_)
                        fail("nonconsecutive IDAT");
                    if (!idatSeen_) {
                        describeImage();
                        if (extent == Extent::untilImage)
                            return;
                        beginImage();
                    }
                    idatSeen_ = true;
                } else if (idatSeen_) {
                    idatEnded_ = true;
                }
                const bool isPLTE = isType(type, "PLTE");
                if (critical && !isIDAT && !isIEND && !isPLTE)
                    fail("unknown critical chunk");
                // The palette and the transparency of the pixels are kept
                // where they say something of them: before the image data,
                // of the colour types they belong to.
                const std::uint8_t colour = image_.header.colour;
                const bool keepPalette = isPLTE && colour == 3;
                if (keepPalette && (paletteSeen_ || idatSeen_ || length == 0 || length % 3 != 0 || length > 3 * 256))
                    fail("PLTE");
                keepsTransparency = isType(type, "tRNS") && !idatSeen_ && colour != 4 && colour != 6 && length <= 256;
                // The data is taken where it lies in the read piece: a chunk
                // costs its bytes, whatever their number, and an empty one
                // reaches neither the CRC nor the inflater.
                std::uint32_t left = length;
                while (left > 0) {
                    const std::size_t given = available(left);
                    std::uint8_t* data = piece_.data() + at_;
                    at_ += given;
                    crc = crc32(crc, data, static_cast<uInt>(given));
                    if (isIDAT)
                        feed(data, given);
                    else if (keepPalette || keepsTransparency)
                        kept.append(reinterpret_cast<const char*>(data), given);
                    left -= static_cast<std::uint32_t>(given);
                }
                if (keepPalette) {
                    paletteSeen_ = true;
                    palette_ = std::move(kept);
                }
            }

            std::uint8_t stored[4];
            take(stored, 4);
            if (bigEndian32(stored) != crc) {
                // The platform's decoder passes over an ancillary chunk
                // whose CRC fails, and so does a reading that follows it;
                // the image's own chunks stay damage either way.
                if (critical || strictness_ == PngStrictness::everyChunk)
                    fail("CRC");
                continue;
            }
            if (keepsTransparency)
                transparency_ = std::move(kept);
            if (isIEND) {
                finish(length);
                return;
            }
        }
    }

private:
    void readHeader(const std::uint8_t* data)
    {
        PngHeader& header = image_.header;
        header.width = bigEndian32(data);
        header.height = bigEndian32(data + 4);
        header.depth = data[8];
        header.colour = data[9];
        header.compression = data[10];
        header.filter = data[11];
        header.interlace = data[12];
        consumer_.header(header);
        constexpr std::uint32_t largestSide = 0x7FFFFFFF;
        if (header.width == 0 || header.height == 0 || header.width > largestSide || header.height > largestSide
            || !isValidFormat(header.colour, header.depth) || header.compression != 0 || header.filter != 0
            || header.interlace > 1)
            fail("IHDR");
        ihdrSeen_ = true;
    }

    // The palette and transparency as the pixels use them.
    void describeImage()
    {
        const PngHeader& header = image_.header;
        if (header.colour == 3) {
            if (!paletteSeen_)
                fail("PLTE");
            // Entries beyond what the depth can index are dropped, as the
            // platform's decoder drops them.
            const std::size_t entries = std::min(palette_.size() / 3, std::size_t(1) << header.depth);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(palette_.data());
            for (std::size_t at = 0; at < 3 * entries; at += 3)
                image_.palette.push_back({bytes[at], bytes[at + 1], bytes[at + 2], 255});
        }
        // A tRNS of the wrong length for its colour type (longer than the
        // palette, for a palette image) says nothing and is passed over, as
        // the platform's decoder passes it over.
        const auto* alpha = reinterpret_cast<const std::uint8_t*>(transparency_.data());
        const std::size_t size = transparency_.size();
        if (header.colour == 3 && size <= image_.palette.size()) {
            for (std::size_t i = 0; i < size; ++i)
                image_.palette[i][3] = alpha[i];
        } else if (header.colour == 0 && size == 2) {
            image_.transparent = std::array<std::uint16_t, 3> {bigEndian16(alpha), 0, 0};
        } else if (header.colour == 2 && size == 6) {
            image_.transparent
                = std::array<std::uint16_t, 3> {bigEndian16(alpha), bigEndian16(alpha + 2), bigEndian16(alpha + 4)};
        }
        consumer_.image(image_);
    }

    // The passes and their buffers, sized only now that the consumer has
    // judged the header, and the inflater.
    void beginImage()
    {
        inflater_.emplace();
        passes_ = passesOf(image_);
        std::size_t widest = 0;
        for (const Pass& pass : passes_) {
            widest = std::max(widest, pass.rowBytes);
            expectedOutput_ += std::uint64_t(pass.height) * (pass.rowBytes + 1);
        }
        current_.assign(widest + 1, 0);
        previous_.assign(widest + 1, 0);
        unfilter_ = unfilterFor(image_.bitsPerPixel());
    }

    // Makes the read piece hold at least one byte and answers how many of
    // up to `wanted` it holds from at_; the input ends too early:
    // "truncated".
    std::size_t available(std::size_t wanted)
    {
        if (at_ == end_) {
            at_ = 0;
            end_ = ended_ ? 0 : source_.read(piece_.data(), piece_.size());
            // A source gives fewer bytes than asked only at its end.
            ended_ = end_ < piece_.size();
            if (end_ == 0)
                fail("truncated");
        }
        return std::min(wanted, end_ - at_);
    }

    // The next `size` bytes of the file, whichever read pieces hold them.
    void take(std::uint8_t* out, std::size_t size)
    {
        while (size > 0) {
            const std::size_t given = available(size);
            std::memcpy(out, piece_.data() + at_, given);
            at_ += given;
            out += given;
            size -= given;
        }
    }

    std::size_t rowSize() const { return passes_[std::min(passIndex_, passes_.size() - 1)].rowBytes + 1; }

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
        for (;;) {
            const std::size_t rowSize = this->rowSize();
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
        if (passIndex_ >= passes_.size())
            fail("too many rows");
        const Pass& pass = passes_[passIndex_];
        unfilter_(current_[0], current_.data() + 1, previous_.data() + 1, pass.rowBytes);
        PngScanline line;
        line.pass = pass.number;
        line.y = pass.firstY + rowInPass_ * pass.stepY;
        line.firstX = pass.firstX;
        line.stepX = pass.stepX;
        line.count = pass.width;
        line.bytes = current_.data() + 1;
        consumer_.scanline(line);
        std::swap(current_, previous_);
        filled_ = 0;
        if (++rowInPass_ == pass.height) {
            rowInPass_ = 0;
            ++passIndex_;
            // The row above a pass's first row is all zeros.
            std::fill(previous_.begin(), previous_.end(), std::uint8_t(0));
        }
    }

    void finish(std::uint32_t iendLength)
    {
        if (iendLength != 0 || !ihdrSeen_ || !idatSeen_ || !streamEnded_ || passIndex_ != passes_.size()
            || filled_ != 0 || inflater_->stream().total_out != expectedOutput_)
            fail("incomplete image");
        // What follows IEND is not read as the platform's decoder reads a
        // picture; a sprite sheet, our tools' own, ends there.
        if (strictness_ == PngStrictness::criticalChunks)
            return;
        std::uint8_t extra;
        if (at_ != end_ || (!ended_ && source_.read(&extra, 1) != 0))
            fail("trailing PNG bytes");
    }

    PngSource& source_;
    PngConsumer& consumer_;
    PngStrictness strictness_;
    PngImage image_;
    std::string palette_;
    std::string transparency_;
    std::vector<Pass> passes_;
    std::uint64_t expectedOutput_ = 0;
    Unfilter unfilter_ = nullptr;
    // Each buffer holds a filter byte and one scanline; after a scanline is
    // delivered the two swap, so the finished one becomes the one above
    // without a copy.
    std::vector<std::uint8_t> current_;
    std::vector<std::uint8_t> previous_;
    // The file is read a piece at a time, and chunks are parsed out of the
    // piece: bytes piece_[at_, end_) are read and not yet parsed.
    std::vector<std::uint8_t> piece_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    std::optional<Inflater> inflater_;
    std::size_t filled_ = 0;
    std::size_t passIndex_ = 0;
    std::uint32_t rowInPass_ = 0;
    bool ihdrSeen_ = false;
    bool paletteSeen_ = false;
    bool idatSeen_ = false;
    bool idatEnded_ = false;
    bool streamEnded_ = false;
};

} // namespace

void readPng(PngSource& source, PngConsumer& consumer, PngStrictness strictness)
{
    Reader(source, consumer, strictness).run();
}

PngImage readPngImage(PngSource& source, PngStrictness strictness)
{
    class ImageKeeper final : public PngConsumer {
    public:
        void image(const PngImage& image) override { image_ = image; }
        void scanline(const PngScanline&) override { }
        PngImage image_;
    };
    ImageKeeper keeper;
    Reader(source, keeper, strictness).run(Reader::Extent::untilImage);
    return std::move(keeper.image_);
}

} // namespace pellowmar
