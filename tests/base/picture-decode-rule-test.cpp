// The rules of content pictures, checked on every product source: a picture
// is decoded only by the one reader (content/content-picture.cpp), which
// judges its declared size by its kind's budget first and picks the decoder
// from its bytes. Any other use of the platform's decoders (QImageReader, its
// handlers and plug-ins, QMovie, QImage::fromData, loadFromData) would decode
// a picture unjudged; the one other, on the app's own installed pictures, is
// listed with its reason. And a picture is decoded at the size it is used:
// the reader's whole-picture reads (readPicture, decodePicture without a
// side) serve only the pictures drawn at their own size, listed with their
// reasons; every view and check reads a thumbnail. The scans are proven on
// small snippets first.
#include "tests/base/source-text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace pellowmar::test {
namespace {

struct Decoder {
    int line = 0;
    std::string name;
    bool operator==(const Decoder&) const = default;
};

// The uses of a picture decoder in `source`, in source order.
std::vector<Decoder> pictureDecoders(std::string_view source)
{
    constexpr std::array<std::string_view, 6> names {
        "QImageReader", "QImageIOHandler", "QImageIOPlugin", "QMovie", "fromData", "loadFromData"};
    const std::string code = codeOnly(source);
    std::vector<Decoder> found;
    for (std::size_t at = 0; at < code.size();) {
        if (!isIdentifierChar(code[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < code.size() && isIdentifierChar(code[end]))
            ++end;
        const std::string_view word(code.data() + at, end - at);
        // fromData decodes as QImage's; other classes have one for their own
        // data.
        constexpr std::string_view image = "QImage::";
        const bool ofImage = at >= image.size() && code.compare(at - image.size(), image.size(), image) == 0;
        const bool decodes
            = std::find(names.begin(), names.end(), word) != names.end() && (word != "fromData" || ofImage);
        if (decodes)
            found.push_back({lineAt(source, at), std::string(word)});
        at = end;
    }
    return found;
}

// The calls in `source` that read a whole picture: readPicture, and
// decodePicture with fewer than three arguments.
std::vector<Decoder> wholePictureReads(std::string_view source)
{
    const std::string code = codeOnly(source);
    std::vector<Decoder> found;
    for (std::size_t at = 0; at < code.size();) {
        if (!isIdentifierChar(code[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < code.size() && isIdentifierChar(code[end]))
            ++end;
        const std::string_view word(code.data() + at, end - at);
        const std::size_t open = nextSignificant(code, end);
        if ((word == "readPicture" || word == "decodePicture") && open != std::string::npos && code[open] == '(') {
            const std::size_t close = matchingCloser(code, open);
            int arguments = nextSignificant(code, open + 1) == close ? 0 : 1;
            int depth = 0;
            for (std::size_t i = open + 1; i < close && close != std::string::npos; ++i) {
                if (isOpener(code[i]))
                    ++depth;
                else if (isCloser(code[i]))
                    --depth;
                else if (code[i] == ',' && depth == 0)
                    ++arguments;
            }
            if (word == "readPicture" || arguments < 3)
                found.push_back({lineAt(source, at), std::string(word)});
        }
        at = end;
    }
    return found;
}

TEST(PictureDecodeScan, FindsTheWholePictureReadsAndNothingElse)
{
    const std::string_view source = "QImage a = readPicture(file, kind);\n"
                                    "QImage b = readPictureThumbnail(file, kind, 320);\n"
                                    "QImage c = decodePicture(bytes, kind);\n"
                                    "QImage d = decodePicture(bytes, kind, side(f(1, 2)));\n"
                                    "// readPicture(file, kind) in a comment\n"
                                    "QImage e = decodePicture(bytes, pick(kind, other));\n"
                                    "auto f = &readPicture;\n";
    EXPECT_EQ(wholePictureReads(source),
        (std::vector<Decoder> {{1, "readPicture"}, {3, "decodePicture"}, {6, "decodePicture"}}));
}

TEST(PictureDecodeScan, FindsTheDecodersAndNothingElse)
{
    const std::string_view source = "#include <QImageReader>\n"
                                    "QImageReader reader(&buffer);\n"
                                    "// QImageReader in a comment\n"
                                    "const char* text = \"QMovie\";\n"
                                    "QImage image = QImage::fromData(bytes);\n"
                                    "pixmap.loadFromData(bytes, \"PNG\");\n"
                                    "auto cert = QSslCertificate::fromData(pem);\n"
                                    "class Handler : public QImageIOHandler {};\n"
                                    "QImageReaderLike other;\n";
    EXPECT_EQ(pictureDecoders(source),
        (std::vector<Decoder> {{2, "QImageReader"}, {5, "fromData"}, {6, "loadFromData"}, {8, "QImageIOHandler"}}));
}

struct AllowedDecoder {
    const char* file;
    const char* reason;
};

constexpr AllowedDecoder allowedDecoders[] = {
    {"content/content-picture.cpp", "the one reader of content pictures"},
    {"model/brand-artwork.cpp", "the app's own brand pictures, installed with it, never downloaded"},
};

TEST(PictureDecodeRule, OnlyTheOneReaderDecodesAPicture)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    std::vector<std::filesystem::path> files = productSources(root);
    // Developer tools and benchmarks read what their user hands them.
    std::erase_if(files, [&root](const std::filesystem::path& file) {
        const std::string top = std::filesystem::relative(file, root).begin()->string();
        return top == "tools" || top == "bench";
    });
    for (const char* known : {"content/content-picture.cpp", "stage/scene-assets.cpp", "stage/sprite-hero-loader.cpp",
             "content-store/portrait-check.cpp", "model/model-queries.cpp", "widgets/gallery-provider.cpp"})
        ASSERT_NE(std::find(files.begin(), files.end(), root / known), files.end()) << known;

    std::vector<std::string> used;
    for (const std::filesystem::path& file : files) {
        const std::string name = std::filesystem::relative(file, root).generic_string();
        const std::vector<Decoder> decoders = pictureDecoders(sourceFile(file));
        if (decoders.empty())
            continue;
        const auto allowed = std::find_if(std::begin(allowedDecoders), std::end(allowedDecoders),
            [&name](const AllowedDecoder& entry) { return name == entry.file; });
        if (allowed != std::end(allowedDecoders)) {
            used.push_back(name);
            continue;
        }
        for (const Decoder& decoder : decoders)
            ADD_FAILURE() << name << ":" << decoder.line << ": " << decoder.name
                          << " decodes a picture; read content pictures through content/content-picture.h";
    }
    for (const AllowedDecoder& entry : allowedDecoders)
        EXPECT_NE(std::find(used.begin(), used.end(), entry.file), used.end())
            << entry.file << ": the allowed decoder is gone; take it off the list";
}

constexpr AllowedDecoder allowedWholeReads[] = {
    {"content/content-picture.cpp", "the reader itself"},
    {"stage/sprite-hero-loader.cpp",
        "patch pictures, prop atlases and an unpackable sheet's frames are drawn at their own size"},
};

TEST(PictureDecodeRule, OnlyPicturesDrawnAtTheirOwnSizeAreReadWhole)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    std::vector<std::filesystem::path> files = productSources(root);
    std::erase_if(files, [&root](const std::filesystem::path& file) {
        const std::string top = std::filesystem::relative(file, root).begin()->string();
        return top == "tools" || top == "bench";
    });
    std::vector<std::string> used;
    for (const std::filesystem::path& file : files) {
        const std::string name = std::filesystem::relative(file, root).generic_string();
        const std::vector<Decoder> reads = wholePictureReads(sourceFile(file));
        if (reads.empty() || name == "content/content-picture.h")
            continue;
        const auto allowed = std::find_if(std::begin(allowedWholeReads), std::end(allowedWholeReads),
            [&name](const AllowedDecoder& entry) { return name == entry.file; });
        if (allowed != std::end(allowedWholeReads)) {
            used.push_back(name);
            continue;
        }
        for (const Decoder& read : reads)
            ADD_FAILURE() << name << ":" << read.line << ": " << read.name
                          << " reads a whole picture; read one shown smaller as a thumbnail (readPictureThumbnail)";
    }
    for (const AllowedDecoder& entry : allowedWholeReads)
        EXPECT_NE(std::find(used.begin(), used.end(), entry.file), used.end())
            << entry.file << ": the allowed whole read is gone; take it off the list";
}

} // namespace
} // namespace pellowmar::test
