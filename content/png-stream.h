#pragma once
// Our own streaming PNG reader, for every PNG of a content version: sprite
// sheets, portraits, scene pictures and the sprite folders' other pictures.
// A picture can be far larger than what is made of it (a frame cut from a
// sheet, a thumbnail), so its scanlines are handed out one at a time as they
// inflate and the whole image never exists in memory. It reads every pixel
// format PNG has (greyscale, RGB, palette, each with or without alpha, 1 to
// 16 bits a sample, plain or Adam7-interlaced) and checks the whole
// container: signature, chunk order, every chunk's CRC-32, the deflate
// stream, the row filters and the amount of image data.
//
// The input is untrusted: whatever the bytes, the reader keeps to two
// scanline buffers of the declared width, one read piece of 64 KiB and the
// inflate state, and reports a malformed file as PngError. What the header
// declares is the caller's to judge before that (the header callback comes
// before any image data is read). And what a file costs follows its bytes,
// not how its chunks cut them: the source is asked for whole pieces, chunks
// are parsed out of the piece in place, and an empty chunk costs its twelve
// bytes of header and CRC, nothing more.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

class PngError : public std::runtime_error {
public:
    enum class Kind {
        invalid,     // not a well-formed PNG (of the expected size); message() says why
        unsupported, // well formed, but not a format the caller reads
    };

    static PngError invalid(std::string message) { return {Kind::invalid, std::move(message)}; }
    static PngError unsupported() { return {Kind::unsupported, {}}; }

    Kind kind() const { return kind_; }
    // The short English reason of an invalid file ("CRC", "truncated", ...);
    // empty for unsupported.
    const std::string& message() const { return message_; }

private:
    PngError(Kind kind, std::string message);
    Kind kind_;
    std::string message_;
};

// Where the reader reads its bytes from. read() fills up to `size` bytes and
// returns how many it gave; fewer than asked means the end of the input. Errors
// of the underlying handle are thrown and reach the reader's caller unchanged.
class PngSource {
public:
    virtual ~PngSource() = default;
    virtual std::size_t read(std::uint8_t* buffer, std::size_t size) = 0;
};

// A source over bytes in memory, which the caller keeps alive while it reads.
class PngBytesSource final : public PngSource {
public:
    explicit PngBytesSource(std::string_view bytes)
        : bytes_(bytes)
    {
    }
    std::size_t read(std::uint8_t* buffer, std::size_t size) override;

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The IHDR chunk's fields as stored, not yet checked.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t depth = 0;
    std::uint8_t colour = 0; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    std::uint8_t compression = 0;
    std::uint8_t filter = 0;
    std::uint8_t interlace = 0;
};

// What the chunks before the image data say of its pixels: the checked
// header, the palette of a palette image and its transparency.
struct PngImage {
    PngHeader header;
    // Palette images: each entry's red, green, blue and alpha (255 where tRNS
    // gives none).
    std::vector<std::array<std::uint8_t, 4>> palette;
    // Grey and RGB images: the samples, at the image's depth, of the one
    // colour tRNS makes transparent (grey in the first).
    std::optional<std::array<std::uint16_t, 3>> transparent;

    int channels() const;
    int bitsPerPixel() const;
    bool interlaced() const { return header.interlace == 1; }
    bool hasAlpha() const;
};

// One scanline, unfiltered, in the file's own pixel format: `count` pixels
// at x = firstX, firstX + stepX, ... of image row `y`. A plain image has one
// scanline per row (firstX 0, stepX 1); an interlaced one has seven passes
// over the image, each of every stepX-th pixel of some rows.
struct PngScanline {
    int pass = 0; // 0 plain, 1 to 7 interlaced
    std::uint32_t y = 0;
    std::uint32_t firstX = 0;
    std::uint32_t stepX = 1;
    std::uint32_t count = 0;
    const std::uint8_t* bytes = nullptr;
};

// What a caller makes of the file as the reader walks it. An exception
// thrown by any of these ends reading and reaches the caller unchanged.
class PngConsumer {
public:
    virtual ~PngConsumer() = default;
    // Right after IHDR's 13 bytes are read, before they are checked (their
    // CRC included): the caller's own refusals come first.
    virtual void header(const PngHeader&) { }
    // At each chunk after IHDR, before its data is read.
    virtual void chunk(std::string_view /*type*/) { }
    // Once, as the image data begins.
    virtual void image(const PngImage&) { }
    // Each scanline in file order; the bytes are valid only during the call.
    virtual void scanline(const PngScanline&) = 0;
};

// How much of the container must be sound for a file to read.
enum class PngStrictness {
    // Every chunk's CRC, and nothing after IEND: the sprite sheets' rule.
    everyChunk,
    // As the platform's decoder reads a picture: an ancillary chunk whose CRC
    // fails is passed over, its data unused (a tRNS in it makes nothing
    // transparent), and nothing after IEND is read (a transfer that appends
    // a newline leaves the picture as it was). A bad CRC on IHDR, PLTE, IDAT
    // or IEND, and image data cut short or undecodable, stay damage.
    criticalChunks,
};

// Reads the PNG in `source` to its end (its IEND, with criticalChunks).
// Throws PngError, what the source throws and what the consumer throws.
void readPng(PngSource& source, PngConsumer& consumer, PngStrictness strictness = PngStrictness::everyChunk);

// What the chunks before the image data of the PNG in `source` say of its
// pixels, read as readPng reads them up to where the image data begins:
// nothing of that data is inflated, and the source is read no further than
// the piece that holds its first chunk's header. Throws PngError and what the
// source throws.
PngImage readPngImage(PngSource& source, PngStrictness strictness);

// What the chunks before the image data of the PNG in `source` say of its
// pixels, read as readPng reads them and no further: nothing of the image
// data is read or inflated. Throws PngError and what the source throws.
PngImage readPngImage(PngSource& source, PngStrictness strictness);

} // namespace pellowmar
