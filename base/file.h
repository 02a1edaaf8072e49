#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// A file-system operation that failed; the message names the operation, the path
// and the system's reason.
class FileError : public std::runtime_error {
public:
    FileError(std::string operation, std::filesystem::path path, int errorNumber);
    const std::filesystem::path& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

private:
    std::filesystem::path path_;
    int errorNumber_;
};

enum class FollowLinks { yes, no };

// Writes the whole file or nothing: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary file is renamed over the target.
// Missing parent folders are created first. A crash at any instant leaves either
// the old file or the new one.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Something that writes whole files the way writeFileAtomically does. Stores
// that must keep an old file when a write fails write through one, so that a
// test can hand in a writer that fails.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // Replaces the file whole or throws FileError and leaves it as it was.
    virtual void writeAtomically(const std::filesystem::path& path, std::string_view bytes) const = 0;
};

// The writer of the real file system: writeFileAtomically.
const FileWriter& atomicFileWriter();

// Writes the whole file in place, replacing what was there, without the
// flush of an atomic write: for files nobody reads until their folder is
// complete (a download's staging folder). The parent folder must exist. A link
// at the path is refused (ELOOP). On failure the file may hold part of the
// bytes.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// The same with the bytes given as pieces, written one after the other.
void writeFile(const std::filesystem::path& path, const std::vector<std::string_view>& pieces);

// A file written piece by piece in place, as writeFile writes it whole, for
// bytes that are never held whole (a download written as it arrives). The
// parent folder must exist; a link at the path is refused (ELOOP). On failure
// the file may hold part of the bytes.
class FileOutput {
public:
    // Creates the file, replacing what was there. Throws FileError.
    static FileOutput create(std::filesystem::path path);
    FileOutput(FileOutput&& other) noexcept;
    FileOutput& operator=(FileOutput&&) = delete;
    // Closes the file without a word when close() was not called.
    ~FileOutput();

    void write(std::string_view bytes);
    // Closes the file; a failed close (a late write error) is a FileError.
    void close();

private:
    FileOutput(int fd, std::filesystem::path path);
    int fd_;
    std::filesystem::path path_;
};

// Creates the folder and its missing parents; an existing folder is fine.
void createDirectories(const std::filesystem::path& path);

// A file opened for reading the one way every reader here opens one: without
// waiting (a FIFO with no writer would hold a blocking open for good, and a
// terminal could become the controlling one), and read only when it is a
// regular file. With FollowLinks::no a symbolic link at the path itself is
// refused (ELOOP). A folder is refused (EISDIR), a FIFO, a device or a socket
// (EINVAL), and a file larger than maxBytes (EFBIG) before anything is read;
// a file that grows past maxBytes while it is read is refused then.
//
// The file is read a block at a time: a reader that asks for a few bytes at
// a time (a chunk's header, its checksum) costs one system call a block, not
// one a piece, so what a file costs to read follows its bytes, not how they
// are laid out. A read of a block or more goes straight to the caller, and
// the block is let go once such a reader has taken what was left in it.
class FileInput {
public:
    // Throws FileError; a missing file is ENOENT.
    static FileInput open(const std::filesystem::path& path, FollowLinks follow, std::size_t maxBytes);
    // As open(), but a missing file (ENOENT) is no value.
    static std::optional<FileInput> openIfExists(
        const std::filesystem::path& path, FollowLinks follow, std::size_t maxBytes);
    FileInput(FileInput&& other) noexcept;
    FileInput& operator=(FileInput&&) = delete;
    ~FileInput();

    // The file's size when it was opened.
    std::size_t sizeAtOpen() const { return sizeAtOpen_; }
    // Fills `buffer` with up to `size` bytes and answers how many it gave;
    // fewer than asked only at the end of the file. Throws FileError.
    std::size_t read(void* buffer, std::size_t size);

    // The bytes one system call asks the file for.
    static constexpr std::size_t blockBytes = 65536;

private:
    FileInput(int fd, std::filesystem::path path, std::size_t maxBytes, std::size_t sizeAtOpen);
    // One read of the file (retried when interrupted), counted against
    // maxBytes; 0 at its end.
    std::size_t readOnce(char* bytes, std::size_t size);

    int fd_;
    std::filesystem::path path_;
    std::size_t maxBytes_;
    std::size_t sizeAtOpen_;
    std::size_t total_ = 0;
    // Bytes read ahead of the caller: block_[at_, end_). Made on the first
    // small read, so a reader of whole blocks never holds one.
    std::unique_ptr<char[]> block_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

// Reads a whole file, opened as FileInput opens it.
std::string readFile(const std::filesystem::path& path, FollowLinks follow = FollowLinks::yes,
    std::size_t maxBytes = std::size_t(-1));

// Reads a file as readFile does, handing it to `piece` a block at a time
// instead of holding it whole; `sizeAtOpen`, when given, receives the file's
// size before the first piece. Answers false for a missing file (ENOENT).
bool readFilePieces(const std::filesystem::path& path, FollowLinks follow, std::size_t maxBytes,
    const std::function<void(std::string_view)>& piece, std::size_t* sizeAtOpen = nullptr);

// As readFile, but a missing file (ENOENT) is no value rather than an error.
std::optional<std::string> readFileIfExists(const std::filesystem::path& path,
    FollowLinks follow = FollowLinks::yes, std::size_t maxBytes = std::size_t(-1));

// Whether nothing is at `path` or a regular file is (links followed): a file
// that a reader which opens it the blocking way (QSettings, QLockFile) may be
// handed without waiting for good on a FIFO or reading a device.
bool isAbsentOrRegularFile(const std::filesystem::path& path);

// True when `name`, joined to a folder, stays inside it: relative, not empty, no
// ".." part. Symbolic links are checked separately, where the files exist.
bool isContainedRelativePath(std::string_view name);

// True when `path` exists and, resolving symbolic links, lies inside `folder`.
bool resolvesInside(const std::filesystem::path& folder, const std::filesystem::path& path);

// True when `relative`, joined to `folder`, does not lead out of it through a
// symbolic link. A name that does not exist is left to the code that reads it
// (true). Links are resolved only where the path has one, so asking about the
// thousands of files of a content version stays cheap.
bool staysInside(const std::filesystem::path& folder, const std::filesystem::path& relative);

} // namespace pellowmar
