#pragma once
// The sprite sheets' reader: a sheet can be far larger than the frames on
// screen, so its rows are handed out one at a time as they inflate and the
// whole image never exists in memory. Sheets are read by the streaming PNG
// reader every content PNG goes through (content/png-stream.h), with its
// checks of the whole container; this is its sheet side, which takes only
// the one pixel format sprite sheets use (8-bit RGBA, not interlaced, not
// animated) and hands each row over as stored.
//
// The input is untrusted: whatever the bytes, the reader keeps to two row
// buffers of the expected width, one read piece of at most 64 KiB and the
// inflate state, and reports a malformed file as SpritePNGError.
#include "content/png-stream.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace pellowmar {

// invalid: not a well-formed PNG of the expected size; unsupported: well
// formed, but not the sheets' pixel format.
using SpritePNGError = PngError;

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
