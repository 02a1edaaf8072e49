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
#include "tests/base/source-rule.h"
#include "tests/base/source-text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace pellowmar::test {
namespace {

// The uses of a picture decoder in `source`, in source order.
std::vector<SourceUse> pictureDecoders(std::string_view source)
{
    return wordsWhere(source, [](std::string_view code, std::string_view word, std::size_t at) {
        static constexpr std::array<std::string_view, 6> names {
            "QImageReader", "QImageIOHandler", "QImageIOPlugin", "QMovie", "fromData", "loadFromData"};
        // fromData decodes as QImage's; other classes have one for their own
        // data.
        constexpr std::string_view image = "QImage::";
        const bool ofImage = at >= image.size() && code.compare(at - image.size(), image.size(), image) == 0;
        return std::find(names.begin(), names.end(), word) != names.end() && (word != "fromData" || ofImage);
    });
}

// The calls in `source` that read a whole picture: readPicture, and
// decodePicture with fewer than three arguments.
std::vector<SourceUse> wholePictureReads(std::string_view source)
{
    return wordsWhere(source, [](std::string_view code, std::string_view word, std::size_t at) {
        const std::size_t open = nextSignificant(code, at + word.size());
        if ((word != "readPicture" && word != "decodePicture") || open == std::string::npos || code[open] != '(')
            return false;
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
        return word == "readPicture" || arguments < 3;
    });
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
        (std::vector<SourceUse> {{1, "readPicture"}, {3, "decodePicture"}, {6, "decodePicture"}}));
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
        (std::vector<SourceUse> {{2, "QImageReader"}, {5, "fromData"}, {6, "loadFromData"}, {8, "QImageIOHandler"}}));
}

constexpr AllowedUse allowedDecoders[] = {
    {"content/content-picture.cpp", "the one reader of content pictures"},
    {"model/brand-artwork.cpp", "the app's own brand pictures, installed with it, never downloaded"},
};

TEST(PictureDecodeRule, OnlyTheOneReaderDecodesAPicture)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    const std::vector<std::filesystem::path> files = productSourcesOutsideTools(root);
    ASSERT_TRUE(holdsSources(files, root,
        {"content/content-picture.cpp", "stage/scene-assets.cpp", "stage/sprite-hero-loader.cpp",
            "content-store/portrait-check.cpp", "model/model-queries.cpp", "widgets/gallery-provider.cpp"}));
    expectOnlyAllowedUses(usesIn(files, root, pictureDecoders), allowedDecoders,
        "decodes a picture; read content pictures through content/content-picture.h", "decoder");
}

constexpr AllowedUse allowedWholeReads[] = {
    {"content/content-picture.cpp", "the reader itself"},
    {"stage/sprite-hero-loader.cpp",
        "patch pictures, prop atlases and an unpackable sheet's frames are drawn at their own size"},
};

TEST(PictureDecodeRule, OnlyPicturesDrawnAtTheirOwnSizeAreReadWhole)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    std::vector<std::filesystem::path> files = productSourcesOutsideTools(root);
    // The reader's header declares the whole reads.
    std::erase(files, root / "content/content-picture.h");
    expectOnlyAllowedUses(usesIn(files, root, wholePictureReads), allowedWholeReads,
        "reads a whole picture; read one shown smaller as a thumbnail (readPictureThumbnail)", "whole read");
}

} // namespace
} // namespace pellowmar::test
