#pragma once
// Pictures that declare more than they hold, made byte by byte: a valid header
// of any size followed by a little image data. Each is a few hundred bytes or
// a few kilobytes, whatever it declares, as a hostile content service would
// send them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pellowmar::test {

// A PNG whose IHDR declares `width` x `height` (8-bit RGBA unless told
// otherwise), then the start of its image data, `zeroBytes` of zeros deflated
// (rows of transparent black), and IEND.
std::string zeroPng(std::uint32_t width, std::uint32_t height, std::size_t zeroBytes = std::size_t(1) << 20,
    std::uint8_t depth = 8, std::uint8_t colour = 6);

// A real RGBA PNG of `side` x `side` at `depth` (8 or 16) bits a sample:
// colour ramps across and down, alpha falling off toward the bottom.
// Every row but the first pixel's filters to the same bytes, so the file is
// small and quick to make whatever its size, and its decoder still works
// through every pixel.
std::string rampPng(std::uint32_t side, int depth);

// A complete, well-formed PNG of `width` x `height` at `depth` bits of
// colour type `colour` (6: RGBA), plain or in Adam7's seven passes, every
// sample 0: what a decoder holds for it follows its shape alone, and deflate
// keeps a picture of hundreds of megabytes of rows to a few hundred
// kilobytes, made without ever holding them.
std::string blankPng(
    std::uint32_t width, std::uint32_t height, std::uint8_t depth = 16, std::uint8_t colour = 6, bool interlaced = false);

struct JpegShape {
    std::uint16_t width = 16;
    std::uint16_t height = 16;
    int components = 3;
    // The frame header's marker: 0xC0 baseline, 0xC2 progressive, others for
    // the kinds content does not come in.
    std::uint8_t frame = 0xC2;
    // Scans after the first one, each a dozen bytes without coded data: the
    // decoder fills the picture in with zeros and walks all of it each time.
    int moreScans = 0;
    int precision = 8;
    // The first component's sampling factors, across and down (0x22: its
    // colour at half resolution, 4:2:0), and the others'.
    std::uint8_t firstSampling = 0x11;
    std::uint8_t otherSampling = 0x11;
};

// A JPEG of that shape: quantisation and Huffman tables, the frame header and
// its scans, no coded data, and the end marker. A decoder reads it as a
// picture of the declared size.
std::string emptyJpeg(const JpegShape& shape);

// `jpeg` with comment segments of `commentBytes` in all after its start
// marker.
std::string jpegWithComments(const std::string& jpeg, std::size_t commentBytes);

// `jpeg` grown to `size` bytes (at least 4 more) by application segments of
// a kind no decoder reads (APP15) after its start marker.
std::string paddedJpeg(const std::string& jpeg, std::size_t size);

} // namespace pellowmar::test
