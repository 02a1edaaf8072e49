#pragma once
// What a picture file says about itself before any pixel is decoded: its
// format, found from its bytes (never from its name), and the size it
// declares. A decoder allocates by that size, whatever the file's length: a
// few hundred bytes can declare a picture whose decoding takes gigabytes and
// minutes. So the declared size is read here first, by a reader that only
// walks the headers, and judged before a decoder sees the bytes.
//
// Two formats are known, the ones content pictures come in: PNG, and the JPEG
// of the common encoders (Huffman-coded, 8 bits a sample, baseline, extended
// or progressive). Anything else has no header here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

enum class PictureFormat { png, jpeg };

struct PictureHeader {
    PictureFormat format = PictureFormat::png;
    // The declared size, both at least 1.
    std::int64_t width = 0;
    std::int64_t height = 0;
    // JPEG only: the frame's colour components, and how many scans the file
    // holds. A progressive decoder keeps every coefficient of the whole
    // picture and walks all of them once per scan, so both count.
    int components = 0;
    int scans = 0;
    // JPEG only: whether the frame is progressive, and what the coefficients
    // of the whole picture take in its decoder (2 bytes each, 64 a block of
    // each component at its sampling): a decoder keeps them all through a
    // file of more than one scan.
    bool progressive = false;
    std::int64_t coefficientBytes = 0;

    std::int64_t pixels() const { return width * height; }
    bool operator==(const PictureHeader&) const = default;
};

// The header of the picture in `bytes`: a PNG whose first chunk is a
// well-formed IHDR, or a JPEG whose markers up to its frame header are well
// formed (its scans counted through the rest of the file, up to its end
// marker). No value for any other bytes, for a header cut short, for a
// declared side of 0, for the JPEG kinds named above as unknown, and for a
// JPEG with a second frame header, which its decoder refuses too.
std::optional<PictureHeader> readPictureHeader(std::string_view bytes);

// The same read a piece at a time, for a file that is never held whole: a
// JPEG's scans are counted through all of it, and a picture of many megabytes
// of segments costs their bytes, streamed, and a few hundred bytes held.
// Hand it the file's bytes in order until it wants no more (a PNG's first
// chunk read, a JPEG's end marker or a byte that refuses it) or the file
// ends; then header() answers what readPictureHeader answers for the bytes
// it was handed.
//
// The same walk makes what the platform's decoder is handed of a JPEG. That
// decoder keeps every comment and every EXIF and colour profile segment
// (COM, APP1, APP2) it meets, in a list it walks to its end for each new
// one, so its work grows with the square of their number: a file of a
// million empty ones, four bytes each, takes it some twenty minutes. We use
// none of what they say: our reading never turns on the platform reader's
// automatic transform, so an EXIF orientation is never applied, and nothing
// converts a picture by its colour profile (our PNG reader reads none
// either); pictures are drawn as their samples. So the decoder is handed the
// file without them and without any other application segment but the two
// that say how its colours are coded (JFIF's APP0, Adobe's APP14), each of
// which it reads in a moment and lets go. What it is handed costs it in
// proportion to its bytes, however many segments the file holds.
class PictureHeaderReader {
public:
    PictureHeaderReader() = default;
    // A reader that also appends to `decoderBytes`, as it walks each piece,
    // the bytes of a JPEG that its decoder is handed: the file without the
    // segments above, which costs their bytes read and nothing more. A file
    // the walk refuses ends where it is refused. Nothing for a PNG.
    explicit PictureHeaderReader(std::string& decoderBytes)
        : decoderBytes_(&decoderBytes)
    {
    }

    // Takes the next piece of the file; answers whether it wants more.
    bool read(std::string_view piece);
    std::optional<PictureHeader> header() const;

private:
    enum class Step {
        start,
        pngHeader,
        jpegSignature,
        markerDue,
        marker,
        lengthHigh,
        lengthLow,
        segment,
        entropyData,
        entropyMarker,
        ended,
        refused,
    };
    void takeMarker(unsigned char marker);
    void startSegment();
    void endSegment();
    // Hands `size` bytes at `bytes` on to the decoder, unless they belong to
    // a segment left out.
    void pass(const void* bytes, std::size_t size);
    void passMarker(unsigned char marker);

    Step step_ = Step::start;
    bool png_ = false;
    // A PNG's signature and first chunk; a JPEG's frame header segment.
    std::string kept_;
    unsigned char marker_ = 0;
    std::size_t segmentLeft_ = 0;
    std::optional<PictureHeader> frame_;
    int scans_ = 0;
    std::string* decoderBytes_ = nullptr;
    // The segment walked is one the decoder is not handed.
    bool leftOut_ = false;
};

} // namespace pellowmar
