// Bringing the store up to the content service's current version.
#include "base/async-worker.h"
#include "base/file.h"
#include "base/json.h"
#include "base/start-phases.h"
#include "content-store/content-error.h"
#include "content-store/content-library.h"
#include "content-store/content-network-thread.h"
#include "content-store/launch-content-check.h"
#include "content-store/portrait-check.h"
#include "content-store/staged-content-check.h"
#include "content-store/staging-file.h"
#include "content/content-catalog-loading.h"
#include "content/performer-directory.h"
#include "content/version-index.h"
#include "store/app-upgrade-journal.h"
#include "store/published-desktop.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

std::optional<Performer> byID(const std::vector<Performer>& performers, const std::optional<std::string>& id)
{
    if (!id)
        return std::nullopt;
    const auto found = std::find_if(performers.begin(), performers.end(), [&id](const Performer& p) { return p.id == *id; });
    if (found == performers.end())
        return std::nullopt;
    return *found;
}

bool listed(const std::vector<Performer>& performers, const std::string& id)
{
    return std::any_of(performers.begin(), performers.end(), [&id](const Performer& p) { return p.id == id; });
}

std::int64_t sizeOf(const std::vector<ContentManifest::File>& files)
{
    std::int64_t total = 0;
    for (const auto& file : files)
        total += file.size;
    return total;
}

// Everything written into the staging folder reaches the disk before the folder
// becomes a version the widgets may read: a crash of the machine right after the
// pointer is written must not leave it naming empty files.
void flushFileSystem(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FileError("flush", folder, errno);
    const int result = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        throw FileError("flush", folder, error);
}

// The staged version's index files, read once for every check of the
// download, with the performers chosen from it and the files they need. The
// performers are judged by the staged version's own performer directory:
// what the service offers must not replace what the running app plays.
struct Chosen {
    std::shared_ptr<const VersionIndex> index;
    std::vector<Performer> performers;
    std::vector<ContentManifest::File> needed;
};

// Installs the directory of the version that just became live; it was read a
// moment ago from the same files, so a failure here changes nothing.
void installLiveDirectory(const VersionIndex& index)
{
    try {
        index.installDirectory();
    } catch (const std::exception&) {
    }
}

} // namespace

void ContentLibrary::checkPublishedVersion(const ContentManifest& manifest, const std::function<void()>& check)
{
    try {
        checkingStagedContent(check);
    } catch (const ContentError& error) {
        rememberIfDamaged(manifest, error);
        throw;
    }
}

void ContentLibrary::rememberIfDamaged(const ContentManifest& manifest, const ContentError& error)
{
    if (error.kind() == ContentError::Kind::damaged) {
        const std::lock_guard lock(damagedLock_);
        damaged_ = manifest;
    }
}

bool ContentLibrary::isKnownDamaged(const ContentManifest& manifest) const
{
    const std::lock_guard lock(damagedLock_);
    return damaged_ == manifest;
}

bool ContentLibrary::isComplete(const fs::path& folder) const
{
    const VersionIndex index = VersionIndex::read(folder);
    if (!index.manifest())
        return false;
    if (isLive(folder)) {
        // The live version's directory is the running app's.
        try {
            index.installDirectory();
        } catch (const std::exception&) {
            return false;
        }
    }
    return index.isComplete();
}

bool ContentLibrary::isComplete(const VersionIndex& index) const
{
    if (isLive(index.folder()) && !index.directoryInstallable())
        return false;
    return index.isComplete();
}

void ContentLibrary::removeStaging(const fs::path& staging) const
{
    std::error_code error;
    fs::remove_all(staging, error);
}

// What the sync's network part hands to its end: nothing but `upToDate`
// when the live version holds everything, else the staging folder with the
// needed files in it and the plan they were chosen by.
struct ContentLibrary::SyncStaging {
    bool upToDate = false;
    ContentManifest manifest;
    std::optional<std::string> currentVersion;
    fs::path staging;
    LocalFileIndex localFiles;
    // The staged version's index files as the download read them, in the
    // staging folder.
    std::shared_ptr<const VersionIndex> index;
    std::vector<Performer> chosen;
    std::vector<ContentManifest::File> needed;
};

QCoro::Task<std::optional<std::string>> ContentLibrary::sync(std::optional<std::string> preferred, bool includePublished,
    PerformerCheck validate, Progress progress, CancellationToken token, std::shared_ptr<const VersionIndex> live)
{
    const std::optional<SyncedVersion> synced = co_await syncVersion(std::move(preferred), includePublished,
        std::move(validate), std::move(progress), std::move(token), std::move(live));
    co_return synced ? std::optional(synced->version) : std::nullopt;
}

QCoro::Task<std::optional<ContentLibrary::SyncedVersion>> ContentLibrary::syncVersion(
    std::optional<std::string> preferred, bool includePublished, PerformerCheck validate, Progress progress,
    CancellationToken token, std::shared_ptr<const VersionIndex> live)
{
    token.throwIfCancelled();

    auto staged = std::make_shared<SyncStaging>();
    std::exception_ptr failure;
    std::optional<SyncedVersion> result;
    try {
        // 1 to 9 on the network thread: every request, and the file work
        // between them, follows the one before without a turn of this thread.
        // The job has ended, and every write into the staging folder with
        // it, whenever the run returns or throws.
        ContentNetworkThread::Job stage = [=, this](CancellationToken jobToken, ContentNetworkThread::Report report) {
            return stageVersion(staged, preferred, includePublished, live, std::move(report), std::move(jobToken));
        };
        co_await network().run(std::move(stage), token, std::move(progress));
        if (staged->upToDate)
            co_return std::nullopt;

        // 10 to 12. Other listed files with a verified local copy, the checks
        // and the manifests.
        auto copy = [staged] {
            const fs::path& staging = staged->staging;
            std::vector<ContentManifest::File> collected = staged->needed;
            std::set<std::string> neededPaths;
            for (const auto& file : staged->needed)
                neededPaths.insert(file.path);
            for (const auto& file : staged->manifest.files) {
                const auto local = staged->localFiles.find(file.sha256);
                if (neededPaths.contains(file.path) || local == staged->localFiles.end())
                    continue;
                if (copyIfVerified(local->second, staging / file.path, file))
                    collected.push_back(file);
            }
            return collected;
        };
        std::vector<ContentManifest::File> collected = co_await runOnWorker(CancellationToken(), std::move(copy));
        // The checks only read the staged files, and a hostile picture or
        // sheet within its budget keeps them busy for seconds: a cancelled
        // sync (a quit) does not wait for them.
        auto check = [staged, validate, collected] {
            const VersionIndex& index = *staged->index;
            checkingStagedContent([&] {
                checkStagedContent(staged->staging, index.catalog(), collected);
                verifyPortraits(staged->staging, index.directory(), index.catalog(), staged->manifest.files);
                if (validate) {
                    for (const Performer& performer : staged->chosen)
                        validate(index, performer);
                }
            });
        };
        markStartPhase("staged version checking");
        try {
            co_await runOnContentWorker(token, std::move(check));
        } catch (const ContentError& error) {
            rememberIfDamaged(staged->manifest, error);
            throw;
        }
        token.throwIfCancelled();
        // After this point the run completes.

        std::sort(collected.begin(), collected.end(),
            [](const ContentManifest::File& a, const ContentManifest::File& b) { return a.path < b.path; });
        auto install = [this, staged, collected]() -> SyncedVersion {
            const ContentManifest& manifest = staged->manifest;
            const fs::path& staging = staged->staging;
            const ContentManifest installed {manifest.format, manifest.version, collected};
            writeFile(staging / installedManifestName, dumpJson(installed.toJson()));
            writeFile(staging / remoteManifestName, dumpJson(manifest.toJson()));

            // 13. Install. The version's index files as read in the staging
            // folder are the installed version's.
            const fs::path target = storeFolder() / manifest.version;
            auto index = std::make_shared<const VersionIndex>(staged->index->in(target));
            if (staged->currentVersion == manifest.version) {
                addFiles(collected, staging, target, manifest.format, manifest.version);
                writeFileAtomically(target / remoteManifestName, dumpJson(manifest.toJson()));
                removeStaging(staging);
                installLiveDirectory(*index);
                return {manifest.version, std::move(index)};
            }
            flushFileSystem(staging);
            std::error_code error;
            fs::remove_all(target, error);
            if (error)
                throw FileError("remove", target, error.value());
            fs::rename(staging, target, error);
            if (error)
                throw FileError("move", staging, error.value());
            writePointer(staged->currentVersion ? stagedPointerName : currentPointerName, manifest.version);
            if (!staged->currentVersion)
                installLiveDirectory(*index);
            return {manifest.version, std::move(index)};
        };
        result = co_await runOnWorker(CancellationToken(), std::move(install));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Whatever failed, the staging folder goes, once nothing writes into
        // it any more: the network part removes it on its own failures (it
        // may end without resuming this coroutine), this covers the rest,
        // such as a progress report that failed after the last file was in.
        // The checks may still be reading it after a cancellation; they
        // write nothing.
        if (const fs::path staging = staged->staging; !staging.empty()) {
            auto remove = [this, staging] { removeStaging(staging); };
            co_await runOnWorker(CancellationToken(), std::move(remove));
        }
        std::rethrow_exception(failure);
    }
    co_return result;
}

QCoro::Task<> ContentLibrary::stageVersion(std::shared_ptr<SyncStaging> staged, std::optional<std::string> preferred,
    bool includePublished, std::shared_ptr<const VersionIndex> live, std::function<void(double)> report,
    CancellationToken token)
{
    token.throwIfCancelled();
    // The file work between the requests runs right here: nothing is in
    // flight then, and a hop through the shared worker pool, which a starting
    // app keeps busy, would hold the next request back. Only reading the
    // index files goes to a content worker.

    // 1. The published performer, kept as well by a first download.
    std::optional<Performer> published;
    if (includePublished) {
        try {
            if (const auto loaded = store_.loadPublication())
                published = PerformerDirectory::performer(loaded->publication.composition.performer);
        } catch (const std::exception&) {
        }
    }

    // 2. The service's manifest.
    const QByteArray manifestBody = co_await fetch("v1/manifest.json", true, token);
    staged->manifest = ContentManifest::fromJson(*ParsedJson(view(manifestBody)));
    if (!staged->manifest.isValid())
        throw ContentError::refused();

    // 3. A live version that is this version and holds everything needed only
    // records the manifest. Reading the version takes the time of its index
    // files' size: on a content worker, which a quit does not wait for, with
    // a reader of the store, which outlives nothing the job may outlive.
    staged->currentVersion = readPointer(currentPointerName);
    std::optional<fs::path> liveFolder;
    if (staged->currentVersion == staged->manifest.version)
        liveFolder = installedVersion(staged->manifest.version);
    if (liveFolder) {
        auto check = [store = store_, folder = *liveFolder, live, preferred, published] {
            const ContentLibrary reader(store);
            // The live version's index files, read once for every question,
            // unless the caller read them already.
            const VersionIndex index = live && live->folder().lexically_normal() == folder.lexically_normal()
                ? *live
                : VersionIndex::read(folder);
            try {
                index.installDirectory();
            } catch (const std::exception&) {
            }
            const std::vector<Performer> playable = index.playablePerformers();
            std::optional<Performer> kept = byID(playable, preferred);
            if (!kept)
                kept = store.performerForShownGrid(playable);
            if (!kept || !reader.hasCompleteFiles(*kept, index) || !reader.isComplete(index))
                return false;
            if (published && listed(playable, published->id)
                && !reader.hasCompleteFiles(*byID(playable, published->id), index))
                return false;
            return validateLaunchContent(reader, index, preferred);
        };
        staged->upToDate = co_await runOnContentWorker(token, std::move(check));
    }
    if (staged->upToDate) {
        writeFileAtomically(*liveFolder / remoteManifestName, dumpJson(staged->manifest.toJson()));
        co_return;
    }
    // A version that a download here found damaged, published still as it
    // was: fetching it again would only fail the same way.
    if (isKnownDamaged(staged->manifest))
        throw ContentError::damaged();

    // 4. Staging. From here on every failure removes the staging folder; the
    // file work is always awaited to its end, so that nothing writes into the
    // folder after it was removed.
    staged->staging = makeStagingDirectory();
    staged->localFiles = localFileIndex();
    const ContentManifest& manifest = staged->manifest;
    const fs::path staging = staged->staging;

    std::exception_ptr failure;
    try {
        report(0);
        // 5. The index files.
        std::vector<ContentManifest::File> indexFiles;
        for (const auto& file : manifest.files) {
            if (ContentManifest::indexFiles().contains(file.path))
                indexFiles.push_back(file);
        }
        checkPublishedVersion(manifest, [&indexFiles] {
            if (std::none_of(indexFiles.begin(), indexFiles.end(),
                    [](const ContentManifest::File& file) { return file.path == catalogName; }))
                throw ContentError::damaged();
            checkIndexFileLimits(indexFiles);
        });
        co_await fetchGroup(indexFiles, manifest.version, staging, staged->localFiles, 0, 1, {}, token);
        // 6 to 8. The staged catalog, the chosen performers and the files they
        // need, read on a content worker as in step 3.
        auto choose = [store = store_, staging, manifest, preferred, published] {
            Chosen chosen;
            std::vector<Performer> candidates;
            checkingStagedContent([&] {
                chosen.index = std::make_shared<const VersionIndex>(VersionIndex::read(staging, manifest));
                candidates = supportedPerformers(chosen.index->directory(), chosen.index->catalog(), manifest.files);
            });
            const ContentCatalog& catalog = chosen.index->catalog();
            const PerformerDirectory::Contents& directory = chosen.index->directory();
            std::optional<Performer> first = byID(candidates, preferred);
            if (!first)
                first = store.performerForShownGrid(candidates);
            if (!first)
                throw ContentError::refused();
            chosen.performers.push_back(*first);
            if (published && published->id != first->id && listed(candidates, published->id))
                chosen.performers.push_back(*byID(candidates, published->id));
            if (store.loadUpgradeJournalTolerantly().recovery) {
                const std::optional<Performer> shown = store.performerForShownGrid(candidates);
                if (shown && !listed(chosen.performers, shown->id))
                    chosen.performers.push_back(*shown);
            }

            std::set<std::string> paths;
            for (const Performer& performer : chosen.performers) {
                for (const auto& file : sceneFiles(performer, catalog, manifest.files))
                    paths.insert(file.path);
            }
            for (const auto& file : requiredFiles(directory, catalog, manifest.files))
                paths.insert(file.path);
            for (const auto& file : manifest.files) {
                if (paths.contains(file.path))
                    chosen.needed.push_back(file);
            }
            return chosen;
        };
        Chosen chosen;
        try {
            chosen = co_await runOnContentWorker(token, std::move(choose));
        } catch (const ContentError& error) {
            rememberIfDamaged(manifest, error);
            throw;
        }
        staged->index = std::move(chosen.index);
        staged->chosen = std::move(chosen.performers);
        staged->needed = std::move(chosen.needed);
        const double total = double(sizeOf(staged->needed));
        const std::int64_t done = sizeOf(indexFiles);
        report(total > 0 ? double(done) / total : 0);

        // 9. The needed files.
        std::vector<ContentManifest::File> toFetch;
        for (const auto& file : staged->needed) {
            if (!ContentManifest::indexFiles().contains(file.path))
                toFetch.push_back(file);
        }
        co_await fetchGroup(toFetch, manifest.version, staging, staged->localFiles, done, total, report, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        removeStaging(staging);
        std::rethrow_exception(failure);
    }
}

} // namespace pellowmar
