// One manifest file on its way into a staging folder, and the index of
// installed files that lets a transfer copy instead of download.
#include "base/async-worker.h"
#include "base/file.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content-store/content-library.h"
#include "content-store/content-network-thread.h"
#include "content-store/staging-file.h"
#include "content-store/staging-file-sink.h"
#include "content/content-file-limits.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// What the service publishes now: a manifest whose body does not decode
// throws its JsonError.
ContentManifest decodeManifest(const QByteArray& body)
{
    return ContentManifest::fromJson(*ParsedJson(view(body)));
}

// A version that changed under a transfer, or an object the service no longer
// has, may still be recoverable from the service's new manifest.
bool mayHaveMoved(const ContentError& error)
{
    return error.kind() == ContentError::Kind::manifestChanged
        || (error.kind() == ContentError::Kind::offline && error.detail() == "HTTP 404");
}

} // namespace

ContentLibrary::LocalFileIndex ContentLibrary::localFileIndex() const
{
    LocalFileIndex index;
    std::error_code error;
    fs::directory_iterator entries(storeFolder(), error);
    if (error)
        return index;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // A link is never a version folder, whatever it points at.
        if (name.starts_with(".") || !entry.is_directory(error) || entry.is_symlink(error))
            continue;
        std::optional<ContentManifest> manifest;
        try {
            manifest = ContentManifest::fromJson(
                *ParsedJson(readFile(entry.path() / installedManifestName, FollowLinks::no, maxManifestBytes)));
        } catch (const FileError&) {
        } catch (const JsonError&) {
        }
        if (!manifest || !manifest->isValid())
            continue;
        for (const ContentManifest::File& file : manifest->files)
            index.insert_or_assign(file.sha256, entry.path() / file.path);
    }
    return index;
}

QCoro::Task<> ContentLibrary::transferObject(ContentManifest::File file, std::string version, fs::path staging,
    std::optional<fs::path> localCopy, CancellationToken token, FileEnded ended)
{
    const fs::path destination = staging / file.path;

    // The file work runs to its end whatever happens to the token, so that no
    // write lands in the staging folder after the caller has removed it.
    if (localCopy) {
        auto copyLocally = [file, destination, localCopy] { return copyIfVerified(*localCopy, destination, file); };
        try {
            if (co_await runOnWorker(CancellationToken(), std::move(copyLocally))) {
                ended(nullptr);
                co_return;
            }
        } catch (...) {
            ended(std::current_exception());
            co_return;
        }
    }

    // The request goes out at once; the writer makes the file meanwhile, and
    // ends it after the transfer, when this one has gone on to the next.
    StagingFileSink sink(destination, file, network().writers(), std::move(ended));
    std::exception_ptr failure;
    try {
        co_await download(file, version, sink, token);
    } catch (...) {
        failure = std::current_exception();
    }
    sink.end(failure);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ContentLibrary::download(ContentManifest::File file, std::string version, ReplySink& sink,
    CancellationToken token)
{
    const std::string objectPath = "v1/objects/" + file.sha256;
    std::exception_ptr first;
    try {
        co_await receive(objectPath, true, sink, token);
    } catch (const ContentError& error) {
        // Neither a missing object nor a version change carries a body, so
        // the staging file is still empty for the second try.
        if (!mayHaveMoved(error))
            throw;
        first = std::current_exception();
    }
    if (!first)
        co_return;
    const QByteArray manifestBody = co_await fetch("v1/manifest.json", true, token);
    auto decode = [manifestBody] { return decodeManifest(manifestBody); };
    const ContentManifest latest = co_await runOnWorker(token, std::move(decode));
    if (!latest.isValid() || latest.version == version)
        std::rethrow_exception(first);
    if (std::find(latest.files.begin(), latest.files.end(), file) == latest.files.end())
        throw ContentError::manifestChanged();
    co_await receive(objectPath, true, sink, token);
}

} // namespace pellowmar
