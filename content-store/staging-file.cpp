/*
 * Writes one manifest file to its staging path while hashing it, and keeps it only when its size
 * and SHA-256 match the listing. copyIfVerified streams an installed file through the same checks.
 */
#include "content-store/staging-file.h"

#include "content-store/content-error.h"

#include <system_error>

namespace pellowmar {

namespace fs = std::filesystem;

std::unique_ptr<StagingFile> StagingFile::create(fs::path destination, ContentManifest::File listed)
{
    FileOutput output = FileOutput::create(destination);
    return std::unique_ptr<StagingFile>(new StagingFile(std::move(output), std::move(destination), std::move(listed)));
}

StagingFile::StagingFile(FileOutput output, fs::path destination, ContentManifest::File listed)
    : output_(std::move(output))
    , destination_(std::move(destination))
    , listed_(std::move(listed))
{
}

StagingFile::~StagingFile()
{
    // commit sets ended_, so a committed file stays here and any other is removed.
    discard();
}

void StagingFile::write(std::string_view bytes)
{
    // The room left is listed_.size - written_, so a piece that does not fit is refused whole
    // before any byte is written. For example, with 10 listed and 8 written, a 3-byte piece
    // throws. A write after the end throws too.
    if (ended_ || std::int64_t(bytes.size()) > listed_.size - written_)
        throw ContentError::damaged();
    // The piece is counted and hashed only after the write returns, so a failed write changes
    // neither.
    output_->write(bytes);
    digest_.add(bytes);
    written_ += std::int64_t(bytes.size());
}

void StagingFile::commit()
{
    if (ended_)
        throw ContentError::damaged();
    try {
        output_->close();
    } catch (const FileError&) {
        discard();
        throw;
    }
    const bool exact = written_ == listed_.size && digest_.finishHex() == listed_.sha256;
    if (!exact) {
        discard();
        throw ContentError::damaged();
    }
    ended_ = true;
}

void StagingFile::discard() noexcept
{
    if (ended_)
        return;
    // ended_ is set before anything is released, so a second call, or the destructor after a
    // commit, does nothing. The error_code overload keeps remove from throwing.
    ended_ = true;
    output_.reset();
    std::error_code error;
    fs::remove(destination_, error);
}

bool copyIfVerified(const fs::path& source, const fs::path& destination, const ContentManifest::File& listed)
{
    // A copy of another size is known wrong before anything is written.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(source, error);
    // symlink_status does not follow links, so a link to a regular file is refused as well.
    // file_size reports its failure through error, which is tested as well.
    if (error || !fs::is_regular_file(status) || std::int64_t(fs::file_size(source, error)) != listed.size || error)
        return false;

    createDirectories(destination.parent_path());
    const std::unique_ptr<StagingFile> target = StagingFile::create(destination, listed);
    try {
        // Every false return from here destroys target, whose destructor removes the partly
        // written destination.
        if (!readFilePieces(source, FollowLinks::no, std::size_t(listed.size),
                [&target](std::string_view piece) { target->write(piece); }))
            return false;
    } catch (const ContentError&) {
        return false; // grew past its listed size while it was read
    } catch (const FileError& failure) {
        // Only a failure reading the source means false; a failure writing the destination goes to
        // the caller.
        if (failure.path() != source)
            throw;
        return false;
    }
    try {
        target->commit();
    } catch (const ContentError&) {
        return false;
    }
    return true;
}

} // namespace pellowmar
