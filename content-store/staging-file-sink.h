#pragma once
#include "content-store/reply-sink.h"
#include "content/content-manifest.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>

class QThreadPool;

namespace pellowmar {

struct StagingFileBacklog;

// An object's body on its way into its staging file. A writer on a worker
// makes the file (and its folders) in its first turn, then writes and hashes
// the pieces in order while the network goes on receiving, so the request
// goes out at once and never waits for the disk; it waits only while more
// than `backlogLimit` bytes are still to be written, so that a disk slower
// than the network holds the network back instead of filling memory.
//
// end() hands the file over to the writer, which ends it after its last
// piece: committed when the transfer succeeded and the file holds exactly the
// listed bytes, removed otherwise. The writer then calls `ended` once, on its
// worker, with the failure (the transfer's own first, else the file's) or
// none. A sink destroyed without end() ends its file as a failure.
class StagingFileSink final : public ReplySink {
public:
    static constexpr std::int64_t backlogLimit = std::int64_t(4) << 20;
    using Ended = std::function<void(std::exception_ptr failure)>;

    // The writer runs on `writers`, which must outlive it.
    StagingFileSink(std::filesystem::path destination, ContentManifest::File listed, QThreadPool& writers, Ended ended);
    ~StagingFileSink() override;

    // The file's listed size; a longer body is damaged.
    std::int64_t limit() const override;
    ContentError overLimit() const override;
    // Hands the piece to the writer; throws the failure of an earlier write.
    QCoro::Task<> take(QByteArray piece) override;
    // No more pieces: the file is committed unless `failure` is set or a
    // write failed. Later calls do nothing.
    void end(std::exception_ptr failure);

private:
    std::shared_ptr<StagingFileBacklog> backlog_;
};

} // namespace pellowmar
