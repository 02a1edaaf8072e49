#pragma once
#include "content-store/reply-sink.h"
#include "content/content-manifest.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace pellowmar {

struct StagingFileBacklog;

// An object's body on its way into its staging file. The file is made, and
// the pieces written and hashed in order, by one worker at a time while the
// network goes on receiving; the request waits only while more than
// `backlogLimit` bytes are still to be written, so that a disk slower than
// the network holds the network back instead of filling memory. The request
// is sent at once: nothing waits for the file to be opened.
class StagingFileSink final : public ReplySink {
public:
    static constexpr std::int64_t backlogLimit = std::int64_t(4) << 20;

    // The file `listed` at `destination`, whose parent folders are made when
    // the writer opens it.
    StagingFileSink(std::filesystem::path destination, ContentManifest::File listed);
    ~StagingFileSink() override;

    // The file's listed size; a longer body is damaged.
    std::int64_t limit() const override;
    ContentError overLimit() const override;
    // Hands the piece to the writer; throws the failure of an earlier write.
    QCoro::Task<> take(QByteArray piece) override;
    // Ends the file once every piece taken is written: it stays when `keep`
    // is set and it holds exactly the listed file, else it is removed. Throws
    // the first failure of a write or of the end (ContentError::damaged for a
    // file that is not the listed one, FileError). Nothing touches the file
    // afterwards; every sink is finished before its staging folder may go.
    QCoro::Task<> finish(bool keep);

private:
    std::shared_ptr<StagingFileBacklog> backlog_;
};

} // namespace pellowmar
