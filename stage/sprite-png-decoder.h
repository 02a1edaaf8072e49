#pragma once
// Our own streaming reader for sprite sheets. A sheet can be far larger than the
// frames on screen, so its rows are handed out one at a time as they inflate and
// the whole image never exists in memory. It reads only the one pixel format
// sprite sheets use (8-bit RGBA, not interlaced, not animated) and checks the
// whole container: signature, chunk order, every chunk's CRC-32, the deflate
// stream and the row filters.
//
// The input is untrusted: whatever the bytes, the decoder keeps to two row
// buffers of the expected width, one read piece of at most 64 KiB and the
// inflate state, and reports a malformed file as SpritePNGError.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace pellowmar {

class SpritePNGError : public std::runtime_error {
public:
    enum class Kind {
        invalid,     // not a well-formed PNG of the expected size; message() says why
        unsupported, // well formed, but not a format this decoder reads
    };

    static SpritePNGError invalid(std::string message) { return {Kind::invalid, std::move(message)}; }
    static SpritePNGError unsupported() { return {Kind::unsupported, {}}; }

    Kind kind() const { return kind_; }
    // The short English reason of an invalid file ("CRC", "truncated", ...);
    // empty for unsupported.
    const std::string& message() const { return message_; }

private:
    SpritePNGError(Kind kind, std::string message);
    Kind kind_;
    std::string message_;
};

// Where the decoder reads its bytes from. read() fills up to `size` bytes and
// returns how many it gave; fewer than asked means the end of the input. Errors
// of the underlying handle are thrown and reach the decoder's caller unchanged.
class PngSource {
public:
    virtual ~PngSource() = default;
    virtual std::size_t read(std::uint8_t* buffer, std::size_t size) = 0;
};

// Called once per row, in order from row 0 to height - 1, with the row's
// 4 * width bytes (red, green, blue, alpha; straight alpha, as stored). The
// bytes are valid only during the call. An exception thrown here ends decoding
// and reaches the caller unchanged.
using PngRowHandler = std::function<void(std::uint32_t row, const std::uint8_t* bytes)>;

// Decodes the PNG file at `path`, which must be exactly width x height pixels,
// each side within 32768 and the whole within a sprite sheet's budget of
// pixels (else "dimensions" before anything is read). The file is opened as
// base/file's reader opens content files: only a regular file within the
// sprite sheet limit is read. Throws SpritePNGError, FileError
// for opening or reading the file, or whatever the row handler throws.
void decodePNG(const std::filesystem::path& path, std::int64_t width, std::int64_t height,
    const PngRowHandler& onRow);

// The same over any byte source.
void decodePNG(PngSource& source, std::int64_t width, std::int64_t height, const PngRowHandler& onRow);

} // namespace pellowmar
