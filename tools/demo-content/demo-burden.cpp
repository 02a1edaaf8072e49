#include "tools/demo-content/demo-burden.h"

#include "base/file.h"
#include "base/json.h"
#include "content/content-catalog-loading.h"
#include "content/content-file-limits.h"
#include "content/picture-budget.h"
#include "tools/demo-content/demo-version.h"
#include "tools/demo-content/sprite-folder-builder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace pellowmar::demo {

namespace fs = std::filesystem;

namespace {

// The JSON file padded to `limit` bytes by making the string `padded` points
// at as long as the file allows.
void padToLimit(const fs::path& file, std::size_t limit, const Json::json_pointer& padded)
{
    Json json = parseJson(readFile(file));
    json[padded] = "";
    const std::size_t base = dumpJson(json).size();
    if (base >= limit)
        throw std::invalid_argument(file.string() + " is larger than its limit already");
    // Room for nothing but the text: the file ends exactly at its limit.
    json[padded] = std::string(limit - base, 'x');
    writeBytes(file, dumpJson(json));
}

// The JSON file made `limit` bytes long by a member no reader looks at,
// "unread", last in the object `at` points to: an array of `element` again
// and again, then blanks.
void fillWithUnread(const fs::path& file, std::size_t limit, std::string_view element,
    const Json::json_pointer& at = Json::json_pointer())
{
    Json json = parseJson(readFile(file));
    if (!json.at(at).is_object())
        throw std::invalid_argument(file.string() + " holds no JSON object there");
    const std::string mark = "\"@unread@\"";
    json[at]["unread"] = "@unread@";
    const std::string text = dumpJson(json);
    const std::size_t place = text.find(mark);
    const std::size_t room = limit - std::min(limit, text.size() - mark.size());
    if (room < 2)
        throw std::invalid_argument(file.string() + " is too large to fill");
    std::string unread = "[";
    unread.reserve(room);
    for (bool first = true; unread.size() + (first ? 0 : 1) + element.size() + 1 <= room; first = false) {
        if (!first)
            unread += ',';
        unread += element;
    }
    unread += "]";
    unread.append(room - unread.size(), ' ');
    writeBytes(file, text.substr(0, place) + unread + text.substr(place + mark.size()));
}

// Arrays nested as deep as a text may nest them in a member of its top
// object (the object and the member's array hold the rest).
std::string nestToTheLimit()
{
    const std::size_t depth = maxJsonNesting - 2;
    return std::string(depth, '[') + std::string(depth, ']');
}

// The files of `performer`'s sprite folder that are JSON texts, each with
// its limit and the object a member no reader looks at may go in: the
// sprite data, its patch listings' first listing, the performance document.
struct SpriteText {
    fs::path file;
    std::size_t limit;
    Json::json_pointer unreadIn = Json::json_pointer();
};

std::vector<SpriteText> spriteTextsOf(const fs::path& sprites)
{
    std::vector<SpriteText> texts {
        {sprites / "manifest.json", maxSpriteDataBytes}, {sprites / "registration.json", maxSpriteDataBytes}};
    if (fs::exists(sprites / "props.json"))
        texts.push_back({sprites / "props.json", maxSpriteDataBytes});
    if (fs::exists(sprites / "patches.json")) {
        // Its members are all listings: the first listing takes it.
        const Json patches = parseJson(readFile(sprites / "patches.json"));
        if (!patches.empty())
            texts.push_back({sprites / "patches.json", maxSpriteDataBytes,
                Json::json_pointer("/" + patches.begin().key())});
    }
    if (fs::exists(sprites / "performance.json"))
        texts.push_back({sprites / "performance.json", maxPerformanceDocumentBytes});
    return texts;
}

void putBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xff));
}

// A PNG chunk of `type` holding `data`: its length, type, data and CRC.
std::string pngChunk(const char* type, const std::string& data)
{
    std::string chunk;
    putBigEndian(chunk, std::uint32_t(data.size()));
    chunk.append(type, 4);
    chunk += data;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.data() + 4), uInt(data.size() + 4));
    putBigEndian(chunk, std::uint32_t(crc));
    return chunk;
}

void writeChunk(std::FILE* file, const char* type, const std::string& data)
{
    const std::string chunk = pngChunk(type, data);
    if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size())
        throw std::runtime_error("cannot write a PNG chunk");
}

// The PNG at `path` grown to `size` bytes by empty chunks of a private
// ancillary kind right after its header, before anything a decoder reads of
// its pixels: every reader walks through them all, and the pixels stay.
void growWithEmptyChunks(const fs::path& path, std::size_t size)
{
    const std::string png = readFile(path);
    constexpr std::size_t headerEnd = 8 + 12 + 13;
    const std::string empty = pngChunk("pmPd", {});
    if (png.size() < headerEnd || png.size() > size)
        throw std::invalid_argument(path.string() + " is no PNG below " + std::to_string(size) + " bytes");
    std::string block;
    for (int i = 0; i < 4096; ++i)
        block += empty;
    FileOutput out = FileOutput::create(path);
    out.write(std::string_view(png).substr(0, headerEnd));
    std::size_t count = (size - png.size()) / empty.size();
    for (; count >= 4096; count -= 4096)
        out.write(block);
    for (; count > 0; --count)
        out.write(empty);
    out.write(std::string_view(png).substr(headerEnd));
    out.close();
}

// The 8-bit RGBA sheet at `path` made `size` bytes at most by image data in
// chunks of one byte each, its pixels unchanged: the rows deflated again into
// stored blocks, as many as make the stream fill the file that way.
void cutImageDataIntoBytes(const fs::path& path, std::size_t size)
{
    const std::string png = readFile(path);
    std::string before;
    std::string after;
    std::string stream;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const auto bigEndianAt = [&png](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            value = (value << 8) | std::uint8_t(png.at(i));
        return value;
    };
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = bigEndianAt(at);
        const std::string_view chunk = std::string_view(png).substr(at, 12 + std::size_t(length));
        if (chunk.substr(4, 4) == "IHDR" && chunk.size() == 25) {
            width = bigEndianAt(at + 8);
            height = bigEndianAt(at + 12);
            if (chunk[16] != 8 || chunk[17] != 6 || chunk[20] != 0)
                throw std::invalid_argument(path.string() + " is no plain 8-bit RGBA sheet");
        }
        if (chunk.substr(4, 4) == "IDAT")
            stream += chunk.substr(8, length);
        else
            (stream.empty() ? before : after) += chunk;
        at += chunk.size();
    }
    uLongf rawSize = uLongf(height) * (4 * uLongf(width) + 1);
    std::string raw(rawSize, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(stream.data()),
            uLong(stream.size()))
            != Z_OK
        || rawSize != raw.size())
        throw std::invalid_argument(path.string() + " has image data that does not inflate to its rows");
    constexpr std::size_t chunkBytes = 13; // length, type, one byte, CRC
    const std::size_t room = (size - 8 - before.size() - after.size()) / chunkBytes;
    // A zlib header, stored blocks of 5 bytes each before their data, and the
    // Adler-32 of the rows.
    // The rows are shared out evenly, the first blocks a byte longer.
    const std::size_t blocks
        = std::min(raw.size(), room > raw.size() + 6 ? std::max<std::size_t>(1, (room - raw.size() - 6) / 5) : 1);
    if (raw.size() / blocks >= 65535 || raw.size() + 6 + 5 * blocks > room)
        throw std::invalid_argument(path.string() + " holds too many pixels to fill " + std::to_string(size) + " bytes");
    std::string stored = "\x78\x01";
    for (std::size_t at = 0, block = 0; block < blocks; ++block) {
        const auto length = std::uint16_t(raw.size() / blocks + (block < raw.size() % blocks ? 1 : 0));
        stored += char(block + 1 == blocks ? 1 : 0);
        stored += {char(length & 0xff), char(length >> 8), char(~length & 0xff), char((~length >> 8) & 0xff)};
        stored.append(raw, at, length);
        at += length;
    }
    putBigEndian(stored,
        std::uint32_t(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(raw.data()), uInt(raw.size()))));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file || std::fwrite(png.data(), 1, 8, file.get()) != 8
        || std::fwrite(before.data(), 1, before.size(), file.get()) != before.size())
        throw std::runtime_error("cannot write " + path.string());
    for (const char byte : stored)
        writeChunk(file.get(), "IDAT", std::string(1, byte));
    if (std::fwrite(after.data(), 1, after.size(), file.get()) != after.size() || std::fclose(file.release()) != 0)
        throw std::runtime_error("cannot write " + path.string());
}

// Fills "catalog.json" with small scenes, copies of its first scene of
// `performer` (else of its first scene) under new ids and keys, until about a
// megabyte is left below the limit; the rest is padding.
void addScenesToLimit(const fs::path& folder, const std::string& performer)
{
    Json catalog = parseJson(readFile(folder / "catalog.json"));
    Json& scenes = catalog.at("scenes");
    if (scenes.empty())
        throw std::invalid_argument("catalog.json lists no scene");
    std::optional<Json> model;
    for (const Json& scene : scenes) {
        if (scene.at("performer") == performer) {
            model = scene;
            break;
        }
    }
    if (!model)
        model = scenes.front();
    const std::string owner = model->at("performer").get<std::string>();
    // The dump of the catalog grows by a scene's dump and a comma per scene.
    std::size_t size = dumpJson(catalog).size();
    constexpr std::size_t room = std::size_t(1) << 20;
    for (std::int64_t i = 0; size + room < maxSceneListingBytes; ++i) {
        Json scene = *model;
        scene["id"] = 10'000'000 + i;
        scene["key"] = owner + "/many-" + std::to_string(i);
        scene["name"] = "s" + std::to_string(i);
        scene["description"] = "";
        size += dumpJson(scene).size() + 1;
        scenes.push_back(std::move(scene));
    }
    writeBytes(folder / "catalog.json", dumpJson(catalog));
}

// The scene pictures of `performer`'s scenes, or of every scene.
std::vector<fs::path> scenePicturesOf(const fs::path& folder, const std::optional<std::string>& performer)
{
    std::set<fs::path> pictures;
    for (const WorldScene& scene : loadContentCatalog(folder / "catalog.json", false).allScenes()) {
        if (!performer || scene.performer == *performer)
            pictures.insert(folder / "Design" / scene.file);
    }
    return {pictures.begin(), pictures.end()};
}

// Every portrait the version's sprite folders hold.
std::vector<fs::path> portraitsOf(const fs::path& folder)
{
    std::vector<fs::path> portraits;
    const Json directory = parseJson(readFile(folder / "performer-directory.json"));
    for (const Json& listing : directory.at("performers")) {
        const fs::path portrait = folder / listing.at("sprite").get<std::string>() / "portrait.png";
        if (fs::exists(portrait))
            portraits.push_back(portrait);
    }
    return portraits;
}

// A picture of `width` x `height` at 16 bits a sample that deflate keeps to a
// few megabytes and a decoder still works through sample by sample: every
// row filtered by Sub to the same bytes but its first pixel, which holds the
// row's own colour; `seed` makes each picture a file of its own. Opaque, so
// that a portrait's figure is all of it.
void writeDeepPicture(const fs::path& path, int width, int height, int seed)
{
    const unsigned char steps[8] = {0, static_cast<unsigned char>(37 + seed), 0, 11, 0,
        static_cast<unsigned char>(23 + 2 * seed), 0, 0};
    writeStreamedPng(path, width, height, [width, &steps](int y, unsigned char* bytes) {
        for (int x = 1; x < width; ++x)
            std::copy(std::begin(steps), std::end(steps), bytes + 8 * x);
        const unsigned char first[8] = {static_cast<unsigned char>(y >> 4), static_cast<unsigned char>(y * 13),
            static_cast<unsigned char>(255 - (y >> 4)), static_cast<unsigned char>(y * 7),
            static_cast<unsigned char>(y >> 5), 0, 0xFF, 0xFF};
        std::copy(std::begin(first), std::end(first), bytes);
    }, StreamedPngFormat {16, 1});
}

// A progressive JPEG at a scene picture's whole budget, whose decoder keeps
// every coefficient: as many as the platform's encoder writes, its colour at
// half resolution. A smooth picture: a few hundred kilobytes on disk, the
// same memory to decode.
void writeCostliestJpeg(const fs::path& path, int seed)
{
    const auto encoded = [seed, &path](int side) {
        QImage picture(side, side, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, side, side);
        gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 230));
        gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 140) % 360, 160, 90));
        painter.fillRect(picture.rect(), gradient);
        painter.end();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setQuality(85);
        if (!writer.write(picture))
            throw std::runtime_error("cannot encode " + path.string());
        return buffer.data().toStdString();
    };
    const std::string bytes = encoded(int(std::sqrt(double(maxScenePicturePixels))));
    if (!budgetedPictureHeader(bytes, ContentPictureKind::scenePicture))
        throw std::runtime_error("no JPEG within a scene picture's budget for " + path.string());
    writeBytes(path, bytes);
}

// The sprite folder of `performer` in the version's directory.
fs::path spriteFolderOf(const fs::path& folder, const std::string& performer)
{
    const Json directory = parseJson(readFile(folder / "performer-directory.json"));
    for (const Json& listing : directory.at("performers")) {
        if (listing.at("id") == performer)
            return folder / listing.at("sprite").get<std::string>();
    }
    throw std::invalid_argument("the version has no performer " + performer);
}

} // namespace

std::optional<Burden> burdenNamed(std::string_view name)
{
    if (name == "catalog")
        return Burden::catalog;
    if (name == "catalog-scenes")
        return Burden::catalogScenes;
    if (name == "directory")
        return Burden::directory;
    if (name == "sheet")
        return Burden::sheet;
    if (name == "scenes")
        return Burden::scenes;
    if (name == "pictures")
        return Burden::pictures;
    if (name == "wide-pictures")
        return Burden::widePictures;
    if (name == "jpeg-scenes")
        return Burden::jpegScenes;
    if (name == "catalog-nested")
        return Burden::catalogNested;
    if (name == "directory-nested")
        return Burden::directoryNested;
    if (name == "document-nested")
        return Burden::documentNested;
    if (name == "sprite-data-tiny")
        return Burden::spriteDataTiny;
    if (name == "sprite-data-numbers")
        return Burden::spriteDataNumbers;
    if (name == "json-all")
        return Burden::jsonAll;
    if (name == "sheet-chunks")
        return Burden::sheetChunks;
    if (name == "portraits-chunks")
        return Burden::portraitsChunks;
    if (name == "sheet-idats")
        return Burden::sheetIdats;
    return std::nullopt;
}

void writeStreamedPng(const fs::path& path, int width, int height, const std::function<void(int, unsigned char*)>& row,
    StreamedPngFormat format)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    std::fwrite(signature, 1, 8, file.get());
    std::string header;
    putBigEndian(header, std::uint32_t(width));
    putBigEndian(header, std::uint32_t(height));
    header += std::string {char(format.depth), 6, 0, 0, 0}; // RGBA, not interlaced
    writeChunk(file.get(), "IHDR", header);

    z_stream stream {};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("deflateInit");
    std::vector<unsigned char> line(std::size_t(width) * 4 * std::size_t(format.depth / 8) + 1, 0);
    std::vector<unsigned char> out(std::size_t(1) << 20);
    const auto pump = [&](int flush) {
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            const std::size_t made = out.size() - stream.avail_out;
            if (made > 0)
                writeChunk(file.get(), "IDAT", std::string(reinterpret_cast<const char*>(out.data()), made));
        } while (stream.avail_out == 0);
    };
    for (int y = 0; y < height; ++y) {
        line[0] = format.filter;
        row(y, line.data() + 1);
        stream.next_in = line.data();
        stream.avail_in = uInt(line.size());
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    deflateEnd(&stream);
    writeChunk(file.get(), "IEND", {});
}

ContentManifest burdenDemoContent(const fs::path& folder, Burden burden, const std::string& performer)
{
    switch (burden) {
    case Burden::catalog:
        padToLimit(folder / "catalog.json", maxSceneListingBytes, Json::json_pointer("/scenes/0/description"));
        break;
    case Burden::catalogScenes:
        addScenesToLimit(folder, performer);
        padToLimit(folder / "catalog.json", maxSceneListingBytes, Json::json_pointer("/scenes/0/description"));
        break;
    case Burden::directory:
        padToLimit(folder / "performer-directory.json", maxPerformerDirectoryBytes,
            Json::json_pointer("/performers/0/summary"));
        break;
    case Burden::sheet: {
        const fs::path sprites = spriteFolderOf(folder, performer);
        Json manifest = parseJson(readFile(sprites / "manifest.json"));
        // The largest square within the budget; the frames stay where they
        // were, on a sheet now transparent.
        const int side = int(std::sqrt(double(maxSpriteSheetPixels)));
        manifest["frame_layout"]["sheetWidth"] = side;
        manifest["frame_layout"]["sheetHeight"] = side;
        writeBytes(sprites / "manifest.json", dumpJson(manifest));
        writeStreamedPng(sprites / manifest.at("sprite_sheet_alpha").get<std::string>(), side, side,
            [](int, unsigned char*) {});
        break;
    }
    case Burden::scenes: {
        const int side = int(std::sqrt(double(maxScenePicturePixels)));
        const std::vector<fs::path> pictures = scenePicturesOf(folder, performer);
        if (pictures.empty())
            throw std::invalid_argument("the version has no scene of performer " + performer);
        for (const fs::path& picture : pictures) {
            // A pattern that deflate keeps small and a decoder still works
            // through pixel by pixel.
            writeStreamedPng(picture, side, side, [side](int y, unsigned char* pixels) {
                for (int x = 0; x < side; ++x) {
                    pixels[4 * x] = static_cast<unsigned char>(x * 7 + y * 13);
                    pixels[4 * x + 1] = static_cast<unsigned char>(x ^ y);
                    pixels[4 * x + 2] = static_cast<unsigned char>(x + y);
                    pixels[4 * x + 3] = 255;
                }
            });
        }
        break;
    }
    case Burden::pictures:
    case Burden::widePictures: {
        const std::int64_t budget = std::min(maxScenePicturePixels, maxPortraitPixels);
        const auto square = std::int64_t(std::sqrt(double(budget)));
        // As wide as both kinds' sides allow, the rest of the budget tall.
        const std::int64_t width
            = burden == Burden::pictures ? square : std::min(maxScenePictureSide, maxPortraitSide);
        const int height = int(budget / width);
        int seed = 0;
        for (const fs::path& picture : portraitsOf(folder))
            writeDeepPicture(picture, int(width), height, seed++);
        for (const fs::path& picture : scenePicturesOf(folder, std::nullopt))
            writeDeepPicture(picture, int(width), height, seed++);
        break;
    }
    case Burden::jpegScenes: {
        int seed = 0;
        for (const fs::path& picture : scenePicturesOf(folder, std::nullopt))
            writeCostliestJpeg(picture, seed++);
        break;
    }
    case Burden::sheetChunks: {
        const fs::path sprites = spriteFolderOf(folder, performer);
        const Json manifest = parseJson(readFile(sprites / "manifest.json"));
        growWithEmptyChunks(sprites / manifest.at("sprite_sheet_alpha").get<std::string>(), maxSpriteSheetBytes);
        break;
    }
    case Burden::sheetIdats: {
        const fs::path sprites = spriteFolderOf(folder, performer);
        const Json manifest = parseJson(readFile(sprites / "manifest.json"));
        cutImageDataIntoBytes(sprites / manifest.at("sprite_sheet_alpha").get<std::string>(), maxSpriteSheetBytes);
        break;
    }
    case Burden::portraitsChunks:
        for (const fs::path& portrait : portraitsOf(folder))
            growWithEmptyChunks(portrait, std::size_t(60) << 20);
        break;
    case Burden::catalogNested:
        fillWithUnread(folder / "catalog.json", maxSceneListingBytes, nestToTheLimit());
        break;
    case Burden::directoryNested:
        fillWithUnread(folder / "performer-directory.json", maxPerformerDirectoryBytes, nestToTheLimit());
        break;
    case Burden::documentNested: {
        const fs::path document = spriteFolderOf(folder, performer) / "performance.json";
        if (!fs::exists(document))
            throw std::invalid_argument("performer " + performer + " has no performance document");
        fillWithUnread(document, maxPerformanceDocumentBytes, nestToTheLimit());
        break;
    }
    case Burden::spriteDataTiny:
    case Burden::spriteDataNumbers: {
        const fs::path sprites = spriteFolderOf(folder, performer);
        const std::string_view element = burden == Burden::spriteDataTiny ? "[]" : "0";
        fillWithUnread(sprites / "registration.json", maxSpriteDataBytes, element);
        fillWithUnread(sprites / "manifest.json", maxSpriteDataBytes, element);
        break;
    }
    case Burden::jsonAll: {
        // The smallest value a text may hold the most of within its
        // budget, in every text a start reads for the performer.
        for (const std::string& index : ContentManifest::indexFiles()) {
            if (fs::exists(folder / index))
                fillWithUnread(folder / index, indexFileBytes(index), "0");
        }
        for (const SpriteText& text : spriteTextsOf(spriteFolderOf(folder, performer)))
            fillWithUnread(text.file, text.limit, "0", text.unreadIn);
        break;
    }
    }
    ContentManifest manifest = manifestOfFolder(folder);
    writeBytes(folder / ".manifest.json", dumpJson(manifest.toJson()));
    return manifest;
}

} // namespace pellowmar::demo
