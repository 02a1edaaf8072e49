/*
 * Turns a PNG scanline's stored samples into one 32-bit 0xAARRGGBB pixel each. The constructor
 * resolves the palette once into finished pixels, straight or premultiplied as asked, so that a
 * palette row is only a table lookup. expand picks a template instance once per row, so the pixel
 * loops hold no premultiply test. Each colour type reads its samples at the header's depth,
 * compares them with the tRNS key as stored, and only then brings them to 8 bits.
 */
#include "content/png-pixels.h"

namespace pellowmar {

namespace {

// c * a / 255, rounded.
inline std::uint32_t multiply(std::uint32_t c, std::uint32_t a)
{
    // Adding t >> 8 before the last shift divides by 255 without a divide. For example, c = 255
    // and a = 128 give t = 32768, then (32768 + 128) >> 8 = 128.
    const std::uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

inline std::uint32_t straight(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

inline std::uint32_t premultiplied(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    // Opaque and fully transparent pixels skip the multiplies. A transparent pixel becomes 0, so
    // its colour is dropped.
    if (a == 255)
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    if (a == 0)
        return 0;
    return (a << 24) | (multiply(r, a) << 16) | (multiply(g, a) << 8) | multiply(b, a);
}

template <bool premultiply>
inline std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return premultiply ? premultiplied(r, g, b, a) : straight(r, g, b, a);
}

// A 16-bit sample rounded to 8 bits: v / 257, rounded (exactly so for
// every 16-bit v).
inline std::uint32_t eightBits(std::uint32_t v)
{
    // For example, 65535 gives (16711425 + 32895) >> 16 = 255, and 0 gives 0.
    return (v * 255 + 32895) >> 16;
}

inline std::uint32_t sample16(const std::uint8_t* bytes, std::size_t index)
{
    return (std::uint32_t(bytes[2 * index]) << 8) | bytes[2 * index + 1];
}

// The `index`-th sample of a row of samples of `depth` (1, 2 or 4) bits,
// the first in the high bits of the first byte.
inline std::uint32_t packedSample(const std::uint8_t* bytes, std::size_t index, int depth)
{
    const std::size_t bit = index * std::size_t(depth);
    // The shift counts from the high bits. For example, depth 2 and index 5 give bit 10, byte 1,
    // shift 8 - 2 - 2 = 4 and mask 3.
    const int shift = 8 - depth - int(bit & 7);
    return (bytes[bit >> 3] >> shift) & ((1u << depth) - 1);
}

// The `index`-th sample of a row at the image's depth, as stored.
inline std::uint32_t storedSample(const std::uint8_t* bytes, std::size_t index, int depth)
{
    if (depth == 16)
        return sample16(bytes, index);
    if (depth == 8)
        return bytes[index];
    return packedSample(bytes, index, depth);
}

// A stored sample widened or rounded to 8 bits.
inline std::uint32_t toEightBits(std::uint32_t sample, int depth)
{
    switch (depth) {
    case 16:
        return eightBits(sample);
    case 8:
        return sample;
    default:
        // Scales the top value to 255: depth 1 multiplies by 255, depth 2 by 85 and depth 4 by 17.
        // So a 4-bit 15 becomes 255.
        return sample * (255 / ((1u << depth) - 1));
    }
}

} // namespace

PngPixels::PngPixels(const PngImage& image, bool premultiplied)
    : image_(image)
    , premultiplied_(premultiplied)
{
    // Indexes past the file's palette stay opaque black. The loop also stops at 256 entries.
    palette_.fill(0xFF000000u);
    for (std::size_t i = 0; i < image.palette.size() && i < palette_.size(); ++i) {
        const auto& [r, g, b, a] = image.palette[i];
        palette_[i] = premultiplied ? pellowmar::premultiplied(r, g, b, a) : straight(r, g, b, a);
    }
}

template <bool premultiply>
void PngPixels::expandAs(const PngScanline& line, std::uint32_t* out) const
{
    const std::uint8_t* bytes = line.bytes;
    const std::size_t count = line.count;
    const int depth = image_.header.depth;
    const auto& key = image_.transparent;
    switch (image_.header.colour) {
    case 0:
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t sample = storedSample(bytes, i, depth);
            const std::uint32_t v = toEightBits(sample, depth);
            // The key is matched against the sample before widening or rounding, so a 16-bit key
            // is compared at full precision.
            out[i] = pack<premultiply>(v, v, v, key && sample == (*key)[0] ? 0 : 255);
        }
        break;
    case 2:
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t r = storedSample(bytes, 3 * i, depth);
            const std::uint32_t g = storedSample(bytes, 3 * i + 1, depth);
            const std::uint32_t b = storedSample(bytes, 3 * i + 2, depth);
            const bool keyed = key && r == (*key)[0] && g == (*key)[1] && b == (*key)[2];
            out[i] = pack<premultiply>(toEightBits(r, depth), toEightBits(g, depth), toEightBits(b, depth),
                keyed ? 0 : 255);
        }
        break;
    case 3:
        for (std::size_t i = 0; i < count; ++i)
            out[i] = palette_[storedSample(bytes, i, depth)];
        break;
    case 4:
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t v = toEightBits(storedSample(bytes, 2 * i, depth), depth);
            out[i] = pack<premultiply>(v, v, v, toEightBits(storedSample(bytes, 2 * i + 1, depth), depth));
        }
        break;
    case 6:
        // 8-bit RGBA is read straight from the bytes, four a pixel. 16-bit RGBA has each channel
        // rounded.
        if (depth == 8) {
            for (std::size_t i = 0; i < count; ++i, bytes += 4)
                out[i] = pack<premultiply>(bytes[0], bytes[1], bytes[2], bytes[3]);
        } else {
            for (std::size_t i = 0; i < count; ++i)
                out[i] = pack<premultiply>(eightBits(sample16(bytes, 4 * i)), eightBits(sample16(bytes, 4 * i + 1)),
                    eightBits(sample16(bytes, 4 * i + 2)), eightBits(sample16(bytes, 4 * i + 3)));
        }
        break;
    default:
        break;
    }
}

void PngPixels::expand(const PngScanline& line, std::uint32_t* out) const
{
    // Choosing the instance here keeps the branch out of every pixel.
    if (premultiplied_)
        expandAs<true>(line, out);
    else
        expandAs<false>(line, out);
}

} // namespace pellowmar
