#pragma once
#include "content-store/reply-sink.h"

#include <cstdint>
#include <memory>

namespace pellowmar {

class StagingFile;
struct StagingFileBacklog;

// An object's body on its way into its staging file. The pieces are written
// and hashed in order, by one worker at a time, while the network goes on
// receiving; the request waits only while more than `backlogLimit` bytes are
// still to be written, so that a disk slower than the network holds the
// network back instead of filling memory.
class StagingFileSink final : public ReplySink {
public:
    static constexpr std::int64_t backlogLimit = std::int64_t(4) << 20;

    explicit StagingFileSink(std::shared_ptr<StagingFile> file);
    ~StagingFileSink() override;

    // The file's listed size; a longer body is damaged.
    std::int64_t limit() const override;
    ContentError overLimit() const override;
    // Hands the piece to the writer; throws the failure of an earlier write.
    QCoro::Task<> take(QByteArray piece) override;
    // Waits until every piece taken so far is written, then throws the first
    // failure of a write, if there was one. Whoever ends the file (commit or
    // discard) flushes first, so that no write comes after.
    QCoro::Task<> flush();

private:
    std::shared_ptr<StagingFileBacklog> backlog_;
};

} // namespace pellowmar
