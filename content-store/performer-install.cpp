// One performer's files added to the live version, and the atomic addition of
// staged files to a version folder that the sync shares.
#include "base/async-worker.h"
#include "base/file.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content-store/content-library.h"
#include "content-store/staged-content-check.h"
#include "content/content-catalog-loading.h"
#include "content/content-file-limits.h"
#include "content/version-index.h"
#include "store/sha256-digest.h"

#include <algorithm>
#include <exception>

namespace pellowmar {

namespace fs = std::filesystem;

void ContentLibrary::addFiles(const std::vector<ContentManifest::File>& entries, const fs::path& source,
    const fs::path& target, std::int64_t format, const std::string& version) const
{
    std::vector<ContentManifest::File> listed;
    try {
        listed = ContentManifest::fromJson(
            *ParsedJson(readFile(target / installedManifestName, FollowLinks::no, maxManifestBytes)))
                     .files;
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    for (const ContentManifest::File& entry : entries) {
        const std::optional<std::string> bytes = readVerifiedFile(source / entry.path, entry.size, entry.sha256);
        if (!bytes)
            throw ContentError::damaged();
        // The widget extension may read the live folder at any moment: each
        // file appears whole or not at all.
        writeFileAtomically(target / entry.path, *bytes);
        std::erase_if(listed, [&entry](const ContentManifest::File& file) { return file.path == entry.path; });
        listed.push_back(entry);
    }
    std::sort(listed.begin(), listed.end(),
        [](const ContentManifest::File& a, const ContentManifest::File& b) { return a.path < b.path; });
    writeFileAtomically(target / installedManifestName, dumpJson(ContentManifest {format, version, listed}.toJson()));
}

QCoro::Task<std::shared_ptr<const VersionIndex>> ContentLibrary::installPerformer(Performer performer,
    Progress progress, PerformerCheck validate, CancellationToken token)
{
    token.throwIfCancelled();
    // 1 to 6. The live version, its index files read once for the whole
    // install, the offer, the staging folder and the performer's files.
    struct Plan {
        std::shared_ptr<const VersionIndex> index;
        std::vector<ContentManifest::File> files;
        fs::path staging;
        LocalFileIndex localFiles;
    };
    // On a content worker, which may outlast the library at the process's
    // end: it works with a reader of the same store.
    auto prepare = [store = store_, performer]() {
        const ContentLibrary reader(store);
        Plan plan;
        const std::optional<std::string> live = reader.readPointer(currentPointerName);
        const std::optional<fs::path> folder = live ? reader.installedVersion(*live) : std::nullopt;
        if (!folder)
            throw ContentError::refused();
        plan.index = std::make_shared<const VersionIndex>(VersionIndex::read(*folder));
        const VersionIndex& index = *plan.index;
        if (!index.manifest())
            throw ContentError::refused();
        try {
            // The live version: its directory becomes the running app's.
            index.installDirectory();
        } catch (const CancelledError&) {
            throw;
        } catch (const std::exception&) {
            throw ContentError::refused();
        }
        const std::vector<Performer> offered = index.playablePerformers();
        if (std::none_of(offered.begin(), offered.end(), [&performer](const Performer& p) { return p.id == performer.id; }))
            throw ContentError::refused();
        plan.staging = reader.makeStagingDirectory();
        plan.files = sceneFiles(performer, index.catalog(), index.manifest()->files);
        return plan;
    };
    Plan plan = co_await runOnContentWorker(token, std::move(prepare));

    std::exception_ptr failure;
    try {
        if (progress)
            progress(0);
        auto index = [this] { return localFileIndex(); };
        plan.localFiles = co_await runOnWorker(CancellationToken(), std::move(index));
        double total = 0;
        for (const auto& file : plan.files)
            total += double(file.size);

        co_await fetchObjects(plan.files, plan.index->manifest()->version, plan.staging, plan.localFiles, 0, total, progress, token);

        // The check only reads the staged files: a cancelled install does
        // not wait for it. The staging folder holds the live version's index
        // files as they are, read above.
        auto check = [validate, plan, performer] {
            checkingStagedContent([&] {
                checkStagedContent(plan.staging, plan.index->catalog(), plan.files);
                if (validate)
                    validate(plan.index->in(plan.staging), performer);
            });
        };
        co_await runOnContentWorker(token, std::move(check));
        token.throwIfCancelled();

        auto add = [this, plan] {
            const ContentManifest& manifest = *plan.index->manifest();
            addFiles(plan.files, plan.staging, plan.index->folder(), manifest.format, manifest.version);
            removeStaging(plan.staging);
        };
        co_await runOnWorker(CancellationToken(), std::move(add));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto remove = [this, staging = plan.staging] { removeStaging(staging); };
        co_await runOnWorker(CancellationToken(), std::move(remove));
        std::rethrow_exception(failure);
    }
    co_return plan.index;
}

} // namespace pellowmar
