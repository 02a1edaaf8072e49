// Tidying the store at launch: leftover staging folders, the preview pin, the
// promotion of a staged version and the pruning of versions nobody needs.
#include "base/file.h"
#include "base/json.h"
#include "content-store/content-library.h"
#include "content-store/content-version-name.h"
#include "content/content-file-limits.h"
#include "content/performer-directory.h"
#include "content/saved-desktop-draft.h"
#include "content/version-index.h"
#include "store/downloaded-performer.h"
#include "store/published-desktop.h"
#include "store/raw-state-readers.h"

#include <algorithm>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

void removeQuietly(const fs::path& path)
{
    std::error_code error;
    fs::remove(path, error);
}

void removeTreeQuietly(const fs::path& path)
{
    // remove_all takes a link away without touching what it points at.
    std::error_code error;
    fs::remove_all(path, error);
}

// A real folder, never a link to one: housekeeping never follows a link.
bool isRealFolder(const fs::directory_entry& entry)
{
    std::error_code error;
    return fs::is_directory(entry.symlink_status(error));
}

std::optional<std::string> readQuietly(const fs::path& path)
{
    try {
        return readFileIfExists(path, FollowLinks::no);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

std::optional<std::string_view> view(const std::optional<std::string>& bytes)
{
    return bytes ? std::optional<std::string_view>(*bytes) : std::nullopt;
}

// Whether a version folder still holds a file that a kept performer's
// arrangement may show: one of its recorded scene pictures, or a file in one
// of its sprite folders other than the portrait. A folder whose manifest cannot
// tell is kept.
bool isReferenced(const fs::path& folder, const std::vector<DownloadedPerformer>& kept)
{
    std::optional<ContentManifest> manifest;
    try {
        manifest = ContentManifest::fromJson(
            *ParsedJson(readFile(folder / ContentLibrary::installedManifestName, FollowLinks::no, maxManifestBytes)));
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    if (!manifest || !manifest->isValid())
        return true;
    for (const ContentManifest::File& file : manifest->files) {
        for (const DownloadedPerformer& entry : kept) {
            if (entry.scenes.contains(file.path))
                return true;
            std::vector<std::string> sprites {entry.sprite};
            if (entry.previousSprites)
                sprites.insert(sprites.end(), entry.previousSprites->begin(), entry.previousSprites->end());
            for (const std::string& sprite : sprites) {
                if (file.path.starts_with(sprite + "/") && file.path != sprite + "/portrait.png")
                    return true;
            }
        }
    }
    return false;
}

} // namespace

bool ContentLibrary::needsOlderContent(
    const std::string& id, const std::set<std::string>& missingScenes, const VersionIndex* live) const
{
    if (missingScenes.contains(id))
        return true;
    if (rawPerformer(view(readQuietly(store_.stateFileWithRootFallback(SharedStore::publishedDesktopName)))) == id) {
        try {
            if (!store_.loadPublication())
                return true;
        } catch (const std::exception&) {
            return true;
        }
    }
    if (rawPerformer(view(readQuietly(store_.stateFileWithRootFallback(SharedStore::pendingCompositionName)))) == id) {
        try {
            if (!store_.loadPendingComposition())
                return true;
        } catch (const std::exception&) {
            return true;
        }
    }
    const std::optional<Performer> performer = PerformerDirectory::performer(id);
    if (!performer || !live)
        return true;
    return !hasCompleteFiles(*performer, *live);
}

std::optional<ContentLibrary::LiveContent> ContentLibrary::launchHousekeeping(VersionIndexes* readings) const
{
    std::error_code error;

    // 1. Staging folders of downloads that never finished.
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(stagingParent(), error)) {
        if (entry.path().filename().string().starts_with(stagingPrefix))
            stale.push_back(entry.path());
    }
    for (const fs::path& folder : stale)
        removeTreeQuietly(folder);

    // 2. The preview pin.
    const fs::path pin = storeFolder() / previewPinName;
    bool changed = fs::exists(fs::symlink_status(pin, error));
    if (changed) {
        if (!preparePreviewPin())
            removeQuietly(storeFolder() / currentPointerName);
        removeQuietly(pin);
    }

    // 3. A version staged by the previous run goes live.
    if (const std::optional<std::string> staged = readPointer(stagedPointerName); staged && installedVersion(*staged)) {
        try {
            writePointer(currentPointerName, *staged);
            changed = true;
        } catch (const FileError&) {
        }
    }
    removeQuietly(storeFolder() / stagedPointerName);

    // The live version's index files, read once for this launch. Its
    // performer directory is the one the app plays from here on, so the
    // performers in use and the saved performer are known by it.
    const std::optional<std::string> live = readPointer(currentPointerName);
    const std::optional<fs::path> liveFolder = live ? installedVersion(*live) : std::nullopt;
    std::shared_ptr<const VersionIndex> index;
    if (liveFolder) {
        index = readings ? readings->of(*liveFolder) : std::make_shared<const VersionIndex>(VersionIndex::read(*liveFolder));
        try {
            index->installDirectory();
        } catch (const std::exception&) {
            // The launch's content check finds the version unusable.
        }
    }

    // 4 and 5. The performers in use that still need files of older
    // versions.
    std::set<std::string> missingScenes;
    try {
        if (const auto draft = store_.loadDraft())
            missingScenes = draft->performersMissingScenes();
    } catch (const std::exception&) {
    }
    std::set<std::string> needingOlder;
    for (const std::string& id : store_.performersInUse()) {
        if (needsOlderContent(id, missingScenes, index.get()))
            needingOlder.insert(id);
    }
    std::vector<DownloadedPerformer> kept;
    for (DownloadedPerformer& entry : readDownloadedPerformers(store_)) {
        if (needingOlder.contains(entry.id))
            kept.push_back(std::move(entry));
    }
    const bool allCovered = std::all_of(needingOlder.begin(), needingOlder.end(), [&kept](const std::string& id) {
        return std::any_of(kept.begin(), kept.end(), [&id](const DownloadedPerformer& entry) { return entry.id == id; });
    });

    // 6. Pruning.
    if (allCovered) {
        std::vector<fs::path> candidates;
        for (const fs::directory_entry& entry : fs::directory_iterator(storeFolder(), error)) {
            const std::string name = entry.path().filename().string();
            if (!isRealFolder(entry) || name == live)
                continue;
            if (isContentVersionName(name) || name.starts_with(stagingPrefix))
                candidates.push_back(entry.path());
        }
        for (const fs::path& folder : candidates) {
            if (needingOlder.empty() || !isReferenced(folder, kept))
                removeTreeQuietly(folder);
        }
    }

    // 7. What is live now: the version read above, which pruning keeps.
    const std::optional<std::string> nowLive = readPointer(currentPointerName);
    const std::optional<fs::path> folder = nowLive ? installedVersion(*nowLive) : std::nullopt;
    if (!folder || folder != liveFolder)
        return std::nullopt;
    return LiveContent {*folder, changed, std::move(index)};
}

void ContentLibrary::discardCurrentContent() const
{
    if (const std::optional<std::string> live = readPointer(currentPointerName)) {
        if (const std::optional<fs::path> folder = installedVersion(*live))
            removeTreeQuietly(*folder);
    }
    removeQuietly(storeFolder() / currentPointerName);
    removeQuietly(storeFolder() / previewPinName);
}

} // namespace pellowmar
