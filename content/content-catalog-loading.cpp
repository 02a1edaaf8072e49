/*
 * Loads a content version's scene lists into a verified catalog and answers which performers a
 * version holds completely, which of them this build supports, and which manifest files they need.
 * Most queries pass through completeIn, which checks sprite files and scene pictures against the
 * manifest paths, then bySupport, which splits the result by the capabilities each performer's
 * listing requires. The public overloads differ only in whose directory they judge: the installed
 * one, one prepared by the caller, or one read from a version folder without installing it.
 */
#include "content/content-catalog-loading.h"

#include "base/file.h"
#include "base/json.h"
#include "content/catalog-scene-index.h"
#include "content/content-file-limits.h"
#include "content/content-text-bounds.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
#include "content/scene-listing-reader.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace pellowmar {
namespace {

// `seen` is shared across calls, so each list is checked against itself and every list passed
// before it; it returns at the first id already present.
bool hasRepeats(const std::vector<WorldScene>& scenes, std::unordered_set<std::int64_t>& seen)
{
    for (const WorldScene& scene : scenes) {
        if (!seen.insert(scene.id).second)
            return true;
    }
    return false;
}

// The scenes of an optional "stories.json" or "performer-scenes.json"; none
// when the file does not exist.
std::vector<WorldScene> optionalListing(const std::filesystem::path& path)
{
    std::error_code error;
    // With an error code, exists() reports false on a failure, so an unreadable path counts as an
    // absent file and gives no scenes.
    if (!std::filesystem::exists(path, error))
        return {};
    return readSceneListing(readFile(path, FollowLinks::yes, maxSceneListingBytes));
}

std::set<std::string> pathsOf(const std::vector<ContentManifest::File>& files)
{
    std::set<std::string> paths;
    for (const auto& file : files)
        paths.insert(file.path);
    return paths;
}

using Directory = PerformerDirectory::Contents;

Directory installedDirectory()
{
    return {PerformerDirectory::installedListings(), PerformerDirectory::performers()};
}

std::optional<PerformerListing> listingIn(const Directory& directory, const std::string& id)
{
    // A directory without listings gives no listing for anyone, and bySupport then counts every
    // complete performer as supported.
    if (!directory.listingsByID)
        return std::nullopt;
    const auto found = directory.listingsByID->find(id);
    if (found == directory.listingsByID->end())
        return std::nullopt;
    return found->second;
}

// The version's directory read by the rules the installation applies, without
// installing it. Throws where the installation would.
Directory versionDirectory(const std::filesystem::path& folder, const ContentCatalog& catalog)
{
    PerformerDirectory::Prepared prepared = PerformerDirectory::prepare(folder, catalog);
    // A directory that could not be read is thrown here rather than judged, so versionPerformers
    // sees the same error kinds an installation would raise.
    if (prepared.unreadable)
        std::rethrow_exception(prepared.unreadable);
    return std::move(prepared.contents);
}

std::vector<Performer> completeIn(const Directory& directory, const ContentCatalog& catalog,
    const std::vector<ContentManifest::File>& files)
{
    // No manifest files means no performer can be complete, so the index over the whole catalog is
    // not built.
    if (files.empty())
        return {};
    const std::set<std::string> paths = pathsOf(files);
    const CatalogSceneIndex scenes(catalog);
    std::vector<Performer> result;
    for (const Performer& performer : *directory.performers) {
        const auto sprites = spriteFiles(performer);
        // The scene check runs only after all sprite files are listed; a scene id missing from the
        // catalog makes the performer incomplete, while a performer with no scene ids needs only
        // its sprites.
        const bool spritesListed = std::all_of(
            sprites.begin(), sprites.end(), [&paths](const std::string& path) { return paths.contains(path); });
        const bool scenesListed = spritesListed
            && std::all_of(performer.sceneIDs.begin(), performer.sceneIDs.end(), [&](std::int64_t id) {
                   const WorldScene* scene = scenes.find(id);
                   return scene && paths.contains("Design/" + scene->file);
               });
        if (scenesListed)
            result.push_back(performer);
    }
    return result;
}

// The complete performers whose support equals `supported`.
std::vector<Performer> bySupport(const Directory& directory, const ContentCatalog& catalog,
    const std::vector<ContentManifest::File>& files, bool supported)
{
    std::vector<Performer> result;
    for (Performer& performer : completeIn(directory, catalog, files)) {
        const std::optional<PerformerListing> listing = listingIn(directory, performer.id);
        // Without a listing there is nothing to require, so the performer counts as supported.
        const bool isSupported = !listing || missingCapabilities(listing->requirements).empty();
        if (isSupported == supported)
            result.push_back(std::move(performer));
    }
    return result;
}

std::vector<ContentManifest::File> requiredIn(const Directory& directory, const ContentCatalog& catalog,
    const std::vector<ContentManifest::File>& files)
{
    const std::set<std::string> paths = pathsOf(files);
    std::set<std::string> required;
    for (const Performer& performer : bySupport(directory, catalog, files, true)) {
        const std::string portrait = portraitPath(performer);
        // Either the portrait alone or all three sprite files. For sprite "p1" with
        // "p1/portrait.png" listed, only that path is kept; without it, "p1/manifest.json",
        // "p1/registration.json" and "p1/sprite-sheet-alpha.png" are.
        if (paths.contains(portrait)) {
            required.insert(portrait);
        } else {
            for (std::string& path : spriteFiles(performer))
                required.insert(std::move(path));
        }
    }
    std::vector<ContentManifest::File> result;
    // Walking `files` rather than `required` keeps manifest order, and a path listed twice in the
    // manifest is kept twice.
    for (const auto& file : files) {
        if (required.contains(file.path))
            result.push_back(file);
    }
    return result;
}

std::vector<Performer> versionPerformers(const std::filesystem::path& folder, bool supported)
{
    const std::optional<ContentManifest> manifest = versionManifest(folder);
    if (!manifest)
        return {};
    try {
        // `false` keeps the version's directory from replacing the installed one. Only the four
        // error kinds below turn into an empty list; any other exception reaches the caller.
        const ContentCatalog catalog = loadContentCatalog(folder / "catalog.json", false);
        return bySupport(versionDirectory(folder, catalog), catalog, manifest->files, supported);
    } catch (const FileError&) {
    } catch (const JsonError&) {
    } catch (const ProductError&) {
    } catch (const PerformerDirectoryError&) {
    }
    return {};
}

} // namespace

std::optional<ContentManifest> versionManifest(const std::filesystem::path& folder)
{
    // The remote copy is tried first; one that fails to read or decode, or is not valid, falls
    // through to the installed copy.
    for (const std::string_view name : {ContentManifest::remoteCopyName, ContentManifest::installedCopyName}) {
        try {
            ContentManifest manifest
                = ContentManifest::fromJson(*ParsedJson(readFile(folder / name, FollowLinks::yes, maxManifestBytes)));
            if (manifest.isValid())
                return manifest;
        } catch (const FileError&) {
        } catch (const JsonError&) {
        }
    }
    return std::nullopt;
}

ContentCatalog loadContentCatalog(const std::filesystem::path& catalogFile, bool installingDirectory)
{
    ContentCatalog catalog;
    catalog.scenes = readSceneListing(readFile(catalogFile, FollowLinks::yes, maxSceneListingBytes));
    const std::filesystem::path folder = catalogFile.parent_path();

    // Example: an id 7 in both "catalog.json" and "stories.json" passes the first check, then
    // fails the second, because the first filled `ids` with 7.
    std::unordered_set<std::int64_t> ids;
    if (hasRepeats(catalog.scenes, ids))
        throw ProductError::invalidContent();
    // Each later list is checked against itself and every list before it.
    catalog.storyScenes = optionalListing(folder / "stories.json");
    if (hasRepeats(catalog.storyScenes, ids))
        throw ProductError::invalidContent();
    catalog.performerScenes = optionalListing(folder / "performer-scenes.json");
    if (hasRepeats(catalog.performerScenes, ids))
        throw ProductError::invalidContent();

    // The lists in place: a copy of the pool would copy texts of any length
    // before they are bounded.
    std::unordered_set<std::string_view> keys;
    for (const auto* list : {&catalog.scenes, &catalog.storyScenes, &catalog.performerScenes}) {
        for (const WorldScene& scene : *list) {
            if (!scene.hasValidOcclusionMasks() || !scene.isValid())
                throw ProductError::invalidContent();
            if (!keys.insert(scene.key).second)
                throw ProductError::invalidContent();
        }
    }
    // Bounding runs only after every scene has passed the validity and key checks, each list named
    // by its file.
    boundSceneTexts(catalog.scenes, "catalog.json");
    boundSceneTexts(catalog.storyScenes, "stories.json");
    boundSceneTexts(catalog.performerScenes, "performer-scenes.json");

    // Installation comes last, so a pool that failed any check is never installed.
    if (installingDirectory)
        withDirectoryErrorsAsInvalidContent([&] { PerformerDirectory::install(folder, catalog); });
    return catalog;
}

// Exceptions of other kinds, ProductError among them, pass through unchanged.
void withDirectoryErrorsAsInvalidContent(const std::function<void()>& work)
{
    try {
        work();
    } catch (const FileError&) {
        throw ProductError::invalidContent();
    } catch (const JsonError&) {
        throw ProductError::invalidContent();
    } catch (const PerformerDirectoryError&) {
        throw ProductError::invalidContent();
    }
}

std::vector<Performer> completePerformers(const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files)
{
    return completeIn(installedDirectory(), catalog, files);
}

std::vector<Performer> supportedPerformers(const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files)
{
    return bySupport(installedDirectory(), catalog, files, true);
}

std::vector<Performer> unsupportedPerformers(const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files)
{
    return bySupport(installedDirectory(), catalog, files, false);
}

std::vector<Performer> playablePerformers(const std::filesystem::path& versionFolder)
{
    return versionPerformers(versionFolder, true);
}

std::vector<Performer> performersAwaitingUpdate(const std::filesystem::path& versionFolder)
{
    return versionPerformers(versionFolder, false);
}

std::vector<ContentManifest::File> sceneFiles(const Performer& performer, const ContentCatalog& catalog,
    const std::vector<ContentManifest::File>& files)
{
    const CatalogSceneIndex scenes(catalog);
    std::set<std::string> pictures;
    // Unlike completeIn, an id the catalog lacks is skipped rather than disqualifying anything.
    for (std::int64_t id : performer.sceneIDs) {
        if (const WorldScene* scene = scenes.find(id))
            pictures.insert("Design/" + scene->file);
    }
    // The trailing slash keeps sprite "ab" from claiming files of a sprite "abc": "abc/x.png" does
    // not start with "ab/".
    const std::string spritePrefix = performer.sprite + "/";
    std::vector<ContentManifest::File> result;
    for (const auto& file : files) {
        // The always-kept paths are included for every performer, so two performers' results share
        // them.
        if (ContentManifest::alwaysKeptPaths().contains(file.path) || pictures.contains(file.path)
            || file.path.starts_with(spritePrefix))
            result.push_back(file);
    }
    return result;
}

std::vector<ContentManifest::File> requiredFiles(const ContentCatalog& catalog,
    const std::vector<ContentManifest::File>& files)
{
    return requiredIn(installedDirectory(), catalog, files);
}

std::vector<Performer> supportedPerformers(const PerformerDirectory::Contents& directory,
    const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files)
{
    return bySupport(directory, catalog, files, true);
}

std::vector<Performer> unsupportedPerformers(const PerformerDirectory::Contents& directory,
    const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files)
{
    return bySupport(directory, catalog, files, false);
}

std::vector<ContentManifest::File> requiredFiles(const PerformerDirectory::Contents& directory,
    const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files)
{
    return requiredIn(directory, catalog, files);
}

const std::set<std::string>& directoryCapabilities()
{
    // A function-local static, built once on first call and shared by every later call.
    static const std::set<std::string> ids {
        "core.actors@1",
        "core.bridge@1",
        "core.clip@1",
        "core.contact.registration@1",
        "core.document.environment@1",
        "core.environment@1",
        "core.layout.fixed@1",
        "core.occlusion@1",
        "core.patches@1",
        "core.props@1",
        "core.route.free@1",
        "core.sprite.atlas@1",
        "core.timeline@1",
        "core.track.baked@1",
        "core.track.path@1",
        "core.track.shift@1",
        "core.variant.shuffle@1",
        "native.aying@1",
        "native.shiyue@1",
        "native.skate-runup@1",
    };
    return ids;
}

std::vector<std::string> missingCapabilities(const std::vector<std::string>& requirements)
{
    std::vector<std::string> result;
    // Order and repeats of `requirements` carry over; empty requirements give an empty result.
    for (const std::string& id : requirements) {
        if (!directoryCapabilities().contains(id))
            result.push_back(id);
    }
    return result;
}

std::vector<std::string> spriteFiles(const Performer& performer)
{
    // completeIn requires all three of these to be listed, and requiredIn falls back to them when
    // the portrait is absent.
    return {performer.sprite + "/manifest.json", performer.sprite + "/registration.json",
        performer.sprite + "/sprite-sheet-alpha.png"};
}

std::string portraitPath(const Performer& performer)
{
    return performer.sprite + "/portrait.png";
}

} // namespace pellowmar
