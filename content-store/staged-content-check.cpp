#include "content-store/staged-content-check.h"

#include "base/file.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content/content-catalog.h"
#include "content/content-file-limits.h"
#include "content/performer-directory.h"
#include "content/picture-budget.h"
#include "content/product-error.h"
#include "content/scene-pool.h"

#include <QLoggingCategory>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

Q_LOGGING_CATEGORY(stagedCheckLog, "pellowmar.content.check")

std::optional<std::size_t> indexFileLimit(const std::string& path)
{
    if (ContentManifest::indexFiles().contains(path))
        return indexFileBytes(path);
    return std::nullopt;
}

// The version path of a file that a sprite folder's data file names under
// `key`, as the sprite loader joins it to the folder; none when the data file
// is not staged or does not name one. A data file that does not read is
// left to the sprite loader to refuse.
std::optional<std::string> namedSpriteFile(const fs::path& folder, const std::set<std::string>& staged,
    const std::string& sprite, const char* dataFile, const char* key)
{
    const std::string path = sprite + "/" + dataFile;
    if (!staged.contains(path))
        return std::nullopt;
    try {
        const ParsedJson json(readFile(folder / path, FollowLinks::yes, maxSpriteDataBytes));
        if (!json->is_object())
            return std::nullopt;
        const auto named = json->find(key);
        if (named == json->end() || !named->is_string())
            return std::nullopt;
        return (fs::path(sprite) / named->get<std::string>()).lexically_normal().generic_string();
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    return std::nullopt;
}

// What a sprite folder's data files name: its sheet and its prop atlas.
struct SpritePictures {
    std::optional<std::string> sheet;
    std::optional<std::string> atlas;
};

// The kind of a staged file as its readers take it: the limit of its size;
// for a picture, the kind of picture; whether it is a JSON text whose shape
// is checked here.
struct StagedKind {
    std::size_t limit = 0;
    std::optional<ContentPictureKind> picture;
    bool json = false;

    static StagedKind of(ContentPictureKind picture) { return {pictureFileLimit(picture), picture}; }
};

class StagedKinds {
public:
    StagedKinds(const fs::path& folder, const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files)
        : folder_(folder)
    {
        for (const ContentManifest::File& file : files)
            staged_.insert(file.path);
        // As the readers join a scene's file name to the "Design" folder.
        for (const WorldScene& scene : ScenePool(catalog))
            scenePictures_.insert((fs::path("Design") / scene.file).lexically_normal().generic_string());
    }

    std::optional<StagedKind> of(const std::string& path)
    {
        // An index file's shape is checked by its reading, which every
        // download makes before its files are checked.
        if (const std::optional<std::size_t> limit = indexFileLimit(path))
            return StagedKind {*limit, std::nullopt};
        if (scenePictures_.contains(path))
            return StagedKind::of(ContentPictureKind::scenePicture);
        const std::size_t slash = path.find('/');
        if (slash == std::string::npos)
            return std::nullopt;
        const std::string sprite = path.substr(0, slash);
        const std::string inFolder = path.substr(slash + 1);
        if (sprite == "Design")
            return std::nullopt;
        if (inFolder == "portrait.png")
            return StagedKind::of(ContentPictureKind::portrait);
        if (inFolder == "manifest.json" || inFolder == "registration.json" || inFolder == "patches.json"
            || inFolder == "props.json")
            return StagedKind {maxSpriteDataBytes, std::nullopt, true};
        // Its readers drop a document they cannot read and play on without
        // it: the one check of its shape is this one.
        if (inFolder == "performance.json")
            return StagedKind {maxPerformanceDocumentBytes, std::nullopt, true};
        const SpritePictures& named = picturesOf(sprite);
        if (path == named.sheet)
            return StagedKind::of(ContentPictureKind::spriteSheet);
        if (path == named.atlas || (inFolder.starts_with("patches/") && inFolder.ends_with(".png")))
            return StagedKind::of(ContentPictureKind::spritePart);
        return std::nullopt;
    }

private:
    const SpritePictures& picturesOf(const std::string& sprite)
    {
        auto found = sprites_.find(sprite);
        if (found == sprites_.end()) {
            SpritePictures pictures {namedSpriteFile(folder_, staged_, sprite, "manifest.json", "sprite_sheet_alpha"),
                namedSpriteFile(folder_, staged_, sprite, "props.json", "atlas")};
            found = sprites_.emplace(sprite, std::move(pictures)).first;
        }
        return found->second;
    }

    fs::path folder_;
    std::set<std::string> staged_;
    std::set<std::string> scenePictures_;
    std::map<std::string, SpritePictures> sprites_;
};

} // namespace

void checkIndexFileLimits(const std::vector<ContentManifest::File>& indexFiles)
{
    for (const ContentManifest::File& file : indexFiles) {
        const std::optional<std::size_t> limit = indexFileLimit(file.path);
        if (limit && std::uint64_t(file.size) > *limit) {
            qCWarning(stagedCheckLog).noquote()
                << "refused an index file beyond the limit of its kind:" << QString::fromStdString(file.path);
            throw ContentError::damaged();
        }
    }
}

void checkStagedContent(
    const fs::path& folder, const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files)
{
    StagedKinds kinds(folder, catalog, files);
    // The sizes first: they are the manifest's, which every staged file has
    // passed, and cost no reading.
    std::vector<std::pair<const ContentManifest::File*, ContentPictureKind>> pictures;
    std::vector<const ContentManifest::File*> texts;
    for (const ContentManifest::File& file : files) {
        const std::optional<StagedKind> kind = kinds.of(file.path);
        if (!kind)
            continue;
        if (std::uint64_t(file.size) > kind->limit) {
            qCWarning(stagedCheckLog).noquote()
                << "refused a staged file beyond the limit of its kind:" << QString::fromStdString(file.path);
            throw ContentError::damaged();
        }
        if (kind->picture)
            pictures.emplace_back(&file, *kind->picture);
        if (kind->json)
            texts.push_back(&file);
    }
    for (const auto& [file, kind] : pictures) {
        if (!budgetedPictureFileHeader(folder / file->path, kind)) {
            qCWarning(stagedCheckLog).noquote()
                << "refused a staged picture that no decoder of its kind reads within its budget:"
                << QString::fromStdString(file->path);
            throw ContentError::damaged();
        }
    }
    // Measured, never built: a text any reader would refuse for its shape,
    // in a member none of them looks at too, is damaged content.
    for (const ContentManifest::File* file : texts) {
        try {
            checkJsonLimits(readFile(folder / file->path, FollowLinks::yes, std::size_t(file->size)));
        } catch (const JsonLimitError& error) {
            qCWarning(stagedCheckLog).noquote() << "refused a staged JSON text beyond the limits of its shape:"
                                                << QString::fromStdString(file->path) << error.what();
            throw ContentError::damaged();
        }
    }
}

void checkingStagedContent(const std::function<void()>& check)
{
    try {
        check();
        return;
    } catch (const ProductError& error) {
        if (error.kind() != ProductError::Kind::invalidContent)
            throw;
        qCWarning(stagedCheckLog) << "the staged content does not load";
    } catch (const JsonError& error) {
        qCWarning(stagedCheckLog).noquote() << "a staged index file does not read:" << error.what();
    }
    throw ContentError::damaged();
}

} // namespace pellowmar
