#include "stage/sprite-hero-loader.h"

#include "base/file.h"
#include "base/json.h"
#include "content/content-file-limits.h"
#include "content/content-picture.h"
#include "performance/performance-document.h"
#include "stage/sprite-folder.h"
#include "stage/sprite-frame-store.h"
#include "stage/sprite-frames.h"
#include "stage/sprite-load-error.h"
#include "stage/sprite-png-decoder.h"

#include <QRect>

#include <algorithm>
#include <system_error>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

// The record `decode` reads from the sprite data file at `path`.
template <class Decode>
auto readSpriteData(const fs::path& path, Decode decode)
{
    return decode(*ParsedJson(readFile(path, FollowLinks::yes, maxSpriteDataBytes)));
}

// The sheet's size and the pixel format the platform decoder would give it,
// from the chunks before its pixels; an empty record when the sheet cannot be read, has no header
// the decoder knows or declares more than a sheet's budget of pixels.
SpriteSheetInfo readSheetInfo(const fs::path& path)
{
    const std::optional<PictureInfo> info = readPictureInfo(path, ContentPictureKind::spriteSheet);
    if (!info)
        return {};
    return {info->header.width, info->header.height, info->format};
}

bool isFile(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// The performance document is optional in every way: a file that cannot be
// read, decoded or validated leaves the sprites without one.
std::shared_ptr<const PerformanceDocument> readPerformanceDocument(const fs::path& path)
{
    if (!isFile(path))
        return nullptr;
    std::string bytes;
    try {
        bytes = readFile(path, FollowLinks::yes, maxPerformanceDocumentBytes);
    } catch (const FileError&) {
        return nullptr;
    }
    return decodeValidatedDocument(bytes);
}

std::shared_ptr<const SpriteImage> bitmap(QImage image)
{
    return std::make_shared<const SpriteBitmap>(std::move(image));
}

QRect qtRect(const SpriteRect& rect)
{
    return QRect(int(rect.x), int(rect.y), int(rect.w), int(rect.h));
}

// The sheet cannot be packed: every frame is cut once out of the decoding of
// the whole sheet and shared by the frames and clips that use it. The sheet
// is decoded even when no clip was asked for, so that a sheet that does not
// decode fails the load either way. Held whole, such a sheet
// has the smaller budget of an unpacked sheet, and its cuts together may
// hold no more pixels than that either: a manifest can name the whole sheet
// as each of a thousand frames that differ by a pixel.
std::vector<std::shared_ptr<const SpriteFrames>> cutFrames(const fs::path& sheetPath,
    const std::vector<CheckedClip>& clips)
{
    const QImage sheet = readPicture(sheetPath, ContentPictureKind::unpackedSpriteSheet);
    if (sheet.isNull())
        throw SpriteLoadError("精灵图路径或尺寸与 manifest 不一致");
    std::vector<std::shared_ptr<const SpriteFrames>> result;
    std::map<SpriteRect, QImage> cuts;
    std::int64_t cutPixels = 0;
    for (const CheckedClip& clip : clips) {
        std::vector<QImage> images;
        images.reserve(clip.rects.size());
        for (const SpriteRect& rect : clip.rects) {
            auto it = cuts.find(rect);
            if (it == cuts.end()) {
                cutPixels += rect.w * rect.h;
                QImage cut = sheet.rect().contains(qtRect(rect)) && cutPixels <= maxUnpackedSpriteSheetPixels
                    ? sheet.copy(qtRect(rect))
                    : QImage();
                if (cut.isNull())
                    throw SpriteLoadError("无法读取 " + clip.name + " 的帧");
                it = cuts.emplace(rect, std::move(cut)).first;
            }
            images.push_back(it->second);
        }
        result.push_back(std::make_shared<const SpriteFrames>(std::move(images)));
    }
    return result;
}

std::vector<std::shared_ptr<const SpriteFrames>> packedFrames(const SpriteFrameStore& store,
    const std::shared_ptr<const SpriteFrameStore>& shared, const std::vector<CheckedClip>& clips)
{
    std::vector<std::shared_ptr<const SpriteFrames>> result;
    for (const CheckedClip& clip : clips) {
        SpriteFrames::Packed packed {shared, {}};
        packed.indices.reserve(clip.rects.size());
        for (const SpriteRect& rect : clip.rects)
            packed.indices.push_back(store.indices().at(rect));
        result.push_back(std::make_shared<const SpriteFrames>(std::move(packed)));
    }
    return result;
}

// The patch pictures and prop cuts of one sprite folder stay decoded while
// the performer plays: each within a part's budget, and all of them together
// too, or a folder of a thousand patch pictures, or a prop list naming the
// whole atlas a thousand times, would hold gigabytes.
class PartPixels {
public:
    bool take(std::int64_t width, std::int64_t height)
    {
        used_ += width * height;
        return used_ <= maxSpritePartPixels;
    }

private:
    std::int64_t used_ = 0;
};

std::map<std::string, ScenePatch> loadPatches(const fs::path& folder, PartPixels& parts)
{
    std::map<std::string, ScenePatch> patches;
    const fs::path file = folder / "patches.json";
    if (!isFile(file))
        return patches;
    const ScenePatchListings listings = readSpriteData(file, decodePatchListings);
    for (const auto& [name, listing] : listings) {
        const std::optional<Rect> rect = listing.checkedRect();
        if (!rect)
            throw SpriteLoadError("道具补丁 " + name + " 的范围无效");
        ScenePatch patch {listing.scene, *rect, {}};
        for (const std::string& state : listing.states) {
            if (state == "closed")
                continue;
            const auto path = patchStateFile(folder, name, state);
            QImage image = path ? readPicture(*path, ContentPictureKind::spritePart) : QImage();
            if (image.isNull() || !parts.take(image.width(), image.height()))
                throw SpriteLoadError("无法读取道具补丁 " + name + "/" + state);
            patch.states[state] = bitmap(std::move(image));
        }
        patches.emplace(name, std::move(patch));
    }
    return patches;
}

std::map<std::string, std::shared_ptr<const SpriteImage>> loadProps(const fs::path& folder, PartPixels& parts)
{
    std::map<std::string, std::shared_ptr<const SpriteImage>> props;
    const fs::path file = folder / "props.json";
    if (!isFile(file))
        return props;
    const ScenePropAtlas atlas = readSpriteData(file, ScenePropAtlas::fromJson);
    const auto path = fileDirectlyIn(folder, atlas.atlas);
    const QImage image = path ? readPicture(*path, ContentPictureKind::spritePart) : QImage();
    if (image.isNull())
        throw SpriteLoadError("无法读取道具图集 " + atlas.atlas);
    for (const auto& [name, values] : atlas.images) {
        const auto rect = propRect(values, image.width(), image.height());
        QImage cut = rect && parts.take(rect->w, rect->h) ? image.copy(qtRect(*rect)) : QImage();
        if (cut.isNull())
            throw SpriteLoadError("道具 " + name + " 超出图集");
        props.emplace(name, bitmap(std::move(cut)));
    }
    return props;
}

} // namespace

std::shared_ptr<const SpriteHero> loadSpriteHero(const fs::path& manifestPath, const std::vector<std::string>& clips)
{
    const SpriteManifest manifest = readSpriteData(manifestPath, SpriteManifest::fromJson);

    // The sheet must lie directly in the folder; its size and format come from
    // its header, read without decoding the pixels.
    const fs::path folder = manifestPath.parent_path().lexically_normal();
    const auto sheetPath = fileDirectlyIn(folder, manifest.spriteSheetAlpha);
    const SpriteSheetInfo sheet = sheetPath ? readSheetInfo(*sheetPath) : SpriteSheetInfo {};
    if (!sheetPath || sheet.width <= 0 || sheet.width != manifest.frameLayout.sheetWidth
        || sheet.height != manifest.frameLayout.sheetHeight)
        throw SpriteLoadError("精灵图路径或尺寸与 manifest 不一致");

    const SpriteRegistrations registrations = readSpriteData(folder / "registration.json", SpriteRegistrations::fromJson);
    if (!std::isfinite(registrations.landingOffset))
        throw SpriteLoadError("落点不是有限数值");

    const std::vector<CheckedClip> checked = checkSpriteClips(manifest, registrations, clips);

    std::vector<SpriteRect> rects;
    for (const CheckedClip& clip : checked)
        rects.insert(rects.end(), clip.rects.begin(), clip.rects.end());
    std::vector<std::shared_ptr<const SpriteFrames>> frames;
    try {
        const std::shared_ptr<const SpriteFrameStore> store = SpriteFrameStore::create(*sheetPath, sheet, rects);
        frames = packedFrames(*store, store, checked);
    } catch (const SpritePNGError& error) {
        if (error.kind() != SpritePNGError::Kind::unsupported)
            throw;
        frames = cutFrames(*sheetPath, checked);
    }

    auto hero = std::make_shared<SpriteHero>();
    for (std::size_t i = 0; i < checked.size(); ++i)
        hero->clips[checked[i].name] = SpriteClip {frames[i], checked[i].durations, checked[i].loop};

    for (const std::string& name : manifest.supportingClips)
        if (!hero->clips.contains(name))
            throw SpriteLoadError("配角动作不在已加载素材中");
    hero->supportingClips.insert(manifest.supportingClips.begin(), manifest.supportingClips.end());

    hero->document = readPerformanceDocument(folder / "performance.json");
    PartPixels parts;
    hero->patches = loadPatches(folder, parts);
    hero->props = loadProps(folder, parts);

    hero->registrations = registrations.rows;
    hero->landingOffset = registrations.landingOffset;
    hero->performances = manifest.performances;
    hero->climbGripX = registrations.climbGripX;
    hero->palms = registrations.palmsPoint();
    return hero;
}

QImage heroFrameImage(const SpriteHero& hero, const std::string& clip, std::int64_t frame)
{
    const SpriteClip* found = hero.clip(clip);
    const SpriteFrames* frames = found ? spriteFrames(*found) : nullptr;
    if (!frames || frame < 0)
        return {};
    return frames->image(static_cast<std::size_t>(frame));
}

ResolvedFrame resolveFrame(const SpriteHero& hero, const std::string& clip, std::optional<std::int64_t> frame,
    double time)
{
    const SpriteClip* found = hero.clip(clip);
    if (!found || found->frameCount() == 0)
        return {};
    const std::int64_t last = std::int64_t(found->frameCount()) - 1;
    const std::int64_t index = frame ? std::clamp<std::int64_t>(*frame, 0, last)
                                     : std::min<std::int64_t>(std::int64_t(found->frameIndex(time)), last);
    return {heroFrameImage(hero, clip, index), hero.registration(clip, static_cast<std::size_t>(index)),
        static_cast<std::size_t>(index)};
}

} // namespace pellowmar
