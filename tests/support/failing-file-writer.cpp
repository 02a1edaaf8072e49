/*
 * A FileWriter that takes bytes from a shared budget for each counted write and fails with ENOSPC
 * once a write would exceed it. It records the paths written and the paths that failed under one
 * mutex, and the real writer runs without holding that mutex.
 */
#include "tests/support/failing-file-writer.h"

#include <cerrno>
#include <fstream>

namespace pellowmar::test {

namespace fs = std::filesystem;

FailingFileWriter::FailingFileWriter(std::size_t budget, std::string namePrefix)
    : namePrefix_(std::move(namePrefix))
    , budget_(budget)
{
}

void FailingFileWriter::writeAtomically(const fs::path& path, std::string_view bytes) const
{
    std::unique_lock guard(lock_);
    // Names without the prefix skip the budget. An empty prefix matches every name, so every write
    // then counts.
    if (!path.filename().string().starts_with(namePrefix_)) {
        // The lock is released around the real write so concurrent writers are not serialised, and
        // taken again only to record the path.
        guard.unlock();
        atomicFileWriter().writeAtomically(path, bytes);
        std::lock_guard relock(lock_);
        written_.push_back(path);
        return;
    }
    // With a budget of 10, a 10-byte write succeeds and leaves 0, after which a 1-byte write
    // fails, though a 0-byte write still passes.
    if (bytes.size() <= budget_) {
        budget_ -= bytes.size();
        guard.unlock();
        atomicFileWriter().writeAtomically(path, bytes);
        std::lock_guard relock(lock_);
        written_.push_back(path);
        return;
    }
    // What the disk took before it was full goes to a temporary file, which the
    // failed write then removes, as the real writer does.
    const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".failing");
    {
        std::ofstream partial(temporary, std::ios::binary);
        partial.write(bytes.data(), static_cast<std::streamsize>(budget_));
    }
    std::error_code ignored;
    fs::remove(temporary, ignored);
    // With the budget at 0, every later counted write of one byte or more fails.
    budget_ = 0;
    failed_.push_back(path);
    throw FileError("write", path, ENOSPC);
}

std::vector<fs::path> FailingFileWriter::written() const
{
    std::lock_guard guard(lock_);
    return written_;
}

std::vector<fs::path> FailingFileWriter::failed() const
{
    std::lock_guard guard(lock_);
    return failed_;
}

} // namespace pellowmar::test
