#pragma once
#include "base/file.h"
#include "content/content-manifest.h"
#include "store/sha256-digest.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace pellowmar {

// One manifest file on its way into a staging folder: written at its path as
// its bytes come and hashed on the way, so that no copy of it is ever held in
// memory, whatever its size. The file stays only when it turned out to be
// exactly the listed one; whoever starts one ends it with commit() or
// discard(), and one that is dropped unended is discarded.
//
// The work is blocking file work: run it on a worker, one call at a time.
class StagingFile {
public:
    // Creates the file at `destination` (its parent folder must exist),
    // replacing what was there. Throws FileError.
    static std::unique_ptr<StagingFile> create(std::filesystem::path destination, ContentManifest::File listed);
    ~StagingFile();
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    const ContentManifest::File& listed() const { return listed_; }
    std::int64_t written() const { return written_; }

    // Appends the next bytes. Bytes that would take the file past its listed
    // size are not written: ContentError::damaged. FileError when the write
    // fails.
    void write(std::string_view bytes);
    // Ends the file: it must hold exactly the listed size and digest, else it
    // is removed and ContentError::damaged thrown. FileError when closing it
    // fails (it is removed then too).
    void commit();
    // Ends the file and removes it; never fails.
    void discard() noexcept;

private:
    StagingFile(FileOutput output, std::filesystem::path destination, ContentManifest::File listed);

    std::optional<FileOutput> output_;
    std::filesystem::path destination_;
    ContentManifest::File listed_;
    Sha256Stream digest_;
    std::int64_t written_ = 0;
    bool ended_ = false;
};

// Copies the installed file `source` to `destination` when it holds exactly
// the listed bytes, creating the destination's parent folders first. False,
// with nothing left at `destination`, when the source cannot be read, is a
// link or is not the listed file; FileError when the destination cannot be
// written.
bool copyIfVerified(const std::filesystem::path& source, const std::filesystem::path& destination,
    const ContentManifest::File& listed);

} // namespace pellowmar
