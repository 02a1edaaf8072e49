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

VersionIndex VersionIndex::read(const fs::path& folder)
{
    VersionIndex index;
    index.folder_ = folder;
    index.manifest_ = versionManifest(folder);
    try {
        index.catalog_ = loadContentCatalog(folder / "catalog.json", false);
    } catch (const FileError&) {
        index.catalogFailure_ = std::current_exception();
    } catch (const JsonError&) {
        index.catalogFailure_ = std::current_exception();
    } catch (const ProductError&) {
        index.catalogFailure_ = std::current_exception();
    }
    if (index.catalog_)
        index.directory_ = PerformerDirectory::prepare(folder, index.catalog_->allScenes());
    return index;
}

const ContentCatalog& VersionIndex::catalog() const
{
    if (!catalog_)
        std::rethrow_exception(catalogFailure_);
    return *catalog_;
}

const PerformerDirectory::Contents* VersionIndex::directory() const
{
    if (!directory_ || directory_->unreadable)
        return nullptr;
    return &directory_->contents;
}

std::vector<Performer> VersionIndex::playablePerformers() const
{
    const PerformerDirectory::Contents* contents = directory();
    if (!manifest_ || !contents)
        return {};
    return supportedPerformers(*contents, *catalog_, manifest_->files);
}

std::vector<Performer> VersionIndex::performersAwaitingUpdate() const
{
    const PerformerDirectory::Contents* contents = directory();
    if (!manifest_ || !contents)
        return {};
    return unsupportedPerformers(*contents, *catalog_, manifest_->files);
}

bool VersionIndex::hasCompleteFiles(const Performer& performer) const
{
    if (!manifest_ || !catalog_)
        return false;
    // Judged by the version's own directory, so that the answer for a staged
    // version does not depend on what is installed now.
    const std::vector<Performer> playable = playablePerformers();
    if (std::none_of(playable.begin(), playable.end(), [&](const Performer& p) { return p.id == performer.id; }))
        return false;
    std::error_code error;
    for (const ContentManifest::File& file : sceneFiles(performer, *catalog_, manifest_->files)) {
        if (!fs::exists(folder_ / file.path, error))
            return false;
    }
    return true;
}

std::vector<Performer> VersionIndex::performersWithCompleteFiles() const
{
    std::vector<Performer> complete = playablePerformers();
    if (complete.empty())
        return complete;
    // The files a performer needs are those of sceneFiles: the listed index
    // files, the listed pictures of its scenes and every listed file under
    // its sprite folder. Each is looked for on disk once.
    std::vector<std::string_view> paths;
    for (const ContentManifest::File& file : manifest_->files)
        paths.emplace_back(file.path);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    const auto listed = [&paths](std::string_view path) -> const std::string_view* {
        const auto found = std::lower_bound(paths.begin(), paths.end(), path);
        return found != paths.end() && *found == path ? &*found : nullptr;
    };
    std::unordered_map<std::string_view, bool> present;
    const auto here = [&](std::string_view path) {
        const auto [entry, added] = present.try_emplace(path, false);
        if (added) {
            std::error_code error;
            entry->second = fs::exists(folder_ / path, error);
        }
        return entry->second;
    };
    for (const std::string& path : ContentManifest::alwaysKeptPaths()) {
        if (const std::string_view* found = listed(path); found && !here(*found))
            return {};
    }
    const CatalogSceneIndex scenes(*catalog_);
    std::erase_if(complete, [&](const Performer& performer) {
        for (const std::int64_t id : performer.sceneIDs) {
            const WorldScene* scene = scenes.find(id);
            if (!scene)
                continue;
            if (const std::string_view* found = listed("Design/" + scene->file); found && !here(*found))
                return true;
        }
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
    const PerformerDirectory::Contents* contents = directory();
    if (!manifest_ || !contents)
        return false;
    std::error_code error;
    for (const ContentManifest::File& file : requiredFiles(*contents, *catalog_, manifest_->files)) {
        if (!fs::exists(folder_ / file.path, error))
            return false;
    }
    return true;
}

bool VersionIndex::directoryInstallable() const
{
    return directory_ && !directory_->unreadable && !directory_->uninstallable;
}

void VersionIndex::installDirectory() const
{
    if (!catalog_)
        std::rethrow_exception(catalogFailure_);
    withDirectoryErrorsAsInvalidContent([this] { PerformerDirectory::install(*directory_); });
}

std::shared_ptr<const VersionIndex> VersionIndexes::of(const fs::path& folder)
{
    std::shared_ptr<const VersionIndex>& index = read_[folder.lexically_normal()];
    if (!index)
        index = std::make_shared<const VersionIndex>(VersionIndex::read(folder));
    return index;
}

void VersionIndexes::keep(std::shared_ptr<const VersionIndex> index)
{
    const std::filesystem::path folder = index->folder().lexically_normal();
    read_.insert_or_assign(folder, std::move(index));
}

} // namespace pellowmar
