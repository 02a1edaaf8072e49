/*
 * Reads a content version's index files once and answers the launch's questions from that reading.
 * readIndexFiles loads the catalog, keeps any file, JSON or product error as an exception to
 * rethrow later, and prepares the performer directory only when the catalog loaded. The resulting
 * Reading is shared, so in() gives the same reading for another folder, while questions about
 * files look on disk under folder_. VersionIndexes keeps one reading per normalized folder path.
 */
#include "content/version-index.h"

#include "base/file.h"
#include "base/json.h"
#include "content/catalog-scene-index.h"
#include "content/content-catalog-loading.h"
#include "content/product-error.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace pellowmar {

namespace fs = std::filesystem;

std::shared_ptr<const VersionIndex::Reading> VersionIndex::readIndexFiles(const fs::path& folder)
{
    auto reading = std::make_shared<Reading>();
    // Any other exception leaves this function instead of being kept.
    try {
        reading->catalog = std::make_shared<const ContentCatalog>(loadContentCatalog(folder / "catalog.json", false));
    } catch (const FileError&) {
        reading->catalogFailure = std::current_exception();
    } catch (const JsonError&) {
        reading->catalogFailure = std::current_exception();
    } catch (const ProductError&) {
        reading->catalogFailure = std::current_exception();
    }
    // Without a catalog no directory is prepared, which is why directory() and installDirectory()
    // call catalog() first.
    if (reading->catalog)
        reading->directory = PerformerDirectory::prepare(folder, *reading->catalog);
    return reading;
}

VersionIndex VersionIndex::read(const fs::path& folder)
{
    VersionIndex index;
    index.folder_ = folder;
    index.manifest_ = versionManifest(folder);
    index.reading_ = readIndexFiles(folder);
    return index;
}

VersionIndex VersionIndex::read(const fs::path& folder, ContentManifest manifest)
{
    VersionIndex index;
    index.folder_ = folder;
    index.manifest_ = std::move(manifest);
    index.reading_ = readIndexFiles(folder);
    return index;
}

VersionIndex VersionIndex::in(const fs::path& folder) const
{
    // The copy shares reading_; only the folder that the disk checks use changes.
    VersionIndex index = *this;
    index.folder_ = folder;
    return index;
}

const ContentCatalog& VersionIndex::catalog() const
{
    return *sharedCatalog();
}

std::shared_ptr<const ContentCatalog> VersionIndex::sharedCatalog() const
{
    // A null catalog means one of the three caught errors was stored, so it is thrown again here
    // on every call.
    if (!reading_->catalog)
        std::rethrow_exception(reading_->catalogFailure);
    return reading_->catalog;
}

const PerformerDirectory::Contents& VersionIndex::directory() const
{
    // Throws the catalog failure before reading_->directory is touched; that optional is engaged
    // only when the catalog loaded.
    catalog();
    withDirectoryErrorsAsInvalidContent([this] {
        if (reading_->directory->unreadable)
            std::rethrow_exception(reading_->directory->unreadable);
    });
    return reading_->directory->contents;
}

const PerformerDirectory::Contents* VersionIndex::readableDirectory() const
{
    if (!reading_->directory || reading_->directory->unreadable)
        return nullptr;
    return &reading_->directory->contents;
}

std::vector<Performer> VersionIndex::playablePerformers() const
{
    const PerformerDirectory::Contents* contents = readableDirectory();
    // Without a manifest or a readable directory the answer is empty rather than an error.
    if (!manifest_ || !contents)
        return {};
    return supportedPerformers(*contents, *reading_->catalog, manifest_->files);
}

std::vector<Performer> VersionIndex::performersAwaitingUpdate() const
{
    const PerformerDirectory::Contents* contents = readableDirectory();
    if (!manifest_ || !contents)
        return {};
    return unsupportedPerformers(*contents, *reading_->catalog, manifest_->files);
}

bool VersionIndex::hasCompleteFiles(const Performer& performer) const
{
    // Judged by the version's own directory, so that the answer for a staged
    // version does not depend on what is installed now.
    const std::vector<Performer> playable = playablePerformers();
    // Membership is judged by id, and the disk check runs on the caller's performer, not on the
    // playable list's copy.
    return std::any_of(playable.begin(), playable.end(), [&](const Performer& p) { return p.id == performer.id; })
        && !withFilesOnDisk({performer}).empty();
}

std::vector<Performer> VersionIndex::performersWithCompleteFiles() const
{
    return withFilesOnDisk(playablePerformers());
}

std::vector<Performer> VersionIndex::withFilesOnDisk(std::vector<Performer> complete) const
{
    if (!manifest_ || !reading_->catalog || complete.empty())
        return {};
    // The files a performer needs are those of sceneFiles: the listed index
    // files, the listed pictures of its scenes and every listed file under
    // its sprite folder. Each is looked for on disk once.
    std::vector<std::string_view> paths;
    for (const ContentManifest::File& file : manifest_->files)
        paths.emplace_back(file.path);
    // Sorting and deduplicating the views lets listed() binary-search them and lets a sprite
    // folder's files be found as one contiguous run.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    // Returns a pointer to the stored view rather than the argument, so the keys of `present` view
    // the manifest's own strings instead of a temporary such as "Design/" + file, which dies at
    // the end of its statement.
    const auto listed = [&paths](std::string_view path) -> const std::string_view* {
        const auto found = std::lower_bound(paths.begin(), paths.end(), path);
        return found != paths.end() && *found == path ? &*found : nullptr;
    };
    std::unordered_map<std::string_view, bool> present;
    // Caches each path's answer so that a file shared by several performers is checked once; a
    // failing check counts as absent.
    const auto here = [&](std::string_view path) {
        const auto [entry, added] = present.try_emplace(path, false);
        if (added) {
            std::error_code error;
            entry->second = fs::exists(folder_ / path, error);
        }
        return entry->second;
    };
    // A listed always-kept file missing from disk makes every candidate incomplete; a path the
    // manifest does not list is not looked for.
    for (const std::string& path : ContentManifest::alwaysKeptPaths()) {
        if (const std::string_view* found = listed(path); found && !here(*found))
            return {};
    }
    const CatalogSceneIndex scenes(*reading_->catalog);
    std::erase_if(complete, [&](const Performer& performer) {
        for (const std::int64_t id : performer.sceneIDs) {
            const WorldScene* scene = scenes.find(id);
            // A scene id that the catalog does not hold is skipped.
            if (!scene)
                continue;
            if (const std::string_view* found = listed("Design/" + scene->file); found && !here(*found))
                return true;
        }
        // Example: sprite "ava" gives "ava/"; "ava/1.png" and "ava/x/2.png" sort after it and are
        // checked, while "avab/..." sorts past the run because '/' precedes the letters.
        const std::string prefix = performer.sprite + "/";
        for (auto file = std::lower_bound(paths.begin(), paths.end(), std::string_view(prefix));
             file != paths.end() && file->starts_with(prefix); ++file) {
            if (!here(*file))
                return true;
        }
        return false;
    });
    return complete;
}

bool VersionIndex::isComplete() const
{
    const PerformerDirectory::Contents* contents = readableDirectory();
    if (!manifest_ || !contents)
        return false;
    std::error_code error;
    // An error from exists counts as a missing file, so the version is then called incomplete.
    for (const ContentManifest::File& file : requiredFiles(*contents, *reading_->catalog, manifest_->files)) {
        if (!fs::exists(folder_ / file.path, error))
            return false;
    }
    return true;
}

bool VersionIndex::directoryInstallable() const
{
    const auto& directory = reading_->directory;
    // Installable only when a directory was prepared, was read and reported no install failure.
    return directory && !directory->unreadable && !directory->uninstallable;
}

void VersionIndex::installDirectory() const
{
    catalog();
    withDirectoryErrorsAsInvalidContent([this] { PerformerDirectory::install(*reading_->directory); });
}

std::shared_ptr<const VersionIndex> VersionIndexes::of(const fs::path& folder)
{
    // Paths are normalized so that spellings such as "v/./a" and "v/a" share one reading;
    // operator[] inserts a null entry first, so a read that throws leaves it null and the folder
    // is read again on the next call.
    std::shared_ptr<const VersionIndex>& index = read_[folder.lexically_normal()];
    if (!index)
        index = std::make_shared<const VersionIndex>(VersionIndex::read(folder));
    return index;
}

void VersionIndexes::keep(std::shared_ptr<const VersionIndex> index)
{
    const std::filesystem::path folder = index->folder().lexically_normal();
    // Replaces any reading already held for the normalized folder.
    read_.insert_or_assign(folder, std::move(index));
}

} // namespace pellowmar
