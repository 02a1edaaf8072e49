#pragma once
// Counts the system calls that read one file, whoever makes them and on
// whatever thread: a test of what a reader costs counts its reads rather than
// timing it. Every read(2), pread(2) and readv(2) of the program is seen
// (they are replaced here and handed on to the kernel), and those of a
// descriptor open on the counted file, by its device and inode, are counted
// while a counter lives.
//
// Only in programs that link it (pellowmar-file-read-counter). One counter
// lives at a time.
#include <cstddef>
#include <filesystem>

namespace pellowmar::test {

class FileReadCounter {
public:
    // Counts the reads of `file`, which must exist.
    explicit FileReadCounter(const std::filesystem::path& file);
    ~FileReadCounter();
    FileReadCounter(const FileReadCounter&) = delete;
    FileReadCounter& operator=(const FileReadCounter&) = delete;

    // The reads of the file so far.
    std::size_t reads() const;
};

} // namespace pellowmar::test
