/*
 * Encodes synthetic photographs in memory with libjpeg. Optional EXIF, XMP (a main packet plus
 * extended chunks) and an enlarged sRGB ICC profile are built as APP1 and APP2 segments.
 * photograph() builds the segments, configures the compressor, writes the segments once
 * compression has started, and then feeds one scanline at a time from Scene. soundPhotographs
 * names the shapes, and soundPhotograph encodes each one on first request and keeps it for the
 * process.
 */
#include "tests/content/photographs.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

#include <jpeglib.h>

namespace pellowmar::test {

namespace {

std::string bigEndian32(std::uint32_t value)
{
    // Most significant byte first; each char keeps only the low 8 bits of its shift, so 8 becomes
    // 00 00 00 08.
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::uint32_t readBigEndian32(const std::string& bytes, std::size_t at)
{
    // Each byte goes through uint8_t so values above 0x7f do not sign-extend where char is signed;
    // at + 3 must lie inside bytes.
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16)
        | (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// EXIF as a phone writes it: a TIFF header and one directory of the
// orientation (6: turned a quarter clockwise), the resolution's place and
// some maker's notes.
std::string exifSegment()
{
    // "MM" marks big-endian TIFF, 42 is its magic number, and the first directory starts at offset
    // 8.
    std::string tiff = std::string("MM\0\x2a", 4) + bigEndian32(8);
    tiff += std::string("\0\x02", 2);
    // Orientation is a SHORT with a count of 1, small enough to sit inline in the value field,
    // left-justified.
    tiff += std::string("\x01\x12\0\x03", 4) + bigEndian32(1) + std::string("\0\x06\0\0", 4);
    const std::string notes(20000, 'n');
    // Maker notes are UNDEFINED bytes, too large to sit inline, so they are placed at offset 38:
    // an 8-byte header, a 2-byte count, two 12-byte entries and a 4-byte next-directory link.
    tiff += std::string("\x92\x7c\0\x07", 4) + bigEndian32(std::uint32_t(notes.size()))
        + bigEndian32(std::uint32_t(8 + 2 + 2 * 12 + 4));
    // A next-directory offset of zero ends the chain, and the notes follow immediately at offset
    // 38.
    tiff += bigEndian32(0) + notes;
    return std::string("Exif\0\0", 6) + tiff;
}

// XMP of `bytes` in all: its main packet, then as many extended segments as
// the rest takes, each naming the extension's digest, length and offset.
std::vector<std::string> xmpSegments(std::size_t bytes)
{
    // The same 32 characters are named by HasExtendedXMP in the main packet and prefix every
    // extension chunk, which is how the chunks are tied to it.
    const std::string guid(32, 'A');
    const std::string packet = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                               "xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\""
        + guid + "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    // The namespace's terminating NUL is part of the 29-byte identifier.
    std::vector<std::string> segments {std::string("http://ns.adobe.com/xap/1.0/\0", 29) + packet};
    // Only the bytes beyond the main packet go into extensions; none when the packet alone meets
    // the request.
    const std::size_t extension = bytes > packet.size() ? bytes - packet.size() : 0;
    std::string history = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><!-- ";
    // The loop can overshoot by up to one phrase; the resize then cuts the padding back, so the
    // finished extension ends a few bytes short of `extension`.
    while (history.size() + 20 < extension)
        history += "edited with a brush ";
    history.resize(extension > 20 ? extension - 20 : 0, ' ');
    history += " --></x:xmpmeta>";
    // Each extension segment adds 75 header bytes (35 identifier, 32 GUID, two 4-byte fields) to
    // its chunk, keeping it under a JPEG segment's 65533-byte payload limit.
    constexpr std::size_t chunk = 65000;
    for (std::size_t at = 0; at < history.size(); at += chunk) {
        // Full length and this chunk's offset let a reader reassemble the extension in order.
        segments.push_back(std::string("http://ns.adobe.com/xmp/extension/\0", 35) + guid
            + bigEndian32(std::uint32_t(history.size())) + bigEndian32(std::uint32_t(at)) + history.substr(at, chunk));
    }
    return segments;
}

// An sRGB profile grown to `bytes` by a private tag of its own, as a
// printer's or a camera's large profile is, in ICC_PROFILE chunks.
std::vector<std::string> profileSegments(std::size_t bytes)
{
    const std::string base = QColorSpace(QColorSpace::SRgb).iccProfile().toStdString();
    // The ICC tag count follows the 128-byte header.
    const std::uint32_t tags = readBigEndian32(base, 128);
    // The end of the tag table: 4 bytes of count and 12 bytes per entry.
    const std::size_t table = 128 + 4 + 12 * std::size_t(tags);
    std::string data = base.substr(table);
    std::string entries;
    for (std::uint32_t i = 0; i < tags; ++i) {
        const std::size_t at = 132 + 12 * std::size_t(i);
        // The added entry moves all tag data 12 bytes later, so each offset grows by 12 while
        // signature and size are copied.
        entries += base.substr(at, 4) + bigEndian32(readBigEndian32(base, at + 4) + 12) + base.substr(at + 8, 4);
    }
    const std::size_t headerAndTable = table + 12;
    // Tag data starts on a 4-byte boundary; for example, a table and data ending at 3141 put the
    // private tag at 3144, with the gap zero-filled next.
    const std::size_t privateAt = (headerAndTable + data.size() + 3) / 4 * 4;
    data.resize(privateAt - headerAndTable, '\0');
    // Chosen so the profile ends at exactly `bytes`; when that leaves fewer than 8 bytes the tag
    // keeps its 8-byte minimum and the profile comes out larger.
    const std::size_t privateBytes = bytes > privateAt + 8 ? bytes - privateAt : 8;
    entries += std::string("pvtx") + bigEndian32(std::uint32_t(privateAt)) + bigEndian32(std::uint32_t(privateBytes));
    // An 8-byte type header (signature and reserved zeros) counted in privateBytes, then filler.
    data += std::string("data\0\0\0\0", 8) + std::string(privateBytes - 8, '\x5a');
    std::string profile = base.substr(0, 128) + bigEndian32(tags + 1) + entries + data;
    // The header's first field is the profile's total size, known only now.
    profile.replace(0, 4, bigEndian32(std::uint32_t(profile.size())));

    // 65533 payload bytes minus 14 for the identifier, sequence number and count. The count is a
    // single byte, so at most 255 chunks fit.
    constexpr std::size_t chunk = 65519;
    const std::size_t count = (profile.size() + chunk - 1) / chunk;
    std::vector<std::string> segments;
    for (std::size_t i = 0; i < count; ++i) {
        segments.push_back(std::string("ICC_PROFILE\0", 12) + char(i + 1) + char(count)
            + profile.substr(i * chunk, chunk));
    }
    return segments;
}

// The library's error manager is the first member, so the err pointer it hands back can be cast to
// the whole Failure.
struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void fail(j_common_ptr info)
{
    // Formats the library's message into the buffer, then jumps back to photograph's setjmp;
    // error_exit must not return to the library.
    auto* failure = reinterpret_cast<Failure*>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// The picture: waves over gradients, and a little grain. The waves'
// sines and cosines across are worked out once a picture.
class Scene {
public:
    // Per-column terms are worked out once, so fillRow needs only four per-row trigonometric
    // calls.
    explicit Scene(const PhotographShape& shape)
        : shape_(shape)
    {
        for (int x = 0; x < shape.width; ++x) {
            across_.push_back({std::sin(x / 97.0), std::cos(x / 97.0), std::sin(x / 211.0), std::cos(x / 211.0)});
        }
    }

    // row must hold 3 × width samples, in RGB order.
    void fillRow(std::vector<JSAMPLE>& row, int y) const
    {
        // sin(x/97 + y/53) * cos(y/151 - x/211), by the sums of angles.
        const double sinDown = std::sin(y / 53.0);
        const double cosDown = std::cos(y / 53.0);
        const double sinSlow = std::sin(y / 151.0);
        const double cosSlow = std::cos(y / 151.0);
        // A vertical ramp from 0 at the top to just under 255 at the bottom, by integer division.
        const int green = y * 255 / shape_.height;
        // Seeded from y alone, so each row's grain is the same whatever order rows are made in.
        std::uint32_t grain = 2166136261u ^ std::uint32_t(y) * 16777619u;
        for (int x = 0; x < shape_.width; ++x) {
            const Across& a = across_[std::size_t(x)];
            grain = grain * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, shifted to −8 to 7.
            const int noise = int(grain >> 28) - 8;
            const double wave
                = (a.sinFast * cosDown + a.cosFast * sinDown) * (cosSlow * a.cosSlow + sinSlow * a.sinSlow);
            JSAMPLE* pixel = row.data() + 3 * std::size_t(x);
            // The wave lies within ±1, so red swings about 128 by up to 100 before noise; blue
            // ramps across with the noise subtracted.
            pixel[0] = JSAMPLE(std::clamp(int(128 + 100 * wave) + noise, 0, 255));
            pixel[1] = JSAMPLE(std::clamp(green + noise, 0, 255));
            pixel[2] = JSAMPLE(std::clamp(x * 255 / shape_.width - noise, 0, 255));
        }
    }

private:
    struct Across {
        double sinFast, cosFast, sinSlow, cosSlow;
    };
    PhotographShape shape_;
    std::vector<Across> across_;
};

} // namespace

std::string photograph(const PhotographShape& shape)
{
    // EXIF goes ahead of the XMP segments in the APP1 order.
    std::vector<std::string> app1;
    if (shape.exif)
        app1.push_back(exifSegment());
    if (shape.xmpBytes > 0) {
        for (std::string& segment : xmpSegments(shape.xmpBytes))
            app1.push_back(std::move(segment));
    }
    const std::vector<std::string> app2 = shape.profileBytes > 0 ? profileSegments(shape.profileBytes)
                                                                 : std::vector<std::string> {};
    std::vector<JSAMPLE> row(3 * std::size_t(shape.width));

    jpeg_compress_struct info {};
    Failure failure {};
    info.err = jpeg_std_error(&failure.manager);
    // Set after jpeg_std_error, which fills the manager with its defaults.
    failure.manager.error_exit = fail;
    // The library writes where these stand, in memory.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Nothing with a destructor is made between here and the end of the
    // library's calls.
    if (setjmp(failure.jump)) {
        // buffer may still be null here, which free accepts.
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error(std::string("the JPEG library failed: ") + failure.message);
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    // These must be set before jpeg_set_defaults, which reads the input colour space.
    info.image_width = JDIMENSION(shape.width);
    info.image_height = JDIMENSION(shape.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE keeps quantisation values within baseline's 8-bit range.
    jpeg_set_quality(&info, shape.quality, TRUE);
    // Only luma's factors change: full gives 1×1 (no subsampling), halfAcross 2×1 and half 2×2,
    // relative to the chroma components.
    info.comp_info[0].h_samp_factor = shape.sampling == ChromaSampling::full ? 1 : 2;
    info.comp_info[0].v_samp_factor = shape.sampling == ChromaSampling::half ? 2 : 1;
    if (shape.progressive)
        jpeg_simple_progression(&info);
    // TRUE writes a complete interchange file with all tables.
    jpeg_start_compress(&info, TRUE);
    // Markers are accepted only after jpeg_start_compress and before the first scanline.
    for (const std::string& segment : app1)
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(segment.data()), unsigned(segment.size()));
    for (const std::string& segment : app2)
        jpeg_write_marker(&info, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(segment.data()), unsigned(segment.size()));
    const Scene scene(shape);
    JSAMPROW rows[1] = {row.data()};
    // next_scanline advances by one per write, so it also gives fillRow its y.
    while (info.next_scanline < info.image_height) {
        scene.fillRow(row, int(info.next_scanline));
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated the buffer with malloc, so it is copied out and then freed with
    // free.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

const std::vector<NamedPhotograph>& soundPhotographs()
{
    using enum ChromaSampling;
    // Built once per process; the reference returned stays valid.
    static const std::vector<NamedPhotograph> all {
        {"progressiveFullColour3000Square", {3000, 3000, full, true}},
        {"progressiveFullColourCameraSensor", {4032, 3024, full, true}},
        {"progressiveFullColourAtTheBudget", {4096, 4096, full, true}},
        {"progressiveHalfColourAcrossAtTheBudget", {4096, 4096, halfAcross, true}},
        {"baselineWithExifXmpAndAProfile", {4032, 3024, half, false, 90, true, std::size_t(3) << 19, 600000}},
        {"progressivePanorama", {20000, 800, half, true}},
    };
    return all;
}

const std::string& soundPhotograph(const NamedPhotograph& photograph)
{
    // The cache is keyed by name alone and held under a lock while encoding, so concurrent
    // requests for one photograph encode it once; std::map keeps earlier entries' addresses stable
    // as others are added.
    static std::mutex lock;
    static std::map<std::string, std::string> made;
    const std::lock_guard guard(lock);
    auto found = made.find(photograph.name);
    if (found == made.end())
        found = made.emplace(photograph.name, test::photograph(photograph.shape)).first;
    return found->second;
}

} // namespace pellowmar::test
