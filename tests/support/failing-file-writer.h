#pragma once
// A file writer that runs out of space, for tests of what a store keeps when a
// write fails.
#include "base/file.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar::test {

// Writes through the real atomic writer until `budget` bytes have been written
// in all; the write that would go past the budget fails the way a full disk
// fails the real writer: its first bytes reach a temporary file beside the
// target, the temporary file is removed, FileError (ENOSPC) is thrown and the
// target stays as it was. Later writes fail too. With a name prefix, only files
// whose name begins with it count and fail; the others are written as usual.
class FailingFileWriter final : public FileWriter {
public:
    explicit FailingFileWriter(std::size_t budget, std::string namePrefix = {});

    void writeAtomically(const std::filesystem::path& path, std::string_view bytes) const override;

    // The files written whole, in order, and the ones that failed.
    std::vector<std::filesystem::path> written() const;
    std::vector<std::filesystem::path> failed() const;

private:
    std::string namePrefix_;
    mutable std::mutex lock_;
    mutable std::size_t budget_;
    mutable std::vector<std::filesystem::path> written_;
    mutable std::vector<std::filesystem::path> failed_;
};

} // namespace pellowmar::test
