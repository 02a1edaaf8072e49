#include "content/picture-header.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pellowmar {

namespace {

using Byte = unsigned char;

constexpr Byte pngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t bigEndian32(const Byte* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

std::uint16_t bigEndian16(const Byte* bytes)
{
    return std::uint16_t((bytes[0] << 8) | bytes[1]);
}

// The signature, then IHDR as the first chunk: its length 13, its type, the
// width and the height. PNG allows sides from 1 to 2^31 - 1.
constexpr std::size_t pngHeaderBytes = 8 + 8 + 13;

std::optional<PictureHeader> pngHeader(const Byte* bytes, std::size_t size)
{
    if (size < pngHeaderBytes || std::memcmp(bytes, pngSignature, 8) != 0)
        return std::nullopt;
    if (bigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const std::uint32_t width = bigEndian32(bytes + 16);
    const std::uint32_t height = bigEndian32(bytes + 20);
    constexpr std::uint32_t largestSide = 0x7FFFFFFF;
    if (width == 0 || height == 0 || width > largestSide || height > largestSide)
        return std::nullopt;
    PictureHeader header;
    header.format = PictureFormat::png;
    header.width = width;
    header.height = height;
    return header;
}

// JPEG markers (the byte after 0xFF).
constexpr Byte startOfImage = 0xD8;
constexpr Byte endOfImage = 0xD9;
constexpr Byte startOfScan = 0xDA;
constexpr Byte temporary = 0x01;

// The segments the decoder is not handed: comments and the application
// segments but JFIF's (APP0) and Adobe's (APP14), which say how the colours
// are coded.
bool isLeftOut(Byte marker)
{
    return marker == 0xFE || (marker >= 0xE1 && marker <= 0xEF && marker != 0xEE);
}

bool isRestart(Byte marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// The frame headers: C0 to CF but DHT (C4), JPG (C8) and DAC (CC).
bool isFrameHeader(Byte marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Baseline, extended and progressive Huffman frames; lossless, hierarchical
// and arithmetic-coded ones are not what content comes in.
bool isKnownFrame(Byte marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

std::int64_t blocksOf(std::int64_t samples, int factor, int largestFactor)
{
    const std::int64_t blocks = (samples * factor + largestFactor * 8 - 1) / (largestFactor * 8);
    // The decoder keeps whole sampling units of each component.
    return (blocks + factor - 1) / factor * factor;
}

// The frame header's segment: precision, height, width, components and three
// bytes for each component (its identifier, its horizontal and vertical
// sampling factors of 1 to 4, its quantisation table).
std::optional<PictureHeader> frameHeader(const Byte* segment, std::size_t size, bool progressive)
{
    if (size < 6)
        return std::nullopt;
    const int precision = segment[0];
    const std::uint16_t height = bigEndian16(segment + 1);
    const std::uint16_t width = bigEndian16(segment + 3);
    const int components = segment[5];
    // A height of 0 leaves it to a later DNL marker, which the decoder does
    // not read; it reads no side beyond 65,500 either.
    constexpr std::uint16_t largestSide = 65500;
    if (precision != 8 || width == 0 || height == 0 || width > largestSide || height > largestSide || components == 0
        || size != 6 + std::size_t(components) * 3)
        return std::nullopt;
    int largestAcross = 1;
    int largestDown = 1;
    for (int c = 0; c < components; ++c) {
        const int across = segment[6 + 3 * c + 1] >> 4;
        const int down = segment[6 + 3 * c + 1] & 0x0F;
        // Factors the decoder refuses.
        if (across < 1 || across > 4 || down < 1 || down > 4)
            return std::nullopt;
        largestAcross = std::max(largestAcross, across);
        largestDown = std::max(largestDown, down);
    }
    PictureHeader header;
    header.format = PictureFormat::jpeg;
    header.width = width;
    header.height = height;
    header.components = components;
    header.progressive = progressive;
    for (int c = 0; c < components; ++c) {
        const int across = segment[6 + 3 * c + 1] >> 4;
        const int down = segment[6 + 3 * c + 1] & 0x0F;
        header.coefficientBytes
            += blocksOf(width, across, largestAcross) * blocksOf(height, down, largestDown) * 64 * 2;
    }
    return header;
}

// A frame header of 255 components, the most its count can say.
constexpr std::size_t largestFrameSegment = 6 + 255 * 3;

} // namespace

std::optional<PictureHeader> readPictureHeader(std::string_view bytes)
{
    PictureHeaderReader reader;
    reader.read(bytes);
    return reader.header();
}

// A PNG is its signature and first chunk. A JPEG is read marker by marker
// from the start of the image: segments up to the frame header, then the
// scans, each followed by its entropy-coded data, up to the end of the image.
// Only 0xFF may come where a marker is due; the decoder would skip other bytes
// there, but a file that has them is no picture a content tool wrote. Inside
// entropy-coded data, 0xFF is followed by a stuffed 0, by more 0xFF (fill) or
// by a restart marker, none of which ends it. A file cut short after its
// frame header ends where it is cut, as the decoder ends it.
bool PictureHeaderReader::read(std::string_view piece)
{
    const auto* bytes = reinterpret_cast<const Byte*>(piece.data());
    const std::size_t size = piece.size();
    std::size_t at = 0;
    while (at < size) {
        switch (step_) {
        case Step::start:
            png_ = bytes[at] == pngSignature[0];
            step_ = png_ ? Step::pngHeader : Step::jpegSignature;
            break;
        case Step::pngHeader: {
            const std::size_t taken = std::min(pngHeaderBytes - kept_.size(), size - at);
            kept_.append(piece.substr(at, taken));
            at += taken;
            if (kept_.size() == pngHeaderBytes)
                step_ = Step::ended;
            break;
        }
        case Step::jpegSignature:
            if (bytes[at] != (kept_.empty() ? 0xFF : startOfImage)) {
                step_ = Step::refused;
                break;
            }
            kept_.push_back(char(bytes[at++]));
            if (kept_.size() == 2) {
                kept_.clear();
                passMarker(startOfImage);
                step_ = Step::markerDue;
            }
            break;
        case Step::markerDue:
            step_ = bytes[at++] == 0xFF ? Step::marker : Step::refused;
            break;
        case Step::marker:
        case Step::entropyMarker: {
            // The 0xFF before a marker, and any fill bytes, are handed on
            // with the marker once it is known, as one 0xFF.
            const Byte marker = bytes[at++];
            if (marker == 0xFF)
                break;
            if (step_ == Step::entropyMarker && (marker == 0x00 || isRestart(marker))) {
                passMarker(marker);
                step_ = Step::entropyData;
            } else {
                takeMarker(marker);
            }
            break;
        }
        case Step::lengthHigh:
            pass(bytes + at, 1);
            segmentLeft_ = std::size_t(bytes[at++]) << 8;
            step_ = Step::lengthLow;
            break;
        case Step::lengthLow:
            pass(bytes + at, 1);
            segmentLeft_ |= bytes[at++];
            startSegment();
            break;
        case Step::segment: {
            const std::size_t taken = std::min(segmentLeft_, size - at);
            if (isFrameHeader(marker_))
                kept_.append(piece.substr(at, taken));
            pass(bytes + at, taken);
            at += taken;
            segmentLeft_ -= taken;
            if (segmentLeft_ == 0)
                endSegment();
            break;
        }
        case Step::entropyData: {
            const void* found = std::memchr(bytes + at, 0xFF, size - at);
            if (!found) {
                pass(bytes + at, size - at);
                at = size;
                break;
            }
            const std::size_t end = std::size_t(static_cast<const Byte*>(found) - bytes);
            pass(bytes + at, end - at);
            at = end + 1;
            step_ = Step::entropyMarker;
            break;
        }
        case Step::ended:
        case Step::refused:
            return false;
        }
    }
    return step_ != Step::ended && step_ != Step::refused;
}

void PictureHeaderReader::takeMarker(unsigned char marker)
{
    if (marker == 0x00 || marker == startOfImage) {
        step_ = Step::refused;
        return;
    }
    if (marker == endOfImage)
        step_ = Step::ended;
    else if (isRestart(marker) || marker == temporary)
        step_ = Step::markerDue;
    else {
        marker_ = marker;
        leftOut_ = isLeftOut(marker);
        step_ = Step::lengthHigh;
    }
    passMarker(marker);
}

void PictureHeaderReader::pass(const void* bytes, std::size_t size)
{
    if (decoderBytes_ && !png_ && !leftOut_)
        decoderBytes_->append(static_cast<const char*>(bytes), size);
}

void PictureHeaderReader::passMarker(unsigned char marker)
{
    const Byte bytes[2] = {0xFF, marker};
    pass(bytes, 2);
}

void PictureHeaderReader::startSegment()
{
    if (segmentLeft_ < 2) {
        step_ = Step::refused;
        return;
    }
    segmentLeft_ -= 2;
    // A second frame, one of a kind not read, one longer than any frame
    // header can be, or a scan before the frame: the decoder refuses each.
    if (isFrameHeader(marker_)
        && (frame_ || !isKnownFrame(marker_) || segmentLeft_ > largestFrameSegment)) {
        step_ = Step::refused;
        return;
    }
    if (marker_ == startOfScan && !frame_) {
        step_ = Step::refused;
        return;
    }
    step_ = Step::segment;
    if (segmentLeft_ == 0)
        endSegment();
}

void PictureHeaderReader::endSegment()
{
    step_ = Step::markerDue;
    leftOut_ = false;
    if (isFrameHeader(marker_)) {
        frame_ = frameHeader(reinterpret_cast<const Byte*>(kept_.data()), kept_.size(), marker_ == 0xC2);
        kept_.clear();
        if (!frame_)
            step_ = Step::refused;
    } else if (marker_ == startOfScan) {
        ++scans_;
        step_ = Step::entropyData;
    }
}

std::optional<PictureHeader> PictureHeaderReader::header() const
{
    if (step_ == Step::refused)
        return std::nullopt;
    if (png_)
        return pngHeader(reinterpret_cast<const Byte*>(kept_.data()), kept_.size());
    if (!frame_)
        return std::nullopt;
    PictureHeader header = *frame_;
    header.scans = scans_;
    return header;
}

} // namespace pellowmar
