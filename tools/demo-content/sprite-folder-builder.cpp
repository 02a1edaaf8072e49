/*
 * Builds one performer's sprite folder in memory and writes it to disk. picture() paints each key
 * once, checks that the result is a square of the cell side, measures its visible bounds and
 * records the order in which keys were first used. Clips then name those keys, each with a
 * registration. write() packs the pictures into a nearly square sheet in first-use order and maps
 * each clip frame to its picture's rectangle. It then writes the sheet, manifest, registration
 * rows, optional document, patches and portrait through writeBytes, using only what was added
 * before the call.
 */
#include "tools/demo-content/sprite-folder-builder.h"

#include "base/file.h"

#include <QBuffer>
#include <QPainter>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace pellowmar::demo {

namespace {

// Registration values are written with five decimals: plenty for a frame of a
// few hundred pixels, and the files stay small.
double rounded(double value) { return std::round(value * 1e5) / 1e5; }

// Each value goes through rounded, so 0.123456 is written as 0.12346.
Json numbers(const std::vector<double>& values)
{
    Json array = Json::array();
    for (double v : values)
        array.push_back(rounded(v));
    return array;
}

// A pixel counts as ink when its alpha exceeds 8, so faint fringes are ignored. Scanlines are read
// as QRgb, so the picture must use 32 bits per pixel. Right and bottom are taken one past the last
// ink pixel: a single ink pixel at (3, 5) in a 10 by 10 picture gives 0.3, 0.5, 0.4, 0.6.
std::optional<std::vector<double>> measureInk(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 8) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // right stays -1 when no pixel passed the threshold, and also for a zero-sized picture, so
    // such a picture gets no bounds at all rather than an inverted box.
    if (right < 0)
        return std::nullopt;
    const double w = image.width(), h = image.height();
    return std::vector<double> {left / w, top / h, (right + 1) / w, (bottom + 1) / h};
}

} // namespace

// Encodes into an in-memory buffer; a failed encoding throws rather than returning empty bytes.
std::string pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode a PNG picture");
    return bytes.toStdString();
}

// The parent folder is created first. The stream is checked only after close, so a failure while
// flushing is caught as well. Every failure is reported as an EIO file error.
void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    createDirectories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw FileError("write", path, EIO);
}

// anchor and displayScale are always present, and every optional field appears only when set.
// displayScale and calibratedStandingHeight are written unrounded; every other number goes through
// rounded.
Json registrationJson(const SpriteRegistration& r)
{
    Json json = Json::object();
    json["anchor"] = numbers(r.anchor);
    json["displayScale"] = r.displayScale;
    if (r.airLift)
        json["airLift"] = rounded(*r.airLift);
    const auto optional = [&json](const char* key, const std::optional<std::vector<double>>& values) {
        if (values)
            json[key] = numbers(*values);
    };
    optional("grip", r.grip);
    optional("centre", r.centre);
    optional("contact", r.contact);
    optional("shift", r.shift);
    optional("widgetAnchor", r.widgetAnchor);
    optional("bodyBounds", r.bodyBounds);
    if (r.calibratedStandingHeight)
        json["calibratedStandingHeight"] = *r.calibratedStandingHeight;
    optional("inkBounds", r.inkBounds);
    return json;
}

SpriteFolderBuilder::SpriteFolderBuilder(int cellSide)
    : cellSide_(cellSide)
{
}

// Acts as a cache: the first call with a key paints and stores the picture. Later calls with that
// key return the stored picture and ignore their paint function, so the first painting wins. A
// picture of the wrong size throws before it is stored or ordered. The returned reference stays
// valid because std::map nodes do not move when others are inserted.
const FramePicture& SpriteFolderBuilder::picture(const std::string& key,
    const std::function<QImage(FigurePoints&)>& paint)
{
    auto found = pictures_.find(key);
    if (found != pictures_.end())
        return found->second;
    FramePicture picture;
    picture.image = paint(picture.points);
    if (picture.image.width() != cellSide_ || picture.image.height() != cellSide_)
        throw std::logic_error("a sprite frame must be a square of the folder's cell side");
    picture.inkBounds = measureInk(picture.image);
    // The position in this order decides the picture's cell on the sheet in write().
    pictureOrder_.push_back(key);
    return pictures_.emplace(key, std::move(picture)).first->second;
}

// The same look and pose always give the same key, and so share one sheet cell; the same pose
// under two look keys gives two keys.
std::string SpriteFolderBuilder::figureKey(const std::string& lookKey, const Pose& pose)
{
    return lookKey + ":" + pose.key();
}

// paintFigure fills the picture's points while drawing it at the cell side.
const FramePicture& SpriteFolderBuilder::figure(const std::string& lookKey, const Look& look, const Pose& pose)
{
    return picture(figureKey(lookKey, pose),
        [&](FigurePoints& points) { return paintFigure(cellSide_, look, pose, &points); });
}

// Clips keep insertion order, and a repeated name is added again. clip() returns the first clip
// with that name, while write() assigns both to the same JSON key, so the later one is written.
void SpriteFolderBuilder::addClip(const std::string& name, std::vector<SpriteFrame> frames)
{
    clips_.emplace_back(name, std::move(frames));
}

// Linear search; a name that was never added throws logic_error.
const std::vector<SpriteFrame>& SpriteFolderBuilder::clip(const std::string& name) const
{
    for (const auto& [clipName, frames] : clips_)
        if (clipName == name)
            return frames;
    throw std::logic_error("no clip " + name);
}

// A second call with the same name replaces the earlier entry.
void SpriteFolderBuilder::addPerformance(const std::string& name, std::vector<std::int64_t> forward,
    std::vector<std::int64_t> returning, std::int64_t settle)
{
    performances_[name] = {{"name", name},
        {"timing", {{"forward", forward}, {"return", returning}, {"settle", settle}}}};
}

void SpriteFolderBuilder::addSupportingClip(const std::string& name) { supporting_.push_back(name); }

void SpriteFolderBuilder::addPatch(const std::string& name, std::int64_t scene, const QRectF& rect,
    std::vector<std::pair<std::string, QImage>> states)
{
    // Patch state pictures are kept as given and written only by write().
    patches_.push_back({name, scene, rect, std::move(states)});
}

void SpriteFolderBuilder::setDocument(Json document) { document_ = std::move(document); }

void SpriteFolderBuilder::setPortrait(QImage portrait) { portrait_ = std::move(portrait); }

void SpriteFolderBuilder::write(const std::filesystem::path& folder) const
{
    // The sheet: distinct pictures in the order the clips first used them, in
    // rows of a nearly square sheet.
    const int count = static_cast<int>(pictureOrder_.size());
    // columns is the ceiling of the square root and rows is just enough to hold the rest: 10
    // pictures give 4 columns and 3 rows. With no pictures the sheet is still one transparent
    // cell.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
    const int rows = std::max(1, (count + columns - 1) / columns);
    QImage sheet(columns * cellSide_, rows * cellSide_, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    std::map<std::string, Json> rects;
    {
        QPainter painter(&sheet);
        // Source mode copies each frame's alpha unchanged instead of blending it onto the
        // transparent sheet.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (int i = 0; i < count; ++i) {
            const int x = (i % columns) * cellSide_, y = (i / columns) * cellSide_;
            painter.drawImage(x, y, pictures_.at(pictureOrder_[i]).image);
            // Every frame that shows this key is later given this same rectangle.
            rects[pictureOrder_[i]] = {{"x", x}, {"y", y}, {"w", cellSide_}, {"h", cellSide_}};
        }
    }
    writeBytes(folder / "sprite-sheet-alpha.png", pngBytes(sheet.convertToFormat(QImage::Format_RGBA8888)));

    Json layoutRows = Json::object();
    Json animationRows = Json::object();
    Json registrationRows = Json::object();
    for (const auto& [name, frames] : clips_) {
        Json clipRects = Json::array();
        Json clipRegistrations = Json::array();
        for (const SpriteFrame& frame : frames) {
            // rects.at throws if a frame names a key that was never painted through picture().
            clipRects.push_back(rects.at(frame.picture));
            clipRegistrations.push_back(registrationJson(frame.registration));
        }
        layoutRows[name] = std::move(clipRects);
        // Every clip is declared at 24 frames per second, without looping, with its own frame
        // count.
        animationRows[name] = {{"frames", frames.size()}, {"fps", 24}, {"loop", false}};
        registrationRows[name] = std::move(clipRegistrations);
    }
    Json manifest = {{"sprite_sheet_alpha", "sprite-sheet-alpha.png"},
        {"frame_layout", {{"sheetWidth", sheet.width()}, {"sheetHeight", sheet.height()}, {"rows", layoutRows}}},
        {"animation", {{"rows", animationRows}}}};
    if (!performances_.empty())
        manifest["performances"] = performances_;
    if (!supporting_.empty())
        manifest["supporting_clips"] = supporting_;
    writeBytes(folder / "manifest.json", dumpJson(manifest));
    // The registration rows follow the same clip names as the manifest rows; landingOffset is
    // always 0.
    writeBytes(folder / "registration.json", dumpJson(Json {{"rows", registrationRows}, {"landingOffset", 0}}));

    if (document_)
        writeBytes(folder / "performance.json", dumpJson(*document_));
    if (!patches_.empty()) {
        Json listing = Json::object();
        for (const Patch& patch : patches_) {
            Json states = Json::array();
            for (const auto& [state, image] : patch.states) {
                states.push_back(state);
                // Each state goes to patches/<name>/<state>.png; writeBytes creates the nested
                // folders.
                writeBytes(folder / "patches" / patch.name / (state + ".png"), pngBytes(image));
            }
            listing[patch.name] = {{"scene", patch.scene},
                {"rect", numbers({patch.rect.x(), patch.rect.y(), patch.rect.width(), patch.rect.height()})},
                {"states", states}};
        }
        writeBytes(folder / "patches.json", dumpJson(listing));
    }
    // The portrait is written only when one was set.
    if (!portrait_.isNull())
        writeBytes(folder / "portrait.png", pngBytes(portrait_));
}

} // namespace pellowmar::demo
