#pragma once
// Collects the clips of one performer's sprite folder, frame by frame, and
// writes the folder as the sprite loader reads it: one sheet holding every
// distinct picture once (frames that show the same pose share a rectangle),
// "manifest.json", "registration.json", the optional "performance.json",
// "patches.json" with its state pictures, and "portrait.png".
#include "base/json.h"
#include "performance/sprite-hero.h"
#include "tools/demo-content/figure-painter.h"

#include <QImage>
#include <QRectF>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar::demo {

// One distinct picture of the sheet and what was measured on it.
struct FramePicture {
    QImage image;
    // Left, top, right, bottom of the visible pixels as fractions; absent for
    // an empty picture.
    std::optional<std::vector<double>> inkBounds;
    FigurePoints points;
};

struct SpriteFrame {
    std::string picture; // key of a FramePicture
    SpriteRegistration registration;
};

class SpriteFolderBuilder {
public:
    // Every frame of the sheet is a square of `cellSide` pixels.
    explicit SpriteFolderBuilder(int cellSide);

    int cellSide() const { return cellSide_; }

    // The picture under `key`, painted on first use.
    const FramePicture& picture(const std::string& key, const std::function<QImage(FigurePoints&)>& paint);
    // A figure of `look` in `pose`; `lookKey` names the look among the folder's.
    const FramePicture& figure(const std::string& lookKey, const Look& look, const Pose& pose);
    // The key under which figure() keeps a pose.
    static std::string figureKey(const std::string& lookKey, const Pose& pose);

    void addClip(const std::string& name, std::vector<SpriteFrame> frames);
    const std::vector<SpriteFrame>& clip(const std::string& name) const;
    void addPerformance(const std::string& name, std::vector<std::int64_t> forward,
        std::vector<std::int64_t> returning, std::int64_t settle);
    void addSupportingClip(const std::string& name);
    // A scene patch: its scene, where it lies on the tile (fractions) and one
    // picture per state.
    void addPatch(const std::string& name, std::int64_t scene, const QRectF& rect,
        std::vector<std::pair<std::string, QImage>> states);
    void setDocument(Json document);
    void setPortrait(QImage portrait);

    // Writes the folder; its parent must exist.
    void write(const std::filesystem::path& folder) const;

private:
    int cellSide_;
    std::map<std::string, FramePicture> pictures_;
    std::vector<std::string> pictureOrder_;
    std::vector<std::pair<std::string, std::vector<SpriteFrame>>> clips_;
    Json performances_ = Json::object();
    std::vector<std::string> supporting_;
    struct Patch {
        std::string name;
        std::int64_t scene = 0;
        QRectF rect;
        std::vector<std::pair<std::string, QImage>> states;
    };
    std::vector<Patch> patches_;
    std::optional<Json> document_;
    QImage portrait_;
};

// A registration's JSON form as "registration.json" holds it; absent values are
// left out.
Json registrationJson(const SpriteRegistration& registration);

// A PNG file's bytes.
std::string pngBytes(const QImage& image);

// Writes bytes to a file, creating its folder.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

} // namespace pellowmar::demo
