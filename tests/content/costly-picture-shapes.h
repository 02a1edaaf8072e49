#pragma once
// The shapes that cost a picture's decoder most, at a kind's whole pixel
// budget, and the ways each kind is read, for the tests and the benchmark of
// what a decode holds: 16 bits a sample as wide as the kind's side allows,
// as tall, interlaced, and for the kinds that take JPEG progressive ones
// that keep every coefficient, one of them grown to the kind's file limit.
// Each picture is made without holding its rows (a few hundred kilobytes
// but for the one grown).
#include "content/picture-budget.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pellowmar::test {

struct PictureReading {
    const char* name;
    ContentPictureKind kind;
    // The picture made as its readers make it, from the file or its bytes;
    // a 1 x 1 picture for a reading that only checks that it decodes.
    std::function<QImage(const std::filesystem::path& file, const QByteArray& bytes)> decode;
    bool takesJpeg = false;
};
const std::vector<PictureReading>& pictureReadings();

struct CostlyPictureShape {
    const char* name;
    std::function<std::string(std::int64_t side, std::int64_t budget)> bytes;
    bool jpeg = false;
    bool interlaced = false;
    // Grown to the kind's file limit by application segments, which its
    // decoder is never handed.
    bool paddedToFileLimit = false;
};
const std::vector<CostlyPictureShape>& costlyPictureShapes();

// The bytes of `shape` at the side limit and budget of `kind`, made once for
// the program: kinds of the same limits share them.
const std::string& costlyPicture(const CostlyPictureShape& shape, ContentPictureKind kind);

} // namespace pellowmar::test
